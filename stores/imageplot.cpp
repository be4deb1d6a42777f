/*
 * Keeps a registry of plot images in one binary file: a version head, a 32-bit count, then
 * fixed-size records meant to stand in order of their lower-cased file names. OpenPlotFile hands
 * out the stream the record calls work on, creating an empty registry when none is there. Lookups
 * are a binary search over the file itself, so the writing paths lower-case names first and an
 * addition goes into its sorted place. Reads and writes by index are checked against the count
 * stored in the file, not one held by the caller. The show and hide calls open the registry
 * themselves, change one flag bit and write back.
 */
#include "stores/imageplot.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "astro/constants.h"
#include "astro/stringutil.h"
#include "files/binsearch.h"
#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "files/fields.h"
#include "files/fileutil.h"
#include "files/storeheader.h"

namespace {

#pragma pack(push, 1)
struct PlotFileHead {
    VersionHead head;
    uint32_t count;
};
#pragma pack(pop)
// The struct is read and written as raw bytes, so its size must equal the offset of the first
// record; a change in VersionHead that moved the records stops the build here.
static_assert(sizeof(PlotFileHead) == kPlotRecordsOffset);
static_assert(offsetof(PlotFileHead, count) == kPlotCountOffset);

int64_t PlotRecordOffset(uint32_t index) {
    // The size is widened before the multiplication, so the product is 64-bit and does not wrap
    // for a large index.
    return kPlotRecordsOffset + static_cast<int64_t>(sizeof(PlotRecord)) * index;
}

// The folder of the registry, made when it is missing.
int EnsurePlotFolder() { return FileExists(kPlotFolder) || StoreMakeFolder(kPlotFolder); }

// The registry's count, when the file holds all the records it counts.
int ReadPlotCount(FILE* file, uint32_t* count) {
    // The size check keeps a damaged count from driving a search or an allocation past what the
    // file really holds.
    return StoreReadAt(file, kPlotCountOffset, count, sizeof *count) &&
           StoreHoldsSlots(file, kPlotRecordsOffset, sizeof(PlotRecord), *count);
}

// Lower-cases the name of a record in place, within its field.
void LowerCaseName(PlotRecord* rec) {
    const std::string lower = LowerCase(ferrimo::FieldText(rec->fileName));
    // Copies lower.size() bytes and no terminator, so the field's bytes after the text stay as
    // they were.
    std::memcpy(rec->fileName, lower.data(), lower.size());
}

// The view points into the record, so it is valid only while that record lives and is unchanged.
std::string_view NameOf(const PlotRecord& rec) {
    return std::string_view(rec.fileName, ferrimo::FieldLength(rec.fileName));
}

// Byte-wise order (as unsigned bytes) of two names.
int CompareNames(std::string_view a, std::string_view b) {
    // A name that is a prefix of another sorts first: "m31" against "m31.gif" gives -1. Lookup and
    // sorting both use this order, and must, or the binary search would miss records.
    const int order = a.compare(b);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// Fits ComparePlotRecordAt to the callback BinarySearchFile expects; the record pointer is set
// only on a match.
int CompareAtIndex(const void* key, FILE* file, int32_t index, void** record) {
    PlotRecord* found = nullptr;
    const int order = ComparePlotRecordAt(static_cast<const char*>(key), file, static_cast<uint32_t>(index), &found);
    if (order == 0) *record = found;
    return order;
}

// The checks and the lower-casing of a write of record index; its offset.
int PrepareWrite(FILE* file, PlotRecord* rec, int32_t index, int64_t* offset) {
    if (!file || !rec || index < 0) return 0;
    uint32_t count = 0;
    // An index at or past the count is refused, so a write can only replace a counted record,
    // never append one.
    if (!StoreReadAt(file, kPlotCountOffset, &count, sizeof count) || static_cast<uint32_t>(index) >= count) return 0;
    // This changes the caller's own record, but only once the checks above have passed.
    LowerCaseName(rec);
    *offset = PlotRecordOffset(static_cast<uint32_t>(index));
    return 1;
}

// A stored name that names a file in "user/images" itself: not empty, not
// "." or "..", and without a separator.
bool IsPlainFileName(std::string_view name) {
    // The name is later joined to kPlotFolder and the result removed, so a separator or a dot name
    // would lead away from the folder's own files.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string_view::npos;
}

PlotFileHead EmptyRegistry() {
    PlotFileHead fresh{};
    SetVersionHead(&fresh.head);
    fresh.count = 0;
    return fresh;
}

}  // namespace

// Puts an empty registry in place of any existing one; use OpenPlotFile to keep the records.
int CreatePlotFile() {
    // The folder and the registry are one change.
    StoreChange change;
    if (!change.Begun() || !EnsurePlotFolder()) return 0;
    const PlotFileHead fresh = EmptyRegistry();
    return StoreReplaceWith(kPlotFilePath, &fresh, sizeof fresh) && change.Commit() ? 1 : 0;
}

StoreStream OpenPlotFile(uint32_t* count) {
    if (!count) return nullptr;
    *count = 0;
    // Only a registry that is not there is created (with its folder, as one
    // change), and it is handed over open, so no second open can fail after
    // the creation.
    StoreChange change;
    if (!change.Begun() || !EnsurePlotFolder()) return nullptr;
    const PlotFileHead fresh = EmptyRegistry();
    StoreStream file = StoreOpenOrCreate(kPlotFilePath, &fresh, sizeof fresh);
    if (!file || !change.Commit()) return nullptr;
    PlotFileHead head{};
    if (!StoreReadAt(file.get(), 0, &head, sizeof head)) return nullptr;
    // PlotFileHead is packed, so its head is copied to an ordinary local before its address is
    // passed on.
    const VersionHead version = head.head;
    if (!IsVersionHeadAccepted(&version)) return nullptr;
    *count = head.count;
    return file;
}

// The count is read from the file on every call, so an index made stale by a deletion is refused.
// The record is read aside, and out stays untouched on failure.
int ReadPlotRecord(FILE* file, PlotRecord* out, uint32_t index) {
    if (!file || !out) return 0;
    uint32_t count = 0;
    if (!StoreReadAt(file, kPlotCountOffset, &count, sizeof count) || index >= count) return 0;
    PlotRecord record;
    if (!StoreReadAt(file, PlotRecordOffset(index), &record, sizeof record)) return 0;
    *out = record;
    return 1;
}

int WritePlotRecord(FILE* file, PlotRecord* rec, int32_t index) {
    int64_t offset = 0;
    if (!PrepareWrite(file, rec, index, &offset)) return 0;
    return StoreOverwrite(file, offset, rec, sizeof *rec);
}

int SeekFirstPlotRecord(FILE* file) { return file && fseeko(file, kPlotRecordsOffset, SEEK_SET) == 0 ? 1 : 0; }

// Reads at the stream's current position and does not look at the count: call SeekFirstPlotRecord
// first, and stop after as many records as the registry counts.
int ReadNextPlotRecord(FILE* file, PlotRecord* out) {
    if (!file || !out) return 0;
    PlotRecord record;
    if (!StoreReadHere(file, &record, sizeof record)) return 0;
    *out = record;
    return 1;
}

// Returns the record's index plus one, 0 when the name is not there, and -1 for a null or empty
// name or an unreadable count. A match at index 0 thus gives 1, distinct from "not found".
int32_t FindPlotRecord(FILE* file, const char* name, PlotRecord* out) {
    if (!file || !name || name[0] == '\0') return -1;
    const std::string key = LowerCase(name);
    uint32_t count = 0;
    // Counts above INT32_MAX are refused because the one-based result must fit an int32_t.
    if (!ReadPlotCount(file, &count) || count > static_cast<uint32_t>(INT32_MAX)) return -1;
    // Without this return, count - 1 below would wrap for an empty registry.
    if (count == 0) return 0;
    uint32_t index = 0;
    const void* found = BinarySearchFile(file, 0, static_cast<int32_t>(count - 1), key.c_str(), &index, CompareAtIndex);
    if (!found) return 0;
    // found points at the static record in ComparePlotRecordAt, which the next comparison
    // overwrites, so it is copied at once.
    if (out) *out = *static_cast<const PlotRecord*>(found);
    return static_cast<int32_t>(index + 1);
}

int ComparePlotRecordAt(const char* name, FILE* file, uint32_t index, PlotRecord** found) {
    // The record found is handed out from here: it outlives the call.
    static PlotRecord record;
    // An unreadable record also gives -1, the same answer as a name that sorts before it.
    if (!name || !ReadPlotRecord(file, &record, index)) return -1;
    const int order = CompareNames(name, NameOf(record));
    if (order == 0 && found) *found = &record;
    return order;
}

int ComparePlotRecords(const PlotRecord* a, const PlotRecord* b) {
    if (!a || !b) return 0;
    return CompareNames(NameOf(*a), NameOf(*b));
}

// Returns 1 when the record was added, 2 when it replaced one of the same name, 0 when a read or
// write failed, and -1 when the lookup itself could not be made, as with an empty name.
int AddOrReplacePlotRecord(FILE* file, PlotRecord* rec) {
    if (!file || !rec) return 0;
    LowerCaseName(rec);
    const std::string name = ferrimo::FieldText(rec->fileName);
    const int32_t found = FindPlotRecord(file, name.c_str(), nullptr);
    if (found < 0) return -1;
    if (found > 0) return WritePlotRecord(file, rec, found - 1) ? 2 : 0;

    uint32_t count = 0;
    if (!ReadPlotCount(file, &count) || count == UINT32_MAX) return 0;
    std::vector<PlotRecord> records(count);
    if (count && !StoreReadAt(file, kPlotRecordsOffset, records.data(), sizeof(PlotRecord) * count)) return 0;
    const uint32_t newCount = count + 1;
    auto before = [](const PlotRecord& a, const PlotRecord& b) { return ComparePlotRecords(&a, &b) < 0; };
    if (std::is_sorted(records.begin(), records.end(), before)) {
        // Into its place, the later records moving up: every step keeps the
        // file sorted and every record counted.
        const auto place = std::upper_bound(records.begin(), records.end(), *rec, before);
        // With "a.gif" and "c.gif" stored, "b.gif" gets slot 1 and "c.gif" moves up to slot 2.
        const uint32_t slot = static_cast<uint32_t>(place - records.begin());
        return StoreInsertRecord(file, kPlotRecordsOffset, sizeof(PlotRecord), slot, count, kPlotCountOffset, &newCount,
                                 sizeof newCount, rec);
    }
    // A registry out of order is written sorted whole, the records before
    // the count; a failure puts both back.
    records.push_back(*rec);
    std::stable_sort(records.begin(), records.end(), before);
    StoreUndoLog log;
    if (StoreLoggedWrite(&log, file, kPlotRecordsOffset, records.data(), sizeof(PlotRecord) * records.size()) &&
        StoreLoggedWrite(&log, file, kPlotCountOffset, &newCount, sizeof newCount))
        return 1;
    StoreUndoAll(&log, file);
    return 0;
}

int DeletePlotRecord(FILE* file, int32_t index) {
    if (!file || index < 0) return 0;
    uint32_t count = 0;
    if (!ReadPlotCount(file, &count) || static_cast<uint32_t>(index) >= count) return 0;
    PlotRecord removed;
    // Read before the deletion, because the name is needed afterwards to find the image file.
    if (!ReadPlotRecord(file, &removed, static_cast<uint32_t>(index))) return 0;
    const uint32_t newCount = count - 1;
    // The record and its image file go as one change: an image that cannot
    // be removed keeps its record.
    StoreChange change;
    if (!change.Begun() ||
        !StoreDeleteRecord(file, kPlotRecordsOffset, sizeof(PlotRecord), static_cast<uint32_t>(index), count,
                           kPlotCountOffset, &newCount, sizeof newCount))
        return 0;
    const std::string_view name = NameOf(removed);
    // With such a name only the record goes; no image file is touched.
    if (!IsPlainFileName(name)) return change.Commit();
    const std::string image = std::string(kPlotFolder) + "/" + std::string(name);
    // An image that is already gone is no obstacle. The return without Commit gives up the
    // deletion of the record as well.
    if (FileExists(image.c_str()) && !StoreRemove(image.c_str())) return 0;
    return change.Commit();
}

void BuildPlotRecord(PlotRecord* out, const char* fileName, uint32_t imageType, double raHours, double decDegrees,
                     double sizeDegrees, uint32_t width, uint32_t height, double positionAngleDegrees,
                     uint8_t callerValue, const char* title) {
    if (!out) return;
    constexpr std::size_t kLongest = kPlotNameSize - 1;
    if (fileName) {
        static constexpr const char* kExtensions[] = {"", ".gif", ".bmp", ".jpg", ".fits"};
        // Types above 4 get no extension, and neither does type 0.
        const std::string_view extension = imageType <= 4 ? kExtensions[imageType] : "";
        std::string name = LowerCase(std::string_view(fileName).substr(0, kLongest));
        // The extension counts as present anywhere in the name, so "a.gif.old" with type 1 stays
        // as it is.
        if (!extension.empty() && name.find(extension) == std::string::npos) {
            // Cut so that the extension fits behind the name.
            name.resize(std::min(name.size(), kLongest - extension.size()));
            name += extension;
        }
        ferrimo::CopyToField(out->fileName, name);
        ferrimo::CopyToField(out->title, title ? title : "");
    } else {
        out->fileName[0] = '\0';
    }
    // Hours and degrees become radians here: 6 hours of right ascension give pi/2, and 90 degrees
    // of declination give pi/2 too.
    out->centreRa = raHours * kPi / 12.0;
    out->centreDec = decDegrees * kPi / 180.0;
    out->fieldSize = sizeDegrees * kPi / 180.0;
    out->positionAngle = positionAngleDegrees * kPi / 180.0;
    out->width = width;
    out->height = height;
    out->callerValue = callerValue;
    out->imageType = static_cast<uint8_t>(imageType);
    std::memset(out->zero, 0, sizeof out->zero);
}

namespace {

enum class Shown { kClear, kSet, kFlip };

void ApplyShown(PlotRecord* rec, Shown how) {
    // Each case touches the kPlotShown bit alone and keeps the other flags. The casts narrow the
    // int that the bit operators produce.
    switch (how) {
        case Shown::kClear: rec->flags = static_cast<uint8_t>(rec->flags & ~kPlotShown); break;
        case Shown::kSet: rec->flags = static_cast<uint8_t>(rec->flags | kPlotShown); break;
        case Shown::kFlip: rec->flags = static_cast<uint8_t>(rec->flags ^ kPlotShown); break;
    }
}

Shown FromOn(int32_t on) { return on ? Shown::kSet : Shown::kClear; }

int ChangeShownAt(int32_t index, Shown how) {
    uint32_t count = 0;
    StoreStream file = OpenPlotFile(&count);
    PlotRecord rec;
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (!file || index < 0 || !ReadPlotRecord(file.get(), &rec, static_cast<uint32_t>(index))) return 0;
    ApplyShown(&rec, how);
    return WritePlotRecord(file.get(), &rec, index);
}

int ChangeShownByName(const char* name, Shown how) {
    uint32_t count = 0;
    StoreStream file = OpenPlotFile(&count);
    PlotRecord rec;
    const int32_t found = file ? FindPlotRecord(file.get(), name, &rec) : -1;
    // Covers a registry that did not open, a failed lookup and an unknown name alike; from here
    // found - 1 is a valid index.
    if (found <= 0) return 0;
    ApplyShown(&rec, how);
    return WritePlotRecord(file.get(), &rec, found - 1);
}

}  // namespace

int SetPlotShownAt(int32_t index, int32_t on) { return ChangeShownAt(index, FromOn(on)); }

int SetAllPlotsShown(int32_t on) {
    uint32_t count = 0;
    StoreStream file = OpenPlotFile(&count);
    // Read again through ReadPlotCount, so a file too short for its count fails before the first
    // record is changed.
    if (!file || !ReadPlotCount(file.get(), &count)) return 0;
    // Every record or none: a failed write puts back the ones before it.
    StoreUndoLog log;
    for (uint32_t i = 0; i < count; ++i) {
        PlotRecord rec;
        bool written = ReadPlotRecord(file.get(), &rec, i);
        if (written) {
            ApplyShown(&rec, FromOn(on));
            // StoreLoggedWrite bypasses WritePlotRecord, so the lower-casing that call does is
            // repeated here.
            LowerCaseName(&rec);
            written = StoreLoggedWrite(&log, file.get(), PlotRecordOffset(i), &rec, sizeof rec);
        }
        if (!written) {
            StoreUndoAll(&log, file.get());
            return 0;
        }
    }
    return 1;
}

int SetPlotShownByName(const char* name, int32_t on) { return ChangeShownByName(name, FromOn(on)); }

int TogglePlotShownByName(const char* name) { return ChangeShownByName(name, Shown::kFlip); }

// Returns -1 when the registry cannot be opened or the name is not found, so test for a negative
// value before treating the result as true. Otherwise it is the masked flag bit, 0 when hidden.
int IsPlotShownByName(const char* name) {
    uint32_t count = 0;
    StoreStream file = OpenPlotFile(&count);
    PlotRecord rec;
    if (!file || FindPlotRecord(file.get(), name, &rec) <= 0) return -1;
    return rec.flags & kPlotShown;
}
