/*
 * Reads the built-in comet file and its name list, finds comets by name, designation or number,
 * and computes where a comet stands at a given time. A comet may have several element sets in
 * consecutive records; the set whose epoch is nearest the wanted time is chosen, turned into an
 * orbit record and passed on to the place computation. A scan does the same for one comet after
 * another and returns those that pass its filters. It must be opened first, asked repeatedly for
 * the next match, and closed by the caller. Its look-ahead record and file position carry the
 * state from one call to the next.
 */
#include "catalogs/comet_builtin.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "astro/photometry.h"
#include "astro/places.h"
#include "astro/stringutil.h"
#include "catalogs/access.h"

namespace {

// Reads the record at `index` (-1: at the file position) of a file of
// fixed-size records that starts `head` bytes in. Returns index + 1, or for
// -1 the following position (file position after the head / size); 0 on
// failure.
int32_t ReadIndexedRecord(FILE* file, int32_t index, void* out, uint32_t size, uint64_t head) {
    // Other negative numbers are refused here, because cast to unsigned they would be huge record
    // numbers.
    if (!file || !out || index < -1) return 0;
    const uint32_t number = index == -1 ? kNextRecord : static_cast<uint32_t>(index);
    if (!ReadCatalogRecord(file, number, 0, out, size, head)) return 0;
    // Counting from 1 leaves 0 free to mean failure; the same value is the index of the record
    // that follows.
    if (index >= 0) return index + 1;
    const long at = std::ftell(file);
    // Keeps the unsigned subtraction below from wrapping when the position does not lie at least
    // one record past the head.
    if (at < 0 || static_cast<uint64_t>(at) < head + size) return 0;
    // Example: with a head of 4 and records of 50 bytes, reading the second record ends at 104,
    // and (104 - 4) / 50 = 2.
    const uint64_t following = (static_cast<uint64_t>(at) - head) / size;
    return following > INT32_MAX ? 0 : static_cast<int32_t>(following);
}

// Reads the next record of a comet file; false at the end or on a short read.
bool ReadNextComet(FILE* file, CometRecord* out) { return std::fread(out, 1, sizeof *out, file) == sizeof *out; }

// Built-in sets of one comet: consecutive records with the same non-zero number.
bool SameBuiltinComet(const CometRecord& kept, const CometRecord& next) {
    // Number 0 never matches, so two unnumbered comets in a row stay separate comets instead of
    // being merged as sets of one.
    const uint16_t a = kept.number, b = next.number;
    return a != 0 && a == b;
}

double EpochOf(const CometRecord& record) { return record.epoch; }

// Walks the sets that follow `kept` in the file and keeps the nearest to t.
NearestSetWalk KeepNearestCometSet(FILE* file, CometRecord* kept, CometRecord* lookAhead, double t) {
    // The file must stand just behind the record in kept, since the walk reads on from there. It
    // ends by reading one record too many, the first of the next comet, which is left in lookAhead
    // for a caller that goes on.
    return WalkNearestElementSet(
        kept, lookAhead, t, [file](CometRecord* out) { return ReadNextComet(file, out); }, SameBuiltinComet, EpochOf);
}

void FormatRecordDesignation(const CometRecord& record, char* out, std::size_t size) {
    // The temporary strings live until the call returns, so passing their c_str() pointers is
    // valid here.
    FormatCometDesignation(record.number, record.type, StoredText(record.name).c_str(),
                           StoredText(record.designation).c_str(), out, size);
}

}  // namespace

// Both 0 and numbers above 32767 count as unnumbered, and such comets are shown by their
// designation instead.
int IsNumberedComet(uint32_t number) { return number >= 1 && number <= 32767 ? 1 : 0; }

// Examples: 1, 'P' and "Halley" give "1P/Halley"; number 0 with 'C', "2020 F3" and "NEOWISE" gives
// "C/2020 F3 (NEOWISE)". A numbered comet's designation is not shown. Text too long for out is cut
// and still terminated.
void FormatCometDesignation(uint32_t number, char type, const char* name, const char* designation, char* out,
                            std::size_t size) {
    if (!out || size == 0) return;
    if (!name) name = "";
    if (!designation) designation = "";
    if (IsNumberedComet(number))
        std::snprintf(out, size, "%u%c/%s", number, type, name);
    else
        std::snprintf(out, size, "%c/%s (%s)", type, designation, name);
}

FILE* OpenCometNameFile() { return PlatformFopen(BuildSmallBodyFilePath(kSmallBodyCometNames), "rb"); }
FILE* OpenCometFile() { return PlatformFopen(BuildSmallBodyFilePath(kSmallBodyComets), "rb"); }

int32_t ReadCometNameEntry(FILE* file, int32_t index, char* name, char* designation, int32_t* recordIndex) {
    if (!file || index < -1 || index >= kCometNameEntryLimit) return 0;
    // A sequential read carries no index to test against the limit, so the index is worked out
    // from the file position before reading.
    if (index == -1) {
        const long at = std::ftell(file);
        if (at < 0 || at / static_cast<long>(sizeof(CometNameEntry)) >= kCometNameEntryLimit) return 0;
    }
    CometNameEntry entry;
    const int32_t following = ReadIndexedRecord(file, index, &entry, sizeof entry, 0);
    if (!following) return 0;
    // No buffer sizes are passed in, so the caller's buffers must be as large as the stored
    // fields.
    if (name) CopyBounded(name, entry.name, sizeof entry.name);
    if (designation) CopyBounded(designation, entry.designation, sizeof entry.designation);
    StoreOutput(recordIndex, static_cast<int32_t>(entry.recordIndex));
    return following;
}

int32_t ReadCometRecord(FILE* file, int32_t index, CometRecord* out) {
    return ReadIndexedRecord(file, index, out, sizeof *out, 0);
}

int32_t ReadCometDesignations(FILE* file, int32_t index, char* shortText, std::size_t shortSize, char* fullText,
                              std::size_t fullSize) {
    CometRecord record;
    const int32_t following = ReadCometRecord(file, index, &record);
    if (!following) return 0;
    const std::string name = StoredText(record.name);
    const std::string designation = StoredText(record.designation);
    if (shortText && shortSize > 0) {
        // A designation of at most one character, or one that starts with a blank, counts as
        // missing and gives an empty short text rather than a bare "C/".
        if (designation.size() <= 1 || designation[0] == ' ')
            shortText[0] = '\0';
        else
            std::snprintf(shortText, shortSize, "%c/%s", record.type, designation.c_str());
    }
    if (fullText && fullSize > 0) {
        const uint16_t number = record.number;
        // Unlike FormatCometDesignation, this keeps the designation for a numbered comet too, in
        // the form number, type, "/", designation and the name in brackets.
        if (IsNumberedComet(number))
            std::snprintf(fullText, fullSize, "%u%c/%s (%s)", static_cast<unsigned>(number), record.type,
                          designation.c_str(), name.c_str());
        else
            std::snprintf(fullText, fullSize, "%c/%s (%s)", record.type, designation.c_str(), name.c_str());
    }
    return following;
}

int32_t ReadCometNumber(FILE* file, int32_t index, uint32_t* number, char* text, std::size_t size) {
    CometRecord record;
    const int32_t following = ReadCometRecord(file, index, &record);
    if (!following) return 0;
    StoreOutput(number, static_cast<uint32_t>(record.number));
    // The designation is passed as empty; the text of a numbered comet does not use it.
    if (text) FormatCometDesignation(record.number, record.type, StoredText(record.name).c_str(), "", text, size);
    return following;
}

// Searches the name list but returns the index into the comet file, ready for ReadCometRecord or
// ComputeCometPosition. The first entry that begins with the text wins.
int32_t FindCometByName(const char* name) {
    if (!name) return -1;
    UniqueFile file(OpenCometNameFile());
    if (!file) return -1;
    CometNameEntry entry;
    for (int32_t i = 0; i < kCometNameEntryLimit; ++i) {
        if (!ReadIndexedRecord(file.get(), -1, &entry, sizeof entry, 0)) break;
        const int16_t recordIndex = entry.recordIndex;
        // Passed over because a negative index could not be told from the -1 for no match.
        if (recordIndex < 0) continue;
        std::string text = StoredText(entry.name);
        // Adding the designation lets the typed text go on past a name that several comets share:
        // "NEOWISE" takes the first such entry, "NEOWISE 2020 F3" picks one.
        if (!IsNumberedComet(entry.number)) {
            text.push_back(' ');
            text += StoredText(entry.designation);
        }
        if (MatchPrefixNoCase(name, text.c_str())) return recordIndex;
    }
    return -1;
}

// Reads the comet file from its start, so the loop counter is the record index. The first match is
// returned.
int32_t FindCometByDesignation(const char* designation) {
    if (!designation) return -1;
    UniqueFile file(OpenCometFile());
    if (!file) return -1;
    CometRecord record;
    for (int32_t i = 0; ReadNextComet(file.get(), &record) && i < INT32_MAX; ++i)
        if (MatchPrefixNoCase(designation, StoredText(record.designation).c_str())) return i;
    return -1;
}

int32_t FindCometByNumber(uint32_t number) {
    UniqueFile file(OpenCometFile());
    if (!file) return -1;
    CometRecord record;
    for (int32_t i = 0; ReadNextComet(file.get(), &record) && i < INT32_MAX; ++i) {
        // The search relies on the numbered comets standing before the unnumbered ones: the first
        // 0 ends it. Asking for number 0 therefore gives -1.
        if (record.number == 0) break;
        // For a comet with several sets this is the first one, which is what ComputeCometPosition
        // needs, as it looks at later sets only.
        if (record.number == number) return i;
    }
    return -1;
}

int SetUpCometOrbit(OrbitRecord* orbit, const CometRecord* record, int defaultMagnitude) {
    if (!orbit || !record) return 0;
    double g = record->magnitudeG, k = record->magnitudeK;
    // The defaults apply only when both values are 0; a record with g = 0 and k = 10 keeps its
    // own.
    if (defaultMagnitude && g == 0.0 && k == 0.0) {
        g = kDefaultCometG;
        k = kDefaultCometK;
    }
    // The record holds its angles in radians while the orbit set-up is given degrees, hence the
    // three conversions.
    if (!InitOrbitRecord(orbit, record->perihelionTime, 0.0, 0.0, 0.0, record->perihelionDistance, record->eccentricity,
                         StoredRadiansToDegrees(record->argPerihelion), StoredRadiansToDegrees(record->ascendingNode),
                         StoredRadiansToDegrees(record->inclination), 0.0, g, k, kCometMagnitudeModel))
        return 0;
    // Follows the set-up because it works on the elements just stored; both callers compute a
    // place from the orbit right afterwards.
    PrepareOrbitVectors(orbit);
    return 1;
}

int ComputeCometPosition(const TimeContext* context, int32_t index, char* designation, std::size_t designationSize,
                         double* ra, double* dec, double* r, double* delta, double* elongation, double* magnitude,
                         double* tailScale, double* tailLength, double* tailPositionAngle, double* epoch,
                         OrbitRecord* work) {
    // -1 is refused as well: the file is opened afresh below, so there is no current position to
    // read on from.
    if (!context || index < 0) return 0;
    CometRecord kept;
    {
        UniqueFile file(OpenCometFile());
        if (!file || !ReadCometRecord(file.get(), index, &kept)) return 0;
        CometRecord lookAhead;
        // Only sets after index are compared, so index should be the comet's first set; starting
        // at a later one leaves the earlier sets out. The look-ahead record is not needed here.
        KeepNearestCometSet(file.get(), &kept, &lookAhead, context->centuriesTt);
    }
    OrbitRecord local;
    // With work given, the caller keeps the orbit that was used for the place.
    OrbitRecord* orbit = work ? work : &local;
    if (!SetUpCometOrbit(orbit, &kept, 1)) return 0;
    double placeRa, placeDec, placeR, placeDelta, phase, placeElongation, mag;
    if (!ComputeMinorBodyPlace(context, orbit, &placeRa, &placeDec, &placeR, &placeDelta, &phase, &placeElongation,
                               &mag))
        return 0;
    // Outputs are written from here on, after the last step that can fail, so a return of 0 leaves
    // them all unchanged except work.
    StoreOutput(epoch, static_cast<double>(kept.epoch));
    if (designation) FormatRecordDesignation(kept, designation, designationSize);
    // A distance of 0 or less would make the scale infinite: no tail then.
    double scale = 0.0, length = 0.0, positionAngle = 0.0;
    if (placeDelta > 0.0) {
        scale = ComputeRatio(placeDelta, kept.tailParameter * 1e-6);
        ComputeCometTail(context, ComputeEarthPosition(context), placeR, phase, scale, placeRa, placeDec, &length,
                         &positionAngle);
    }
    StoreOutput(ra, placeRa);
    StoreOutput(dec, placeDec);
    StoreOutput(r, placeR);
    StoreOutput(delta, placeDelta);
    StoreOutput(elongation, placeElongation);
    StoreOutput(magnitude, mag);
    StoreOutput(tailScale, scale);
    StoreOutput(tailLength, length);
    StoreOutput(tailPositionAngle, positionAngle);
    return 1;
}

CometScan* OpenCometScan(const LocationRecord* location, const TimeContext* context, const char* fileName,
                         double centreRa, double centreDec, double radius, double qMin, double qMax, double maxDistance,
                         double brightLimit, double faintLimit, double minElongation, double maxEpochDistance,
                         int32_t constellationPart, uint16_t flags, const int* cancel) {
    if (!context) return nullptr;
    // Held by a unique_ptr so that each early return below frees the scan and closes its file;
    // release() hands it to the caller at the end.
    auto scan = std::make_unique<CometScan>();
    if (fileName) {
        // A user comet store: its 4-byte head comes first.
        scan->file.reset(PlatformFopen(fileName, "rb"));
        if (!scan->file || !SeekCatalogOffset(scan->file.get(), 4)) return nullptr;
    } else {
        scan->file.reset(OpenCometFile());
        if (!scan->file) return nullptr;
    }
    // Loads the first comet as the look-ahead, because NextCometScanMatch starts from currentSet.
    // A file without a complete record gives no scan.
    if (!ReadNextComet(scan->file.get(), &scan->currentSet)) return nullptr;
    std::memset(&scan->bestSet, 0, sizeof scan->bestSet);
    scan->centreRa = centreRa;
    scan->centreDec = centreDec;
    scan->radius = radius;
    scan->qMin = qMin;
    scan->qMax = qMax;
    scan->maxDistance = maxDistance;
    scan->brightLimit = brightLimit;
    scan->faintLimit = faintLimit;
    scan->minElongation = minElongation;
    scan->maxEpochDistance = maxEpochDistance;
    scan->current = 0;
    scan->count = 0;
    std::memset(&scan->precession, 0, sizeof scan->precession);
    scan->progressStep = kCometScanStep;
    scan->nextCheckpoint = kCometScanStep;
    scan->atEnd = false;
    if (!SetUpScanPlaces(scan.get(), location, context, constellationPart, flags, cancel)) return nullptr;
    return scan.release();
}

// Returns the matching set's record number counted from 1, 0 at the end, on cancellation or on
// failure, and -10 at a progress checkpoint, after which the caller simply calls again.
int32_t NextCometScanMatch(CometScan* scan, char* designation, std::size_t designationSize, double* ra, double* dec,
                           double* delta, double* magnitude, OrbitRecord* work) {
    if (!scan || !scan->file) return 0;
    OrbitRecord local;
    OrbitRecord* orbit = work ? work : &local;
    const double t = scan->context.centuriesTt;
    for (;;) {
        if (scan->atEnd || IsScanCancelled(*scan)) return 0;
        const long at = std::ftell(scan->file.get());
        if (at < 0 || at / static_cast<long>(sizeof(CometRecord)) > INT32_MAX) return 0;
        // The file stands behind the look-ahead record, so this is that record's number counted
        // from 1. The 4-byte head of a user store drops out in the division: after the first
        // record, (4 + size) / size is still 1.
        scan->current = static_cast<int32_t>(at / static_cast<long>(sizeof(CometRecord)));
        if (scan->current > scan->nextCheckpoint) {
            scan->nextCheckpoint += scan->progressStep;
            // Nothing has been consumed yet, so the next call takes up the same comet.
            return -10;
        }
        // The look-ahead of the last round becomes the first set of this comet, and the walk then
        // refills currentSet.
        scan->bestSet = scan->currentSet;
        const NearestSetWalk walk = KeepNearestCometSet(scan->file.get(), &scan->bestSet, &scan->currentSet, t);
        // Moves the number from the comet's first set to the one kept: 1 plus an offset of 2 gives
        // 3, which is record index 2.
        scan->current += walk.keptOffset;
        // Only noted here, so the last comet is still tested; the check at the top of the loop
        // ends the scan afterwards.
        scan->atEnd = !walk.lookAheadValid;

        const CometRecord& best = scan->bestSet;
        // Tested before the orbit is set up, which spares the place computation for comets that
        // the elements alone rule out.
        if (!PassesCometElementFilters(*scan, best)) continue;
        if (!SetUpCometOrbit(orbit, &best, 1)) continue;
        double placeRa, placeDec, r, placeDelta, phase, elongation, mag;
        if (!ComputeMinorBodyPlace(&scan->context, orbit, &placeRa, &placeDec, &r, &placeDelta, &phase, &elongation,
                                   &mag))
            return 0;
        // Right ascension and declination are passed by address, so the values stored below are
        // the ones this call leaves in them.
        if (!PassesCometPlaceFilters(*scan, mag, elongation, placeDelta, &placeRa, &placeDec)) continue;
        if (designation) FormatRecordDesignation(best, designation, designationSize);
        StoreOutput(ra, placeRa);
        StoreOutput(dec, placeDec);
        StoreOutput(delta, placeDelta);
        StoreOutput(magnitude, mag);
        return scan->current;
    }
}

// Deleting the scan also closes its file, and a null scan does nothing.
void CloseCometScan(CometScan* scan) { delete scan; }
