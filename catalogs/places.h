// The places gazetteer of catalog folder 2 ("places00.bin" to "places03.bin"):
// three levels of groups that lead to places with a position and a time zone,
// from which an observing site is picked. Beside it, the one-star file
// "single.bin" of the working folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#pragma pack(push, 1)

// A group of files 00 to 02, record i at i x 38.
struct PlaceGroupRecord {
    uint8_t childFile;   // 0   file of the children: 1 or 2 a group file, 3 the places file
    int16_t firstChild;  // 1   first child record
    int16_t endChild;    // 3   end of the children (exclusive)
    char name[33];       // 5
};

// A place of file 03, record i at i x 40.
struct PlaceRecord {
    int16_t longitude;   // 0   degrees x 100, west positive (as the location record)
    int16_t latitude;    // 2   degrees x 100
    int16_t zoneOffset;  // 4   hours x 10
    uint8_t zoneCode;    // 6   0 = none
    char name[33];       // 7   a '%' ends the display name
};

#pragma pack(pop)

static_assert(sizeof(PlaceGroupRecord) == 38);
static_assert(offsetof(PlaceGroupRecord, childFile) == 0);
static_assert(offsetof(PlaceGroupRecord, firstChild) == 1);
static_assert(offsetof(PlaceGroupRecord, endChild) == 3);
static_assert(offsetof(PlaceGroupRecord, name) == 5);
static_assert(sizeof(PlaceRecord) == 40);
static_assert(offsetof(PlaceRecord, longitude) == 0);
static_assert(offsetof(PlaceRecord, latitude) == 2);
static_assert(offsetof(PlaceRecord, zoneOffset) == 4);
static_assert(offsetof(PlaceRecord, zoneCode) == 6);
static_assert(offsetof(PlaceRecord, name) == 7);

constexpr int kPlacesFileCount = 4;        // files 00 to 03
constexpr int kPlaceGroupFiles = 3;        // files 00 to 02 hold groups
constexpr int kPlacesFile = 3;             // file 03 holds the places
constexpr std::size_t kPlaceNameMax = 32;  // characters of a name read from a file

// The four places files, open, in file order.
struct PlacesHandle {
    FILE* files[kPlacesFileCount];
};

// Opens "<folder 2>places00.bin" to "places03.bin" "rb". Null while the
// folders are not set, when memory is short, or when any of the four does not
// open (the others are then closed). Release with ClosePlacesFiles.
PlacesHandle* OpenPlacesFiles();
// Closes the files and frees the block; null is allowed.
void ClosePlacesFiles(PlacesHandle* handle);

// Reads group record i of group file 0..2 into out: 1, or 0 for a null
// handle or output, a file outside 0..2, a negative record or a failed seek
// or read (out is then unchanged). The name comes back terminated within its
// field (a stored name without a NUL keeps its first 32 characters); the
// child range is handed out as stored.
int ReadPlaceGroupRecord(PlacesHandle* handle, int file, int32_t record, PlaceGroupRecord* out);
// Reads place record i of file 03, as ReadPlaceGroupRecord does.
int ReadPlaceRecord(PlacesHandle* handle, int32_t record, PlaceRecord* out);

// Decodes a place: longitude and latitude in degrees (x 0.01, west positive),
// the zone code, the zone offset in hours (x 0.1) and the display name. A
// name that holds a '%' is shown up to it; any other name is followed by a
// blank and the region text (null: empty). The name is read from the record
// with a bound (at most 32 characters) and written into `name` cut to fit
// nameSize bytes, always terminated; the record is not changed. Null outputs
// are skipped. Returns 1 (0 only for a null record).
int DecodePlaceRecord(const PlaceRecord* record, const char* region, double* longitude, double* latitude, int* zoneCode,
                      double* offset, char* name, std::size_t nameSize);

// Writes "single.bin" in the working folder: one 47-byte star record packed
// from the name (at most 32 characters), the position (radians) and the
// magnitude (PackSupplementalStar). The file is replaced whole: 1 when it was
// written, 0 on any failure, with the previous file as it was.
int WriteSingleStar(const char* name, double rightAscension, double declination, double magnitude);
// Reads the star of "single.bin" and unpacks it (UnpackSupplementalStar; the
// name buffer holds kSupplementalStarNameSize bytes; null outputs are
// skipped). Returns the number of records read: 1, or 0 when the file is
// missing or short, with the outputs unchanged.
int ReadSingleStar(char* name, double* rightAscension, double* declination, double* magnitude);
