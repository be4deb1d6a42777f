/*
 * Turns typed variable star names into GCVS numbers and back, finds the matching records in the
 * binary catalog tables, and unpacks their bit fields into entries. A search parses the text into
 * a constellation and candidate numbers, uses the vindex entry to locate the constellation's block
 * in vref, and checks the designation inside the record before accepting it. Browsing works on a
 * list object that must have a constellation selected before entries are read, and sequential
 * reading relies on the list's file position. Variability types are decoded to group, type and
 * subtype codes, from which names and explanation texts are then looked up.
 */
#include "catalogs/variables.h"

#include <cstring>
#include <new>
#include <string_view>

#include "catalogs/constellations.h"
#include "catalogs/designations.h"
#include "platform/kernel/fileio.h"
#include "resources/resstrings.h"

namespace {

#pragma pack(push, 1)
// vindex entry of constellation c at (c - 1) * 8.
struct VariableIndexRecord {
    uint32_t offset;     // byte offset of the constellation's vref records
    uint16_t firstHigh;  // index of its first record numbered 9000 or more
    uint16_t highCount;  // count of those records
};
// vnames index entry of constellation c at (c - 1) * 6.
struct VariableListIndexRecord {
    // Byte offset in vnames of the constellation's first entry; the entries themselves follow in
    // the same file as this index.
    uint32_t offset;
    uint16_t count;
};
// One vnames entry.
struct VariableListRecord {
    uint16_t number;
    uint8_t superscript;
    // Record number in vref of the star, passed on unchanged by ReadVariableListEntry.
    uint16_t vrefRecord;
};
// varexpl index entry k at k * 6.
struct ExplanationIndexRecord {
    uint32_t offset;
    uint16_t length;
};
#pragma pack(pop)
// The records are read straight from the files into these structs, so padding or a changed field
// type would shift the fields after it; the assertions stop the build in that case.
static_assert(sizeof(VariableIndexRecord) == kVindexEntrySize);
static_assert(offsetof(VariableIndexRecord, firstHigh) == 4);
static_assert(offsetof(VariableIndexRecord, highCount) == 6);
static_assert(sizeof(VariableListIndexRecord) == kVnamesIndexEntrySize);
static_assert(sizeof(VariableListRecord) == kVnamesEntrySize);
static_assert(offsetof(VariableListRecord, superscript) == 2);
static_assert(offsetof(VariableListRecord, vrefRecord) == 3);
static_assert(sizeof(ExplanationIndexRecord) == kVarexplEntrySize);

constexpr int kLetterNumberFirst = 1;  // R
constexpr int kPairNumberLate = 10;    // RR: first of the pairs R..Z
constexpr int kPairNumberEarly = 55;   // AA: first of the pairs A..Q
constexpr int kPairNumberLast = 334;   // QZ
// The V numbers go on directly after the last pair, QZ = 334, so V335 is the smallest accepted.
constexpr int kVNumberFirst = 335, kVNumberLast = 8999;
constexpr int kLateFirstIndex = 16;  // R in the letters without J
constexpr int kGcvsLetters = 25;     // A..Z without J

// The GCVS letters: A..Z without J.
constexpr char kGcvsLetterTable[kGcvsLetters + 1] = "ABCDEFGHIKLMNOPQRSTUVWXYZ";

// Index of an upper-case letter among the GCVS letters; -1 for J or a non-letter.
int GcvsLetterIndex(char c) {
    // strchr also finds the terminating NUL, which would give index 25, so a NUL character is
    // turned away first.
    const char* p = c ? std::strchr(kGcvsLetterTable, c) : nullptr;
    return p ? static_cast<int>(p - kGcvsLetterTable) : -1;
}

// The first number of the block of pairs whose first letter has index x.
// Pairs of R..Z come first (RR = 10), then those of A..Q (AA = 55); within
// each the second letter runs from the first to Z.
int PairBlockStart(int x) {
    // Each first letter k takes 25 - k numbers, because the second letter starts at the first one.
    // For S (index 17) the loop adds 25 - 16 = 9 to 10, so SS = 19; for C (index 2) it adds 25 +
    // 24 to 55, so the block starts at 104 and CE = 106.
    int n = x >= kLateFirstIndex ? kPairNumberLate : kPairNumberEarly;
    for (int k = x >= kLateFirstIndex ? kLateFirstIndex : 0; k < x; ++k) n += kGcvsLetters - k;
    return n;
}

// GCVS number of the letter pair with indexes x <= y.
int PairNumber(int x, int y) { return PairBlockStart(x) + (y - x); }

// The letter indexes of a pair number 10..334; false for any other number.
bool PairFromNumber(int n, int* x, int* y) {
    if (n < kPairNumberLate || n > kPairNumberLast) return false;
    // The scan has to begin in the right half of the numbering. Starting at A for 54 would satisfy
    // the test below at once (54 < 80) and give a second index of -1.
    const int first = n >= kPairNumberEarly ? 0 : kLateFirstIndex;
    for (int i = first; i < kGcvsLetters; ++i) {
        const int start = PairBlockStart(i);
        // Blocks are tried in rising order, so the first whose end lies beyond n holds it. For 160
        // that is E, whose block covers 149 to 169: the second index is 4 + (160 - 149) = 15, Q,
        // which makes EQ.
        if (n < start + (kGcvsLetters - i)) {
            *x = i;
            *y = i + (n - start);
            return true;
        }
    }
    return false;
}

// Special names: a name typed in a constellation gives these candidates.
struct SpecialName {
    const char* name;
    // Constellation number counted from 1, as ParseVariableStarDesignation builds it from the
    // abbreviation's id.
    int constellation;
    // How many of the candidates are in use; the remaining slots are zero and must not be looked
    // up.
    int count;
    int candidates[kVariableCandidates];
};
// A row replaces the letter rules for its name. Where the ordinary pair number also applies, it is
// listed first: ZZ gives 54 and EQ gives 160, followed by the special number.
constexpr SpecialName kSpecialNames[] = {
    {"I", 9, 1, {9109}},        {"RHO", 61, 1, {9017}},    {"ZZ", 17, 2, {54, 9112}},  {"ZZ", 40, 3, {54, 9107, 9121}},
    {"ZZ", 63, 2, {54, 9102}},  {"ZZ", 76, 2, {54, 9104}}, {"CE", 18, 2, {106, 9106}}, {"EQ", 62, 2, {160, 9160}},
    {"KU", 79, 2, {254, 9101}},
};

// The letters written for a special number 9100..9199.
const char* SpecialNameText(int number) {
    switch (number) {
        case 9109: return "I";
        case 9106: return "CE";
        case 9160: return "EQ";  // stored as "EP", written with J skipped
        case 9101: return "KU";
        default: return "ZZ";
    }
}

// A special name matches when the typed name equals it or, from two
// characters on, begins it.
bool SpecialMatches(std::string_view typed, std::string_view special) {
    if (typed == special) return true;
    // The two-character minimum keeps a plain "R" in constellation 61 from being taken for "RHO";
    // it goes on to the letter rules and becomes number 1.
    return typed.size() >= 2 && special.starts_with(typed);
}

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The GCVS number of an upper-cased name by the letter rules, or 0 when the
// name is not one.
int LetterRuleNumber(std::string_view name) {
    // The name must not be empty, since its first character is read below without a test; the
    // caller returns earlier for an empty name.
    if (name.size() == 1) {
        const char c = name[0];
        // A to Q, J included, are coded as the base plus the character code, which
        // FormatVariableStarDesignation undoes by subtracting the base. R to Z take 1 to 9.
        if (c >= 'A' && c < 'R') return kGcvsSingleLetterBase + c;
        if (c >= 'R' && c <= 'Z') return c - 'R' + kLetterNumberFirst;
        return 0;
    }
    if (name[0] == 'V' && name[1] >= '0' && name[1] <= '9') {
        int value = 0;
        for (char c : name.substr(1)) {
            if (c < '0' || c > '9') return 0;
            value = value * 10 + (c - '0');
            // Testing inside the loop stops a long run of digits before the value can overflow.
            if (value > kVNumberLast) return 0;
        }
        return value >= kVNumberFirst ? value : 0;
    }
    if (name.size() == 2) {
        const int x = GcvsLetterIndex(name[0]);
        const int y = GcvsLetterIndex(name[1]);
        // The second test also rejects an unknown second letter, whose index -1 is below any valid
        // x. A pair in falling order such as "SR" has no number.
        if (x < 0 || y < x) return 0;
        return PairNumber(x, y);
    }
    return 0;
}

// Constellation (bits 0-6) and GCVS number (bits 8-19, bit 7 adds 9000) of a
// designation word.
void SplitDesignation(uint32_t word, uint16_t* constellation, uint16_t* number) {
    *constellation = static_cast<uint16_t>(word & 0x7F);
    *number = static_cast<uint16_t>(((word >> 8) & 0xFFF) + ((word & 0x80) ? kGcvsGreekBase : 0));
}

// Compares the decoded first designation, not the raw word, because the top 12 bits of that word
// carry a magnitude.
bool BearsDesignation(const VariableStarRecord& r, int constellation, int number) {
    uint16_t c, n;
    SplitDesignation(r.designation, &c, &n);
    return c == constellation && n == number;
}

double MotionArcseconds(const uint8_t (&bytes)[3]) {
    uint32_t v = 0;
    Unpack24Bit(bytes, &v);
    return ProperMotionArcseconds(v);
}

// All twelve bits set mean that no value is stored. Otherwise the value counts hundredths from
// -offset, so 750 with an offset of 1.0 gives 6.5.
double TwelveBitMagnitude(uint32_t v, double offset) {
    return v == 0xFFF ? kUnknownVariableMagnitude : v * 0.01 - offset;
}

// The fainter limit of a range is stored as an amplitude when it is smaller
// than the brighter one: the limit is then their sum.
double FaintLimit(double bright, double faint) {
    // A bright limit of 6.5 with a stored 0.8 gives 7.3, while 6.5 with 7.3 stays 7.3. Twelve-bit
    // values end below 41, so the tests against 90 do not exclude a coded magnitude.
    if (bright < 90.0 && faint < 90.0 && faint < bright) return bright + faint;
    return faint;
}

// Type items of `slots` 3-byte slots: a byte (bits 0-2 group, 3-6 type, bit
// 7 uncertain; 255 ends the list) and a u16 of four 4-bit subtype codes (15
// ends them). Items past the count are cleared. Returns the count.
int DecodeTypeItems(const uint8_t* bytes, int slots, VariableTypeItem* items) {
    int count = 0;
    // Clearing all slots first keeps items of an earlier decode from showing up behind a shorter
    // list.
    for (int i = 0; i < slots; ++i) items[i] = VariableTypeItem{};
    for (int i = 0; i < slots; ++i) {
        const uint8_t b = bytes[3 * i];
        if (b == 0xFF) break;
        // Put together from single bytes, low byte first, because the slots are three bytes wide
        // and the code word has no fixed alignment.
        const uint16_t codes = static_cast<uint16_t>(bytes[3 * i + 1] | (bytes[3 * i + 2] << 8));
        VariableTypeItem& item = items[i];
        item.group = b & 0x07u;
        item.type = (b >> 3) & 0x0Fu;
        item.uncertain = b & 0x80u;
        for (int j = 0; j < kVariableSubtypeSlots; ++j) {
            // The first subtype sits in the lowest four bits: codes 0xFF32 give subtypes 2 and 3
            // and a count of 2. A code of 15 in the lowest position leaves the item without
            // subtypes.
            const uint32_t code = (codes >> (4 * j)) & 0x0Fu;
            if (code == 0x0F) break;
            item.subtypes[j] = code;
            item.subtypeCount = static_cast<uint32_t>(j + 1);
        }
        ++count;
    }
    return count;
}

// Appends text to out (capacity bytes) as far as it fits; false when it was
// cut (or out has no NUL within its capacity).
bool AppendBounded(char* out, std::size_t capacity, std::string_view text) {
    // The out buffer must already hold a string, as the text goes behind its NUL. A buffer filled
    // to capacity without a NUL is left alone.
    const std::size_t used = strnlen(out, capacity);
    if (used >= capacity) return false;
    // One byte is kept back for the NUL: with capacity 8 and "EA" present, five more characters
    // fit.
    const std::size_t room = capacity - 1 - used;
    const std::size_t n = text.size() < room ? text.size() : room;
    std::memcpy(out + used, text.data(), n);
    out[used + n] = '\0';
    return n == text.size();
}

// Appends varexpl text k (from 0): 1 when read whole, 0 when cut or unread.
int AppendExplanation(FILE* varexpl, uint32_t k, char* text, std::size_t capacity) {
    if (!text || capacity == 0) return 0;
    const std::size_t used = strnlen(text, capacity);
    if (used >= capacity) return 0;
    ExplanationIndexRecord entry;
    // Entries are counted from 0 here, so the base is 0, unlike the constellation indexes, which
    // are read with base 1.
    if (!ReadCatalogRecord(varexpl, k, 0, &entry, sizeof entry, 0)) return 0;
    const uint32_t offset = entry.offset;
    const std::size_t length = entry.length;
    if (!SeekCatalogOffset(varexpl, offset)) return 0;
    const std::size_t room = capacity - 1 - used;
    // A text longer than the free space is read as far as it fits, so a return of 0 can still
    // leave new characters in the buffer.
    const std::size_t want = length < room ? length : room;
    const std::size_t got = std::fread(text + used, 1, want, varexpl);
    // The NUL goes behind the bytes actually read, which keeps the buffer a valid string after a
    // short read too.
    text[used + got] = '\0';
    return got == length ? 1 : 0;
}

// Explanation text of the item's type (0 = none).
int TypeExplanation(const VariableTypeItem& item) {
    // Text numbers are sums of a start per group and the type, so group 1 type 3 gives 16. Numbers
    // 0 to 4 are the group headings read by ReadIndexedText, which is why the sums begin at 5 and
    // 0 is free to mean none.
    const int type = static_cast<int>(item.type);
    const bool subtypes = item.subtypeCount > 0;
    switch (item.group) {
        case 0:
            // With subtypes present, SubtypeExplanation supplies the text for this type, so the
            // general one is left out.
            if (type == 2) return subtypes ? 0 : 7;
            if (type == 6) return 11;
            return type + 5;
        case 1: return type + 13;
        case 2: return type + 27;
        case 3: return type + 33;
        case 4: return type + 37;
        case 5: return subtypes ? 0 : type + 45;
        case 6: return type + 46;
        default: return 0;
    }
}

// Explanation text of subtype s of the item (0 = none); -1 where the
// explanation ends without success (group 0 type 6, a subtype without text).
int SubtypeExplanation(const VariableTypeItem& item, int s) {
    const int type = static_cast<int>(item.type);
    switch (item.group) {
        case 0:
            if (type == 2) {
                // A single subtype 2 or 3 has a text of its own, 54 or 55. The same codes in a
                // list of several give 58 and 59.
                const bool one = item.subtypeCount == 1 && (s == 2 || s == 3);
                return one ? s + 52 : s + 56;
            }
            if (type == 6) return s == 0 ? 62 : s == 5 ? 61 : -1;
            return 0;
        case 1:
            switch (type) {
                case 1:
                case 2: return s + 63;
                case 3: return s + 62;
                case 4: return s == 0 ? 67 : s == 1 ? 66 : 0;
                case 5: return 68;
                case 6: return s + 65;
                // Subtypes 0 to 2 give texts 70 to 72, 3 gives none, and all higher codes share
                // text 73.
                case 9: return s == 3 ? 0 : (s + 70 > 72 ? 73 : s + 70);
                case 10: return s + 71;
                case 11: return s + 73;
                case 12: return 80;
                case 13: return s + 78;
                default: return 0;
            }
        case 2: return type == 0 ? 83 : 0;
        case 3:
            if (type == 0 || type == 2) return s + 84;
            return type == 1 ? s + 83 : 0;
        case 4:
            if (type == 0) return s + 94;
            if (type == 5) return s + 95;
            if (type == 6) return s == 2 ? 102 : s == 5 ? 101 : 0;
            return 0;
        case 5: return type == 0 ? s + 103 : 0;
        default: return 0;
    }
}

// Reads one vref record at a byte offset, with the number it has in the
// table (the position after the read / 59); false past the table's last
// record or when the read fails.
bool ReadVrefAt(FILE* vref, uint64_t offset, VariableStarRecord* r, uint16_t* number) {
    // The record number counts from 1: offset 118 gives (118 + 59) / 59 = 3. It is worked out
    // before reading, so an offset beyond the table is refused without touching the file.
    const uint64_t n = (offset + kVrefRecordSize) / kVrefRecordSize;
    if (n > static_cast<uint64_t>(kVrefRecords)) return false;
    if (!SeekCatalogOffset(vref, offset)) return false;
    if (std::fread(r, 1, sizeof *r, vref) != sizeof *r) return false;
    *number = static_cast<uint16_t>(n);
    return true;
}

}  // namespace

// Returns the letter's index from 0, although GreekLetterName counts from 1. The text may be a
// shortened name; the first letter in table order that begins with it wins.
int FindGreekLetter(const char* text) {
    if (!text) return -1;
    const std::size_t n = strnlen(text, kGreekNameSize);
    // One character is not enough for a Greek name, which leaves single letters to the GCVS letter
    // rules.
    if (n < 2) return -1;
    for (int letter = 1; letter <= kGreekLetterCount; ++letter) {
        const char* name = GreekLetterName(letter);
        if (std::strlen(name) < n) continue;
        if (AsciiUpper(name[0]) != AsciiUpper(text[0])) continue;
        // Only the first character is compared without regard to case; the rest must match the
        // stored spelling exactly. This is why the caller tests the name before changing it to
        // upper case.
        if (std::memcmp(name + 1, text + 1, n - 1) == 0) return letter - 1;
    }
    return -1;
}

// Returns the number of candidates, 0 when the text is no designation. The constellation is stored
// as soon as the text has been split, so it can be set even when the result is 0.
int ParseVariableStarDesignation(int* constellation, int candidates[kVariableCandidates], const char* text) {
    if (!text || !candidates) return 0;
    // Looking one character past the limit tells a text that just fits from one that is too long,
    // without running through an unterminated buffer.
    const std::size_t length = strnlen(text, kVariableTextMax + 1);
    if (length > kVariableTextMax) return 0;
    // A private copy: the caller's text keeps its blanks.
    char copy[kVariableTextMax + 1];
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    std::size_t end = length;
    while (end > 0 && copy[end - 1] == ' ') copy[--end] = '\0';
    // The first blank ends the name, so trailing blanks had to go first: "RR " would otherwise
    // pass as a name with an empty constellation. Blanks in the rest are dropped, which accepts
    // the two blanks of "R  Lyr".
    char* blank = std::strchr(copy, ' ');
    if (!blank) return 0;
    *blank = '\0';
    const char* name = copy;
    char part[kVariableTextMax + 1];
    std::size_t p = 0;
    for (const char* s = blank + 1; *s; ++s) {
        if (*s != ' ') part[p++] = *s;
    }
    part[p] = '\0';

    const int id = FindConstellationByAbbrev(part);
    const int c = id < 0 ? kVariableConstellationNone : id + 1;
    if (constellation) *constellation = c;

    // The Greek test looks at the name as typed.
    const int greek = FindGreekLetter(name);
    if (greek >= 0) {
        // The index counts from 0 and Greek numbers start at 9001, so index 16 becomes 9017.
        candidates[0] = kGcvsGreekBase + 1 + greek;
        return 1;
    }

    char upper[kVariableTextMax + 1];
    std::size_t n = 0;
    for (; name[n]; ++n) upper[n] = AsciiUpper(name[n]);
    upper[n] = '\0';
    const std::string_view typed(upper, n);
    if (typed.empty()) return 0;

    // Special names come before the letter rules, because "ZZ" in constellation 17 must yield both
    // 54 and 9112, whereas the rules would give just 54. The first matching row ends the search.
    for (const SpecialName& special : kSpecialNames) {
        if (special.constellation != c || !SpecialMatches(typed, special.name)) continue;
        for (int i = 0; i < special.count; ++i) candidates[i] = special.candidates[i];
        return special.count;
    }
    const int number = LetterRuleNumber(typed);
    if (number == 0) return 0;
    candidates[0] = number;
    return 1;
}

// The out buffer must hold kVariableNameSize bytes. It is emptied first, so an unknown
// constellation or a number outside all ranges leaves an empty string.
void FormatVariableStarDesignation(int constellation, int number, int superscript, char* out) {
    if (!out) return;
    out[0] = '\0';
    char abbrev[kConstellationAbbrevSize];
    if (constellation < 1 || constellation > kConstellationCount ||
        !ConstellationAbbrevFromId(constellation - 1, abbrev))
        return;
    int x, y;
    if (number >= kLetterNumberFirst && number < kPairNumberLate) {
        std::snprintf(out, kVariableNameSize, "%c  %s", 'R' + (number - kLetterNumberFirst), abbrev);
    } else if (PairFromNumber(number, &x, &y)) {
        std::snprintf(out, kVariableNameSize, "%c%c %s", kGcvsLetterTable[x], kGcvsLetterTable[y], abbrev);
    } else if (number >= kVNumberFirst && number <= kVNumberLast) {
        std::snprintf(out, kVariableNameSize, "V%d %s", number, abbrev);
    } else if (number > kGcvsGreekBase && number <= kGcvsGreekBase + kGreekLetterCount) {
        const char* greek = GreekLetterName(number - kGcvsGreekBase);
        if (superscript)
            std::snprintf(out, kVariableNameSize, "%s%d %s", greek, superscript, abbrev);
        else
            std::snprintf(out, kVariableNameSize, "%s %s", greek, abbrev);
    } else if (number >= kGcvsSpecialFirst && number <= kGcvsSpecialLast) {
        const char* letters = SpecialNameText(number);
        // A single letter is followed by a blank, as the one-letter names are.
        std::snprintf(out, kVariableNameSize, "%-2s %s", letters, abbrev);
    } else if (number > kGcvsSingleLetterBase + 'A' - 1 && number <= kGcvsSingleLetterBase + 'Q') {
        std::snprintf(out, kVariableNameSize, "%c %s", static_cast<char>(number - kGcvsSingleLetterBase), abbrev);
    }
}

// Fields outside the mask keep their former contents, so a reused entry can hold values from
// another star. The record number vrefRecord is not set here but by the caller that knows it.
void DecodeVariableStarRecord(const VariableStarRecord& r, VariableStarEntry* e, FieldMask mask) {
    if (!e) return;
    if (mask & kFieldPosition) {
        e->ra = BinaryAngleToRadians(r.ra);
        e->dec = BinaryAngleToRadians(r.dec);
        e->motionRa = MotionArcseconds(r.motionRa);
        e->motionDec = MotionArcseconds(r.motionDec);
    }
    // These four words serve several masks: their low bits hold identifiers and their high bits
    // magnitude values, so they are fetched once ahead of the blocks.
    const uint32_t designation = r.designation;
    const uint32_t second = r.second;
    const uint32_t star1 = r.star1;
    const uint32_t star2 = r.star2;
    if (mask & kFieldIdentifiers) {
        uint16_t c, n;
        SplitDesignation(designation, &c, &n);
        e->constellation = c;
        e->number = n;
        SplitDesignation(second, &c, &n);
        e->secondConstellation = c;
        e->secondNumber = n;
        e->superscript = static_cast<uint8_t>(r.s1Superscript >> 4);
        e->star1 = star1 & 0xFFFFFFu;
        e->star2 = star2 & 0xFFFFFFu;
        // Uses the constellation, number and superscript decoded just above, so it has to come
        // last in this block.
        FormatVariableStarDesignation(e->constellation, e->number, e->superscript, e->name);
    }
    if (mask & kFieldMagnitude) {
        // The two limits have different offsets. Stored values 750 and 680 give 6.5 and 0.8; as
        // 0.8 is smaller, it counts as an amplitude and m2 becomes 7.3.
        e->m1 = TwelveBitMagnitude(second >> 20, 1.0);
        e->m2 = FaintLimit(e->m1, TwelveBitMagnitude(designation >> 20, 6.0));
        e->b1 = static_cast<uint8_t>(star1 >> 24);
        e->b2 = static_cast<uint8_t>(star2 >> 24);
    }
    if (mask & kFieldPhysical) {
        const uint32_t t = r.t;
        const uint32_t whole = t & 0xFFFFFFu;
        const float fraction = r.tFraction;
        // The low 24 bits are the whole part, with -1.0 when all are set; the fraction is stored
        // apart. The top byte of the same word is t2, whose 255 is widened to 0xFFFF.
        e->t = whole == 0xFFFFFFu ? -1.0 : static_cast<double>(whole) + fraction;
        e->t2 = (t >> 24) == 0xFF ? 0xFFFF : static_cast<uint16_t>(t >> 24);
        const float p = r.p;
        e->p = p;
        e->s1 = static_cast<uint8_t>(r.s1Superscript & 0x0F);
        const uint32_t f = r.flags;
        // The array order differs from the bit order: element 4 takes the two bits 6 and 7,
        // element 6 the three bits 8 to 10, and the others one bit. Readers depend on these
        // positions.
        const uint8_t flags[10] = {
            static_cast<uint8_t>((f >> 1) & 1),  static_cast<uint8_t>((f >> 2) & 1),
            static_cast<uint8_t>((f >> 11) & 1), static_cast<uint8_t>((f >> 12) & 1),
            static_cast<uint8_t>((f >> 6) & 3),  static_cast<uint8_t>((f >> 3) & 1),
            static_cast<uint8_t>((f >> 8) & 7),  static_cast<uint8_t>((f >> 4) & 1),
            static_cast<uint8_t>((f >> 5) & 1),  static_cast<uint8_t>(f & 1),
        };
        std::memcpy(e->flags, flags, sizeof flags);
        const uint32_t y = f >> 20;
        // A stored 947 gives 2000. All twelve bits set become 0xFFFF, which no sum can reach.
        e->y = y == 0xFFF ? 0xFFFF : static_cast<uint16_t>(y + 1053);
        e->itemCount = static_cast<uint8_t>(DecodeTypeItems(r.types, kVariableTypeSlots, e->items));
    }
}

// Both files stay with their guards until the struct exists, so a failed open or allocation closes
// whatever was opened. After that the struct owns them, until CloseVariableTables.
VariableTables* OpenVariableTables() {
    UniqueFile vindex(OpenCatalogTable(kTableVindex));
    UniqueFile vref(OpenCatalogTable(kTableVref));
    if (!vindex || !vref) return nullptr;
    VariableTables* tables = new (std::nothrow) VariableTables{vindex.get(), vref.get()};
    if (tables) {
        vindex.release();
        vref.release();
    }
    return tables;
}

void CloseVariableTables(VariableTables* tables) {
    if (!tables) return;
    if (tables->vindex) std::fclose(tables->vindex);
    if (tables->vref) std::fclose(tables->vref);
    delete tables;
}

// Reads by record number, counted from 1, and leaves entry->vrefRecord as it was, in contrast to
// the search by designation.
int ReadVariableStarRecord(VariableTables* tables, int32_t n, VariableStarEntry* entry, FieldMask mask) {
    uint32_t number;
    if (!tables || !entry || !CatalogRecordNumber(n, &number) || n > kVrefRecords) return 0;
    VariableStarRecord r;
    if (!ReadCatalogRecord(tables->vref, number, 1, &r, sizeof r, 0)) return 0;
    DecodeVariableStarRecord(r, entry, mask);
    return 1;
}

// Returns the number of entries stored, at most capacity. If any candidate is missing the result
// is 0, even when an earlier one has already been written to entries.
int FindVariableStarByDesignation(VariableTables* tables, const char* text, VariableStarEntry* entries, int capacity,
                                  FieldMask mask) {
    if (!tables || !tables->vindex || !tables->vref) return 0;
    int constellation = 0;
    int candidates[kVariableCandidates];
    const int count = ParseVariableStarDesignation(&constellation, candidates, text);
    if (count == 0 || constellation < 1 || constellation > kConstellationCount) return 0;
    VariableIndexRecord index;
    if (!ReadCatalogRecord(tables->vindex, static_cast<uint32_t>(constellation), 1, &index, sizeof index, 0)) return 0;
    const uint64_t base = index.offset;
    int filled = 0;
    // Stars beyond the capacity are dropped without an error, and with null entries nothing is
    // counted.
    auto keep = [&](const VariableStarRecord& r, uint16_t number) {
        if (!entries || filled >= capacity) return;
        DecodeVariableStarRecord(r, &entries[filled], mask);
        entries[filled].vrefRecord = number;
        ++filled;
    };
    for (int i = 0; i < count; ++i) {
        const int k = candidates[i];
        VariableStarRecord r;
        uint16_t number;
        // Numbers below 9000 are found by position: RR is 10, so its record starts 9 * 59 = 531
        // bytes after the block's start.
        if (k < kGcvsGreekBase) {
            // A number below 9000 has its own slot, which must hold that star.
            const uint64_t offset = base + static_cast<uint64_t>(k - 1) * kVrefRecordSize;
            if (!ReadVrefAt(tables->vref, offset, &r, &number)) return 0;
            // A number the constellation does not have can lead into the high records or into
            // another constellation's block, so the record itself must confirm the star.
            if (!BearsDesignation(r, constellation, k)) return 0;
            keep(r, number);
            continue;
        }
        // Higher numbers: every record of the constellation's block that
        // bears it (a Greek letter can name several stars).
        bool found = false;
        uint64_t offset = base + static_cast<uint64_t>(index.firstHigh) * kVrefRecordSize;
        const uint32_t high = index.highCount;
        for (uint32_t j = 0; j < high; ++j, offset += kVrefRecordSize) {
            // A failed read ends the scan but keeps the matches found so far; a record with
            // another number is just skipped.
            if (!ReadVrefAt(tables->vref, offset, &r, &number)) break;
            if (!BearsDesignation(r, constellation, k)) continue;
            found = true;
            keep(r, number);
        }
        if (!found) return 0;
    }
    return filled;
}

void FormatVariabilityType(const VariableTypeItem* items, int count, char* out, std::size_t capacity) {
    if (!out || capacity == 0) return;
    out[0] = '\0';
    if (!items) return;
    // Limits a caller's count to the slots of a record; a count of 0 or less leaves the text
    // empty.
    if (count > kVariableTypeSlots) count = kVariableTypeSlots;
    for (int i = 0; i < count; ++i) {
        const VariableTypeItem& item = items[i];
        // Once a piece has been cut the text is full, so the function stops there with a shortened
        // but terminated string.
        if (i > 0 && !AppendBounded(out, capacity, "+")) return;
        if (!AppendBounded(out, capacity, LoadVariableTypeName(item.group, item.type))) return;
        const uint32_t subtypes = item.subtypeCount < kVariableSubtypeSlots ? item.subtypeCount : kVariableSubtypeSlots;
        for (uint32_t j = 0; j < subtypes; ++j) {
            if (!AppendBounded(out, capacity, LoadVariableSubtypeName(item.group, item.subtypes[j]))) return;
        }
        if (item.uncertain && !AppendBounded(out, capacity, ":")) return;
    }
}

VariableList* OpenVariableList() {
    UniqueFile vnames(OpenCatalogTable(kTableVnames));
    if (!vnames) return nullptr;
    VariableList* list = new (std::nothrow) VariableList{vnames.get(), 0, 0, 0};
    if (list) vnames.release();
    return list;
}

void CloseVariableList(VariableList* list) {
    if (!list) return;
    if (list->vnames) std::fclose(list->vnames);
    delete list;
}

// Must succeed before ReadVariableListEntry returns anything. Returns the number of entries, with
// 0 also standing for a failure.
int SelectVariableConstellation(VariableList* list, int constellation) {
    if (!list) return 0;
    // The old selection is cleared before any test, so that a failed call cannot leave the
    // previous constellation readable.
    list->constellation = 0;
    list->offset = 0;
    list->count = 0;
    if (constellation < 1 || constellation > kConstellationCount) return 0;
    VariableListIndexRecord index;
    if (!ReadCatalogRecord(list->vnames, static_cast<uint32_t>(constellation), 1, &index, sizeof index, 0)) return 0;
    // Placing the file at the first entry lets sequential reading start there without a further
    // seek.
    if (!SeekCatalogOffset(list->vnames, index.offset)) return 0;
    list->constellation = constellation;
    list->offset = index.offset;
    list->count = index.count;
    return index.count;
}

// Returns the entry's position plus one, because 0 reports failure while the first entry has
// number 0.
int ReadVariableListEntry(VariableList* list, int32_t i, uint32_t* vrefRecord, char* name) {
    uint32_t number;
    if (!list || !list->vnames || list->constellation == 0 || !CatalogRecordNumber(i, &number)) return 0;
    if (number == kNextRecord) {
        const long position = std::ftell(list->vnames);
        if (position < 0 || static_cast<uint64_t>(position) < list->offset) return 0;
        // The entry number follows from where the file stands: with a list at 400 and a position
        // of 410, 10 / 5 = 2, the third entry. Moving the file elsewhere between calls changes
        // which entry comes next.
        number = static_cast<uint32_t>((static_cast<uint64_t>(position) - list->offset) / kVnamesEntrySize);
        if (number >= list->count) return 0;
    } else {
        if (number >= list->count) return 0;
        const uint64_t offset = list->offset + static_cast<uint64_t>(number) * kVnamesEntrySize;
        if (!SeekCatalogOffset(list->vnames, offset)) return 0;
    }
    VariableListRecord r;
    if (std::fread(&r, 1, sizeof r, list->vnames) != sizeof r) return 0;
    if (vrefRecord) *vrefRecord = r.vrefRecord;
    if (name) FormatVariableStarDesignation(list->constellation, r.number, r.superscript, name);
    return static_cast<int>(number) + 1;
}

int ReadIndexedText(const VariableTypeItem& item, FILE* varexpl, char* text, std::size_t capacity) {
    if (!text || capacity == 0) return 0;
    // Groups 0 to 4 have their heading in the text of the same number, which is appended, so the
    // buffer must already hold a string. Higher groups succeed with an empty heading.
    if (item.group < 5) return AppendExplanation(varexpl, item.group, text, capacity);
    text[0] = '\0';
    return 1;
}

int ReadIndexedTextB(FILE* varexpl, int k, char* text, std::size_t capacity) {
    if (!text || capacity == 0 || k < 0) return 0;
    // Text 0 is a group heading, so 0 can stand for no explanation: nothing is appended and the
    // call succeeds.
    if (k == 0) return 1;
    return AppendExplanation(varexpl, static_cast<uint32_t>(k), text, capacity);
}

int ExplainVariabilityType(const VariableTypeItem& item, char* heading, std::size_t headingCapacity, char* explanation,
                           std::size_t explanationCapacity) {
    UniqueFile varexpl(OpenCatalogTable(kTableVarexpl));
    if (!varexpl || !heading || headingCapacity == 0 || !explanation || explanationCapacity == 0) return 0;
    heading[0] = '\0';
    explanation[0] = '\0';
    // The result is not tested; without a heading the explanation is still built.
    ReadIndexedText(item, varexpl.get(), heading, headingCapacity);

    // Each text after the first is joined with a blank; a text that cannot
    // be read whole ends the explanation.
    bool first = true;
    auto add = [&](int k) {
        // A missing text adds no blank and leaves the first mark set. Group 0 type 2 with the
        // single subtype 3 has no type text, so text 55 starts the explanation without a leading
        // blank.
        if (k == 0) return true;
        if (!first && !AppendBounded(explanation, explanationCapacity, " ")) return false;
        first = false;
        return ReadIndexedTextB(varexpl.get(), k, explanation, explanationCapacity) == 1;
    };
    if (!add(TypeExplanation(item))) return 1;
    const uint32_t subtypes = item.subtypeCount < kVariableSubtypeSlots ? item.subtypeCount : kVariableSubtypeSlots;
    for (uint32_t j = 0; j < subtypes; ++j) {
        const int k = SubtypeExplanation(item, static_cast<int>(item.subtypes[j]));
        // Returns 0 but leaves the texts gathered so far in the buffer; a text that was cut or
        // unreadable returns 1 instead.
        if (k < 0) return 0;
        if (!add(k)) return 1;
    }
    return 1;
}

// The caller owns the returned file and has to close it.
FILE* OpenNsvTable() { return OpenCatalogTable(kTableNsvref); }

int ReadNsvRecord(FILE* nsvref, int32_t n, int last, NsvEntry* entry, FieldMask mask) {
    // A set last flag overrides n, whatever its value.
    if (last) n = kNsvRecords;
    uint32_t number;
    if (!nsvref || !entry || !CatalogRecordNumber(n, &number) || n > kNsvRecords) return 0;
    NsvRecord r;
    if (!ReadCatalogRecord(nsvref, number, 1, &r, sizeof r, 0)) return 0;
    // For a sequential read the number is not known beforehand. The file now stands behind the
    // record, so dividing by the record size gives its number from 1, which the "NSV" text below
    // needs.
    if (number == kNextRecord) {
        const long position = std::ftell(nsvref);
        if (position < 0) return 0;
        number = static_cast<uint32_t>(position / kNsvRecordSize);
    }
    if (mask & kFieldPosition) {
        entry->ra = BinaryAngleToRadians(r.ra);
        entry->dec = BinaryAngleToRadians(r.dec);
    }
    const uint32_t magnitudes = r.magnitudes;
    if (mask & kFieldMagnitude) {
        // Both limits use the offset 1.6 here: stored values 1160 and 240 give 10.0 and 0.8, and
        // FaintLimit turns the second into 10.8.
        entry->brightest = TwelveBitMagnitude(magnitudes & 0xFFF, 1.6);
        entry->faintest = FaintLimit(entry->brightest, TwelveBitMagnitude((magnitudes >> 12) & 0xFFF, 1.6));
        entry->n1 = static_cast<uint8_t>(magnitudes >> 24);
    }
    if (mask & kFieldIdentifiers) {
        Unpack24Bit(r.star1, &entry->star1);
        Unpack24Bit(r.star2, &entry->star2);
        std::snprintf(entry->text, sizeof entry->text, "NSV %u", number);
    }
    if (mask & kFieldPhysical) {
        const uint8_t f = r.flags;
        entry->n2 = r.n2;
        // As in the vref records, the order of the flags is not that of the bits: elements 0 to 3
        // come from bits 4, 5, 2 and 3, and element 4 holds the two lowest bits as one value.
        entry->flags[0] = (f >> 4) & 1;
        entry->flags[1] = (f >> 5) & 1;
        entry->flags[2] = (f >> 2) & 1;
        entry->flags[3] = (f >> 3) & 1;
        entry->flags[4] = f & 3;
        entry->flagBit6 = (f >> 6) & 1;
        entry->itemCount = DecodeTypeItems(r.types, kNsvTypeSlots, entry->items);
    }
    return 1;
}
