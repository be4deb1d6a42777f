// The image plot registry "user/images/implot.bin": where on the sky each
// registered image file lies (centre, field size, pixel size, position angle),
// its file type, whether charts show it, its file name and title, sorted by
// the lower-cased file name. Here: the record, creating the registry and the
// reading side that the plotted-image finder uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "files/change/storefile.h"

inline constexpr char kPlotFolder[] = "user/images";
inline constexpr char kPlotFilePath[] = "user/images/implot.bin";

// Offsets of the registry: the version head, the u32 count, then the records.
inline constexpr int64_t kPlotCountOffset = 5;
inline constexpr int64_t kPlotRecordsOffset = 9;

inline constexpr std::size_t kPlotNameSize = 65;

// Image types of a plot record.
enum : uint8_t {
    kPlotImageGif = 1,
    kPlotImageBmp = 2,
    kPlotImageJpeg = 3,
    kPlotImageFits = 4,
};

// Bit 0 of a plot record's flags: the image is shown on charts.
inline constexpr uint8_t kPlotShown = 1;

#pragma pack(push, 1)
// One registered image (188 bytes). Angles are radians.
struct PlotRecord {
    double centreRa;               // 0
    double centreDec;              // 8
    double fieldSize;              // 16
    uint32_t width;                // 24: pixels
    uint32_t height;               // 28: pixels
    double positionAngle;          // 32
    uint8_t callerValue;           // 40: kept for the caller, not interpreted
    uint8_t imageType;             // 41: kPlotImage...
    uint8_t flags;                 // 42: kPlotShown
    uint8_t unset[3];              // 43: not set when a record is built
    uint8_t zero[12];              // 46: 0
    char fileName[kPlotNameSize];  // 58: lower case
    char title[kPlotNameSize];     // 123
};
#pragma pack(pop)

static_assert(sizeof(PlotRecord) == 188);
static_assert(offsetof(PlotRecord, centreRa) == 0);
static_assert(offsetof(PlotRecord, centreDec) == 8);
static_assert(offsetof(PlotRecord, fieldSize) == 16);
static_assert(offsetof(PlotRecord, width) == 24);
static_assert(offsetof(PlotRecord, height) == 28);
static_assert(offsetof(PlotRecord, positionAngle) == 32);
static_assert(offsetof(PlotRecord, callerValue) == 40);
static_assert(offsetof(PlotRecord, imageType) == 41);
static_assert(offsetof(PlotRecord, flags) == 42);
static_assert(offsetof(PlotRecord, unset) == 43);
static_assert(offsetof(PlotRecord, zero) == 46);
static_assert(offsetof(PlotRecord, fileName) == 58);
static_assert(offsetof(PlotRecord, title) == 123);

// Makes "user/images" when it is missing and writes a new, empty registry
// (the version head and count 0) through a replacement, as one change, so a
// failure leaves the file and the folder as they were. 1 or 0.
int CreatePlotFile();

// Opens the registry "r+b" with its count read into *count and the stream at
// the first record. Only a registry that does not exist is created first, as
// CreatePlotFile makes it, and handed over open; one that exists but does not
// open is left alone. Null
// when it cannot be created or opened, when its head is not this release's
// or is short, or for a null count. The caller closes it.
StoreStream OpenPlotFile(uint32_t* count);

// Reads record index (from 0) into out. 1, or 0 for a null argument, an index
// not below the registry's count, or a failed read (out is then left as it
// was).
int ReadPlotRecord(FILE* file, PlotRecord* out, uint32_t index);

// Writes rec over record index (0 .. count - 1), with the name in the
// caller's record lower-cased first. 1, or 0 for a null argument, an index
// outside the count or a failed write (the record as it was).
int WritePlotRecord(FILE* file, PlotRecord* rec, int32_t index);

// Positions the stream at the first record: 1, or 0.
int SeekFirstPlotRecord(FILE* file);
// Reads the record at the stream's position into out (left as it was unless
// a whole record was read). 1 or 0.
int ReadNextPlotRecord(FILE* file, PlotRecord* out);

// Looks the file name up by bisection (compared in lower case): its index + 1,
// with the record copied to out when given; 0 when the registry is empty or
// holds no such name; -1 for a null file, an empty name, a count that cannot
// be read or that counts more records than the file holds.
int32_t FindPlotRecord(FILE* file, const char* name, PlotRecord* out);

// Compares name byte-wise with the name of record index: negative when name
// sorts before it, positive after, 0 equal (*found then points to the record,
// kept until the next call). A record that cannot be read compares as -1.
int ComparePlotRecordAt(const char* name, FILE* file, uint32_t index, PlotRecord** found);
// The byte-wise order of the names of two records: the order of the file.
int ComparePlotRecords(const PlotRecord* a, const PlotRecord* b);

// Registers rec, whose name is lower-cased first in the caller's record: a
// record of the same name is overwritten (2); a new one is put into its sorted
// place, the records after it moving up one place (1). 0 on a null argument or
// a failed write (the registry as it was), -1 when the look-up failed. On a
// registry that is not sorted, all records and the new one are written
// sorted, the records before the count.
int AddOrReplacePlotRecord(FILE* file, PlotRecord* rec);

// Removes record index (0 .. count - 1), moving the later records down (the
// file is not shortened), and deletes its image file "user/images/<name>". A
// name that is empty, "." or "..", or holds '/' or '\', deletes no file. 1, or
// 0 with the registry and the image file as they were (one change).
int DeletePlotRecord(FILE* file, int32_t index);

// Fills a record: the file name (lower-cased, with the extension of the image
// type appended unless the name contains it: 1 ".gif", 2 ".bmp", 3 ".jpg",
// 4 ".fits"; cut so that name and extension fit in 64 characters) and the
// title (at most 64 characters); without a file name, an empty name and the
// title untouched. Right ascension from hours, the angles from degrees, into
// radians; sizes, type and the caller's value as given; bytes 46..57 zero.
// Bytes 42..45 (the flags) are left as they were: clear the record first.
void BuildPlotRecord(PlotRecord* out, const char* fileName, uint32_t imageType, double raHours, double decDegrees,
                     double sizeDegrees, uint32_t width, uint32_t height, double positionAngleDegrees,
                     uint8_t callerValue, const char* title);

// The shown flag (bit 0 of byte 42). Each opens and closes the registry.
// Record index set (on nonzero) or cleared: 1 or 0.
int SetPlotShownAt(int32_t index, int32_t on);
// Every record set or cleared: 1, or 0 with every record as it was.
int SetAllPlotsShown(int32_t on);
// The record of the file name set, cleared or flipped: 1, or 0 (also for a
// name that is not registered).
int SetPlotShownByName(const char* name, int32_t on);
int TogglePlotShownByName(const char* name);
// 1 or 0 for the record of the file name, -1 when it is not registered or the
// registry cannot be read.
int IsPlotShownByName(const char* name);
