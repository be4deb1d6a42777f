// What every per-type finder shares: the size of the caller's result array,
// the identity copy into further result records, the number readers of typed
// designations and the bounded text helpers they stand on, and the check of
// an ObjectId against its type's range before any table or store is read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "objects/objectrecord.h"

// Result records that a finder's caller provides.
inline constexpr int32_t kMaxFoundRecords = 3;

// The ObjectId of a star that only the Guide Star Catalog holds: bit 31, the
// number within its region in bits 14-27 and the region in bits 0-13; bits
// 28-30 are clear.
inline constexpr uint32_t kGscStarIdFlag = 0x80000000u;
inline constexpr uint32_t kGscStarIdUnusedBits = 0x70000000u;
inline constexpr uint32_t kGscStarIdFieldMask = 0x3FFFu;  // the region, and the number once shifted
inline constexpr int kGscStarIdNumberShift = 14;

// Longest text that the readers look at; a longer text is cut.
inline constexpr std::size_t kMaxFindText = 255;

// A private copy of a caller's text, at most 255 characters, always
// terminated; a null text gives an empty copy that reports null. Readers
// work on it, so the caller's text is never read past its end or written.
class FindText {
public:
    explicit FindText(const char* source);
    bool IsNull() const { return null_; }
    char* data() { return text_; }
    const char* c_str() const { return text_; }

private:
    char text_[kMaxFindText + 1];
    bool null_;
};

// The text after its first blank, or null when it has none.
const char* TextAfterFirstBlank(const char* text);
char* TextAfterFirstBlank(char* text);

// The next blank-separated word of a private copy at *cursor, terminated in
// place; *cursor moves past it. Null when only blanks are left.
char* SplitWord(char** cursor);

// The text after its first count characters, stopping at the terminator.
const char* SkipCharacters(const char* text, std::size_t count);

// Where a number of a typed designation starts: the text itself when it
// begins with a digit ('426'), else the text after its first blank ('Abell
// 426'); null when it has no blank or is null.
const char* NumberTextStart(const char* text);

// Reads a decimal integer as "%d" does (leading white space, an optional sign,
// digits) and moves text past it. 1 when read and within the i32 range, else
// 0 with text and value unchanged.
int ReadInt32(const char** text, int32_t* value);

// Reads a floating-point number as "%lf" does (leading white space, sign,
// digits, fraction, exponent) and moves text past it. 1 when read and finite,
// else 0 with text and value unchanged.
int ReadDouble(const char** text, double* value);

// Records 2 .. count (at most 2 and 3, the caller's array) get the
// ObjectType, DesignationKind and designation qualifier of the first record.
void CopyFindIdentity(ObjectRecord records[], int32_t count);

// Reads a catalog number with an optional trailing capital letter (A = 1 ..
// Z = 26, else 0), which is taken off first; a text that does not begin with
// a digit is read after its first blank ('NGC 224'). 1 when a number was
// read; 0, with both outputs 0, for a null text, a text beginning with '*',
// no blank where one is needed, no number, or one outside the i32 range.
int ParseCatalogNumber(const char* text, int32_t* number, uint32_t* letterIndex);

// The catalog number of a finder call: the number argument when it is not 0
// (letter index 0), else the number and letter that ParseCatalogNumber reads
// from the text. A number beyond the i32 range, which the catalog readers
// would take as "the next record", or below 1 is no catalog number. 1 with
// both outputs set, else 0. The letter output may be null.
int QueryCatalogNumber(uint32_t number, const char* text, int32_t* out, uint32_t* letterIndex);

// The parts of a region designation: 'GSC 1234-567', 'TYC 01234-0567 1'.
struct RegionDesignation {
    int32_t region;
    int32_t number;
    int32_t third;
};

// Reads "%d-%d %d" after skipping 4 characters when the text does not begin
// with a digit. The output is zeroed first; a missing third part becomes 1,
// a missing number and third part 1 and 1. Returns the count of parts read
// (1 to 3), or 0 when not even the region reads or a part lies outside the
// i32 range.
int ParseRegionDesignation(const char* text, RegionDesignation* out);

// The character after the first 'x' of the text, or its last character when
// it has none; 0 for a null or empty text.
char PickSuffixCharacter(const char* text);

// 1 when the ObjectId can name an object of the type, else 0: constellations
// 0..88, bodies 0..11, 0-based records 0..2^31-1, 1-based records and user
// identifiers 1..2^31-1, stars 1..2^31-1 or a Guide Star Catalog identifier
// (bit 31, bits 28-30 clear, region 1..9537), user comets 1..65535, fixed
// positions any value; nothing for any other type. Identifiers come from
// stored lists and logs, and the catalog readers take -1 as "the next
// record", so every identifier is checked before anything is read.
int ObjectIdInRange(int32_t type, uint32_t id);
