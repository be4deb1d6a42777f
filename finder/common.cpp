/*
 * Turns typed designations into numbers and checks object identifiers before a catalog reader sees
 * them. The designation parsers take a bounded private copy of the text, find where the number
 * starts and pass a moving pointer to ReadDecimal, whose three results tell a missing number from
 * one that does not fit. ParseRegionDesignation needs that difference, while the others treat both
 * as failure. ObjectIdInRange stands apart from the parsing and judges an identifier by its type
 * alone. No function keeps state between calls.
 */
#include "finder/common.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "astro/stringutil.h"

namespace {

constexpr uint32_t kLargestId = 2147483647u;  // larger values turn negative in the readers
constexpr uint32_t kGscLastRegion = 9537;
constexpr uint32_t kLastUserComet = 65535;  // comet identifiers are 16 bits
constexpr uint32_t kLastConstellationPart = 88;
constexpr uint32_t kLastBody = 11;

// Outcome of one "%d" read.
enum ReadResult { kNoNumber = 0, kNumberRead = 1, kOutOfRange = -1 };

// The cast matters because isdigit is undefined for a negative char, which a byte above 127 is
// where char is signed.
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// "%d": white space, an optional sign and at least one digit; the value must
// fit in 32 bits. On success text moves past the digits.
ReadResult ReadDecimal(const char** text, int32_t* value) {
    // Work goes on in a local pointer, so the caller's text stays where it was when no number is
    // read or it does not fit.
    const char* p = *text;
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (!IsDigit(*p)) return kNoNumber;
    // The negative side reaches one further: '-2147483648' is read, while '2147483648' is out of
    // range.
    const int64_t limit = negative ? 2147483648LL : 2147483647LL;
    int64_t magnitude = 0;
    bool tooLarge = false;
    for (; IsDigit(*p); ++p) {
        magnitude = magnitude * 10 + (*p - '0');
        if (magnitude > limit) {
            tooLarge = true;
            magnitude = limit + 1;  // keeps the product small while the digits run on
        }
    }
    if (tooLarge) return kOutOfRange;
    *value = static_cast<int32_t>(negative ? -magnitude : magnitude);
    *text = p;
    return kNumberRead;
}

}  // namespace

FindText::FindText(const char* source) : null_(source == nullptr) {
    text_[0] = '\0';
    if (source) CopyBounded(text_, source, sizeof text_);
}

const char* TextAfterFirstBlank(const char* text) {
    if (!text) return nullptr;
    const char* blank = std::strchr(text, ' ');
    return blank ? blank + 1 : nullptr;
}

// Casting const away is sound here because the result points into the caller's own writable text.
char* TextAfterFirstBlank(char* text) { return const_cast<char*>(TextAfterFirstBlank(static_cast<const char*>(text))); }

char* SplitWord(char** cursor) {
    char* p = *cursor;
    while (*p == ' ') ++p;
    if (*p == '\0') {
        *cursor = p;
        return nullptr;
    }
    char* word = p;
    while (*p && *p != ' ') ++p;
    // Stepping past the new terminator puts the next call at the following word. At the end of the
    // text the cursor stays on the terminator, so the next call returns null.
    if (*p) *p++ = '\0';
    *cursor = p;
    return word;
}

const char* SkipCharacters(const char* text, std::size_t count) {
    if (!text) return nullptr;
    for (; count > 0 && *text; --count) ++text;
    return text;
}

const char* NumberTextStart(const char* text) {
    if (!text) return nullptr;
    return IsDigit(*text) ? text : TextAfterFirstBlank(text);
}

int ReadDouble(const char** text, double* value) {
    if (!text || !*text || !value) return 0;
    char* end = nullptr;
    const double v = std::strtod(*text, &end);
    // strtod also accepts 'inf' and 'nan' and returns infinity on overflow; the finite test turns
    // these into failures before anything is written.
    if (end == *text || !std::isfinite(v)) return 0;
    *value = v;
    *text = end;
    return 1;
}

int ReadInt32(const char** text, int32_t* value) {
    if (!text || !*text || !value) return 0;
    return ReadDecimal(text, value) == kNumberRead ? 1 : 0;
}

void CopyFindIdentity(ObjectRecord records[], int32_t count) {
    if (!records) return;
    // Record 0 is the source, so a count of 0 or 1 copies nothing, and a count above the array's
    // size is cut to it.
    const int32_t last = count < kMaxFoundRecords ? count : kMaxFoundRecords;
    for (int32_t i = 1; i < last; ++i) {
        records[i].objectType = records[0].objectType;
        records[i].designationKind = records[0].designationKind;
        records[i].designationQualifier = records[0].designationQualifier;
    }
}

int ParseCatalogNumber(const char* text, int32_t* number, uint32_t* letterIndex) {
    if (number) *number = 0;
    if (letterIndex) *letterIndex = 0;
    FindText copy(text);
    char* s = copy.data();
    if (copy.IsNull() || s[0] == '*') return 0;

    // A trailing capital is the letter ('1234B'); it is taken off first.
    uint32_t letter = 0;
    const std::size_t length = std::strlen(s);
    // 'NGC 224A' gives letter 1 and leaves 'NGC 224'. Lower-case letters are not taken, so '224a'
    // reads as 224 with letter 0.
    if (length > 0 && s[length - 1] >= 'A' && s[length - 1] <= 'Z') {
        letter = static_cast<uint32_t>(s[length - 1] - 'A' + 1);
        s[length - 1] = '\0';
    }
    const char* p = NumberTextStart(s);
    if (!p) return 0;
    int32_t value = 0;
    if (ReadDecimal(&p, &value) != kNumberRead) return 0;
    if (number) *number = value;
    if (letterIndex) *letterIndex = letter;
    return 1;
}

int QueryCatalogNumber(uint32_t number, const char* text, int32_t* out, uint32_t* letterIndex) {
    int32_t value = 0;
    uint32_t letter = 0;
    if (number != 0) {
        if (number > kLargestId) return 0;
        value = static_cast<int32_t>(number);
    } else if (!ParseCatalogNumber(text, &value, &letter) || value < 1) {
        return 0;
    }
    if (out) *out = value;
    if (letterIndex) *letterIndex = letter;
    return 1;
}

int ParseRegionDesignation(const char* text, RegionDesignation* out) {
    if (!out) return 0;
    *out = RegionDesignation{0, 0, 0};
    FindText copy(text);
    if (copy.IsNull()) return 0;
    const char* p = copy.c_str();
    if (!IsDigit(*p)) p = SkipCharacters(p, 4);

    // The defaults of 1 stand for parts that are not typed: '1234' gives 1234, 1, 1 and returns 1,
    // while 'TYC 01234-0567 2' gives 1234, 567, 2 and returns 3.
    RegionDesignation parts{0, 1, 1};
    if (ReadDecimal(&p, &parts.region) != kNumberRead) return 0;
    int count = 1;
    if (*p == '-') {
        ++p;
        const ReadResult number = ReadDecimal(&p, &parts.number);
        if (number == kOutOfRange) return 0;
        if (number == kNumberRead) {
            count = 2;
            const ReadResult third = ReadDecimal(&p, &parts.third);
            if (third == kOutOfRange) return 0;
            if (third == kNumberRead) count = 3;
        }
    }
    *out = parts;
    return count;
}

char PickSuffixCharacter(const char* text) {
    FindText copy(text);
    const char* s = copy.c_str();
    // When the 'x' ends the text, x[1] is the terminator and the result is 0.
    if (const char* x = std::strchr(s, 'x')) return x[1];
    const std::size_t length = std::strlen(s);
    return length > 0 ? s[length - 1] : '\0';
}

int ObjectIdInRange(int32_t type, uint32_t id) {
    switch (type) {
        case kObjectConstellation: return id <= kLastConstellationPart ? 1 : 0;
        case kObjectSolarSystem: return id <= kLastBody ? 1 : 0;
        // Catalogs counted from record 0.
        case kObjectComet:
        case kObjectPlanetaryNebula:
        case kObjectDiffuseNebula:
        case kObjectOpenCluster:
        case kObjectDarkNebula:
        case kObjectPlottedImage: return id <= kLargestId ? 1 : 0;
        // Catalogs counted from 1, and user identifiers.
        case kObjectMinorPlanet:
        case kObjectGalaxy:
        case kObjectQuasar:
        case kObjectGlobularCluster:
        case kObjectUserStar:
        case kObjectUserMinorPlanet:
        case kObjectGalaxyGroup:
        case kObjectUserDeepSky: return id >= 1 && id <= kLargestId ? 1 : 0;
        case kObjectStar:
            // The flag is tested first because a flagged identifier would also pass the plain test
            // below. Region 1234, number 567 is 0x808DC4D2: the flag, 567 shifted left by 14, and
            // 1234. The region is checked here, the number within it is not.
            if (id & kGscStarIdFlag) {
                const uint32_t region = id & kGscStarIdFieldMask;
                return (id & kGscStarIdUnusedBits) == 0 && region >= 1 && region <= kGscLastRegion ? 1 : 0;
            }
            // Bit 31 is clear here, so the upper limit of 2^31-1 already holds.
            return id >= 1 ? 1 : 0;
        case kObjectUserComet: return id >= 1 && id <= kLastUserComet ? 1 : 0;
        case kObjectFixedPosition: return 1;  // the place travels in the record; the identifier is not read
        default: return 0;
    }
}
