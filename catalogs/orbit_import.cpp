#include "catalogs/orbit_import.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "astro/calendar.h"
#include "astro/constants.h"
#include "astro/fields.h"
#include "astro/numeric.h"
#include "astro/stringutil.h"
#include "astro/timecontext.h"
#include "catalogs/comet_builtin.h"
#include "catalogs/comet_user.h"
#include "catalogs/mp_user.h"
#include "catalogs/textlines.h"
#include "files/change/storechange.h"
#include "files/fields.h"

namespace {

using MinorPlanet = SupplementalMinorPlanetRecord;

constexpr int32_t kUnreadableInt = 0x7fffffff;
constexpr double kUnreadableReal = 2147483647.0;
constexpr double kImportDeltaT = 0.0001;  // seconds
constexpr double kTailScale = 1000000.0;
constexpr int16_t kTailClamp = 32767;
constexpr int32_t kHighestCometNumber = 32767;  // higher numbers show as none
constexpr char kLongLayoutSource[] = "Corvane";

// ---- Fields of a line ----

bool Readable(double value) { return value != kUnreadableReal && std::isfinite(value); }

int32_t IntAt(const char* line, const TextLineInfo& info, std::size_t column, int width) {
    return ParseIntField(TextLineField(line, info, column), width);
}

double RealAt(const char* line, const TextLineInfo& info, std::size_t column, int width) {
    return ParseRealField(TextLineField(line, info, column), width);
}

// A real field, 0 when it does not read (H and G).
double RealOrZeroAt(const char* line, const TextLineInfo& info, std::size_t column, int width) {
    const double value = RealAt(line, info, column, width);
    return Readable(value) ? value : 0.0;
}

// width characters from column on (blanks past the line's end), trailing
// blanks removed.
std::string TextAt(const char* line, const TextLineInfo& info, std::size_t column, int width) {
    std::string text = CopyField(TextLineField(line, info, column), width);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The character at column, a blank past the line's end.
char CharAt(const char* line, const TextLineInfo& info, std::size_t column) {
    const char c = *TextLineField(line, info, column);
    return c ? c : ' ';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A date of the imports: a year of 1 ... 10,000, a month of 1 ... 12 and a
// day of 0 (the day before the 1st) up to 31 and its fraction.
bool IsImportDate(int32_t year, int32_t month, double day) {
    return year != kUnreadableInt && year >= 1 && year <= 10000 && month != kUnreadableInt && month >= 1 &&
           month <= 12 && Readable(day) && day >= 0.0 && day < 32.0;
}

// T(TT) of the date at the day's fraction of 24 hours.
double DateCenturies(int32_t year, int32_t month, double day) {
    const double whole = std::trunc(day);
    return ImportEpochCenturies(year, month, static_cast<int>(whole), FractionalPart(day) * 24.0);
}

double DegreesToStoredRadians(double degrees) { return degrees * 0.005555555555555556 * kPi; }

bool FitsFloat(double value) { return std::isfinite(value) && std::fabs(value) <= FLT_MAX; }

// ---- Minor-planet lines ----

enum class LineRead { kPassed, kError, kSet };

// What a minor-planet line gives before it becomes a set.
struct MinorPlanetLine {
    uint32_t number = 0;
    std::string name;
    int32_t year = 0, month = 0;
    double day = 0;
    double meanAnomaly = 0, a = 0, e = 0, argPerihelion = 0, node = 0, inclination = 0, h = 0, g = 0;
    std::string source;
};

// The set of a line: the epoch (year 1 ... 10,000, month 1 ... 12, day 0
// ... 31 taken whole at 0 h) and the six elements (all readable, a not 0, e
// in 0 ... 2, the angles within +-360 degrees), made into a record with the
// perihelion time, the mean motion and q derived.
bool MakeMinorPlanetSet(const MinorPlanetLine& l, MinorPlanet* out) {
    if (!IsImportDate(l.year, l.month, l.day)) return false;
    for (double value : {l.meanAnomaly, l.a, l.e, l.argPerihelion, l.node, l.inclination}) {
        if (!Readable(value)) return false;
    }
    if (l.a == 0.0 || l.e < 0.0 || l.e > 2.0) return false;
    for (double angle : {l.argPerihelion, l.node, l.inclination}) {
        if (std::fabs(angle) > 360.0) return false;
    }
    const double epoch = ImportEpochCenturies(l.year, l.month, static_cast<int>(std::trunc(l.day)), 0.0);
    return MakeSupplementalMinorPlanetRecord(out, l.number, l.name.c_str(), 0.0, epoch, l.meanAnomaly, 0.0, l.a, 0.0,
                                             l.e, l.argPerihelion, l.node, l.inclination, l.h, l.g,
                                             l.source.c_str()) == 1;
}

// The number of a numbered "MP " line: the digits from column 4 up to the
// ')' or blank that ends them, which must come within 10 characters (at
// most 9 digits, nothing else, not 0). *end is the column of that end.
bool ReadParenthesisedNumber(const char* line, const TextLineInfo& info, uint32_t* number, std::size_t* end) {
    constexpr std::size_t kFirst = 4, kMaxDigits = 9;
    std::size_t column = kFirst;
    uint32_t value = 0;
    for (; column <= kFirst + kMaxDigits; ++column) {
        const char c = *TextLineField(line, info, column);
        if (c == ')' || c == ' ') break;
        if (!IsDigit(c) || column == kFirst + kMaxDigits) return false;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    if (column == kFirst || value == 0) return false;
    *number = value;
    *end = column;
    return true;
}

// An "MP " line: "(" in column 3 makes a numbered minor planet whose name
// begins 2 after the number's end (32 characters at most, never reaching
// the epoch in column 44); else the name is columns 3 to 34.
LineRead ReadElementLine(const char* line, const TextLineInfo& info, bool numberedOnly, MinorPlanet* set) {
    constexpr std::size_t kEpochColumn = 44;
    constexpr int kNameWidth = 32;
    if (std::strncmp(line, "MP ", 3) != 0) return LineRead::kPassed;
    MinorPlanetLine l;
    if (line[3] == '(') {
        std::size_t end = 0;
        if (info.tooLong || !ReadParenthesisedNumber(line, info, &l.number, &end)) return LineRead::kError;
        const std::size_t nameColumn = end + 2;
        const int width = static_cast<int>(std::min<std::size_t>(kNameWidth, kEpochColumn - nameColumn));
        l.name = TextAt(line, info, nameColumn, width);
    } else {
        if (numberedOnly) return LineRead::kPassed;
        if (info.tooLong) return LineRead::kError;
        l.name = TextAt(line, info, 3, kNameWidth);
    }
    l.year = IntAt(line, info, 44, 4);
    l.month = IntAt(line, info, 49, 2);
    l.day = RealAt(line, info, 52, 4);
    l.meanAnomaly = RealAt(line, info, 57, 7);
    l.a = RealAt(line, info, 65, 10);
    l.e = RealAt(line, info, 76, 8);
    l.argPerihelion = RealAt(line, info, 85, 7);
    l.node = RealAt(line, info, 93, 7);
    l.inclination = RealAt(line, info, 101, 7);
    l.h = RealOrZeroAt(line, info, 109, 5);
    l.g = RealOrZeroAt(line, info, 115, 6);
    l.source = TextAt(line, info, 122, 10);
    return MakeMinorPlanetSet(l, set) ? LineRead::kSet : LineRead::kError;
}

// The number field of the long layout, columns 0 to 4: one run of digits
// among blanks, or blanks alone (0, unnumbered). False for anything else
// (a sign, a letter) and for a digit in column 5 (a number wider than the
// field).
bool ReadLongLayoutNumber(const char* line, const TextLineInfo& info, uint32_t* number) {
    constexpr std::size_t kWidth = 5;
    uint32_t value = 0;
    int run = 0;  // 0 before the digits, 1 in them, 2 after them
    for (std::size_t column = 0; column < kWidth; ++column) {
        const char c = CharAt(line, info, column);
        if (IsDigit(c)) {
            if (run == 2) return false;
            run = 1;
            value = value * 10 + static_cast<uint32_t>(c - '0');
        } else if (c == ' ') {
            if (run == 1) run = 2;
        } else {
            return false;
        }
    }
    if (IsDigit(CharAt(line, info, kWidth))) return false;
    *number = value;
    return true;
}

// A line of the long layout: every line is a record.
LineRead ReadLongLayoutLine(const char* line, const TextLineInfo& info, bool numberedOnly, MinorPlanet* set) {
    MinorPlanetLine l;
    if (!ReadLongLayoutNumber(line, info, &l.number)) return LineRead::kError;
    if (l.number == 0 && numberedOnly) return LineRead::kPassed;
    if (info.tooLong) return LineRead::kError;
    l.name = TextAt(line, info, 6, 18);
    l.h = RealOrZeroAt(line, info, 41, 5);
    l.g = RealOrZeroAt(line, info, 48, 4);
    l.year = IntAt(line, info, 105, 4);
    l.month = IntAt(line, info, 109, 2);
    l.day = RealAt(line, info, 111, 2);
    l.meanAnomaly = RealAt(line, info, 114, 10);
    l.argPerihelion = RealAt(line, info, 125, 10);
    l.node = RealAt(line, info, 136, 10);
    l.inclination = RealAt(line, info, 147, 10);
    l.e = RealAt(line, info, 157, 10);
    l.a = RealAt(line, info, 168, 12);
    l.source = kLongLayoutSource;
    return MakeMinorPlanetSet(l, set) ? LineRead::kSet : LineRead::kError;
}

// One imported set as one change (inside the import's batch): the add's
// result, 0 when it failed (every file as before the set).
int AddImportedSet(FILE* store, SupplementalMinorPlanetRecord* set, uint32_t* count, MinorPlanetAddKeys* keys) {
    StoreChange change;
    if (!change.Begun()) return 0;
    const int result = AddSupplementalMinorPlanetWith(store, set, count, keys);
    if (result == 0 || !change.Commit()) {
        keys->clear();  // the keys may name what went back: read again by the next add
        return 0;
    }
    return result;
}

// One step of a minor-planet import: every line counts towards the step;
// at the end of the file the store is sorted when sets were added.
template <std::size_t BufferSize, class ReadLine>
int ImportMinorPlanetStep(SupplementalTextImport* state, uint32_t* added, uint32_t* updated, uint32_t* errors,
                          ReadLine readLine) {
    if (!state || !state->text || !state->store || !state->minorPlanetKeys) return 0;
    FILE* store = state->store.get();
    MinorPlanetAddKeys* keys = state->minorPlanetKeys.get();
    const int step = RunSupplementalTextImportStep<BufferSize>(state, [&](const char* line, const TextLineInfo& info) {
        MinorPlanet set;
        switch (readLine(line, info, state->numberedOnly != 0, &set)) {
            case LineRead::kPassed: return ImportLineResult::kCounted;
            case LineRead::kError: RaiseImportCounter(errors); return ImportLineResult::kCounted;
            case LineRead::kSet: break;
        }
        // Unnamed numbered minor planets are common in element files: one
        // that the add would refuse is passed over, not taken for a failure.
        if (!keys->loaded && !ReadMinorPlanetAddKeys(store, keys)) return ImportLineResult::kFailed;
        if (MinorPlanetAddRefusesUnnamed(*keys, set)) return ImportLineResult::kCounted;
        uint32_t count = 0;
        const int result = AddImportedSet(store, &set, &count, keys);
        if (!CountSupplementalImportAdd(state, result, added, updated)) return ImportLineResult::kFailed;
        if (result == 1) ++state->addedSets;
        return ImportLineResult::kCounted;
    });
    if (step != 0) return step;
    if (state->addedSets > 0) {
        uint32_t lastId = 0;
        if (!SortSupplementalMinorPlanetStore(store, state->runningCount, &lastId)) return -1;
        keys->clear();  // the sort moved the records
    }
    // The end of the file ends the batch: only now is the import on the disk.
    return EndSupplementalTextImportBatch(state) ? 0 : -1;
}

// ---- Comet lines ----

// One imported comet set as one change (inside the import's batch): the
// add's result, 0 when it failed (the store as before the set).
int AddImportedComet(FILE* store, CometRecord* record) {
    StoreChange change;
    if (!change.Begun()) return 0;
    const int result = AddSupplementalComet(store, record);
    if (result == 0 || !change.Commit()) return 0;
    return result;
}

// The tail parameter of a "C " line as stored: x 1,000,000 rounded half away
// from zero, 32767 above 0.032767; 2000 for an unreadable field or 0. False
// for a negative value.
bool StoredTailParameter(double value, int16_t* stored) {
    if (!Readable(value) || value == 0.0) {
        *stored = kDefaultCometTailParameter;
        return true;
    }
    if (value < 0.0) return false;
    const double rounded = std::floor(value * kTailScale + 0.5);
    *stored = rounded > kTailClamp ? kTailClamp : static_cast<int16_t>(rounded);
    return true;
}

// Number, type, name and designation of a "C " line.
bool ReadCometNaming(const char* line, const TextLineInfo& info, CometRecord* r) {
    constexpr int kNameWidth = 28;
    const char kind = CharAt(line, info, 2);
    if (kind == 'P' || kind == 'C' || kind == 'D') {
        // The designation: columns 4 to 8 and the characters from column 9
        // up to the next blank (at most 9 of them); the name after that blank.
        constexpr std::size_t kRunStart = 9, kMaxRun = 9;
        std::size_t run = 0;
        while (CharAt(line, info, kRunStart + run) != ' ') {
            if (++run > kMaxRun) return false;
        }
        r->number = 0;
        r->type = kind;
        ferrimo::CopyToField(r->designation, TextAt(line, info, 4, static_cast<int>(5 + run)));
        ferrimo::CopyToField(r->name, TextAt(line, info, kRunStart + run + 1, kNameWidth));
        return true;
    }
    // A numbered comet: the digits from column 2 (a negative number gives
    // 0), type 'P', the name 2 after the digits (after "P/").
    std::size_t column = 2;
    const bool negative = kind == '-';
    if (negative) ++column;
    int32_t value = 0;
    const std::size_t first = column;
    for (; IsDigit(CharAt(line, info, column)); ++column) {
        if (column - first >= 5) return false;  // above 32,767 in any case
        value = value * 10 + (CharAt(line, info, column) - '0');
    }
    if (column == first) return false;
    if (!negative && value > kHighestCometNumber) return false;
    r->number = static_cast<uint16_t>(negative ? 0 : value);
    r->type = 'P';
    r->designation[0] = '\0';
    ferrimo::CopyToField(r->name, TextAt(line, info, column + 2, kNameWidth));
    return true;
}

// A "C " line: its record, or false for an error.
bool ReadCometLine(const char* line, const TextLineInfo& info, CometRecord* out) {
    CometRecord r;
    std::memset(&r, 0, sizeof r);
    if (!ReadCometNaming(line, info, &r)) return false;
    const int32_t epochYear = IntAt(line, info, 43, 4), epochMonth = IntAt(line, info, 48, 2);
    const int32_t epochDay = IntAt(line, info, 51, 2);
    const int32_t periYear = IntAt(line, info, 54, 4), periMonth = IntAt(line, info, 59, 2);
    const double periDay = RealAt(line, info, 62, 6);
    if (!IsImportDate(epochYear, epochMonth, epochDay) || !IsImportDate(periYear, periMonth, periDay)) return false;
    const double q = RealAt(line, info, 69, 10), e = RealAt(line, info, 80, 10);
    const double angles[3] = {RealAt(line, info, 91, 7), RealAt(line, info, 99, 7), RealAt(line, info, 107, 7)};
    for (double value : {q, e, angles[0], angles[1], angles[2]}) {
        if (!Readable(value)) return false;
    }
    if (!(q > 0.0) || !FitsFloat(q) || !(e > 0.0) || e > 2.0) return false;
    for (double angle : angles) {
        if (std::fabs(angle) > 360.0) return false;
    }
    double g = RealAt(line, info, 115, 5), k = RealAt(line, info, 121, 5);
    if (!Readable(g) || !Readable(k)) g = k = 0.0;  // no magnitude parameters
    int16_t tail = 0;
    if (!StoredTailParameter(RealAt(line, info, 127, 8), &tail)) return false;

    r.perihelionTime = DateCenturies(periYear, periMonth, periDay);
    r.epoch = ImportEpochCenturies(epochYear, epochMonth, epochDay, 0.0);
    r.perihelionDistance = static_cast<float>(q);
    r.eccentricity = static_cast<float>(e);
    r.argPerihelion = static_cast<float>(DegreesToStoredRadians(angles[0]));
    r.ascendingNode = static_cast<float>(DegreesToStoredRadians(angles[1]));
    r.inclination = static_cast<float>(DegreesToStoredRadians(angles[2]));
    r.magnitudeG = static_cast<float>(g);
    r.magnitudeK = static_cast<float>(k);
    r.tailParameter = tail;
    ferrimo::CopyToField(r.reference, TextAt(line, info, 136, 10));
    *out = r;
    return true;
}

// ---- Announcements ----

// The month whose name holds the three characters at column: the first of
// 1 ... 12, 0 for none.
int MonthByName(const char* line, const TextLineInfo& info, std::size_t column) {
    const std::string three = CopyField(TextLineField(line, info, column), 3);
    for (int month = 1; month <= 12; ++month) {
        if (std::strstr(GetMonthName(month), three.c_str())) return month;
    }
    return 0;
}

// A labelled date: the year (width 4) at yearColumn, the month name at
// monthColumn, the day with its fraction at dayColumn. False when a part
// does not read or is out of range.
bool ReadLabelledDate(const char* line, const TextLineInfo& info, std::size_t yearColumn, std::size_t monthColumn,
                      std::size_t dayColumn, int dayWidth, double* centuries) {
    const int32_t year = IntAt(line, info, yearColumn, 4);
    const int month = MonthByName(line, info, monthColumn);
    const double day = RealAt(line, info, dayColumn, dayWidth);
    if (!IsImportDate(year, month, day)) return false;
    *centuries = DateCenturies(year, month, day);
    return true;
}

// "%d" from the line's start: blanks, a sign and digits (at most 9).
bool ReadLeadingNumber(const char* line, int32_t* number) {
    const char* p = line;
    while (*p == ' ' || *p == '\t') ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    int32_t value = 0;
    int digits = 0;
    for (; IsDigit(*p); ++p) {
        if (++digits > 9) return false;
        value = value * 10 + (*p - '0');
    }
    if (digits == 0) return false;
    *number = negative ? -value : value;
    return true;
}

// The naming line of an announcement: "   1P/Name" (column 4 'P' after a
// non-blank: number 1 ... 32767 and the name from column 6) or "    C/1995
// O1 (Name)" (type from column 4, the designation from column 6 up to the
// blank before "(", the name up to ")").
bool ReadNamingLine(const char* line, const TextLineInfo& info, CometRecord* out) {
    constexpr std::size_t kDesignationColumn = 6;
    if (CharAt(line, info, 4) == 'P' && CharAt(line, info, 3) != ' ') {
        int32_t number = 0;
        if (!ReadLeadingNumber(line, &number) || number < 1 || number > kHighestCometNumber) return false;
        out->number = static_cast<uint16_t>(number);
        out->type = 'P';
        ferrimo::CopyToField(out->name, TextAt(line, info, 6, 28));
        return true;
    }
    const std::string_view rest = TextLineField(line, info, kDesignationColumn);
    const std::size_t open = rest.find('(');
    if (open == std::string_view::npos) return false;
    std::string_view designation = rest.substr(0, open);
    designation = designation.substr(0, designation.find_last_not_of(' ') + 1);
    std::string_view name = rest.substr(open + 1);
    name = name.substr(0, name.find(')'));
    out->number = 0;
    out->type = CharAt(line, info, 4);
    ferrimo::CopyToField(out->designation, designation);
    ferrimo::CopyToField(out->name, name);
    return true;
}

// The values of an announcement that are kept for its end.
struct AnnouncementValues {
    bool meanAnomalyRead = false, meanMotionRead = false, axisRead = false, qRead = false, perihelionRead = false;
    double meanAnomaly = 0, meanMotion = 0, a = 0, e = 0, epoch = 0;
};

// The end at the closing line: the derived perihelion time and q, then the
// result.
int FinishAnnouncement(const AnnouncementValues& v, int items, CometRecord* out) {
    if (!v.perihelionRead && v.meanAnomalyRead) {
        if (!v.meanMotionRead || !(v.meanMotion > 0.0)) return 0;
        out->perihelionTime = v.epoch - v.meanAnomaly / (v.meanMotion * 36525.0);
    }
    if (!v.qRead && v.axisRead) {
        const double q = v.e < 1.0 ? (1.0 - v.e) * v.a : (v.e == 1.0 ? v.a : 0.0);
        out->perihelionDistance = static_cast<float>(q);
        ++items;
    }
    if (items != 7) return 0;
    // An orbit that can never be placed is no announcement that was read.
    OrbitRecord orbit;
    if (!(out->perihelionDistance > 0.0f) || !HasFiniteCometElements(*out) || !SetUpCometOrbit(&orbit, out, 0))
        return 0;
    return 1;
}

}  // namespace

double ImportEpochCenturies(int year, int month, int day, double hours) {
    TimeContext context;
    std::memset(&context, 0, sizeof context);
    SetDateRecord(&context.date, nullptr, month, day, year, hours, kTimeUniversal);
    ComputeTimeContext(&context, kImportDeltaT);
    return context.centuriesTt;
}

// ---- Minor planets ----

int OpenSupplementalMinorPlanetImport(SupplementalTextImport* state, const char* path, int32_t numberedOnly,
                                      int32_t steps) {
    if (!OpenSupplementalTextImport(state, path, steps, OpenSupplementalMinorPlanetStore)) return 0;
    auto keys = std::unique_ptr<MinorPlanetAddKeys>(new (std::nothrow) MinorPlanetAddKeys);
    if (!keys || !ReadMinorPlanetAddKeys(state->store.get(), keys.get())) {
        CloseSupplementalTextImport(state);
        return 0;
    }
    state->minorPlanetKeys = std::move(keys);
    state->numberedOnly = numberedOnly;
    state->addedSets = 0;
    return 1;
}

int ImportMinorPlanetElementLines(SupplementalTextImport* state, uint32_t* added, uint32_t* updated, uint32_t* errors) {
    return ImportMinorPlanetStep<kElementLineBufferSize>(state, added, updated, errors, ReadElementLine);
}

int ImportFixedColumnOrbitLines(SupplementalTextImport* state, uint32_t* added, uint32_t* updated, uint32_t* errors) {
    return ImportMinorPlanetStep<kLongLayoutLineBufferSize>(state, added, updated, errors, ReadLongLayoutLine);
}

void CloseSupplementalMinorPlanetImport(SupplementalTextImport* state) { CloseSupplementalTextImport(state); }

// ---- Comets ----

int OpenSupplementalCometImport(SupplementalTextImport* state, const char* path, int32_t steps) {
    return OpenSupplementalTextImport(state, path, steps, OpenSupplementalCometStore);
}

int ImportCometElementLines(SupplementalTextImport* state, uint32_t* added, uint32_t* updated, uint32_t* errors) {
    if (!state) return 0;
    const int step = RunSupplementalTextImportStep<kElementLineBufferSize>(
        state, [&](const char* line, const TextLineInfo& info) {
            if (std::strncmp(line, "C ", 2) != 0) return ImportLineResult::kPassed;
            CometRecord record;
            if (info.tooLong || !ReadCometLine(line, info, &record)) {
                RaiseImportCounter(errors);
                return ImportLineResult::kCounted;
            }
            if (!CountSupplementalImportAdd(state, AddImportedComet(state->store.get(), &record), added, updated))
                return ImportLineResult::kFailed;
            return ImportLineResult::kCounted;
        });
    if (step != 0) return step;
    // The end of the file ends the batch: only now is the import on the disk.
    return EndSupplementalTextImportBatch(state) ? 0 : -1;
}

void CloseSupplementalCometImport(SupplementalTextImport* state) { CloseSupplementalTextImport(state); }

int ParseCometElementsText(FILE* file, CometRecord* out) {
    if (!file || !out) return 0;
    std::memset(out, 0, sizeof *out);
    AnnouncementValues v;
    int items = 0;
    bool named = false;
    char line[kAnnouncementLineBufferSize];
    TextLineInfo read;
    while (ReadTextLine(file, line, sizeof line, &read)) {
        if (read.tooLong) return 0;
        // The line up to its first carriage return, trailing blanks removed.
        line[std::strcspn(line, "\r")] = '\0';
        TrimTrailingBlanks(line);
        TextLineInfo info = read;
        info.textLength = std::strlen(line);
        if (info.textLength < 2) continue;
        if (!named) {
            if (!ReadNamingLine(line, info, out)) return 0;
            named = true;
            ++items;
            continue;
        }
        const std::string_view label(line, 2);
        const bool holdsNode = std::strstr(line, "Node") != nullptr;
        // A value read into the record must read.
        auto real = [&](std::size_t column, double* value) {
            *value = RealAt(line, info, column, 10);
            return Readable(*value);
        };
        double x = 0, y = 0;
        if (label == "Ep") {
            if (!ReadLabelledDate(line, info, 6, 11, 16, 4, &v.epoch)) return 0;
            out->epoch = v.epoch;
        } else if (label == "T ") {
            double t = 0;
            if (!ReadLabelledDate(line, info, 2, 7, 12, 6, &t)) return 0;
            out->perihelionTime = t;
            v.perihelionRead = true;
        } else if (label == "q ") {
            if (!real(2, &x)) return 0;
            out->perihelionDistance = static_cast<float>(x);
            v.qRead = true;
        } else if (label == "M ") {
            v.meanAnomalyRead = real(2, &v.meanAnomaly);
        } else if (label == "n ") {
            v.meanMotionRead = real(2, &v.meanMotion);
            if (!real(26, &y)) return 0;
            out->argPerihelion = static_cast<float>(DegreesToStoredRadians(y));
        } else if (label == "z ") {
            if (!real(26, &y)) return 0;
            out->argPerihelion = static_cast<float>(DegreesToStoredRadians(y));
        } else if (label == "a ") {
            if (real(2, &x)) {
                v.axisRead = true;
                v.a = x;
            }
            if (!holdsNode) continue;  // no item without the node
            if (!real(26, &y)) return 0;
            out->ascendingNode = static_cast<float>(DegreesToStoredRadians(y));
        } else if ((label == "  " || label == " +") && holdsNode) {
            if (!real(26, &y)) return 0;
            out->ascendingNode = static_cast<float>(DegreesToStoredRadians(y));
        } else if (label == "e ") {
            if (!real(2, &x) || !real(26, &y)) return 0;
            v.e = x;
            out->eccentricity = static_cast<float>(x);
            out->inclination = static_cast<float>(DegreesToStoredRadians(y));
        } else if (label == "Or" && std::strstr(line, " from")) {
            // The reference: from 6 characters after " from", up to its first '.'.
            const std::size_t from = static_cast<std::size_t>(std::strstr(line, " from") - line);
            std::string_view reference = TextLineField(line, info, from + 6);
            reference = reference.substr(0, reference.find('.'));
            ferrimo::CopyToField(out->reference, reference);
            return FinishAnnouncement(v, items, out);
        } else {
            continue;  // a line of another kind
        }
        ++items;
    }
    return 0;
}
