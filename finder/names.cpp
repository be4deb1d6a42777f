/*
 * Turns catalog entries and stored object records into display names, alternative designations and
 * designations split into a prefix and up to three numbers. The public formatters each take one
 * entry and a kind counted from 0: they return 1 with a text, 0 when the entry has none of that
 * kind and -1 outside the kinds, which is what ends a search over following kinds.
 * FormatObjectName checks the type and identifier, then calls the type's reader from kNameReaders.
 * For catalog types the reader goes through NameCatalogEntry, which reads the entry, writes the
 * name, and then either splits that name or searches the formatters for a preferred designation.
 * Output texts are buffers of kObjectNameSize characters, emptied before anything can fail.
 */
#include "finder/names.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "astro/anglefmt.h"
#include "astro/constants.h"
#include "astro/stringutil.h"
#include "astro/textparse.h"
#include "catalogs/comet_builtin.h"
#include "catalogs/comet_user.h"
#include "catalogs/constellations.h"
#include "catalogs/deepsky.h"
#include "catalogs/designations.h"
#include "catalogs/double_stars.h"
#include "catalogs/mp_builtin.h"
#include "catalogs/mp_user.h"
#include "catalogs/supplemental.h"
#include "files/change/storefile.h"
#include "files/fields.h"
#include "finder/common.h"
#include "finder/deepsky.h"
#include "platform/kernel/fileio.h"
#include "resources/resstrings.h"
#include "stores/imageplot.h"

namespace {

// ---- Texts ----

// Writes a formatted text, cut at kObjectNameSize - 1 characters.
[[gnu::format(printf, 2, 3)]] void PrintText(char* text, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The buffer's size is assumed, not passed, so each caller must hand over kObjectNameSize
    // characters; a longer text is cut and still terminated.
    const int written = std::vsnprintf(text, kObjectNameSize, format, args);
    va_end(args);
    // After an encoding error the buffer's contents cannot be relied on, so it becomes an empty
    // text, which the formatters report as "no such designation".
    if (written < 0) text[0] = '\0';
}

void CopyText(char* text, const char* source) { CopyBounded(text, source, kObjectNameSize); }

// Taking the field as a reference to an array keeps its size in the type; a plain pointer does not
// compile here.
template <std::size_t N>
void CopyFieldToText(char* text, const char (&field)[N]) {
    ferrimo::CopyFieldText(text, kObjectNameSize, field);
}

// An empty text is the sign for "no designation of this kind", so guards in the formatters need
// only leave the text alone to produce a 0.
int TextResult(const char* text) { return text[0] ? 1 : 0; }

// Deep-sky common name i (0 .. 126) of cnames into text; false (text as it
// was) when the index is none or the name does not read.
bool DeepSkyCommonName(int32_t index, char* text) {
    // Read into a local buffer first, so that a failed load leaves the caller's text as it was.
    // NameQuasar and NamePlanetaryNebula go on to another name after a false.
    char name[kCommonNameSize];
    if (index < 0 || !LoadCommonName(index, name)) return false;
    CopyText(text, name);
    return true;
}

// A value truncated toward zero into the i32 range; 0 for a value that is not
// finite.
int32_t TruncatedInt(double value) {
    // The range is tested before the cast because converting a NaN, an infinity or an out-of-range
    // double to an integer is undefined. For example 352.1 gives 352, -3.9 gives -3 and 1e12 gives
    // the largest int32_t.
    if (!std::isfinite(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Degrees in tenths, rounded half away from zero: -2.2999999 gives -23.
int32_t RoundedTenths(double degrees) { return TruncatedInt(std::round(degrees * 10.0)); }

// ---- Parts ----

void ResetParts(DesignationParts* parts) {
    // The state "no parts": none is 1, with an empty prefix, a count of 0 and zeroed numbers. A
    // null pointer is accepted, so callers that want no parts need no test of their own.
    if (parts) *parts = DesignationParts{1, "", 0, {0, 0, 0}};
}

// Fills the parts with a prefix and the first `count` numbers. Passing a null `parts` does
// nothing, which lets the formatters and readers call it unconditionally.
void SetParts(DesignationParts* parts, const char* prefix, const int32_t* numbers, int count) {
    if (!parts) return;
    // Resetting first zeroes the numbers, so those beyond the count read as 0 and not as
    // left-overs; it also sets none to 1, hence the assignment after it.
    ResetParts(parts);
    parts->none = 0;
    CopyBounded(parts->prefix, prefix, kDesignationPrefixSize);
    // The count is forced into 0 to kDesignationPartNumbers before the unsigned cast and the loop;
    // a negative count would otherwise become a huge one.
    if (count < 0) count = 0;
    if (count > kDesignationPartNumbers) count = kDesignationPartNumbers;
    parts->count = static_cast<uint32_t>(count);
    for (int i = 0; i < count; ++i) parts->numbers[i] = numbers[i];
}

// Short form for literal numbers, as in SetParts(parts, "OCL", {352}), which gives the prefix
// "OCL", a count of 1 and the numbers 352, 0, 0.
void SetParts(DesignationParts* parts, const char* prefix, std::initializer_list<int32_t> numbers) {
    SetParts(parts, prefix, numbers.begin(), static_cast<int>(numbers.size()));
}

// The numbers of one kind of one entry: their count (at most 3), the numbers
// in n. text is the designation of that kind, for the kinds whose numbers are
// read from it.
template <class Entry>
using KindNumbers = int (*)(const Entry& e, int32_t k, uint32_t id, const char* text, int32_t n[3]);

// The end of a formatter: 1 with the kind's parts when the text is not empty
// and the kind has a prefix, else 0.
template <class Entry>
int FinishFormat(const Entry& e, int32_t k, uint32_t id, char* text, DesignationParts* parts,
                 const char* const* prefixes, KindNumbers<Entry> numbers) {
    // Formatters skip the write when a catalog number is absent, so an empty text here means the
    // entry lacks this kind. The parts then stay as BeginFormat reset them.
    if (!text[0]) return 0;
    // A null prefix marks a kind that is one text without numbers, such as a common name: the
    // result is still 1, but the parts stay none.
    if (parts && prefixes[k]) {
        int32_t n[kDesignationPartNumbers] = {0, 0, 0};
        // Must run after the text is written, because StarNumbers reads the Struve, ADS and CCDM
        // numbers back out of it.
        const int count = numbers(e, k, id, text, n);
        SetParts(parts, prefixes[k], n, count);
    }
    return 1;
}

// The start of a formatter of kinds 0 .. last: the text emptied, the parts
// none. 1 to go on; -1 for a kind outside the kinds; 0 when there is no
// entry or text to format.
int BeginFormat(const void* entry, int32_t k, int32_t last, char* text, DesignationParts* parts) {
    // The text and parts are cleared before the checks, so a return of -1 or 0 never leaves an
    // earlier result in the caller's buffers.
    if (text) text[0] = '\0';
    ResetParts(parts);
    // The kind is checked before the entry, so a kind past the last gives -1 even for a null
    // entry. SearchPreferred relies on that -1 to stop.
    if (k < 0 || k > last) return -1;
    return entry && text ? 1 : 0;
}

// Kinds 1 to 3 that several deep-sky types share: "M %d", "NGC %d" and
// "IC %d" (without letter), each when its number is not 0.
void MessierNgcIcText(int32_t k, uint32_t messier, uint32_t ngc, uint32_t ic, char* text) {
    // At most one of the three tests can hold, since k has one value. When the number is 0 nothing
    // is written and the text stays empty.
    if (k == 1 && messier != 0) FormatMessierDesignation(text, static_cast<int>(messier));
    if (k == 2 && ngc != 0) FormatNgcDesignation(text, static_cast<int>(ngc), 0);
    if (k == 3 && ic != 0) FormatIcDesignation(text, static_cast<int>(ic), 0);
}

// One row of the split of a name: the prefix the name must begin with
// (ignoring case), whether it must hold a '-' (1), must not (0) or either
// (-1), and the kind whose prefix and numbers fill the parts (-1: the caller
// fills them).
struct NameRow {
    const char* match;
    int8_t dash;
    // Index into both the type's prefix table and its numbers function, so the rows, prefixes and
    // switch cases of a type must be renumbered together.
    int8_t kind;
};
// The first three are values for the dash field and kByCaller is one for the kind field; kAnyDash
// and kByCaller share the value -1 but are never compared with the same field.
constexpr int8_t kAnyDash = -1, kNoDash = 0, kDash = 1, kByCaller = -1;

// Compares the name with the rows in order; the first row it fits fills the
// parts from its kind (none stays 1 when no row fits). The row found, or
// null.
template <class Entry>
const NameRow* SplitName(std::span<const NameRow> rows, const char* const* prefixes, KindNumbers<Entry> numbers,
                         const Entry& e, uint32_t id, const char* name, DesignationParts* parts) {
    // Looks for a '-' anywhere in the name, not just behind the prefix, and does it once for all
    // rows.
    const bool dash = std::strchr(name, '-') != nullptr;
    for (const NameRow& row : rows) {
        // The row order matters only where two rows can fit the same name; the blank that ends
        // most matches already keeps "M " from fitting "MCG " or "Markarian ".
        if (!MatchPrefixNoCase(row.match, name)) continue;
        if (row.dash != kAnyDash && dash != (row.dash == kDash)) continue;
        if (row.kind != kByCaller) {
            int32_t n[kDesignationPartNumbers] = {0, 0, 0};
            // The name only selects the kind. The numbers come from the entry or the ObjectId,
            // except for the kinds whose function parses the text it is given.
            const int count = numbers(e, row.kind, id, name, n);
            SetParts(parts, prefixes[row.kind], n, count);
        }
        // Returned even when the parts were not filled, so that the caller can recognise a
        // kByCaller row and fill them itself.
        return &row;
    }
    return nullptr;
}

// The text after a designation's prefix and its blank (the end of the text
// when it is shorter).
const char* AfterPrefix(const char* text, const char* prefix) {
    // One more than the prefix for the blank: "Struve" has 6 characters, so in "Struve 2398" the
    // result points at "2398". A text that is too short gives its terminator, which the parsers
    // can read as an empty string.
    const std::size_t skip = std::strlen(prefix) + 1;
    return std::strlen(text) >= skip ? text + skip : text + std::strlen(text);
}

// "%s %u" with a catalog prefix and its number, when the number is not 0.
void Numbered(char* text, const char* prefix, uint32_t number) {
    // A zero number writes nothing; the text stays empty from BeginFormat and the kind counts as
    // absent.
    if (number != 0) PrintText(text, "%s %u", prefix, number);
}

// The numbers of a CCDM text: the digits before the sign, then those after
// it, negated for '-' ("CCDM 12345+1234", "CCDM 0022-2705"). Their count.
int CcdmTextNumbers(const char* text, int32_t n[3]) {
    const char* cursor = text;
    // The cursor is left on the character behind the digits, which is the sign. For "0022-2705"
    // the first number is 22, the sign '-' and the second 2705, giving 22 and -2705 with a count
    // of 2.
    if (!ReadInt32(&cursor, &n[0])) return 0;
    const char sign = *cursor;
    if (sign == '\0') return 1;
    ++cursor;
    int32_t second = 0;
    // When nothing readable follows the sign the first number still counts, alone.
    if (!ReadInt32(&cursor, &second)) return 1;
    // The smallest int32_t has no positive counterpart and negating it would overflow, so it is
    // kept as it is.
    n[1] = sign == '-' && second != std::numeric_limits<int32_t>::min() ? -second : second;
    return 2;
}

// ---- Stars ----

enum StarKindIndex : int32_t {
    // Kinds here count from 0, with 0 for the common name. The star kinds 2, 3 and 4 that
    // dispatch.h names for the designation qualifier are Bayer, Flamsteed and variable there, so
    // they are one higher than here.
    kStarCommon = 0,
    kStarBayer = 1,
    kStarFlamsteed = 2,
    kStarVariable = 3,
    kStarHr = 4,
    kStarHd = 5,
    kStarSao = 6,
    kStarPpm = 7,
    kStarHip = 8,
    kStarBd = 9,
    kStarCd = 10,
    kStarCp = 11,
    kStarGc = 12,
    kStarStruve = 13,
    kStarAds = 14,
    kStarCcdm = 15,
    kStarNsv = 16,
    kStarTycho = 17,
    kStarGsc = 18,
    kStarLastKind = 18
};

// Indexed by StarKindIndex. The common, Bayer, Flamsteed and variable names have no prefix, so
// FinishFormat gives them a text but no parts.
constexpr const char* kStarPrefixes[kStarLastKind + 1] = {nullptr, nullptr, nullptr, nullptr, "HR", "HD", "SAO",
                                                          "PPM",   "HIP",   "BD",    "CD",    "CP", "GC", "Struve",
                                                          "ADS",   "CCDM",  "NSV",   "TYC",   "GSC"};

// Zone (signed by the designation's sign), number and suffix character.
int DmNumbers(uint32_t zone, const DmDesignation& d, int32_t n[3]) {
    const int32_t z = static_cast<int32_t>(zone);
    // The zone is stored without a sign and the sign apart, so it has to be applied here: zone 16
    // with '-' and number 1591 gives -16 and 1591, followed by the suffix's character code.
    n[0] = d.sign == '-' ? -z : z;
    n[1] = static_cast<int32_t>(d.number);
    n[2] = static_cast<unsigned char>(d.suffix);
    return 3;
}

// Gives the numbers of one star kind and how many there are. The ObjectId is not needed for stars;
// the parameter is there so that the function fits KindNumbers.
int StarNumbers(const StarEntry& e, int32_t k, uint32_t, const char* text, int32_t n[3]) {
    switch (k) {
        case kStarHr: n[0] = static_cast<int32_t>(e.hr); return 1;
        case kStarHd: n[0] = static_cast<int32_t>(e.hd); return 1;
        case kStarSao: n[0] = static_cast<int32_t>(e.sao); return 1;
        case kStarPpm: n[0] = static_cast<int32_t>(e.ppm); return 1;
        case kStarHip: n[0] = static_cast<int32_t>(e.hip); return 1;
        case kStarBd: return DmNumbers(e.bdZone, e.bd, n);
        case kStarCd: return DmNumbers(e.cdZone, e.cd, n);
        case kStarCp: return DmNumbers(e.cpZone, e.cp, n);
        case kStarGc: n[0] = static_cast<int32_t>(e.gc); return 1;
        // The double-star numbers are those of the text.
        case kStarStruve:
        // The entry holds only the CCDM system, not these numbers, so they are parsed from the
        // finished text: "ADS 7251" gives 7251.
        case kStarAds: n[0] = TruncatedInt(ParseAngleText(AfterPrefix(text, kStarPrefixes[k]))); return 1;
        case kStarCcdm: return CcdmTextNumbers(AfterPrefix(text, kStarPrefixes[k]), n);
        case kStarNsv: n[0] = static_cast<int32_t>(e.nsv); return 1;
        case kStarTycho:
            n[0] = static_cast<int32_t>(e.tyc1);
            n[1] = static_cast<int32_t>(e.tyc2);
            n[2] = static_cast<int32_t>(e.tyc3);
            return 3;
        case kStarGsc:
            // A GSC designation shares the Tycho fields: its region and number are tyc1 and tyc2,
            // and the third Tycho number does not belong to it.
            n[0] = static_cast<int32_t>(e.tyc1);
            n[1] = static_cast<int32_t>(e.tyc2);
            return 2;
        default: return 0;
    }
}

// Only kinds with a prefix have a row. A star shown by a Bayer, Flamsteed or variable name fits
// none of them and therefore gets no parts.
constexpr NameRow kStarRows[] = {
    {"HR ", kAnyDash, kStarHr},         {"HD ", kAnyDash, kStarHd},     {"SAO ", kAnyDash, kStarSao},
    {"PPM ", kAnyDash, kStarPpm},       {"HIP ", kAnyDash, kStarHip},   {"BD ", kAnyDash, kStarBd},
    {"CD ", kAnyDash, kStarCd},         {"CP ", kAnyDash, kStarCp},     {"GC ", kAnyDash, kStarGc},
    {"Struve ", kAnyDash, kStarStruve}, {"ADS ", kAnyDash, kStarAds},   {"CCDM ", kAnyDash, kStarCcdm},
    {"NSV ", kAnyDash, kStarNsv},       {"TYC ", kAnyDash, kStarTycho}, {"GSC ", kAnyDash, kStarGsc},
};

// Kinds 13 to 15 of a CCDM system (1 .. 37368): the Struve number of the
// first component whose discoverer designation holds "STF", the ADS number of
// the first component, or the system's CCDM designation.
void DoubleStarText(uint32_t system, int32_t k, char* text) {
    // A star outside any CCDM system has 0 here. Checking the range before opening the tables
    // avoids file access for such stars and keeps a bad number from reaching the reader.
    if (system == 0 || system > static_cast<uint32_t>(kCcdmSystems)) return;
    // The deleter closes the tables on each way out, the early returns in the loop included; it is
    // not called when the open gave null.
    std::unique_ptr<CcdmTables, decltype(&CloseCcdmTables)> tables(OpenCcdmTables(), &CloseCcdmTables);
    if (!tables) return;
    std::vector<CcdmComponent> components(kMaxCcdmComponents);
    CcdmDesignation designation{};
    // Only the designation and the components are asked for; the other outputs are null. A
    // negative count means failure: the Struve loop then does not run, and the ADS and CCDM
    // branches test the count themselves.
    const int count = ReadCcdmSystem(tables.get(), static_cast<int32_t>(system), nullptr, nullptr, nullptr, nullptr,
                                     nullptr, &designation, nullptr, nullptr, nullptr, components.data(),
                                     kMaxCcdmComponents, kFieldIdentifiers | kFieldComponents);
    if (k == kStarStruve) {
        for (int i = 0; i < count; ++i) {
            const std::string discoverer = ferrimo::FieldText(components[i].discoverer);
            // Getting past this test proves the text has at least three characters, so the pointer
            // three characters in is valid even when "STF" does not stand at the start.
            if (discoverer.find("STF") == std::string::npos) continue;
            // "STF %d": the search ends at this component whether or not it reads.
            const char* cursor = discoverer.c_str() + 3;
            int32_t number = 0;
            if (discoverer.compare(0, 3, "STF") == 0 && ReadInt32(&cursor, &number))
                PrintText(text, "Struve %d", number);
            return;
        }
    } else if (k == kStarAds) {
        // The ADS number is taken from the first component only, so at least one must have been
        // read. The CCDM branch needs none, as its designation belongs to the system.
        if (count >= 1) {
            const int16_t ads = static_cast<int16_t>(components[0].ads);
            if (ads != 0) PrintText(text, "ADS %d", ads);
        }
    } else if (count >= 0) {
        FormatCcdmDesignation(text, designation);
    }
}

// ---- Galaxies and galaxy groups ----

constexpr int32_t kGalaxyLastKind = 9;
// Indexed by galaxy kind; only kind 0, the common name, is without a prefix.
constexpr const char* kGalaxyPrefixes[kGalaxyLastKind + 1] = {nullptr,     "M",   "NGC", "IC",      "Arp",
                                                              "Markarian", "PGC", "MCG", "Uppsala", "ESO"};

int GalaxyNumbers(const GalaxyEntry& e, int32_t k, uint32_t id, const char*, int32_t n[3]) {
    switch (k) {
        case 1: n[0] = e.messier; return 1;
        case 2:
            n[0] = e.ngc;
            n[1] = e.ngcLetter;
            return 2;
        case 3:
            n[0] = e.ic;
            n[1] = e.icLetter;
            return 2;
        case 4: n[0] = e.arp; return 1;
        case 5:
            n[0] = e.markarian;
            n[1] = e.markarianLetter;
            return 2;
        // The ObjectId itself serves as the PGC number in the parts, while the text of this kind
        // is written from the entry's pgc field.
        case 6: n[0] = static_cast<int32_t>(id); return 1;
        case 7:
            // Only the zone and the field go into the parts; the number and letter of an MCG
            // designation appear in the text alone.
            n[0] = e.mcgZone;
            n[1] = static_cast<int16_t>(e.mcgField);
            return 2;
        case 8:
            n[0] = e.ugc;
            n[1] = e.ugcLetter;
            return 2;
        case 9:
            n[0] = e.esoField;
            n[1] = e.esoNumber;
            return 2;
        default: return 0;
    }
}

// The first fitting row wins. Matches carry their trailing blank, so "M 31" fits the first row
// while "MCG " and "Markarian " names pass it by.
constexpr NameRow kGalaxyRows[] = {
    {"M ", kAnyDash, 1},   {"NGC ", kAnyDash, 2},       {"IC ", kAnyDash, 3},
    {"Arp ", kAnyDash, 4}, {"Markarian ", kAnyDash, 5}, {"PGC ", kAnyDash, 6},
    {"MCG ", kAnyDash, 7}, {"Uppsala ", kAnyDash, 8},   {"ESO ", kNoDash, 9},
};

constexpr int32_t kGroupLastKind = 2;
constexpr const char* kGroupPrefixes[kGroupLastKind + 1] = {nullptr, "AGC", "Hickson"};

// Galaxy groups share one identifier range: the Abell clusters come first, from 1 to
// kAbellClusterCount, and the Hickson groups follow. Subtracting the count turns the ObjectId of
// the first group behind them into Hickson 1.
int GroupNumbers(const GalaxyGroupEntry&, int32_t k, uint32_t id, const char*, int32_t n[3]) {
    if (k == 1)
        n[0] = static_cast<int32_t>(id);
    else if (k == 2)
        n[0] = static_cast<int32_t>(id) - kAbellClusterCount;
    else
        return 0;
    return 1;
}

constexpr NameRow kGroupRows[] = {{"AGC ", kAnyDash, 1}, {"Hickson ", kAnyDash, 2}};

constexpr int32_t kQuasarLastKind = 2;

// ---- Planetary nebulae ----

constexpr int32_t kPnHenizeKind = 6;
constexpr int32_t kPnLastKind = 13;
// Indexed by planetary nebula kind. The common name (0) and the discovery name (13) are null,
// being texts without parts.
constexpr const char* kPnPrefixes[kPnLastKind + 1] = {nullptr, "M", "NGC",  "IC", "Abell", "Mink", "He",
                                                      "H",     "K", "PN G", "PK", "ARO",   "ESO",  nullptr};

// The lowest Henize series (1 .. 3) with a number; 0 when there is none.
int LowestHenizeSeries(const PlanetaryNebulaEntry& e) {
    // Series s is stored at index s - 1. With the numbers 0, 108 and 0 the result is 2, and the
    // formatter writes "He 2-108".
    for (int s = 1; s <= 3; ++s)
        if (e.henize[s - 1] != 0) return s;
    return 0;
}

int PnNumbers(const PlanetaryNebulaEntry& e, int32_t k, uint32_t, const char*, int32_t n[3]) {
    switch (k) {
        case 1: n[0] = e.messier; return 1;
        case 2: n[0] = e.ngc; return 1;
        case 3: n[0] = e.ic; return 1;
        case 4: n[0] = e.abell; return 1;
        case 5:
            n[0] = e.minkowski[0];
            n[1] = e.minkowski[1];
            return 2;
        case kPnHenizeKind: {
            // Must pick the same series as FormatPlanetaryNebulaObjectName so that parts and text
            // agree. With no series both numbers are 0, and the index s - 1 is not used.
            const int s = LowestHenizeSeries(e);
            n[0] = s;
            n[1] = s ? e.henize[s - 1] : 0;
            return 2;
        }
        case 7:
            n[0] = e.haro[0];
            n[1] = e.haro[1];
            return 2;
        case 8:
            n[0] = e.kohoutek[0];
            n[1] = e.kohoutek[1];
            return 2;
        case 9:
            // Galactic coordinates become whole tenths of a degree: 36.1 and -57.1 give 361 and
            // -571. Rounding is needed because a decimal such as 36.1 may be stored slightly below
            // its value, and truncating would lose a tenth.
            n[0] = RoundedTenths(e.pngLongitude);
            n[1] = RoundedTenths(e.pngLatitude);
            return 2;
        case 10:
            n[0] = e.pkLongitude;
            // The latitude is stored as a magnitude with its sign in a separate character, so 57
            // with '-' becomes -57.
            n[1] = e.pkSign == '-' ? -e.pkLatitude : e.pkLatitude;
            return 2;
        case 11: n[0] = e.aro; return 1;
        case 12:
            n[0] = e.esoField;
            n[1] = e.esoNumber;
            return 2;
        default: return 0;
    }
}

// Two catalogs use "M ", and the dash tells them apart: "M 57" is a Messier number, kind 1, while
// "M 1-67" is a series and number, kind 5. "PN G" has no trailing blank because its digits follow
// directly. "He " is left to NamePlanetaryNebula.
constexpr NameRow kPnRows[] = {
    {"M ", kNoDash, 1},    {"NGC ", kAnyDash, 2},        {"IC ", kAnyDash, 3},   {"Abell ", kAnyDash, 4},
    {"M ", kDash, 5},      {"He ", kAnyDash, kByCaller}, {"H ", kAnyDash, 7},    {"K ", kAnyDash, 8},
    {"PN G", kAnyDash, 9}, {"PK ", kAnyDash, 10},        {"ARO ", kAnyDash, 11}, {"ESO ", kDash, 12},
};

// ---- Diffuse and dark nebulae ----

constexpr int32_t kDiffuseLastKind = 9;
constexpr const char* kDiffusePrefixes[kDiffuseLastKind + 1] = {nullptr, "M",   "NGC", "IC",  "Sh",
                                                                "vdB",   "Gum", "RCW", "LBN", nullptr};

int DiffuseNumbers(const DiffuseNebulaEntry& e, int32_t k, uint32_t, const char*, int32_t n[3]) {
    // The position in the array is the kind, with a filler for kind 0. Where an entry has several
    // NGC or IC numbers only the first is used, as in the formatter.
    const uint32_t numbers[] = {0, e.messier, e.ngc[0], e.ic[0], e.sharpless, e.vdb, e.gum, e.rcw, e.lbn};
    if (k < 1 || k > 8) return 0;
    n[0] = static_cast<int32_t>(numbers[k]);
    return 1;
}

// The match "Sh 2-" includes the series, but the parts do not: "Sh 2-155" gives the prefix "Sh"
// and the single number 155.
constexpr NameRow kDiffuseRows[] = {
    {"M ", kAnyDash, 1},   {"NGC ", kAnyDash, 2}, {"IC ", kAnyDash, 3},  {"Sh 2-", kAnyDash, 4},
    {"vdB ", kAnyDash, 5}, {"Gum ", kAnyDash, 6}, {"RCW ", kAnyDash, 7}, {"LBN ", kAnyDash, 8},
};

constexpr int32_t kDarkLastKind = 4;
constexpr const char* kDarkPrefixes[kDarkLastKind + 1] = {nullptr, "B", "LDN", "DC", nullptr};

int DarkNumbers(const DarkNebulaEntry& e, int32_t k, uint32_t, const char*, int32_t n[3]) {
    switch (k) {
        case 1: n[0] = static_cast<int32_t>(e.barnard); return 1;
        case 2: n[0] = static_cast<int32_t>(e.ldn); return 1;
        case 3:
            // Longitude and latitude in whole tenths of a degree, as for PN G, then the character
            // code of the letter.
            n[0] = RoundedTenths(e.dcLongitude);
            n[1] = RoundedTenths(e.dcLatitude);
            n[2] = static_cast<unsigned char>(e.dcLetter);
            return 3;
        default: return 0;
    }
}

constexpr NameRow kDarkRows[] = {{"B ", kAnyDash, 1}, {"LDN ", kAnyDash, 2}, {"DC ", kAnyDash, 3}};

// ---- Clusters ----

constexpr int32_t kOpenClusterOclKind = 4;
constexpr int32_t kOpenClusterLastKindIndex = 52;
// Designation pairs that the catalog kinds look at (of the five).
constexpr int kOpenClusterPairsSearched = 4;

// The text up to its first blank, as a parts prefix.
void FirstWordPrefix(const char* text, char* prefix) {
    // Without a blank the whole text counts as the first word. The length is cut so that the word
    // and its terminator fit the prefix array of the parts.
    const std::size_t length = std::strcspn(text, " ");
    const std::size_t kept = length < kDesignationPrefixSize - 1 ? length : kDesignationPrefixSize - 1;
    std::memcpy(prefix, text, kept);
    prefix[kept] = '\0';
}

// Open clusters come from many catalogs and have no prefix table, so the prefix is taken from the
// text itself: "NGC 188" with 188 gives "NGC" and 188. Only the part before the first blank is
// kept.
void SetWordParts(DesignationParts* parts, const char* text, int32_t number) {
    if (!parts) return;
    char prefix[kDesignationPrefixSize];
    FirstWordPrefix(text, prefix);
    SetParts(parts, prefix, {number});
}

constexpr int32_t kGlobularLastKind = 6;
// Kind 6, the discovery designation, has no prefix, so FinishFormat leaves its parts to the
// formatter.
constexpr const char* kGlobularPrefixes[kGlobularLastKind + 1] = {nullptr,   "M",      "NGC",  "IC",
                                                                  "Palomar", "Terzan", nullptr};

int GlobularNumbers(const GlobularClusterEntry& e, int32_t k, uint32_t, const char*, int32_t n[3]) {
    const uint16_t numbers[] = {0, e.messier, e.ngc, e.ic, e.palomar, e.terzan};
    if (k < 1 || k > 5) return 0;
    n[0] = numbers[k];
    return 1;
}

constexpr NameRow kGlobularRows[] = {
    {"M ", kAnyDash, 1},       {"NGC ", kAnyDash, 2},    {"IC ", kAnyDash, 3},
    {"Palomar ", kAnyDash, 4}, {"Terzan ", kAnyDash, 5},
};

}  // namespace

// ---- The formatters ----

int FormatStarObjectName(const StarEntry* entry, int32_t k, uint32_t id, char* text, DesignationParts* parts) {
    // A result of 1 goes on to the switch; 0 and -1 are returned as they are. The entry and text
    // are known to be non-null below this line.
    if (const int begin = BeginFormat(entry, k, kStarLastKind, text, parts); begin <= 0) return begin;
    const StarEntry& e = *entry;
    switch (k) {
        case kStarCommon:
            // A record number of 0 or less is no name.
            if (e.commonName > 0) LoadStarCommonName(e.commonName, text, kObjectNameSize);
            break;
        case kStarBayer: FormatBayerDesignation(text, e.bayerFlamsteed); break;
        case kStarFlamsteed: FormatFlamsteedDesignation(text, e.bayerFlamsteed); break;
        case kStarVariable:
            if (e.variable != 0) LoadVariableStarName(e.variable, text, kObjectNameSize);
            break;
        case kStarHr: Numbered(text, "HR", e.hr); break;
        case kStarHd: Numbered(text, "HD", e.hd); break;
        case kStarSao: Numbered(text, "SAO", e.sao); break;
        case kStarPpm: Numbered(text, "PPM", e.ppm); break;
        case kStarHip: Numbered(text, "HIP", e.hip); break;
        case kStarBd:
            // Zone 0 is a real zone of the survey, the one next to the equator, so a zero zone
            // alone does not mean "no designation"; both zone and number must be 0.
            if (e.bdZone != 0 || e.bd.number != 0) FormatDmDesignation(text, kDmBd, static_cast<int>(e.bdZone), e.bd);
            break;
        case kStarCd:
            if (e.cdZone != 0 || e.cd.number != 0) FormatDmDesignation(text, kDmCd, static_cast<int>(e.cdZone), e.cd);
            break;
        case kStarCp:
            if (e.cpZone != 0 || e.cp.number != 0) FormatDmDesignation(text, kDmCp, static_cast<int>(e.cpZone), e.cp);
            break;
        case kStarGc: Numbered(text, "GC", e.gc); break;
        case kStarStruve:
        case kStarAds:
        case kStarCcdm: DoubleStarText(e.ccdm, k, text); break;
        case kStarNsv: Numbered(text, "NSV", e.nsv); break;
        case kStarTycho:
            // Region 0 alone does not rule a designation out: it is still written when the other
            // two numbers are both set. For a GSC text below, either number is enough.
            if (e.tyc1 != 0 || (e.tyc2 != 0 && e.tyc3 != 0)) FormatTychoDesignation(text, e.tyc1, e.tyc2, e.tyc3);
            break;
        case kStarGsc:
            if (e.tyc1 != 0 || e.tyc2 != 0) FormatGscDesignation(text, e.tyc1, e.tyc2);
            break;
    }
    return FinishFormat<StarEntry>(e, k, id, text, parts, kStarPrefixes, StarNumbers);
}

int FormatGalaxyObjectName(const GalaxyEntry* entry, int32_t k, uint32_t id, char* text, DesignationParts* parts) {
    if (const int begin = BeginFormat(entry, k, kGalaxyLastKind, text, parts); begin <= 0) return begin;
    const GalaxyEntry& e = *entry;
    switch (k) {
        case 0: DeepSkyCommonName(e.commonName, text); break;
        case 1:
            if (e.messier != 0) FormatMessierDesignation(text, e.messier);
            break;
        case 2:
            if (e.ngc != 0) FormatNgcDesignation(text, e.ngc, e.ngcLetter);
            break;
        case 3:
            if (e.ic != 0) FormatIcDesignation(text, e.ic, e.icLetter);
            break;
        case 4:
            if (e.arp != 0) FormatArpDesignation(text, e.arp);
            break;
        case 5:
            if (e.markarian != 0 || e.markarianLetter != 0)
                FormatMarkarianDesignation(text, e.markarian, e.markarianLetter);
            break;
        // Unlike its neighbours this kind has no test for 0, as the PGC number is what a galaxy is
        // identified by.
        case 6: FormatPgcDesignation(text, static_cast<long>(e.pgc)); break;
        case 7:
            if (e.mcgZone != 0 || e.mcgField != 0 || e.mcgNumber != 0)
                FormatMcgDesignation(text, McgDesignation{e.mcgZone, e.mcgField, e.mcgNumber, e.mcgLetter});
            break;
        case 8:
            if (e.ugc != 0) FormatUgcDesignation(text, e.ugc, e.ugcLetter);
            break;
        case 9:
            if (e.esoField != 0 || e.esoNumber != 0)
                FormatEsoDesignation(text, EsoDesignation{e.esoField, e.esoNumber, e.esoLetter});
            break;
    }
    return FinishFormat<GalaxyEntry>(e, k, id, text, parts, kGalaxyPrefixes, GalaxyNumbers);
}

int FormatGalaxyGroupObjectName(const GalaxyGroupEntry* entry, int32_t k, uint32_t id, char* text,
                                DesignationParts* parts) {
    if (const int begin = BeginFormat(entry, k, kGroupLastKind, text, parts); begin <= 0) return begin;
    if (k == 0)
        DeepSkyCommonName(entry->commonName, text);
    else if (k == 1 && id >= 1 && id <= static_cast<uint32_t>(kAbellClusterCount))
        PrintText(text, "AGC %u", id);
    else if (k == 2 && id > static_cast<uint32_t>(kAbellClusterCount))
        PrintText(text, "Hickson %u", id - static_cast<uint32_t>(kAbellClusterCount));
    // Returns without filling parts, which stay as BeginFormat reset them. A split of a group
    // comes from NameGalaxyGroup.
    return TextResult(text);
}

int FormatQuasarObjectName(const QuasarEntry* entry, int32_t k, char* text) {
    // Quasars have no parts, so null is passed and the caller's parts are not touched.
    if (const int begin = BeginFormat(entry, k, kQuasarLastKind, text, nullptr); begin <= 0) return begin;
    if (k == 0)
        DeepSkyCommonName(entry->commonName, text);
    else if (k == 1)
        CopyFieldToText(text, entry->name);
    else
        CopyFieldToText(text, entry->designation);
    return TextResult(text);
}

int FormatPlanetaryNebulaObjectName(const PlanetaryNebulaEntry* entry, int32_t k, char* text, DesignationParts* parts) {
    if (const int begin = BeginFormat(entry, k, kPnLastKind, text, parts); begin <= 0) return begin;
    const PlanetaryNebulaEntry& e = *entry;
    switch (k) {
        case 0:
            if (e.commonName != kNoPnCommonName) DeepSkyCommonName(e.commonName, text);
            break;
        case 1:
        case 2:
        case 3: MessierNgcIcText(k, e.messier, e.ngc, e.ic, text); break;
        case 4: Numbered(text, "Abell", e.abell); break;
        case 5:
            // A series or a number that is not 0 is enough to write the text, and the same holds
            // for the H and K designations below.
            if (e.minkowski[0] != 0 || e.minkowski[1] != 0) PrintText(text, "M %d-%d", e.minkowski[0], e.minkowski[1]);
            break;
        case kPnHenizeKind:
            if (const int s = LowestHenizeSeries(e)) PrintText(text, "He %d-%d", s, e.henize[s - 1]);
            break;
        case 7:
            if (e.haro[0] != 0 || e.haro[1] != 0) PrintText(text, "H %d-%d", e.haro[0], e.haro[1]);
            break;
        case 8:
            if (e.kohoutek[0] != 0 || e.kohoutek[1] != 0) PrintText(text, "K %d-%d", e.kohoutek[0], e.kohoutek[1]);
            break;
        case 9:
            if (e.pngLongitude != 0.0 || e.pngLatitude != 0.0)
                FormatPnGDesignation(text, e.pngLongitude, e.pngLatitude);
            break;
        case 10: FormatPkDesignation(text, PkDesignation{e.pkLongitude, e.pkLatitude}, e.pkSign); break;
        case 11: Numbered(text, "ARO", e.aro); break;
        case 12:
            if (e.esoField != 0 || e.esoNumber != 0) PrintText(text, "ESO %d-%d", e.esoField, e.esoNumber);
            break;
        case 13: CopyFieldToText(text, e.discovery); break;
    }
    // The ObjectId is passed as 0 because PnNumbers does not use it.
    return FinishFormat<PlanetaryNebulaEntry>(e, k, 0, text, parts, kPnPrefixes, PnNumbers);
}

int FormatDiffuseNebulaObjectName(const DiffuseNebulaEntry* entry, int32_t k, char* text, DesignationParts* parts) {
    if (const int begin = BeginFormat(entry, k, kDiffuseLastKind, text, parts); begin <= 0) return begin;
    const DiffuseNebulaEntry& e = *entry;
    switch (k) {
        case 0: DeepSkyCommonName(e.commonName, text); break;
        case 1:
        case 2:
        case 3: MessierNgcIcText(k, e.messier, e.ngc[0], e.ic[0], text); break;
        case 4:
            if (e.sharpless != 0) PrintText(text, "Sh 2-%u", e.sharpless);
            break;
        case 5: Numbered(text, "vdB", e.vdb); break;
        case 6: Numbered(text, "Gum", e.gum); break;
        case 7: Numbered(text, "RCW", e.rcw); break;
        case 8: Numbered(text, "LBN", e.lbn); break;
        case 9:
            if (ferrimo::FieldLength(e.designation) != 0) CopyFieldToText(text, e.name);
            break;
    }
    return FinishFormat<DiffuseNebulaEntry>(e, k, 0, text, parts, kDiffusePrefixes, DiffuseNumbers);
}

int FormatDarkNebulaObjectName(const DarkNebulaEntry* entry, int32_t k, char* text, DesignationParts* parts) {
    if (const int begin = BeginFormat(entry, k, kDarkLastKind, text, parts); begin <= 0) return begin;
    const DarkNebulaEntry& e = *entry;
    switch (k) {
        case 0: DeepSkyCommonName(e.commonName, text); break;
        case 1:
            // The field packs two things: the low 15 bits are the number and the top bit stands
            // for an "A" behind it. 0x0043 gives "Barnard 67" and 0x8043 gives "Barnard 67A".
            if (e.barnard != 0) PrintText(text, "Barnard %u%s", e.barnard & 0x7FFFu, (e.barnard & 0x8000u) ? "A" : "");
            break;
        case 2: Numbered(text, "LDN", e.ldn); break;
        case 3:
            if (e.dcLongitude != 0.0 || e.dcLatitude != 0.0)
                FormatDcDesignation(text, e.dcLongitude, e.dcLatitude, e.dcLetter);
            break;
        case 4:
            // Only entries of the globule kind have this designation; for other dark nebulae the
            // kind is absent.
            if (e.kind == kGlobuleKind) CopyFieldToText(text, e.designation);
            break;
    }
    return FinishFormat<DarkNebulaEntry>(e, k, 0, text, parts, kDarkPrefixes, DarkNumbers);
}

int FormatOpenClusterObjectName(const OpenClusterEntry* entry, int32_t k, char* text, DesignationParts* parts) {
    // Past the last kind before the parts are touched.
    if (text) text[0] = '\0';
    // Returning here rather than in BeginFormat leaves the parts as they are when the search runs
    // past the last kind.
    if (k < 0 || k > kOpenClusterLastKindIndex) return -1;
    if (BeginFormat(entry, k, kOpenClusterLastKindIndex, text, parts) <= 0) return 0;
    const OpenClusterEntry& e = *entry;
    if (k == 0) {
        if (e.commonName != kNoOpenClusterName) DeepSkyCommonName(e.commonName, text);
    } else if (k == kOpenClusterOclKind) {
        if (e.oclNumber != 0.0) {
            // The width of 6 pads on the left, so 352.0 gives two blanks behind "OCL". The parts
            // take the truncated number, 352.
            PrintText(text, "OCL %6.1lf", e.oclNumber);
            // A whole number loses its ".0": 'OCL  352'.
            const std::size_t length = std::strlen(text);
            // With one decimal printed, a final '0' can only be the ".0" of a whole number, so
            // cutting two characters is right; 352.1 keeps its decimal.
            if (length >= 2 && text[length - 1] == '0') text[length - 2] = '\0';
            SetParts(parts, "OCL", {TruncatedInt(e.oclNumber)});
        }
    } else {
        // The look-up counts kinds from 1 and the formatters from 0, hence k + 1. A negative
        // result means that no catalog belongs to the kind; the loop is then skipped and the text
        // stays empty.
        const int32_t catalog = OpenClusterCatalogFromKind(k + 1);
        for (int i = 0; catalog >= 0 && i < kOpenClusterPairsSearched; ++i) {
            // A pair with number 0 is an unused slot. The first used pair of the catalog decides,
            // and the search stops there even when its designation cannot be formatted.
            if (e.catalog[i] != catalog || e.number[i] == 0) continue;
            if (FormatOpenClusterCatalogDesignation(catalog, e.number[i], text)) SetWordParts(parts, text, e.number[i]);
            break;
        }
    }
    return TextResult(text);
}

int FormatGlobularObjectName(const GlobularClusterEntry* entry, int32_t k, uint32_t id, char* text,
                             DesignationParts* parts) {
    if (const int begin = BeginFormat(entry, k, kGlobularLastKind, text, parts); begin <= 0) return begin;
    const GlobularClusterEntry& e = *entry;
    switch (k) {
        case 0: DeepSkyCommonName(e.commonName, text); break;
        case 1:
        case 2:
        case 3: MessierNgcIcText(k, e.messier, e.ngc, e.ic, text); break;
        case 4: Numbered(text, "Palomar", e.palomar); break;
        case 5: Numbered(text, "Terzan", e.terzan); break;
        case 6:
            CopyFieldToText(text, e.discovery);
            // A discovery designation has no parts, but one text.
            if (text[0] && parts) parts->count = 1;
            break;
    }
    return FinishFormat<GlobularClusterEntry>(e, k, id, text, parts, kGlobularPrefixes, GlobularNumbers);
}

// ---- The display name ----

namespace {

// One call of FormatObjectName, its arguments checked: secondary is null
// unless prefs is given.
struct NameRequest {
    int32_t type;
    uint32_t id;
    char* name;
    const DesignationPrefs* prefs;
    char* secondary;
    // Filled from the shown name without prefs, or by the preferred search with them. Comets and
    // minor planets set their number here in both cases.
    DesignationParts* parts;

    // The name is split only when the parts are asked without prefs.
    DesignationParts* NameParts() const { return prefs ? nullptr : parts; }
    int32_t Index() const { return static_cast<int32_t>(id); }
};

// The preferred designation: from the first kind of the type on, one kind,
// or with the option bit the following kinds as well, until a kind gives a
// text other than the name (every formatter gives -1 past its last kind, so
// the search ends).
template <class Format>
void SearchPreferred(const NameRequest& r, Format format) {
    // Does nothing unless both the preferences and a buffer for the result were given.
    if (!r.prefs || !r.secondary) return;
    // Types start at 1 here, because type 0 has no reader, so the preference arrays are indexed by
    // type - 1.
    int32_t k = r.prefs->firstKind[r.type - 1];
    const bool following = (r.prefs->options[r.type - 1] & kPrefTryFollowingKinds) != 0;
    for (;;) {
        const int result = format(k, r.secondary, r.parts);
        ++k;
        // A text equal to the shown name is passed over when following kinds are allowed: with the
        // name "HR 5" and kind HR first, the search goes on to "HD 123". A negative result ends
        // it, and the formatter has then emptied the text.
        if (result != 0 && (result < 0 || std::strcmp(r.secondary, r.name) != 0)) return;
        // With a single kind the result stands whatever it is, so the secondary text may be empty
        // or repeat the name.
        if (!following) return;
    }
}

// Opens a catalog table, reads with read(file) and closes it: 1 or 0.
template <class Read>
int ReadFromTable(FILE* table, Read read) {
    // Takes over the open table and closes it when the function returns. A null table, from a
    // failed open, gives 0 without calling read.
    UniqueFile file(table);
    return file && read(file.get()) ? 1 : 0;
}

// An object of a catalog with a formatter: its entry read by read(entry);
// the name written by name(entry); the name split by split(entry, parts)
// when the parts are asked without prefs; then the preferred search with
// format(entry, k, text, parts). 1, or 0 when the entry does not read.
template <class Entry, class Read, class Name, class Split, class Format>
int NameCatalogEntry(const NameRequest& r, Read read, Name name, Split split, Format format) {
    Entry e{};
    if (!read(&e)) return 0;
    // The name must be written first: the split parses r.name, and the preferred search compares
    // its candidates with it.
    name(e);
    // Splitting and searching exclude each other. With prefs, NameParts gives null and the parts
    // come from the designation that the search finds.
    if (DesignationParts* parts = r.NameParts()) split(e, parts);
    SearchPreferred(r, [&](int32_t k, char* text, DesignationParts* parts) { return format(e, k, text, parts); });
    // Means that the entry was read, not that the name holds text: an entry whose name fields are
    // empty still gives 1.
    return 1;
}

// The display designation of an entry as the name.
template <class Entry>
auto DisplayDesignation(const NameRequest& r) {
    // Captures the request by reference, as do the helpers below. The lambdas are used only within
    // the reader that built them, while the request is alive.
    return [&r](const Entry& e) { CopyFieldToText(r.name, e.designation); };
}

// The reader of an entry from its table: record r.Index() with the
// identifiers decoded.
template <class Entry>
auto FromTable(const NameRequest& r, FILE* (*open)(), int (*read)(FILE*, int32_t, Entry*, FieldMask)) {
    // The table is opened when the entry is read, not when this helper is called, and
    // ReadFromTable closes it before the name is formed.
    return [&r, open, read](Entry* e) {
        return ReadFromTable(open(), [&](FILE* f) { return read(f, r.Index(), e, kFieldIdentifiers); });
    };
}

// The preferred search's call of a formatter, without and with the ObjectId.
template <class Entry>
auto Formatter(int (*format)(const Entry*, int32_t, char*, DesignationParts*)) {
    return
        [format](const Entry& e, int32_t k, char* text, DesignationParts* parts) { return format(&e, k, text, parts); };
}
template <class Entry>
auto FormatterWithId(const NameRequest& r, int (*format)(const Entry*, int32_t, uint32_t, char*, DesignationParts*)) {
    return [&r, format](const Entry& e, int32_t k, char* text, DesignationParts* parts) {
        return format(&e, k, r.id, text, parts);
    };
}

// The split by the type's rows.
template <class Entry>
auto SplitByRows(const NameRequest& r, std::span<const NameRow> rows, const char* const* prefixes,
                 KindNumbers<Entry> numbers) {
    return [&r, rows, prefixes, numbers](const Entry& e, DesignationParts* parts) {
        SplitName<Entry>(rows, prefixes, numbers, e, r.id, r.name, parts);
    };
}

int NameConstellation(const NameRequest& r, const ObjectRecord&) {
    UniqueFile table(OpenConstellationNameTable());
    char name[kConstellationNameSize];
    if (!table || !ReadConstellationName(table.get(), r.id, name, nullptr, nullptr)) return 0;
    CopyText(r.name, name);
    return 1;
}

int NameBody(const NameRequest& r, const ObjectRecord&) {
    CopyText(r.name, LoadBodyName(r.id));
    return 1;
}

int NameComet(const NameRequest& r, const ObjectRecord&) {
    UniqueFile file(OpenCometFile());
    char full[kCometDesignationTextSize];
    if (!file || !ReadCometDesignations(file.get(), r.Index(), nullptr, 0, full, sizeof full)) return 0;
    CopyText(r.name, full);
    uint32_t number = 0;
    // The number is read only when parts are wanted, from the file that is already open. A comet
    // without a number keeps none at 1; with number 1 the parts are an empty prefix and the single
    // number 1.
    if (r.parts && ReadCometNumber(file.get(), r.Index(), &number, nullptr, 0) && number != 0)
        SetParts(r.parts, "", {static_cast<int32_t>(number)});
    return 1;
}

int NameMinorPlanet(const NameRequest& r, const ObjectRecord&) {
    UniqueFile file(OpenMinorPlanetNameFile());
    char name[kMinorPlanetNameSize];
    if (!file || !ReadMinorPlanetName(file.get(), r.Index(), name)) return 0;
    // The record index is at the same time the minor planet's number, so index 433 gives "(433) "
    // followed by the name, and the parts hold 433.
    PrintText(r.name, "(%d) %s", r.Index(), name);
    SetParts(r.parts, "", {r.Index()});
    return 1;
}

int NameStar(const NameRequest& r, const ObjectRecord&) {
    return NameCatalogEntry<StarEntry>(
        r,
        [&](StarEntry* e) {
            // Stars outside the star table carry this flag and have no record to read, so the test
            // must come before the table is used.
            if (!(r.id & kGscStarIdFlag))
                return ReadFromTable(OpenStarTable(), [&](FILE* f) {
                    return ReadStarRecord(f, r.Index(), e, kFieldIdentifiers | kFieldDisplayDesignation);
                });
            // A star of the Guide Star Catalog alone: its entry is its region
            // and number, as the star table decodes them.
            e->tyc1 = r.id & kGscStarIdFieldMask;
            // The identifier packs the region in its low field and the number above it, both cut
            // out with the same mask.
            e->tyc2 = (r.id >> kGscStarIdNumberShift) & kGscStarIdFieldMask;
            FormatGscDesignation(e->designation, e->tyc1, e->tyc2);
            return 1;
        },
        DisplayDesignation<StarEntry>(r),
        [&](const StarEntry& e, DesignationParts* parts) {
            // A star with a name record has no parts.
            if (e.commonName <= 0) SplitName<StarEntry>(kStarRows, kStarPrefixes, StarNumbers, e, r.id, r.name, parts);
        },
        FormatterWithId<StarEntry>(r, FormatStarObjectName));
}

int NameGalaxy(const NameRequest& r, const ObjectRecord&) {
    return NameCatalogEntry<GalaxyEntry>(r, FromTable<GalaxyEntry>(r, OpenGalaxyTable, ReadGalaxyRecord),
                                         DisplayDesignation<GalaxyEntry>(r),
                                         SplitByRows<GalaxyEntry>(r, kGalaxyRows, kGalaxyPrefixes, GalaxyNumbers),
                                         FormatterWithId<GalaxyEntry>(r, FormatGalaxyObjectName));
}

int NameQuasar(const NameRequest& r, const ObjectRecord&) {
    return NameCatalogEntry<QuasarEntry>(
        r,
        [&](QuasarEntry* e) {
            // The ObjectId is the record index + 1.
            return ReadFromTable(OpenQuasarTable(), [&](FILE* f) {
                return ReadQuasarRecord(f, r.Index() - 1, e, kFieldIdentifiers) != 0;
            });
        },
        [&](const QuasarEntry& e) {
            // The order of preference is the common name, then the name field, and the designation
            // when both are missing.
            if (DeepSkyCommonName(e.commonName, r.name)) return;
            if (ferrimo::FieldLength(e.name) != 0)
                CopyFieldToText(r.name, e.name);
            else
                CopyFieldToText(r.name, e.designation);
        },
        [](const QuasarEntry&, DesignationParts*) {},
        [](const QuasarEntry& e, int32_t k, char* text, DesignationParts*) {
            return FormatQuasarObjectName(&e, k, text);
        });
}

int NamePlanetaryNebula(const NameRequest& r, const ObjectRecord&) {
    return NameCatalogEntry<PlanetaryNebulaEntry>(
        r, FromTable<PlanetaryNebulaEntry>(r, OpenPlanetaryNebulaTable, ReadPlanetaryNebulaRecord),
        [&](const PlanetaryNebulaEntry& e) {
            // The discovery name is the fallback both when the entry has no common name and when
            // that name cannot be loaded.
            if (e.commonName == kNoPnCommonName || !DeepSkyCommonName(e.commonName, r.name))
                CopyFieldToText(r.name, e.discovery);
        },
        [&](const PlanetaryNebulaEntry& e, DesignationParts* parts) {
            const NameRow* row = SplitName<PlanetaryNebulaEntry>(kPnRows, kPnPrefixes, PnNumbers, e, r.id, r.name,
                                                                 parts);
            if (!row || row->kind != kByCaller) return;
            // "He ": the number of the highest series that has one, alone.
            int32_t number = 0;
            // Runs from series 3 down and stops at the first number that is not 0, so it may
            // choose another series than the formatter, which takes the lowest. With the numbers
            // 70, 0 and 5 the parts hold 5, while the formatter writes "He 1-70".
            for (int s = 3; s >= 1 && number == 0; --s) number = e.henize[s - 1];
            SetParts(parts, "He", &number, number != 0 ? 1 : 0);
        },
        Formatter<PlanetaryNebulaEntry>(FormatPlanetaryNebulaObjectName));
}

int NameDiffuseNebula(const NameRequest& r, const ObjectRecord&) {
    return NameCatalogEntry<DiffuseNebulaEntry>(
        r, FromTable<DiffuseNebulaEntry>(r, OpenDiffuseNebulaTable, ReadDiffuseNebulaRecord),
        DisplayDesignation<DiffuseNebulaEntry>(r),
        SplitByRows<DiffuseNebulaEntry>(r, kDiffuseRows, kDiffusePrefixes, DiffuseNumbers),
        Formatter<DiffuseNebulaEntry>(FormatDiffuseNebulaObjectName));
}

int NameOpenCluster(const NameRequest& r, const ObjectRecord&) {
    return NameCatalogEntry<OpenClusterEntry>(
        r, FromTable<OpenClusterEntry>(r, OpenOpenClusterTable, ReadOpenClusterRecord),
        DisplayDesignation<OpenClusterEntry>(r),
        [&](const OpenClusterEntry& e, DesignationParts* parts) {
            // Only a cluster without a common name has parts.
            if (e.commonName != kNoOpenClusterName || !r.name[0]) return;
            // An OCL name takes its number from its own field. For other names the first catalog
            // pair supplies the number and the first word of the name the prefix.
            if (MatchPrefixNoCase("OCL ", r.name))
                SetParts(parts, "OCL", {TruncatedInt(e.oclNumber)});
            else
                SetWordParts(parts, r.name, e.number[0]);
        },
        Formatter<OpenClusterEntry>(FormatOpenClusterObjectName));
}

int NameGlobular(const NameRequest& r, const ObjectRecord&) {
    return NameCatalogEntry<GlobularClusterEntry>(
        r, FromTable<GlobularClusterEntry>(r, OpenGlobularClusterTable, ReadGlobularClusterRecord),
        DisplayDesignation<GlobularClusterEntry>(r),
        [&](const GlobularClusterEntry& e, DesignationParts* parts) {
            // A discovery designation has no parts, but one text.
            if (!SplitName<GlobularClusterEntry>(kGlobularRows, kGlobularPrefixes, GlobularNumbers, e, r.id, r.name,
                                                 parts) &&
                ferrimo::FieldText(e.discovery) == r.name)
                parts->count = 1;
        },
        FormatterWithId<GlobularClusterEntry>(r, FormatGlobularObjectName));
}

int NameGalaxyGroup(const NameRequest& r, const ObjectRecord&) {
    return NameCatalogEntry<GalaxyGroupEntry>(
        r, FromTable<GalaxyGroupEntry>(r, OpenGalaxyGroupTable, ReadGalaxyGroupRecord),
        [&](const GalaxyGroupEntry& e) {
            if (DeepSkyCommonName(e.commonName, r.name)) return;
            // An entry with an AGC number is an Abell cluster; one with 0 there is a Hickson
            // group.
            if (e.agc != 0)
                PrintText(r.name, "AGC %u", e.agc);
            else
                PrintText(r.name, "Hickson %u", e.hickson);
        },
        SplitByRows<GalaxyGroupEntry>(r, kGroupRows, kGroupPrefixes, GroupNumbers),
        FormatterWithId<GalaxyGroupEntry>(r, FormatGalaxyGroupObjectName));
}

int NameDarkNebula(const NameRequest& r, const ObjectRecord&) {
    return NameCatalogEntry<DarkNebulaEntry>(
        r,
        [&](DarkNebulaEntry* e) {
            // From the start of the table.
            return ReadFromTable(OpenDarkNebulaTable(0),
                                 [&](FILE* f) { return ReadDarkNebulaRecord(f, r.Index(), e, kFieldIdentifiers); });
        },
        DisplayDesignation<DarkNebulaEntry>(r),
        [&](const DarkNebulaEntry& e, DesignationParts* parts) {
            // Globules have no parts.
            if (e.kind < kGlobuleKind)
                SplitName<DarkNebulaEntry>(kDarkRows, kDarkPrefixes, DarkNumbers, e, r.id, r.name, parts);
        },
        Formatter<DarkNebulaEntry>(FormatDarkNebulaObjectName));
}

int NameUserStar(const NameRequest& r, const ObjectRecord&) {
    uint32_t count = 0;
    // The store stays open until the function returns and is then closed by its handle. The count
    // is required by the open call but not needed here.
    StoreStream store = OpenSupplementalStarStore(&count);
    char name[kSupplementalStarNameSize];
    if (!store || !GetSupplementalStarPosition(store.get(), r.id, name, nullptr, nullptr, nullptr)) return 0;
    CopyText(r.name, name);
    return 1;
}

int NameUserDeepSky(const NameRequest& r, const ObjectRecord&) {
    uint32_t count = 0;
    StoreStream store = OpenSupplementalDeepSkyStore(&count);
    char name[kSupplementalStarNameSize];
    if (!store || !GetSupplementalDeepSkyFields(store.get(), r.id, nullptr, name, nullptr, nullptr, nullptr, nullptr,
                                                nullptr, nullptr))
        return 0;
    CopyText(r.name, name);
    return 1;
}

int NameUserComet(const NameRequest& r, const ObjectRecord&) {
    uint32_t count = 0;
    StoreStream store = OpenSupplementalCometStore(&count);
    char text[kCometDesignationTextSize];
    uint32_t number = 0, position = 0;
    if (!store || !ReadSupplementalCometEntry(store.get(), r.Index(), nullptr, nullptr, nullptr, &number, text,
                                              sizeof text, count, &position, nullptr))
        return 0;
    CopyText(r.name, text);
    // The number is used only if the entry has one; 0 stands for none, and the parts then stay as
    // FormatObjectName reset them.
    if (number != 0) SetParts(r.parts, "", {static_cast<int32_t>(number)});
    return 1;
}

int NameUserMinorPlanet(const NameRequest& r, const ObjectRecord&) {
    uint32_t count = 0;
    StoreStream store = OpenSupplementalMinorPlanetStore(&count);
    char name[kSupplementalMinorPlanetNameSize];
    uint32_t number = 0;
    if (!store || !ReadSupplementalMinorPlanetEntry(store.get(), r.id, name, &number, count, nullptr)) return 0;
    // A numbered object is shown as "(433) Eros", while one with number 0 is shown by its name
    // alone and gets no parts.
    if (number >= 1)
        PrintText(r.name, "(%u) %s", number, name);
    else
        CopyText(r.name, name);
    if (number != 0) SetParts(r.parts, "", {static_cast<int32_t>(number)});
    return 1;
}

// The binary angles of the record: right ascension in hours without the
// text's leading blank, then the declination in degrees.
int NameFixedPosition(const NameRequest& r, const ObjectRecord& object) {
    const int32_t a = object.binaryRa;
    const int32_t d = object.binaryDec;
    // The value 2147483647 stands for a full turn, so 536870912 is a quarter turn and gives 6
    // hours. The intermediate angle is in radians and is then scaled to hours, and to degrees for
    // the declination.
    double hours = a * kTwoPi / 2147483647.0 * 12.0 / kPi;
    const double degrees = d * kTwoPi / 2147483647.0 * 180.0 / kPi;
    // A negative binary angle is the same right ascension a day on; its text
    // would begin with the sign that is cut.
    if (hours < 0.0) hours += 24.0;
    char ra[32], dec[32];
    FormatHourMinSecTenths(ra, hours);
    FormatDegMinSecTenths(dec, degrees);
    // The first character of the right ascension is skipped only if there is one, so an empty text
    // is not read past its end.
    PrintText(r.name, "%s %s", ra[0] ? ra + 1 : ra, dec);
    return 1;
}

int NamePlottedImage(const NameRequest& r, const ObjectRecord&) {
    uint32_t count = 0;
    StoreStream registry = OpenPlotFile(&count);
    PlotRecord plot{};
    // ReadPlotRecord reads only below the registry's count.
    if (!registry || !ReadPlotRecord(registry.get(), &plot, r.id)) return 0;
    // An image has no designation, so its file name serves as its name, and it gets neither parts
    // nor a secondary text.
    CopyFieldToText(r.name, plot.fileName);
    return 1;
}

using NameReader = int (*)(const NameRequest& r, const ObjectRecord& object);

// The reader of each ObjectType; null for the types without names.
constexpr NameReader kNameReaders[] = {
    nullptr,           NameConstellation, NameBody,       NameComet,           NameMinorPlanet,
    NameStar,          NameGalaxy,        NameQuasar,     NamePlanetaryNebula, NameDiffuseNebula,
    NameOpenCluster,   NameGlobular,      NameUserStar,   NameUserComet,       NameUserMinorPlanet,
    NameFixedPosition, NameGalaxyGroup,   NameDarkNebula, NameUserDeepSky,     nullptr,
    NamePlottedImage,
};
// Taken from the table's own size, so that the range check in FormatObjectName follows when a type
// is added at the end.
constexpr int32_t kNamedTypes = static_cast<int32_t>(std::size(kNameReaders));

}  // namespace

int FormatObjectName(const ObjectRecord* object, char* name, const DesignationPrefs* prefs, char* secondary,
                     DesignationParts* parts) {
    // Outputs are cleared before the checks, so each failing return leaves empty texts and no
    // parts. The secondary text is touched only when prefs are given.
    if (name) name[0] = '\0';
    if (prefs && secondary) secondary[0] = '\0';
    ResetParts(parts);
    if (!object || !name) return 0;
    // Without prefs the secondary pointer is dropped here, so the readers need not check that
    // combination again.
    const NameRequest request{object->objectType, object->objectId, name, prefs, prefs ? secondary : nullptr, parts};
    // Identifiers come from stored lists, logs and event files: one outside
    // its type's range names nothing (and never a neighbouring record).
    if (request.type >= kNamedTypes || !kNameReaders[request.type] || !ObjectIdInRange(request.type, request.id))
        return 0;
    const int result = kNameReaders[request.type](request, *object);
    // A reader may have written some of the outputs before it failed, so they are cleared once
    // more and a 0 always comes with empty results.
    if (result == 0) {
        name[0] = '\0';
        if (request.secondary) request.secondary[0] = '\0';
        ResetParts(parts);
    }
    return result;
}
