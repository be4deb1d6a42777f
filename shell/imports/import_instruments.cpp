#include "shell/imports/import_instruments.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>

#include "astro/constants.h"
#include "astro/optics.h"
#include "astro/stringutil.h"
#include "dialogs/instruments.h"
#include "files/change/storefile.h"
#include "files/fields.h"
#include "platform/kernel/fileio.h"
#include "shell/importlog/importlog.h"
#include "shell/listtab/listdlg.h"
#include "shell/v1/v1readers.h"
#include "stores/eyepieces.h"

namespace {

// Pool values within this of the 1.x values (degrees, mm) match.
constexpr double kMatchTolerance = 0.1;
// An instrument holds a main system and at most a finder.
constexpr int kMaxSystems = 2;
constexpr std::size_t kInstrumentNameSize = sizeof(InstrumentRecord::name);
constexpr std::size_t kEyepieceNameSize = sizeof(EyepieceEntry::name);

enum class PoolMatch { kFound, kNotFound, kError };

// Looks the 1.x eyepiece up in a freshly opened pool: by its key (the name
// trimmed and upper-cased) or by its values. Writes the pool error lines.
PoolMatch MatchPoolEyepiece(EyepieceEntry* eyepiece, uint16_t* poolId) {
    StoreStream pool = OpenImportEyepiecePool();
    if (!pool) {
        WriteImportLog("Instrument: error opening eyepiece pool\n");
        LogStoreFailure("Instrument");
        return PoolMatch::kError;
    }
    EyepiecePoolHeader header;
    if (!ReadEyepiecePoolHeader(pool.get(), &header)) {
        WriteImportLog("Instrument: error reading eyepiece pool\n");
        return PoolMatch::kError;
    }
    char key[kEyepieceNameSize];
    CopyUpperTrimmed(key, sizeof key, eyepiece->name);
    const double focalLength = eyepiece->focalLength;
    const double fieldDegrees = eyepiece->apparentField * kRadToDeg;

    // Only the counted entries: bytes after them are stale.
    const uint16_t n = header.count;
    for (uint16_t i = 0; i < n; ++i) {
        EyepiecePoolEntry entry;
        if (!ReadEyepiecePoolEntry(pool.get(), i, &entry)) {
            WriteImportLog("Instrument: error reading eyepiece pool\n");
            return PoolMatch::kError;
        }
        char poolName[sizeof entry.name + 1];
        ferrimo::CopyFullWidthField(poolName, entry.name);
        char poolKey[sizeof poolName];
        CopyUpperTrimmed(poolKey, sizeof poolKey, poolName);
        const float poolFocal = entry.focalLength;
        const float poolField = entry.apparentField;
        const bool byName = std::strcmp(poolKey, key) == 0;
        const bool byValues = std::fabs(static_cast<double>(poolField) - fieldDegrees) < kMatchTolerance &&
                              std::fabs(static_cast<double>(poolFocal) - focalLength) < kMatchTolerance;
        if (byName || byValues) {
            *poolId = entry.id;
            return PoolMatch::kFound;
        }
    }
    return PoolMatch::kNotFound;
}

// The new slot of a 1.x eyepiece row through the table of kept rows: a row
// that was dropped, or lies outside the rows looked at (255 = none), is 0.
uint8_t MapEyepieceRow(uint8_t row, const int* kept, int examined) {
    if (row >= examined || kept[row] < 0) return 0;
    return static_cast<uint8_t>(kept[row]);
}

// Converts one 1.x optical system into block; kept gets, for every 1.x row,
// its new slot or -1. False when the pool could not be opened or read.
bool ConvertOptics(const V1OpticsBlock& source, OpticsBlock* block, const char* instrumentName, int* kept) {
    block->opticsType = kOpticsRefractor;
    block->aperture = source.aperture;
    block->focalLength = source.focalLength;
    block->focalRatio = source.focalRatio;
    block->leftRight = source.leftRight;
    block->upDown = source.upDown;
    block->condition = 0.0;
    ferrimo::CopyToField(block->name, std::string_view(source.name, strnlen(source.name, sizeof source.name)));

    int examined = source.eyepieceCount;
    if (examined > kV1EyepieceSlots) {
        WriteImportLog("Instrument: Warning %s has %d eyepieces, %d imported\n", instrumentName, examined,
                       kV1EyepieceSlots);
        examined = kV1EyepieceSlots;
    }
    for (int j = 0; j < kV1EyepieceSlots; ++j) kept[j] = -1;
    int slots = 0;
    for (int j = 0; j < examined; ++j) {
        EyepieceEntry eyepiece = source.eyepieces[j];
        if (strnlen(eyepiece.name, kEyepieceNameSize) == kEyepieceNameSize) eyepiece.name[kEyepieceNameSize - 1] = '\0';
        uint16_t poolId = 0;
        switch (MatchPoolEyepiece(&eyepiece, &poolId)) {
            case PoolMatch::kError: return false;
            case PoolMatch::kNotFound:
                WriteImportLog("Instrument: Warning, %s eyepiece not found in pool (skipped)\n", eyepiece.name);
                break;
            case PoolMatch::kFound:
                eyepiece.poolId = poolId;
                block->eyepieces[slots] = eyepiece;
                kept[j] = slots++;
                break;
        }
    }
    block->eyepieceCount = static_cast<uint8_t>(slots);
    block->limitingMagnitude = source.limitingMagnitude;
    block->maxMagnification = source.maxMagnification;
    block->dawesLimit = source.dawesLimit;
    block->currentEyepiece = MapEyepieceRow(source.currentEyepiece, kept, examined);
    block->magnification = source.magnification;
    block->trueField = source.trueField;
    block->reserved = source.lastByte;
    return true;
}

// Builds the new record from a 1.x one; false on a pool error (nothing is
// to be stored then).
bool ConvertInstrument(const V1InstrumentRecord& source, InstrumentRecord* record, const char* name) {
    std::memset(record, 0, sizeof *record);
    int systems = source.systemCount;
    if (systems > kMaxSystems) {
        WriteImportLog("Instrument: Warning %s has %d optical systems, %d imported\n", name, systems, kMaxSystems);
        systems = kMaxSystems;
    }
    record->id = 0;
    record->opticsCount = static_cast<uint8_t>(systems);
    record->displayUnit = source.displayUnit;
    record->kind = source.binoculars ? kInstrumentBinoculars : kInstrumentTelescope;
    record->reflexSight = source.reflexSight;
    // Bytes 6 to 29: the ring diameters and the bytes after them, unchanged.
    std::memcpy(reinterpret_cast<unsigned char*>(record) + offsetof(InstrumentRecord, reflexRings),
                reinterpret_cast<const unsigned char*>(&source) + offsetof(V1InstrumentRecord, ringDiameters),
                offsetof(InstrumentRecord, defaultEyepiece) - offsetof(InstrumentRecord, reflexRings));
    record->mount = 0;
    ferrimo::CopyToField(record->name, name);

    int mainKept[kV1EyepieceSlots];
    int finderKept[kV1EyepieceSlots];
    for (int j = 0; j < kV1EyepieceSlots; ++j) mainKept[j] = -1;
    int mainExamined = 0;
    if (systems >= 1) {
        if (!ConvertOptics(source.main, &record->mainOptics, name, mainKept)) return false;
        mainExamined = source.main.eyepieceCount < kV1EyepieceSlots ? source.main.eyepieceCount : kV1EyepieceSlots;
    }
    if (systems >= 2 && !ConvertOptics(source.finder, &record->finderOptics, name, finderKept)) return false;
    record->defaultEyepiece = MapEyepieceRow(source.defaultEyepiece, mainKept, mainExamined);
    return true;
}

// 1 when a record among the first count of the store bears name.
bool IsStoredName(FILE* store, uint32_t count, const char* name) {
    auto record = std::make_unique<InstrumentRecord>();
    for (uint32_t k = 0; k < count; ++k) {
        if (!ReadInstrument(store, record.get(), k)) continue;
        if (ferrimo::FieldText(record->name) == name) return true;
    }
    return false;
}

}  // namespace

StoreStream OpenImportEyepiecePool() { return OpenEyepiecePool(); }

void CopyUpperTrimmed(char* out, std::size_t outSize, char* name) {
    if (!out || outSize == 0) return;
    if (!name) {
        out[0] = '\0';
        return;
    }
    TrimTrailingBlanks(name);
    std::size_t n = 0;
    for (; name[n] != '\0' && n + 1 < outSize; ++n) {
        const char c = name[n];
        out[n] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    out[n] = '\0';
}

namespace {

int ImportV1InstrumentsWalk(const uint8_t* checks, int checkCount, ImportCounters* counters) {
    ImportCounters local;
    ImportCounters& count = counters ? *counters : local;
    count = ImportCounters{};
    MarkStoreFailures();

    SetImportLogFile(BuildV1FilePath("instr.bin"));
    uint32_t v1Count = 0;
    UniqueFile v1(OpenV1Instruments(&v1Count));
    // A missing file ends the import without a word; one that exists but
    // cannot be read is an error of the import.
    if (!v1) {
        if (!LogV1FileTrouble("Instrument", BuildV1FilePath("instr.bin"))) return kImportNoV1File;
        CountCheckedNotReached(&count, checks, checkCount, 0);
        return kImportIncomplete;
    }

    // The duplicate test sees the records present now, not those added below.
    uint32_t storeCount = 0;
    StoreStream store = OpenInstrumentStoreSayingWhy("Instrument", &storeCount);
    if (!store) {
        CountCheckedNotReached(&count, checks, checkCount, 0);
        return kImportIncomplete;
    }
    if (!checks) {
        WriteImportLog("Instrument: Internal error\n");
        return kImportIncomplete;
    }

    auto source = std::make_unique<V1InstrumentRecord>();
    auto record = std::make_unique<InstrumentRecord>();
    for (uint32_t i = 0; i < v1Count; ++i) {
        bool damaged = false;
        if (!ReadV1Instrument(v1.get(), source.get(), i, &damaged)) {
            // The file lacks a record it counts, or holds a damaged one (the
            // table could not list it), and the box says so. A damaged
            // record costs only itself: its line, counted as skipped, and the
            // walk goes on. At a short one the file ends for the importer,
            // as it does for the table.
            ++count.errors;
            if (damaged) {
                LogV1FileTrouble("Instrument", BuildV1FilePath("instr.bin"));
                ++count.skipped;
                ++count.total;
                continue;
            }
            WriteImportLog("Instrument: error reading V1.x instrument -> %u of %u (not imported)\n", i, v1Count);
            LogV1FileTrouble("Instrument", BuildV1FilePath("instr.bin"));
            CountCheckedNotReached(&count, checks, checkCount, static_cast<int>(i));
            break;
        }
        if (i >= static_cast<uint32_t>(checkCount > 0 ? checkCount : 0) || checks[i] == 0) continue;
        ++count.total;

        // The name as it will be stored: at most 31 characters.
        char name[kInstrumentNameSize];
        CopyBounded(name, source->name, sizeof name);
        if (IsStoredName(store.get(), storeCount, name)) {
            WriteImportLog("Instrument: Warning %s already exists (not added)\n", name);
            ++count.skipped;
            continue;
        }
        if (!ConvertInstrument(*source, record.get(), name)) {
            // The pool failed: this instrument and the checked ones after it
            // are not imported.
            ++count.skipped;
            CountCheckedNotReached(&count, checks, checkCount, static_cast<int>(i) + 1);
            return kImportIncomplete;
        }
        if (AppendInstrument(store.get(), record.get())) {
            ++count.imported;
        } else {
            WriteImportLog("Instrument: error adding new instrument -> %s\n", name);
            LogStoreFailure("Instrument");
            ++count.skipped;
            ++count.errors;
        }
    }
    return kImportCompleted;
}

}  // namespace

StoreStream OpenInstrumentStoreSayingWhy(const char* area, uint32_t* count) {
    errno = 0;
    StoreStream store = OpenInstrumentStore(count);
    if (store) return store;
    const int error = errno;
    WriteImportLog("%s: error opening instrument database\n", area);
    // The open's own reason, but for a store that is not there (the open of
    // one that is there but cut short may leave a reason of its look-ups).
    const bool missing = GetFileAttributesA(kInstrumentStorePath) == INVALID_FILE_ATTRIBUTES;
    if (missing && (error == 0 || error == ENOENT))
        WriteImportLog("%s: cannot open %s: %s; make an instrument in the instrument dialogs first\n", area,
                       kInstrumentStorePath, std::strerror(ENOENT));
    else if (error != 0 && error != ENOENT)
        WriteImportLog("%s: cannot open %s: %s\n", area, kInstrumentStorePath, PlatformFileErrorText(error));
    else
        WriteImportLog("%s: cannot open %s: its header of %zu bytes cannot be read\n", area, kInstrumentStorePath,
                       sizeof(InstrumentStoreHeader));
    LogStoreFailure(area);
    return nullptr;
}

int ImportV1InstrumentsCore(const uint8_t* checks, int checkCount, ImportCounters* counters) {
    return ImportInOneBatch(
        "Instrument", "error saving the imported instruments", counters,
        [&] { return ImportV1InstrumentsWalk(checks, checkCount, counters); },
        [&] { CountNothingReached(counters, checks, checkCount); });
}

int ImportV1Instruments(HWND listDialog) { return RunListImport(listDialog, ImportV1InstrumentsCore); }

namespace {

int StoreNewInstrument(InstrumentRecord* record) {
    uint32_t count = 0;
    StoreStream store = OpenInstrumentStore(&count);
    if (!store) return 0;
    return AppendInstrument(store.get(), record);
}

}  // namespace

int CreateDefaultTelescope(InstrumentRecord* record, const char* name) {
    if (!record) return 0;
    InitDefaultTelescope(record, name);
    return StoreNewInstrument(record);
}

int CreateDefaultBinoculars(InstrumentRecord* record, const char* name) {
    if (!record) return 0;
    std::memset(record, 0, sizeof *record);
    ferrimo::CopyToField(record->name, name ? name : "");
    record->opticsCount = 1;
    record->kind = kInstrumentBinoculars;
    InitBinocularOptics(&record->mainOptics, "Binoculars", 7.0, 50.0, 0.0);
    return StoreNewInstrument(record);
}
