/*
 * Reads per-number records of minor planets and turns them into positions, either one number at a
 * time through a handle or in a filtered pass over the catalog. Both ways derive an element file
 * from the time, join its record n with record n of the data file in SetUpMinorPlanetOrbit, and
 * pass the orbit to ComputeMinorBodyPlace. The handle keeps its last orbit and element file for
 * repeated calls, while the pass keeps one element file from start to end. The epoch limits are
 * shared by all callers and are read again after the folders change.
 */
#include "catalogs/mp_builtin.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>

#include "astro/calendar.h"
#include "astro/stringutil.h"
#include "catalogs/access.h"

namespace {

// The element-epoch limits of "limits", kept once read (0: not read), and
// the folders' generation they were kept for.
int32_t g_firstEpoch;
int32_t g_lastEpoch;
// Compared only for being different, so any change of the folders drops the kept limits.
uint32_t g_limitsGeneration;

// Magnitude model of the H, G system.
constexpr uint16_t kMinorPlanetMagnitudeModel = 2;

#pragma pack(push, 1)
// Read from disk as it stands, so the packing and the order of the two fields are the file format.
struct EpochLimits {
    int32_t first;
    int32_t last;
};
#pragma pack(pop)
static_assert(sizeof(EpochLimits) == 8);

int ReadEpochLimits() {
    UniqueFile file(PlatformFopen(BuildSmallBodyFilePath(kSmallBodyLimits), "rb"));
    if (!file) return 0;
    EpochLimits limits;
    if (std::fread(&limits, 1, sizeof limits, file.get()) != sizeof limits) return 0;
    // A 0 is refused because it stands for "not read" in the kept limits and for "no epoch" in the
    // callers. The globals are set only after this test, so a bad file is tried again by the next
    // lookup.
    if (limits.first == 0 || limits.last == 0 || limits.first > limits.last) return 0;
    g_firstEpoch = limits.first;
    g_lastEpoch = limits.last;
    return 1;
}

// Takes 0 as the failure result of GetElementEpochNumber, which lets callers pass that result on
// unchecked.
FILE* OpenElementFileByEpoch(int32_t epochNumber) {
    if (!IsSmallBodyCatalogAvailable() || epochNumber == 0) return nullptr;
    char path[128];
    std::snprintf(path, sizeof path, "%selements/%ld.bin", GetMinorPlanetElementsFolder(),
                  static_cast<long>(epochNumber));
    return PlatformFopen(path, "rb");
}

// Record n (from 1) of a table of fixed-size records without a head.
int ReadNumberedRecord(FILE* file, int32_t n, void* out, uint32_t size) {
    // Refused before the cast, which would turn a negative number into a very large record number.
    if (n < 1) return 0;
    return ReadCatalogRecord(file, static_cast<uint32_t>(n), 1, out, size, 0);
}

// Reads the head of "mp_alpha" up to the entry of the initial (a blank: the
// first entry) and positions the file at its first name entry. The count of
// its entries goes to *count (a count below 0: none).
FILE* OpenAlphaListAt(char initial, int* count) {
    if (initial == '\0') return nullptr;
    UniqueFile file(PlatformFopen(BuildSmallBodyFilePath(kSmallBodyAlpha), "rb"));
    if (!file) return nullptr;
    // The cast matters for accented letters: toupper is undefined for a negative char.
    const int wanted = std::toupper(static_cast<unsigned char>(initial));
    for (int i = 0; i < kMinorPlanetAlphaHeadEntries; ++i) {
        MinorPlanetAlphaHeadEntry head;
        if (std::fread(&head, 1, sizeof head, file.get()) != sizeof head) return nullptr;
        // A blank skips the comparison, so the first head entry is taken whatever its initial is.
        if (initial != ' ' && std::toupper(static_cast<unsigned char>(head.initial)) != wanted) continue;
        const int16_t n = head.count;
        if (count) *count = n < 0 ? 0 : n;
        if (!SeekCatalogOffset(file.get(), head.offset)) return nullptr;
        // Ownership passes to the caller only now; each earlier return closes the file through the
        // UniqueFile.
        return file.release();
    }
    return nullptr;
}

// Marks the kept orbit as unusable without touching it or the open files. 0 is no valid number or
// epoch, so the next position call has to read again.
void ForgetOrbit(MinorPlanetPositionHandle* handle) {
    handle->number = 0;
    handle->epochNumber = 0;
}

}  // namespace

void ClearElementEpochLimits() {
    g_firstEpoch = 0;
    g_lastEpoch = 0;
}

int32_t GetElementEpochNumber(double t, int* clamped) {
    StoreOutput(clamped, 0);
    if (!std::isfinite(t)) return 0;
    // Folders set or reset since the limits were read may hold other limits.
    if (g_limitsGeneration != SmallBodyFolderGeneration()) {
        ClearElementEpochLimits();
        // Noted before the limits are read. Should that read fail, the zeros left by the clearing
        // still make the next call try again.
        g_limitsGeneration = SmallBodyFolderGeneration();
    }
    if ((g_firstEpoch == 0 || g_lastEpoch == 0) && !ReadEpochLimits()) return 0;
    // Element sets every 40 days: the whole Julian day x 0.025, rounded half
    // away from zero. Worked in floating point so that a day far outside the
    // limits clamps instead of overflowing.
    const double day = std::trunc(JulianDayFromCenturies(t));
    // At T = 0 the day is 2451545, the product 61288.625 and the epoch number 61289.
    const double product = day * 0.025;
    const double number = product > 0.0 ? std::trunc(product + 0.5) : std::trunc(product - 0.5);
    if (number < g_firstEpoch) {
        StoreOutput(clamped, 1);
        return g_firstEpoch;
    }
    if (number > g_lastEpoch) {
        StoreOutput(clamped, 1);
        return g_lastEpoch;
    }
    // The cast cannot overflow, since the value now lies between two 32-bit limits.
    return static_cast<int32_t>(number);
}

FILE* OpenMinorPlanetElementFile(double t, int* clamped) {
    // Set here as well, because the return below leaves before GetElementEpochNumber could set it.
    StoreOutput(clamped, 0);
    if (!IsSmallBodyCatalogAvailable()) return nullptr;
    return OpenElementFileByEpoch(GetElementEpochNumber(t, clamped));
}

FILE* OpenMinorPlanetDataFile() { return PlatformFopen(BuildSmallBodyFilePath(kSmallBodyData), "rb"); }
FILE* OpenMinorPlanetNameFile() { return PlatformFopen(BuildSmallBodyFilePath(kSmallBodyNames), "rb"); }

// The record size comes from the output type and nothing in the file is checked against it, so the
// file must be one from OpenMinorPlanetElementFile.
int ReadMinorPlanetElements(FILE* file, int32_t n, MinorPlanetElementRecord* out) {
    return ReadNumberedRecord(file, n, out, sizeof *out);
}

int ReadMinorPlanetData(FILE* file, int32_t n, MinorPlanetDataRecord* out) {
    return ReadNumberedRecord(file, n, out, sizeof *out);
}

int ReadMinorPlanetName(FILE* file, int32_t n, char* name) {
    // -1 is let through as the request for the next record; it reads on from where the last read
    // ended, so the file must not be moved in between.
    if (!file || !name || n == 0 || n < -1) return 0;
    char field[kMinorPlanetNameSize];
    const uint32_t number = n == -1 ? kNextRecord : static_cast<uint32_t>(n);
    if (!ReadCatalogRecord(file, number, 1, field, sizeof field, 0)) return 0;
    // The field is read into a local buffer first, so the caller's name stays as it was when the
    // read fails.
    CopyBounded(name, field, sizeof field);
    return 1;
}

// The entry count is dropped, so a caller stepping on from here has to find the end of the
// initial's names itself.
FILE* OpenMinorPlanetAlphaList(char initial) { return OpenAlphaListAt(initial, nullptr); }

// The result can be passed back as the next position: 0 reads the first entry and returns 1. That
// is why 0 is free to mean failure.
int32_t ReadMinorPlanetAlphaEntry(FILE* file, int32_t position, char* name, uint32_t* number) {
    if (!file || position < -1) return 0;
    if (position >= 0 && !SeekCatalogOffset(file, kMinorPlanetAlphaEntriesStart +
                                                      static_cast<uint64_t>(position) * sizeof(MinorPlanetAlphaEntry)))
        return 0;
    MinorPlanetAlphaEntry entry;
    if (std::fread(&entry, 1, sizeof entry, file) != sizeof entry) return 0;
    // Held in 64 bits so that the index after INT32_MAX is caught below instead of overflowing.
    int64_t following = static_cast<int64_t>(position) + 1;
    if (position == -1) {
        const long at = std::ftell(file);
        // After the read the file stands behind the entry, so anything short of one whole entry
        // past the start means that the read began in the head. A failed ftell (-1) is caught here
        // too.
        if (at < static_cast<long>(kMinorPlanetAlphaEntriesStart + sizeof entry)) return 0;
        // The end of this entry is the start of the following one: with two entries behind the
        // start, the result is 2.
        following = (at - static_cast<long>(kMinorPlanetAlphaEntriesStart)) / static_cast<long>(sizeof entry);
    }
    if (following <= 0 || following > INT32_MAX) return 0;
    if (name) CopyBounded(name, entry.name, sizeof entry.name);
    if (number) *number = entry.number;
    return static_cast<int32_t>(following);
}

// Searches the entries of one initial in file order, so a short text gives the first name it fits
// and not the closest. An empty text finds no initial and gives 0.
uint32_t FindMinorPlanetNumberByName(const char* name) {
    if (!name) return 0;
    int count = 0;
    UniqueFile file(OpenAlphaListAt(name[0], &count));
    if (!file) return 0;
    for (int i = 0; i < count; ++i) {
        char entryName[kMinorPlanetNameSize];
        uint32_t number = 0;
        // Reads on from where OpenAlphaListAt left the file; a seek inside this loop would break
        // the sequence.
        if (!ReadMinorPlanetAlphaEntry(file.get(), -1, entryName, &number)) return 0;
        if (MatchPrefixNoCase(name, entryName)) return number;
    }
    return 0;
}

// Opens only the data file. The element file depends on the time, so ComputeMinorPlanetPosition
// opens it when first needed.
MinorPlanetPositionHandle* OpenMinorPlanetPositionHandle() {
    UniqueFile data(OpenMinorPlanetDataFile());
    if (!data) return nullptr;
    auto handle = std::make_unique<MinorPlanetPositionHandle>();
    std::memset(&handle->orbit, 0, sizeof handle->orbit);
    handle->dataFile = std::move(data);
    return handle.release();
}

void CloseMinorPlanetPositionHandle(MinorPlanetPositionHandle* handle) { delete handle; }

// Neither record carries a number that is compared here, so the caller must pass two records of
// the same minor planet.
int SetUpMinorPlanetOrbit(OrbitRecord* orbit, const MinorPlanetElementRecord* elements,
                          const MinorPlanetDataRecord* data) {
    if (!orbit || !elements || !data) return 0;
    if (!InitOrbitRecord(orbit, elements->perihelionTime, 0.0, 0.0, elements->semiMajorAxis, 0.0,
                         elements->eccentricity, elements->argPerihelion, elements->ascendingNode,
                         elements->inclination, 0.0, data->absoluteMagnitude, data->slope, kMinorPlanetMagnitudeModel))
        return 0;
    // Done only for accepted elements, and before any place is computed from the orbit.
    PrepareOrbitVectors(orbit);
    return 1;
}

// Work is saved in steps: the same number and epoch go straight to the place, another number reads
// two records, and another epoch also opens a new element file.
int ComputeMinorPlanetPosition(MinorPlanetPositionHandle* handle, const TimeContext* context, int32_t n, double* ra,
                               double* dec, double* r, double* delta, double* elongation, double* magnitude) {
    if (!handle || !context) return 0;
    if (n < 1) {
        ForgetOrbit(handle);
        return 0;
    }
    int clamped = 0;
    const int32_t epochNumber = GetElementEpochNumber(context->centuriesTt, &clamped);
    bool reopened = false;
    // Epoch 0 needs its own test: a handle without an orbit holds 0 as well, and equality alone
    // would take a failed lookup for a kept epoch.
    if (epochNumber == 0 || epochNumber != handle->epochNumber) {
        ForgetOrbit(handle);
        handle->elementFile.reset(OpenElementFileByEpoch(epochNumber));
        if (!handle->elementFile) return 0;
        reopened = true;
    }
    // The same number has other elements in another epoch's file, so a change of file also means
    // new reads.
    if (n != handle->number || reopened) {
        // The number and epoch are noted only once the orbit stands, so a
        // failed read is read again by the next call.
        ForgetOrbit(handle);
        MinorPlanetElementRecord elements;
        MinorPlanetDataRecord data;
        if (!ReadMinorPlanetElements(handle->elementFile.get(), n, &elements) ||
            !ReadMinorPlanetData(handle->dataFile.get(), n, &data) ||
            !SetUpMinorPlanetOrbit(&handle->orbit, &elements, &data))
            return 0;
        handle->number = n;
        handle->epochNumber = epochNumber;
    }
    // Filled in the argument order of ComputeMinorBodyPlace; place[4], the phase, is computed but
    // not handed out.
    double place[7];
    if (!ComputeMinorBodyPlace(context, &handle->orbit, &place[0], &place[1], &place[2], &place[3], &place[4],
                               &place[5], &place[6]))
        return 0;
    StoreOutput(ra, place[0]);
    StoreOutput(dec, place[1]);
    StoreOutput(r, place[2]);
    StoreOutput(delta, place[3]);
    StoreOutput(elongation, place[5]);
    StoreOutput(magnitude, place[6]);
    // The epoch is looked up on every call, so -1 is reported for a kept orbit too.
    return clamped ? -1 : 1;
}

// A user store leaves dataFile null, and NextMinorPlanetScanMatch uses that to tell such a block
// from a built-in pass.
MinorPlanetScan* OpenMinorPlanetScan(const LocationRecord* location, const TimeContext* context, const char* fileName,
                                     double centreRa, double centreDec, double radius, double brightLimit,
                                     double faintLimit, double minElongation, double maxDistance, double qMin,
                                     double qMax, double aMin, double aMax, int32_t constellationPart, uint16_t flags,
                                     const int* cancel) {
    if (!context) return nullptr;
    auto scan = std::make_unique<MinorPlanetScan>();
    if (fileName) {
        scan->file.reset(PlatformFopen(fileName, "rb"));
        if (!scan->file) return nullptr;
    } else {
        scan->dataFile.reset(OpenMinorPlanetDataFile());
        if (!scan->dataFile) return nullptr;
        // Passing null drops the clamped flag: a pass for a time outside the limits uses the
        // nearest epoch without telling the caller.
        scan->file.reset(OpenMinorPlanetElementFile(context->centuriesTt, nullptr));
        if (!scan->file) return nullptr;
    }
    std::memset(&scan->currentSet, 0, sizeof scan->currentSet);
    std::memset(&scan->bestSet, 0, sizeof scan->bestSet);
    scan->centreRa = centreRa;
    scan->centreDec = centreDec;
    scan->radius = radius;
    scan->faintLimit = faintLimit;
    scan->brightLimit = brightLimit;
    scan->minElongation = minElongation;
    scan->maxDistance = maxDistance;
    scan->qMin = qMin;
    scan->qMax = qMax;
    scan->aMin = aMin;
    scan->aMax = aMax;
    scan->current = 0;
    scan->count = 0;
    scan->progressStep = kMinorPlanetScanStep;
    scan->nextCheckpoint = scan->progressStep;
    std::memset(&scan->precession, 0, sizeof scan->precession);
    // Comes last and must succeed, since the pass takes its time context from the block and not
    // from the caller.
    if (!SetUpScanPlaces(scan.get(), location, context, constellationPart, flags, cancel)) return nullptr;
    return scan.release();
}

int32_t NextMinorPlanetScanMatch(MinorPlanetScan* scan, double* ra, double* dec, double* delta, double* magnitude,
                                 OrbitRecord* work) {
    if (!scan || !scan->dataFile || !scan->file) return 0;
    OrbitRecord local;
    // The orbit is also written for candidates that are then rejected, so work belongs to the
    // returned number only after a positive result.
    OrbitRecord* orbit = work ? work : &local;
    while (scan->current < kBuiltinMinorPlanetCount) {
        if (IsScanCancelled(*scan)) return 0;
        // Tested before the next number is taken, so the interruption loses none. The first one
        // comes once 501 numbers are examined; the limit moves to 1000 before returning, and the
        // next call continues with 502.
        if (scan->current > scan->nextCheckpoint) {
            scan->nextCheckpoint += scan->progressStep;
            return -10;
        }
        const int32_t n = ++scan->current;
        MinorPlanetDataRecord data;
        if (!ReadMinorPlanetData(scan->dataFile.get(), n, &data)) return 0;
        const double a = data.semiMajorAxis, q = data.perihelionDistance;
        if (a == 0.0) continue;
        // Needs only the data record, so most of the cost, the element read and the place, is
        // spared for numbers that fail here.
        if (!PassesMinorPlanetElementFilters(*scan, data.brightestMagnitude, q, a)) continue;
        MinorPlanetElementRecord elements;
        if (!ReadMinorPlanetElements(scan->file.get(), n, &elements)) return 0;
        // Refused elements concern this number alone and the pass goes on, whereas a failed read
        // or place ends it with 0, the same result as a finished pass.
        if (!SetUpMinorPlanetOrbit(orbit, &elements, &data)) continue;
        double placeRa, placeDec, r, placeDelta, phase, elongation, mag;
        if (!ComputeMinorBodyPlace(&scan->context, orbit, &placeRa, &placeDec, &r, &placeDelta, &phase, &elongation,
                                   &mag))
            return 0;
        // RA and Dec go in by pointer, so they are stored for the caller only after this test has
        // run.
        if (!PassesMinorPlanetPlaceFilters(*scan, mag, elongation, placeDelta, &placeRa, &placeDec)) continue;
        StoreOutput(ra, placeRa);
        StoreOutput(dec, placeDec);
        StoreOutput(delta, placeDelta);
        StoreOutput(magnitude, mag);
        return n;
    }
    return 0;
}

void CloseMinorPlanetScan(MinorPlanetScan* scan) { delete scan; }
