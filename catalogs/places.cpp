/*
 * Opens the four places files as one handle, reads their fixed-size records by index and turns a
 * place record into degrees, hours and a display name. Both record readers share one template,
 * which fills the caller's record only after a complete read. A handle starts with OpenPlacesFiles
 * and ends with ClosePlacesFiles, which also cleans up after a partial open. The single-star pair
 * stands apart: it packs or unpacks one record and needs no handle.
 */
#include "catalogs/places.h"

#include <cstring>
#include <new>

#include "catalogs/access.h"
#include "catalogs/supplemental.h"
#include "files/change/storefile.h"
#include "platform/kernel/fileio.h"

namespace {

constexpr const char* kSingleStarFile = "single.bin";

// Reads record i (from 0) of one places file into out, terminating its name
// within the field. out is changed only when the whole record was read.
template <typename Record>
int ReadPlacesFileRecord(FILE* file, int32_t record, Record* out) {
    if (!file || !out || record < 0) return 0;
    Record read;
    if (!ReadCatalogRecord(file, static_cast<uint32_t>(record), 0, &read, sizeof read, 0)) return 0;
    read.name[kPlaceNameMax] = '\0';
    *out = read;
    return 1;
}

}  // namespace

PlacesHandle* OpenPlacesFiles() {
    const char* prefix = GetCatalogFolder(kFolderGscAndPlaces);
    if (!prefix) return nullptr;
    // The empty braces null each pointer, so ClosePlacesFiles can tell which files were opened
    // when a later one fails.
    PlacesHandle* handle = new (std::nothrow) PlacesHandle{};
    if (!handle) return nullptr;
    for (int i = 0; i < kPlacesFileCount; ++i) {
        // The 16 extra bytes hold the 12 characters of "places00.bin" and the NUL.
        char path[kCatalogFolderSize + 16];
        std::snprintf(path, sizeof path, "%splaces%02d.bin", prefix, i);
        handle->files[i] = PlatformFopen(path, "rb");
        if (!handle->files[i]) {
            ClosePlacesFiles(handle);
            return nullptr;
        }
    }
    return handle;
}

void ClosePlacesFiles(PlacesHandle* handle) {
    if (!handle) return;
    for (FILE* file : handle->files) {
        if (file) std::fclose(file);
    }
    delete handle;
}

int ReadPlaceGroupRecord(PlacesHandle* handle, int file, int32_t record, PlaceGroupRecord* out) {
    if (!handle || file < 0 || file >= kPlaceGroupFiles) return 0;
    return ReadPlacesFileRecord(handle->files[file], record, out);
}

int ReadPlaceRecord(PlacesHandle* handle, int32_t record, PlaceRecord* out) {
    if (!handle) return 0;
    return ReadPlacesFileRecord(handle->files[kPlacesFile], record, out);
}

int DecodePlaceRecord(const PlaceRecord* record, const char* region, double* longitude, double* latitude, int* zoneCode,
                      double* offset, char* name, std::size_t nameSize) {
    if (!record) return 0;
    // A stored 1234 gives 12.34 degrees; a negative value keeps its sign.
    if (longitude) *longitude = record->longitude * 0.01;
    if (latitude) *latitude = record->latitude * 0.01;
    if (zoneCode) *zoneCode = record->zoneCode;
    if (offset) *offset = record->zoneOffset * 0.1;
    if (name && nameSize > 0) {
        // Work on a bounded copy: the stored name may lack its NUL.
        char own[kPlaceNameMax + 1];
        const std::size_t n = strnlen(record->name, kPlaceNameMax);
        std::memcpy(own, record->name, n);
        own[n] = '\0';
        // With region "France", "Lyon" becomes "Lyon France", while "Monaco%x" becomes "Monaco"
        // and drops the region. A null region still leaves the blank after the name.
        if (char* cut = std::strchr(own, '%')) {
            *cut = '\0';
            std::snprintf(name, nameSize, "%s", own);
        } else {
            std::snprintf(name, nameSize, "%s %s", own, region ? region : "");
        }
    }
    return 1;
}

int WriteSingleStar(const char* name, double rightAscension, double declination, double magnitude) {
    SupplementalStarRecord record;
    // Clearing first means that bytes the packing leaves alone reach the file as zeros.
    std::memset(&record, 0, sizeof record);
    PackSupplementalStar(&record, name, rightAscension, declination, magnitude);
    return StoreReplaceWith(kSingleStarFile, &record, sizeof record);
}

int ReadSingleStar(char* name, double* rightAscension, double* declination, double* magnitude) {
    UniqueFile file(PlatformFopen(kSingleStarFile, "rb"));
    if (!file) return 0;
    SupplementalStarRecord record;
    // Asking for one item of the full record size makes a short file fail here, before an output
    // is touched.
    if (std::fread(&record, sizeof record, 1, file.get()) != 1) return 0;
    UnpackSupplementalStar(&record, name, rightAscension, declination, magnitude);
    return 1;
}
