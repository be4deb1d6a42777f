/*
 * Reads user stars and deep-sky objects from text lines into their stores, and walks those stores
 * record by record through filters. An import is begun, run in steps and ended: the begin opens
 * text and store within a batch and loads the stored names, a step parses object lines and adds or
 * replaces records through that name set, and the end closes the files, deletes the derived
 * indexes and ends the batch. A pass is begun, asked for its next match until it gives 0, and
 * ended. Both keep their position in a caller's state object, and the star and deep-sky versions
 * share the same templates.
 */
#include "catalogs/supplemental_import.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "astro/calendar.h"
#include "astro/constants.h"
#include "astro/fields.h"
#include "astro/numeric.h"
#include "astro/precession.h"
#include "astro/stringutil.h"
#include "astro/textparse.h"
#include "catalogs/supplemental.h"
#include "catalogs/textlines.h"
#include "files/fileutil.h"

namespace {

// A finite number, so Readable has to test for it separately from infinities and NaN.
constexpr double kUnreadable = 2147483647.0;
// Twelve hours make pi, so 6 h gives pi / 2.
constexpr double kHoursToRadians = kPi * 0.08333333333333333;
constexpr double kDegreesToRadians = kPi * 0.005555555555555556;
constexpr std::size_t kEstimateBufferSize = 300;  // the first line, read for the estimate
constexpr std::size_t kStarNameColumn = 2;
// One further than for stars, because the longest prefixes, such as "GG ", take three characters;
// after "G " column 2 is left unused.
constexpr std::size_t kDeepSkyNameColumn = 3;
constexpr int kNameWidth = 32;
// The deep-sky name ends right before this column (3 + 32 = 35); after a star name (2 + 32 = 34)
// one column stays free.
constexpr std::size_t kFieldsColumn = 35;
// The ends of a 16-bit field: 327.67 x 100 = 32767 and -327.68 x 100 = -32768.
constexpr double kMaxHundredths = 327.67;  // a field of hundredths holds -327.68 .. 327.67
constexpr double kMinHundredths = -327.68;

// ---- Line fields ----

// The name from column on: 32 characters, trailing blanks removed.
std::string LineName(const char* line, const TextLineInfo& info, std::size_t column) {
    char name[kNameWidth + 1];
    // The fields after the name start at a fixed column, so the name is cut by width and may hold
    // blanks itself. An all-blank name comes out empty, which the callers refuse.
    CopyBounded(name, CopyField(TextLineField(line, info, column), kNameWidth), sizeof name);
    TrimTrailingBlanks(name);
    return name;
}

// The field that starts at *at and ends at the next blank, which must come
// before the end of the line; *at moves past that blank. False for an empty
// field or a line that ends first.
bool TakeBlankEndedField(const char* line, const TextLineInfo& info, std::size_t* at, std::string* field) {
    const char* start = TextLineField(line, info, *at);
    const char* blank = std::strchr(start, ' ');
    // Only one blank may separate two fields: a second one makes the next field empty and fails
    // the line. With *at = 35 and "12.5 -3.2 2000 9.1", the first call takes "12.5" and leaves *at
    // at 40.
    if (!blank || blank == start) return false;
    field->assign(start, static_cast<std::size_t>(blank - start));
    *at += field->size() + 1;
    return true;
}

bool Readable(double value) { return value != kUnreadable && std::isfinite(value); }

// Right ascension, declination and epoch from column 35, precessed to J2000
// (radians); *rest is the text after the epoch's blank. False when a field is
// missing, does not read or lies outside its range.
bool ReadPlace(const char* line, const TextLineInfo& info, double* ra, double* dec, std::string* rest) {
    std::size_t at = kFieldsColumn;
    std::string raText, decText, epochText;
    // The epoch must be followed by a blank as well, so a line that stops right after it is
    // refused here.
    if (!TakeBlankEndedField(line, info, &at, &raText) || !TakeBlankEndedField(line, info, &at, &decText) ||
        !TakeBlankEndedField(line, info, &at, &epochText))
        return false;
    const double hours = ParseAngleText(raText.c_str());
    const double degrees = ParseAngleText(decText.c_str());
    // 24 h is refused because it is the same place as 0 h, while both poles are valid
    // declinations.
    if (!Readable(hours) || hours < 0.0 || hours >= 24.0) return false;
    if (!Readable(degrees) || degrees < -90.0 || degrees > 90.0) return false;

    // A 'B' selects the FK4 frame for the given place; 'J' or no letter means FK5.
    bool besselian = false;
    const char* number = epochText.c_str();
    if (*number == 'J' || *number == 'j') {
        ++number;
    } else if (*number == 'B' || *number == 'b') {
        besselian = true;
        ++number;
    }
    const double epoch = ParseAngleText(number);
    if (!Readable(epoch) || epoch == 0.0) return false;

    double r = hours * kHoursToRadians;
    double d = degrees * kDegreesToRadians;
    // A Besselian place is converted even for the year 2000, since its frame differs as well as
    // its date. "J2000" and plain "2000" are kept exactly as read.
    if (besselian || epoch != 2000.0) {
        PrecessionRecord precession;
        InitPrecession(&precession, CenturiesFromDecimalYear(epoch), kEpochJ2000, besselian ? kFrameFk4 : kFrameFk5,
                       kFrameFk5);
        ApplyPrecession(&precession, &r, &d, 0.0, 0.0, 0);
    }
    // Checked again after the precession, because the packing would turn a NaN into angle 0 and
    // store a wrong place without an error.
    if (!std::isfinite(r) || !std::isfinite(d)) return false;
    *ra = r;
    *dec = d;
    // May be empty or blank; each caller decides whether the values that follow are required.
    rest->assign(TextLineField(line, info, at));
    return true;
}

bool FitsHundredths(double value) { return std::isfinite(value) && value >= kMinHundredths && value <= kMaxHundredths; }

// A star line after its "S ": name, place and magnitude. False for an error.
bool ReadStarLine(const char* line, const TextLineInfo& info, SupplementalStarRecord* record) {
    const std::string name = LineName(line, info, kStarNameColumn);
    // The name is the store's key, so a record without one could not be matched by a later import.
    if (name.empty()) return false;
    double ra = 0, dec = 0;
    std::string rest;
    if (!ReadPlace(line, info, &ra, &dec, &rest)) return false;
    if (rest.find_first_not_of(' ') == std::string::npos) return false;  // no magnitude
    const double magnitude = ParseAngleText(rest.c_str());
    // The range is tested before packing, which would otherwise clamp silently: a magnitude of 400
    // would be stored as 327.67 instead of being counted as an error.
    if (!Readable(magnitude) || !FitsHundredths(magnitude)) return false;
    // The caller reuses one record for all lines, and packing leaves the identifier alone.
    // Clearing it keeps the identifier of the previous line out of this record.
    std::memset(record, 0, sizeof *record);
    PackSupplementalStar(record, name.c_str(), ra, dec, magnitude);
    return true;
}

// The deep-sky line prefixes in the order in which they are tried.
struct DeepSkyPrefix {
    const char* prefix;
    uint8_t type;
};
// The blank that ends each prefix keeps "G " from matching a "GG " line. Each type here has a
// class flag; the store refuses types without one.
constexpr DeepSkyPrefix kDeepSkyPrefixes[] = {
    {"G ", 6}, {"GG ", 16}, {"Q ", 7}, {"PN ", 8}, {"NE ", 9}, {"DN ", 17}, {"OC ", 10}, {"GC ", 11},
};

// The type of a deep-sky line, 0 for another line.
uint8_t DeepSkyLineType(const char* line) {
    for (const DeepSkyPrefix& p : kDeepSkyPrefixes) {
        if (MatchPrefixNoCase(p.prefix, line)) return p.type;
    }
    // No prefix has type 0, so the import can use 0 to tell that a line is not an object line.
    return 0;
}

bool ReadDeepSkyLine(const char* line, const TextLineInfo& info, uint8_t type, SupplementalDeepSkyRecord* record) {
    const std::string name = LineName(line, info, kDeepSkyNameColumn);
    if (name.empty()) return false;
    double ra = 0, dec = 0;
    std::string rest;
    if (!ReadPlace(line, info, &ra, &dec, &rest)) return false;
    double magnitude = 0, major = 0, minor = 0, angle = 0;
    // Only the magnitude is required. Reading stops at the first value that does not parse, and
    // the rest keep their 0: "9.5 10 8" gives magnitude 9.5, axes 10 and 8, and angle 0.
    const int read = std::sscanf(rest.c_str(), "%lf %lf %lf %lf", &magnitude, &major, &minor, &angle);
    if (read < 1) return false;
    if (!FitsHundredths(magnitude)) return false;
    // Axes of any size are kept at the most the field holds (large nebulae).
    for (double* axis : {&major, &minor}) {
        // The scan also accepts "nan" and "inf", so finiteness is tested before the comparisons,
        // which a NaN would slip through.
        if (!std::isfinite(*axis) || *axis < 0.0) return false;
        // An axis of 400 arcminutes is thus stored as 327.67, whereas a magnitude out of range
        // fails the line.
        if (*axis > kMaxHundredths) *axis = kMaxHundredths;
    }
    // The angle is stored in tenths of a degree, so 3276.7 x 10 = 32767 is the largest that fits.
    if (!std::isfinite(angle) || angle < -3276.8 || angle > 3276.7) return false;
    std::memset(record, 0, sizeof *record);
    PackSupplementalDeepSky(record, type, name.c_str(), ra, dec, magnitude, major, minor, angle);
    return true;
}

// ---- Import run ----

int BeginImport(SupplementalTextImport* state, const char* path, int32_t steps, const FixedStoreLayout& layout,
                StoreStream (*openStore)(uint32_t*)) {
    if (!OpenSupplementalTextImport(state, path, steps, openStore)) return 0;
    auto names = std::unique_ptr<FixedStoreNameSet>(new (std::nothrow) FixedStoreNameSet);
    // The names are read once here and kept current by each add, so the lines need not search the
    // store's names afresh. On failure the close also ends the batch that the open began.
    if (!names || !FixedStoreReadNames(layout, state->store.get(), names.get())) {
        CloseSupplementalTextImport(state);
        return 0;
    }
    state->names = std::move(names);
    return 1;
}

// The line loop that both imports share: isObject(line) says whether a line
// is an object line, parse(line, info) fills the record (false for an
// error), add() stores it (0 error, 1 added, 2 replaced).
template <class IsObject, class Parse, class Add>
int ImportLines(SupplementalTextImport* state, uint32_t* added, uint32_t* replaced, uint32_t* errors, IsObject isObject,
                Parse parse, Add add) {
    // The order of the tests matters: a line that is too long is not parsed, and add() runs only
    // after parse has filled the record. A failure at any of the three raises the error count
    // once, and the import goes on. Lines that are no objects are passed over without counting as
    // errors.
    return RunSupplementalTextImportStep<kImportLineBufferSize>(state, [&](const char* line, const TextLineInfo& info) {
        if (!isObject(line)) return ImportLineResult::kPassed;
        if (info.tooLong || !parse(line, info) || !CountSupplementalImportAdd(state, add(), added, replaced))
            RaiseImportCounter(errors);
        return ImportLineResult::kCounted;
    });
}

int EndImport(SupplementalTextImport* state, void (*deleteIndexes)()) {
    if (!state) return 0;
    // The files are closed first, then the indexes are deleted while the batch is still open, and
    // the batch ends last, so that store and indexes change together. The indexes are rebuilt when
    // next needed. The result is that of the batch, or 1 when none was begun.
    CloseSupplementalTextImportFiles(state);
    deleteIndexes();
    return EndSupplementalTextImportBatch(state);
}

// ---- Filtered passes ----

// Records between two progress marks: a twentieth of the store, at least 1.
int32_t ProgressStep(uint32_t count) {
    // 1000 records give a mark every 50; fewer than 20 would give 0, which would stop the
    // checkpoint from advancing, hence the lower bound of 1.
    const uint32_t step = count / 20;
    return step >= 1 ? static_cast<int32_t>(std::min<uint32_t>(step, 0x7FFFFFFF)) : 1;
}

// What both passes set up: the areas (checked first), the store and the
// filters.
template <class Scan>
int BeginScan(Scan* scan, const TimeContext* time, double centreRa, double centreDec, double radius, double brightest,
              double faintest, const ConstellationRect (*areas)[kScanAreaRects], const uint8_t* rectCounts,
              int32_t areaCount, uint16_t flags, const int32_t* cancel, StoreStream (*openStore)(uint32_t*)) {
    // Every check and the opening of the store come before the first write to the scan, so a
    // refused call leaves it as it was. The time is required even without areas.
    if (!scan || !time) return 0;
    if (flags & kScanInAreas) {
        // The pass holds 89 areas of 25 rectangles: more would be read past them.
        if (areaCount < 0 || areaCount > kScanAreaCount) return 0;
        // Zero areas with the flag set is accepted, but then no record can lie inside one and the
        // pass finds nothing.
        if (areaCount > 0 && (!areas || !rectCounts)) return 0;
        for (int32_t a = 0; a < areaCount; ++a) {
            if (rectCounts[a] > kScanAreaRects) return 0;
        }
    }
    uint32_t count = 0;
    StoreStream store = openStore(&count);
    if (!store) return 0;
    scan->store = std::move(store);
    scan->count = static_cast<decltype(scan->count)>(count);
    scan->current = 0;
    scan->brightest = brightest;
    scan->faintest = faintest;
    scan->centreRa = centreRa;
    scan->centreDec = centreDec;
    scan->radius = radius;
    scan->flags = flags;
    scan->centuriesTt = time->centuriesTt;
    scan->areaCount = 0;
    if (flags & kScanInAreas) {
        for (int32_t a = 0; a < areaCount; ++a) {
            // The areas are copied, so the caller's arrays need not outlive this call. Whole rows
            // are copied, whatever their rectangle count.
            std::memcpy(scan->areas[a], areas[a], sizeof scan->areas[a]);
            scan->rectCounts[a] = rectCounts[a];
        }
        scan->areaCount = areaCount;
    }
    scan->progressStep = ProgressStep(count);
    scan->nextCheckpoint = scan->progressStep;
    // The pointer is kept, not its value: it must stay valid until the last call for a next match,
    // which reads it before each record.
    scan->cancel = cancel;
    scan->cursor.Reset();
    return 1;
}

// The place tests after the magnitude and size limits.
template <class Scan>
bool PassesPlace(const Scan& scan, double ra, double dec) {
    // One area is enough. With both flags set, the record must lie in an area and within the
    // radius; a distance equal to the radius passes.
    if (scan.flags & kScanInAreas) {
        bool inside = false;
        for (int32_t a = 0; a < scan.areaCount && !inside; ++a)
            inside = IsPositionInRects(ra, dec, scan.centuriesTt, scan.areas[a], scan.rectCounts[a]) != 0;
        if (!inside) return false;
    }
    if ((scan.flags & kScanWithinRadius) && AngularDistance(scan.centreRa, scan.centreDec, ra, dec) > scan.radius)
        return false;
    return true;
}

bool PassesMagnitude(double brightest, double faintest, double magnitude) {
    // A limit at or above kScanNoMagnitudeLimit is switched off. A record magnitude above that
    // value fails either limit in force, and passes only when both are off. With limits 2 and 6,
    // both 2.0 and 6.0 pass.
    if (brightest < kScanNoMagnitudeLimit && (magnitude > kScanNoMagnitudeLimit || magnitude < brightest)) return false;
    if (faintest < kScanNoMagnitudeLimit && (magnitude > kScanNoMagnitudeLimit || magnitude > faintest)) return false;
    return true;
}

// The shared loop of the passes: cancel, progress marks, the next record.
// match(record) returns true when the record passes (its values unpacked).
template <class Scan, class Match>
int64_t NextMatch(Scan* scan, const FixedStoreLayout& layout, Match match) {
    // Gives the identifier of a match, kScanProgress at a mark, or 0 when the pass is over,
    // cancelled or unable to read a record. The caller cannot tell these three apart by the
    // result.
    if (!scan || !scan->store) return 0;
    while (scan->current < scan->count) {
        if (scan->cancel && *scan->cancel) return 0;
        // Returns before reading the record, so nothing is skipped. With a step of 50, the first
        // mark comes when record 51 is due; the checkpoint moves to 100, and the next call reads
        // record 51.
        if (static_cast<int64_t>(scan->current) > scan->nextCheckpoint) {
            scan->nextCheckpoint += scan->progressStep;
            return kScanProgress;
        }
        const unsigned char* record = scan->cursor.Record(layout, scan->store.get(), scan->current, scan->count);
        if (!record) return 0;
        // Advanced before the test, so that a returned match is not found again by the next call.
        ++scan->current;
        if (match(record)) return FixedStoreRecordId(layout, record);
    }
    return 0;
}

template <class Scan>
int EndScan(Scan* scan) {
    if (!scan) return 0;
    // The result of the close is not passed on: the pass only reads, and its end gives 1 for any
    // scan that is not null.
    if (scan->store) StoreClose(scan->store);
    scan->cursor.Reset();
    return 1;
}

}  // namespace

// ---- Shared by the text imports ----

int OpenSupplementalTextImport(SupplementalTextImport* state, const char* path, int32_t steps,
                               StoreStream (*openStore)(uint32_t*)) {
    if (!state || !path || !openStore) return 0;
    *state = SupplementalTextImport{};
    // Opened before the batch and the store, so a wrong path neither begins a batch nor creates an
    // empty store.
    UniqueFile text(PlatformFopen(path, "r"));
    if (!text) return 0;
    // The batch before the store, which the open may create.
    state->batched = StoreBeginBatch() == 1;
    uint32_t count = 0;
    StoreStream store(openStore(&count));
    // From here on, each failure must end the batch that was begun above; the text closes itself
    // on return.
    if (!store) {
        EndSupplementalTextImportBatch(state);
        return 0;
    }

    // The estimate from the first line, which is then read again.
    char first[kEstimateBufferSize];
    TextLineInfo info;
    std::size_t firstLength = 0;
    // The added 2 keeps the divisor above zero when no line could be read. A first line of 58
    // characters with its line end counts 59, so a file of 6100 bytes is estimated at 6100 / 61 =
    // 100 lines.
    if (ReadTextLine(text.get(), first, sizeof first, &info)) firstLength = info.length + (info.hadLineEnd ? 1 : 0);
    const uint64_t estimate = GetFileSizeByName(path) / (firstLength + 2);
    if (std::fseek(text.get(), 0, SEEK_SET) != 0) {
        // The store is closed before the batch ends, in the same order as at a normal end.
        store.reset();
        EndSupplementalTextImportBatch(state);
        return 0;
    }

    state->countAtStart = count;
    state->runningCount = count;
    // An estimate of 100 lines over 20 steps gives 5 lines per step; a step count below 1 gives 1.
    state->linesPerStep = steps >= 1 ? static_cast<int32_t>(estimate / static_cast<uint64_t>(steps)) : 1;
    state->linesRead = 0;
    state->linesInStep = 0;
    // The files move into the state only once nothing can fail any more, so a failed open leaves
    // none behind in it.
    state->text = std::move(text);
    state->store = std::move(store);
    return 1;
}

int CountSupplementalImportAdd(SupplementalTextImport* state, int result, uint32_t* added, uint32_t* replaced) {
    switch (result) {
        case 0: return 0;
        // Only an addition makes the store larger, so the running count rises here and not for a
        // replacement.
        case 1:
            RaiseImportCounter(added);
            ++state->runningCount;
            ++state->added;
            return 1;
        case 2: RaiseImportCounter(replaced); return 1;
        default: return 1;
    }
}

// Leaves the batch open on purpose: EndImport still deletes the indexes within it. Members that
// are already empty are skipped or reset again, so a repeated call does no harm.
void CloseSupplementalTextImportFiles(SupplementalTextImport* state) {
    if (!state) return;
    state->text.reset();
    if (state->store) StoreClose(state->store);
    state->names.reset();
    state->minorPlanetKeys.reset();
}

int EndSupplementalTextImportBatch(SupplementalTextImport* state) {
    if (!state || !state->batched) return 1;
    // Cleared before the end, so a second call gives 1 and does not end a batch that this import
    // did not begin.
    state->batched = false;
    return StoreEndBatch();
}

// The way out for an import that is given up; the result of the batch is dropped.
void CloseSupplementalTextImport(SupplementalTextImport* state) {
    CloseSupplementalTextImportFiles(state);
    EndSupplementalTextImportBatch(state);
}

// ---- Star import ----

int BeginSupplementalStarImport(SupplementalTextImport* state, const char* path, int32_t steps) {
    return BeginImport(state, path, steps, kSupplementalStarLayout, OpenSupplementalStarStore);
}

int ImportSupplementalStarLines(SupplementalTextImport* state, uint32_t* added, uint32_t* replaced, uint32_t* errors) {
    // Shared by the two functions below: the parse fills it and the add stores it, after which it
    // also holds the identifier used.
    SupplementalStarRecord record;
    return ImportLines(
        state, added, replaced, errors, [](const char* line) { return std::strncmp(line, "S ", 2) == 0; },
        [&](const char* line, const TextLineInfo& info) { return ReadStarLine(line, info, &record); },
        [&] { return AddOrReplaceSupplementalStarIn(state->store.get(), &record, state->names.get()); });
}

int EndSupplementalStarImport(SupplementalTextImport* state) { return EndImport(state, DeleteSupplementalStarIndexes); }

// ---- Deep-sky import ----

int BeginSupplementalDeepSkyImport(SupplementalTextImport* state, const char* path, int32_t steps) {
    return BeginImport(state, path, steps, kSupplementalDeepSkyLayout, OpenSupplementalDeepSkyStore);
}

int ImportSupplementalDeepSkyLines(SupplementalTextImport* state, uint32_t* added, uint32_t* replaced,
                                   uint32_t* errors) {
    // As for the stars, one record serves all lines. The type is worked out twice per line, once
    // to recognise it and once to fill the record.
    SupplementalDeepSkyRecord record;
    return ImportLines(
        state, added, replaced, errors, [](const char* line) { return DeepSkyLineType(line) != 0; },
        [&](const char* line, const TextLineInfo& info) {
            return ReadDeepSkyLine(line, info, DeepSkyLineType(line), &record);
        },
        [&] { return AddOrReplaceSupplementalDeepSkyIn(state->store.get(), &record, state->names.get()); });
}

int EndSupplementalDeepSkyImport(SupplementalTextImport* state) {
    return EndImport(state, DeleteSupplementalDeepSkyIndexes);
}

// ---- Star pass ----

int BeginSupplementalStarScan(SupplementalStarScan* scan, const TimeContext* time, double centreRa, double centreDec,
                              double radius, double brightest, double faintest,
                              const ConstellationRect (*areas)[kScanAreaRects], const uint8_t* rectCounts,
                              int32_t areaCount, uint16_t flags, const int32_t* cancel) {
    return BeginScan(scan, time, centreRa, centreDec, radius, brightest, faintest, areas, rectCounts, areaCount, flags,
                     cancel, OpenSupplementalStarStore);
}

int64_t NextSupplementalStarScanMatch(SupplementalStarScan* scan, char* name, double* rightAscension,
                                      double* declination, double* magnitude) {
    // The outputs are written for each record tried, before it is tested. After a progress mark or
    // a 0 they may hold a rejected record, so they count only when an identifier is returned.
    return NextMatch(scan, kSupplementalStarLayout, [&](const unsigned char* bytes) {
        SupplementalStarRecord record;
        std::memcpy(&record, bytes, sizeof record);
        double ra = 0, dec = 0, mag = 0;
        UnpackSupplementalStar(&record, name, &ra, &dec, &mag);
        if (rightAscension) *rightAscension = ra;
        if (declination) *declination = dec;
        if (magnitude) *magnitude = mag;
        // The cheap magnitude test comes first and spares most rejected records the area and
        // distance calculations.
        return PassesMagnitude(scan->brightest, scan->faintest, mag) && PassesPlace(*scan, ra, dec);
    });
}

int EndSupplementalStarScan(SupplementalStarScan* scan) { return EndScan(scan); }

// ---- Deep-sky pass ----

int BeginSupplementalDeepSkyScan(SupplementalDeepSkyScan* scan, const TimeContext* time, double centreRa,
                                 double centreDec, double radius, double brightest, double faintest,
                                 double smallestMajor, double largestMinor,
                                 const ConstellationRect (*areas)[kScanAreaRects], const uint8_t* rectCounts,
                                 int32_t areaCount, uint16_t flags, const int32_t* cancel) {
    if (!BeginScan(scan, time, centreRa, centreDec, radius, brightest, faintest, areas, rectCounts, areaCount, flags,
                   cancel, OpenSupplementalDeepSkyStore))
        return 0;
    // The size limits exist only for this pass, so they are set after the shared part has
    // succeeded.
    scan->smallestMajor = smallestMajor;
    scan->largestMinor = largestMinor;
    return 1;
}

int64_t NextSupplementalDeepSkyScanMatch(SupplementalDeepSkyScan* scan, uint32_t* type, char* name,
                                         double* rightAscension, double* declination, double* magnitude,
                                         double* majorAxis, double* minorAxis, double* positionAngle) {
    // Writes its outputs before testing, as the star pass does.
    return NextMatch(scan, kSupplementalDeepSkyLayout, [&](const unsigned char* bytes) {
        SupplementalDeepSkyRecord record;
        std::memcpy(&record, bytes, sizeof record);
        uint32_t t = 0;
        double ra = 0, dec = 0, mag = 0, major = 0, minor = 0, angle = 0;
        UnpackSupplementalDeepSky(&record, &t, name, &ra, &dec, &mag, &major, &minor, &angle);
        if (type) *type = t;
        if (rightAscension) *rightAscension = ra;
        if (declination) *declination = dec;
        if (magnitude) *magnitude = mag;
        if (majorAxis) *majorAxis = major;
        if (minorAxis) *minorAxis = minor;
        if (positionAngle) *positionAngle = angle;
        if (!PassesMagnitude(scan->brightest, scan->faintest, mag)) return false;
        // An axis below 0.0001 counts as unknown and fails any size limit in force. The field
        // holds hundredths, so a stored size is 0 or at least 0.01: an object imported with a
        // magnitude alone passes only when both size limits are off.
        if (scan->smallestMajor < kScanNoSizeLimit && (major < 0.0001 || major < scan->smallestMajor)) return false;
        if (scan->largestMinor < kScanNoSizeLimit && (minor < 0.0001 || minor > scan->largestMinor)) return false;
        return PassesPlace(*scan, ra, dec);
    });
}

int EndSupplementalDeepSkyScan(SupplementalDeepSkyScan* scan) { return EndScan(scan); }
