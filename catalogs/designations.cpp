/*
 * Turns catalog numbers and packed star-record fields into display texts. Each formatter writes
 * into the caller's buffer of kDesignationTextSize bytes and keeps no state, so calls may come in
 * any order. NGC and IC texts are built by FormatNumbered, the others by snprintf under the same
 * bound, and letter indexes become text through LetterSuffix. The Flamsteed and Bayer formatters
 * unpack a 24-bit value, look up the constellation and give 0 with an empty text when a needed
 * part is missing.
 */
#include "catalogs/designations.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "catalogs/constellations.h"

namespace {

// Slot 0 is empty so that a letter number indexes the table directly, with no subtraction.
constexpr char kGreekNames[kGreekLetterCount + 1][kGreekNameSize] = {
    "",   "Alpha", "Beta",    "Gamma", "Delta", "Epsilon", "Zeta", "Eta",     "Theta", "Iota", "Kappa", "Lambda", "Mu",
    "Nu", "Xi",    "Omicron", "Pi",    "Rho",   "Sigma",   "Tau",  "Upsilon", "Phi",   "Chi",  "Psi",   "Omega",
};

// The suffix text of a letter index: one letter for 1..26, else nothing.
struct LetterSuffix {
    char text[2];
    explicit LetterSuffix(int index) {
        // 'A' is 65, so index 1 gives 'A' and 26 gives 'Z'. Any other index leaves an empty
        // string, which "%s" prints as nothing.
        text[0] = (index >= 1 && index <= kMaxLetterIndex) ? static_cast<char>(index + 64) : '\0';
        text[1] = '\0';
    }
};

// "<prefix> <number><suffix>" as "%d%s" writes it, without the cost of a
// formatted print (the browse lists write thousands of these).
void FormatNumbered(char* out, const char* prefix, int number, int letterIndex) {
    char* p = out;
    // One byte is held back for the NUL, so the final store stays inside the buffer even when the
    // text fills it.
    char* const end = out + kDesignationTextSize - 1;
    for (const char* q = prefix; *q && p < end; ++q) *p++ = *q;
    const std::to_chars_result r = std::to_chars(p, end, number);
    // When the digits do not fit, p stays behind the prefix and the number is dropped whole, not
    // cut. "NGC ", 224 and letter 1 give "NGC 224A".
    p = r.ec == std::errc() ? r.ptr : p;
    const LetterSuffix suffix(letterIndex);
    if (suffix.text[0] && p < end) *p++ = suffix.text[0];
    *p = '\0';
}

void Clear(char* out) {
    if (out) out[0] = '\0';
}

// Length of what a formatter wrote, never past the output's bound.
int WrittenLength(const char* out) { return static_cast<int>(strnlen(out, kDesignationTextSize)); }

// The abbreviation of a packed designation's constellation, or false.
bool PackedAbbrev(const BayerFlamsteedFields& fields, char (&abbrev)[kConstellationAbbrevSize]) {
    return ConstellationAbbrevFromId(fields.constellation, abbrev) != 0;
}

}  // namespace

// The widening cast comes before the multiplication: low 0x1234 and high 0x05 give 0x051234.
uint32_t PackedBayerFlamsteedFromBytes(uint16_t low, uint8_t high) {
    return static_cast<uint32_t>(high) * 65536u + low;
}

// Inverse of PackBayerFlamsteed: 33594 gives Flamsteed 58, constellation 3, Greek letter 1 and
// superscript 0. Nothing is validated here; the 5-bit letter can be 25 to 31, which
// GreekLetterName turns down.
BayerFlamsteedFields UnpackBayerFlamsteed(uint32_t packed) {
    BayerFlamsteedFields f;
    f.flamsteed = static_cast<int>(packed & 0xFFu);
    f.constellation = static_cast<int>((packed >> 8) & 0x7Fu);
    f.greek = static_cast<int>((packed >> 15) & 0x1Fu);
    f.superscript = static_cast<int>((packed >> 20) & 0xFu);
    return f;
}

// The masks keep an oversized value out of its neighbours' bits, at the price of wrapping it:
// Flamsteed 300 is stored as 44.
uint32_t PackBayerFlamsteed(int flamsteed, int constellation, int greek, int superscript) {
    return (static_cast<uint32_t>(flamsteed) & 0xFFu) | ((static_cast<uint32_t>(constellation) & 0x7Fu) << 8) |
           ((static_cast<uint32_t>(greek) & 0x1Fu) << 15) | ((static_cast<uint32_t>(superscript) & 0xFu) << 20);
}

const char* GreekLetterName(int letter) {
    if (letter < 1 || letter > kGreekLetterCount) return nullptr;
    return kGreekNames[letter];
}

void FormatMessierDesignation(char* out, int number) {
    if (out) std::snprintf(out, kDesignationTextSize, "M %d", number);
}

void FormatNgcDesignation(char* out, int number, int letterIndex) {
    if (out) FormatNumbered(out, "NGC ", number, letterIndex);
}

void FormatIcDesignation(char* out, int number, int letterIndex) {
    if (out) FormatNumbered(out, "IC ", number, letterIndex);
}

void FormatPkDesignation(char* out, const PkDesignation& pk, char sign) {
    // The latitude is expected without its sign, since a negative one would print a second minus.
    // Longitude 36, '-' and 571 give "PK 036-57.1".
    if (out) std::snprintf(out, kDesignationTextSize, "PK %03d%c%04.1lf", pk.longitude, sign, pk.latitude * 0.1);
}

void FormatPnGDesignation(char* out, double longitude, double latitude) {
    // The plus flag writes a sign for either hemisphere, which also separates the two numbers:
    // 36.1 and -57.1 give "PN G036.1-57.1".
    if (out) std::snprintf(out, kDesignationTextSize, "PN G%05.1lf%+04.1lf", longitude, latitude);
}

int FormatMarkarianDesignation(char* out, int number, int letterIndex) {
    if (!out) return 0;
    // The temporary LetterSuffix lives until the end of the full expression, so its text is still
    // valid while snprintf reads it.
    std::snprintf(out, kDesignationTextSize, "Markarian %d%s", number, LetterSuffix(letterIndex).text);
    // Measured from the buffer because snprintf returns the length the text would have had without
    // the bound.
    return WrittenLength(out);
}

void FormatArpDesignation(char* out, int number) {
    if (out) std::snprintf(out, kDesignationTextSize, "Arp %d", number);
}

int FormatUgcDesignation(char* out, int number, int letterIndex) {
    if (!out) return 0;
    std::snprintf(out, kDesignationTextSize, "Uppsala %d%s", number, LetterSuffix(letterIndex).text);
    return WrittenLength(out);
}

int FormatEsoDesignation(char* out, const EsoDesignation& eso) {
    if (!out) return 0;
    std::snprintf(out, kDesignationTextSize, "ESO %d %d%s", eso.field, eso.number, LetterSuffix(eso.letterIndex).text);
    return WrittenLength(out);
}

int FormatMcgDesignation(char* out, const McgDesignation& mcg) {
    if (!out) return 0;
    std::snprintf(out, kDesignationTextSize, "MCG %d-%d-%d%s", mcg.zone, mcg.field, mcg.number,
                  LetterSuffix(mcg.letterIndex).text);
    return WrittenLength(out);
}

void FormatPgcDesignation(char* out, long number) {
    if (out) std::snprintf(out, kDesignationTextSize, "PGC %ld", number);
}

int FormatFlamsteedDesignation(char* out, uint32_t packed) {
    Clear(out);
    if (!out) return 0;
    BayerFlamsteedFields f = UnpackBayerFlamsteed(packed);
    char abbrev[kConstellationAbbrevSize];
    // The abbreviation is used only after a successful lookup; the array is uninitialized until
    // then.
    if (f.flamsteed == 0 || !PackedAbbrev(f, abbrev)) return 0;
    std::snprintf(out, kDesignationTextSize, "%d %s", f.flamsteed, abbrev);
    return 1;
}

int FormatBayerDesignation(char* out, uint32_t packed) {
    Clear(out);
    if (!out) return 0;
    // Bits 8-23 below 128: neither a letter nor a superscript.
    if (((packed >> 8) & 0xFFFFu) < 128) return 0;
    BayerFlamsteedFields f = UnpackBayerFlamsteed(packed);
    const char* name = GreekLetterName(f.greek);
    char abbrev[kConstellationAbbrevSize];
    // A superscript without a letter passes the test above and stops here, as do letters 25 to 31.
    if (!name || !PackedAbbrev(f, abbrev)) return 0;
    if (f.superscript != 0)
        std::snprintf(out, kDesignationTextSize, "%s %d %s", name, f.superscript, abbrev);
    else
        std::snprintf(out, kDesignationTextSize, "%s %s", name, abbrev);
    return 1;
}

int FormatCcdmDesignation(char* out, const CcdmDesignation& d) {
    if (!out) return 0;
    // Zero padding keeps the hhmm and ddmm digits in place: 42, '+' and 4116 give "CCDM
    // 0042+4116".
    std::snprintf(out, kDesignationTextSize, "CCDM %04u%c%04u", d.raPart, d.sign, d.decPart);
    return 1;
}

int FormatTychoDesignation(char* out, uint32_t tyc1, uint32_t tyc2, uint32_t tyc3) {
    if (!out) return 0;
    std::snprintf(out, kDesignationTextSize, "TYC %05u-%04u %1u", tyc1, tyc2, tyc3);
    return 1;
}

int FormatGscDesignation(char* out, uint32_t region, uint32_t number) {
    if (!out) return 0;
    std::snprintf(out, kDesignationTextSize, "GSC %05u-%04u", region, number);
    return 1;
}

int FormatDmDesignation(char* out, int catalog, int zone, const DmDesignation& d) {
    Clear(out);
    if (!out) return 0;
    const char* prefix;
    switch (catalog) {
        case kDmBd: prefix = "BD"; break;
        case kDmCd: prefix = "CD"; break;
        case kDmCp: prefix = "CP"; break;
        default: return 0;
    }
    const char suffix[2] = {(d.suffix == ' ' || d.suffix == 'A') ? '\0' : d.suffix, '\0'};
    // The sign is printed apart from the zone so that zone 0 can still be negative. Catalog kDmBd,
    // '-', zone 7 and number 1234 give "BD -07 01234".
    std::snprintf(out, kDesignationTextSize, "%s %c%2.2d %5.5u%s", prefix, d.sign, zone, d.number, suffix);
    return 1;
}
