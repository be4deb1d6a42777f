/*
 * Checks the text readers and record helpers that finders share. Text is copied up to 255
 * characters, then read from a leading digit or from behind a prefix such as "NGC ", and comes out
 * as a number, a letter index or region parts, with a return value that tells success from
 * failure. The two designation parsers clear their outputs on failure, while ReadInt32 leaves its
 * own as they were. The last tests cover how one record's identity is copied to its neighbours and
 * which object identifiers a type admits.
 */
#include "finder/common.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(FindText, CopiesAtMost255CharactersAndReportsNull) {
    const std::string longText(1000, '7');
    FindText copy(longText.c_str());
    EXPECT_FALSE(copy.IsNull());
    EXPECT_EQ(std::strlen(copy.c_str()), 255u);

    FindText none(nullptr);
    EXPECT_TRUE(none.IsNull());
    EXPECT_STREQ(none.c_str(), "");
}

TEST(FindText, BlankAndSkipHelpersStopAtTheEnd) {
    // The result starts right behind the first blank. A text without a blank gives null and one
    // that ends in its blank gives an empty string, so a caller can tell the two apart.
    EXPECT_STREQ(TextAfterFirstBlank("NGC 224 x"), "224 x");
    EXPECT_EQ(TextAfterFirstBlank("NGC"), nullptr);
    EXPECT_EQ(TextAfterFirstBlank(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_STREQ(TextAfterFirstBlank("NGC "), "");

    const char* gsc = "GSC";
    // "GSC" has only three characters, so a skip of four must stop at the terminating zero.
    // Comparing addresses pins that position, which an empty text alone would not.
    EXPECT_EQ(SkipCharacters(gsc, 4), gsc + 3);
    EXPECT_STREQ(SkipCharacters("GSC 12", 4), "12");
    EXPECT_STREQ(SkipCharacters("", 4), "");
}

TEST(FindText, ReadInt32KeepsTheTextOnFailure) {
    struct Case {
        const char* text;
        int result;
        int32_t value;
        std::size_t consumed;
    };
    // On success the pointer moves past leading blanks, sign and digits: "  42x" takes 2 + 2 = 4
    // characters and leaves the x. On failure neither the pointer nor the value, set to 99
    // beforehand, may change. That holds for 2147483648, one past the largest int32_t, as much as
    // for a text without digits.
    const Case cases[] = {
        {"  42x", 1, 42, 4},
        {"-17", 1, -17, 3},
        {"+5", 1, 5, 2},
        {"2147483647", 1, 2147483647, 10},
        {"-2147483648", 1, INT32_MIN, 11},
        {"2147483648", 0, 99, 0},
        {"-2147483649", 0, 99, 0},
        {"99999999999999999999999", 0, 99, 0},
        {"-", 0, 99, 0},
        {"x1", 0, 99, 0},
        {"", 0, 99, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const char* p = c.text;
        int32_t value = 99;
        EXPECT_EQ(ReadInt32(&p, &value), c.result);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(static_cast<std::size_t>(p - c.text), c.consumed);
    }
}

TEST(ParseCatalogNumber, Cases) {
    struct Case {
        const char* text;
        int result;
        int32_t number;
        uint32_t letter;
    };
    // A text that starts with a digit is read at once, others behind their first blank, so "*12"
    // fails. A trailing letter becomes its place in the alphabet: "1234B" gives 1234 and 2, and 0
    // means no letter. Failure must write 0 to both outputs, which is why they start at -99 and
    // 99.
    const Case cases[] = {
        {"224", 1, 224, 0},
        {"1234B", 1, 1234, 2},
        {"77Z", 1, 77, 26},
        {"NGC 224", 1, 224, 0},
        {"NGC 224A", 1, 224, 1},
        {"HD -5", 1, -5, 0},
        {"NGC", 0, 0, 0},  // no blank to read after
        {"NGC ", 0, 0, 0},
        {"NGC x", 0, 0, 0},
        {"*x", 0, 0, 0},
        {"*12", 0, 0, 0},
        {"", 0, 0, 0},
        {"B", 0, 0, 0},
        {"2147483647", 1, 2147483647, 0},
        {"2147483648", 0, 0, 0},  // beyond the i32 range
        {"HD 99999999999", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char buffer[64];
        std::strcpy(buffer, c.text);
        int32_t number = -99;
        uint32_t letter = 99;
        EXPECT_EQ(ParseCatalogNumber(buffer, &number, &letter), c.result);
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(letter, c.letter);
        EXPECT_STREQ(buffer, c.text);  // the caller's text is not changed
    }
    int32_t number = 5;
    uint32_t letter = 5;
    EXPECT_EQ(ParseCatalogNumber(nullptr, &number, &letter), 0);
    EXPECT_EQ(number, 0);
    EXPECT_EQ(ParseCatalogNumber("12", nullptr, nullptr), 1);
}

TEST(ParseCatalogNumber, ReadsOnlyTheFirst255Characters) {
    // The letter at position 256 lies beyond the copy: it is not taken off,
    // and the number read is the one the copy holds.
    std::string text = "NGC " + std::string(251, '1') + "B";
    int32_t number = 0;
    uint32_t letter = 0;
    EXPECT_EQ(ParseCatalogNumber(text.c_str(), &number, &letter), 0);  // 251 digits: out of range
    // Six characters and 249 blanks fill the 255 of the copy. The B behind them is lost, so the
    // letter is 0, and the trailing blanks do not disturb the 12.
    text = "NGC 12" + std::string(249, ' ') + "B";
    EXPECT_EQ(ParseCatalogNumber(text.c_str(), &number, &letter), 1);
    EXPECT_EQ(number, 12);
    EXPECT_EQ(letter, 0u);
}

TEST(ParseRegionDesignation, Cases) {
    struct Case {
        const char* text;
        int result;
        RegionDesignation parts;
    };
    // The result counts the parts read, and an absent part becomes 1: "1234-" gives 1 and {1234,
    // 1, 1}. A part that is present but too large voids the whole text instead, so "GSC
    // 1-99999999999" gives 0 and three zeros although its region was readable.
    const Case cases[] = {
        {"GSC 1234-567", 2, {1234, 567, 1}},
        {"TYC 01234-0567 1", 3, {1234, 567, 1}},
        {"TYC 1-2 3", 3, {1, 2, 3}},
        {"1234-567 2", 3, {1234, 567, 2}},
        {"1234", 1, {1234, 1, 1}},
        {"1234-", 1, {1234, 1, 1}},
        {"1234 5", 1, {1234, 1, 1}},  // no '-': the rest is not read
        {"GSC", 0, {0, 0, 0}},        // the skip stops at the end
        {"GSC ", 0, {0, 0, 0}},
        {"", 0, {0, 0, 0}},
        {"GSC x-1", 0, {0, 0, 0}},
        {"GSC 99999999999-1", 0, {0, 0, 0}},
        {"GSC 1-99999999999", 0, {0, 0, 0}},
        {"GSC 1-2 99999999999", 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char buffer[64];
        std::strcpy(buffer, c.text);
        RegionDesignation out{7, 7, 7};
        EXPECT_EQ(ParseRegionDesignation(buffer, &out), c.result);
        EXPECT_EQ(out.region, c.parts.region);
        EXPECT_EQ(out.number, c.parts.number);
        EXPECT_EQ(out.third, c.parts.third);
        EXPECT_STREQ(buffer, c.text);
    }
    RegionDesignation out{7, 7, 7};
    EXPECT_EQ(ParseRegionDesignation(nullptr, &out), 0);
    EXPECT_EQ(out.region, 0);
    EXPECT_EQ(ParseRegionDesignation("1-2", nullptr), 0);
}

// An x in the text decides: the character behind the first one is taken, so "axbxc" gives b and
// "12x" the terminating zero. Without an x it is the last character, B for "1234B".
TEST(PickSuffixCharacter, Cases) {
    EXPECT_EQ(PickSuffixCharacter("12x3"), '3');
    EXPECT_EQ(PickSuffixCharacter("axbxc"), 'b');
    EXPECT_EQ(PickSuffixCharacter("12x"), '\0');
    EXPECT_EQ(PickSuffixCharacter("1234B"), 'B');
    EXPECT_EQ(PickSuffixCharacter(""), '\0');
    EXPECT_EQ(PickSuffixCharacter(nullptr), '\0');
}

TEST(CopyFindIdentity, FillsAtMostTheCallersThreeRecords) {
    ObjectRecord records[4];
    for (ObjectRecord& r : records) ClearObjectRecord(&r);
    records[0].objectType = 5;
    records[0].designationKind = 2;
    records[0].designationQualifier = 17;
    records[0].objectId = 1234;
    std::memset(&records[3], 0x5A, sizeof records[3]);  // a guard behind the caller's array
    const ObjectRecord guard = records[3];

    CopyFindIdentity(records, 7);
    for (int i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].objectType, 5);
        EXPECT_EQ(records[i].designationKind, 2);
        EXPECT_EQ(+records[i].designationQualifier, 17u);
        EXPECT_EQ(+records[i].objectId, 0u);  // only the identity is copied
    }
    EXPECT_EQ(std::memcmp(&records[3], &guard, sizeof guard), 0);

    // Count 2 fills record 2 only; counts below 2 fill nothing.
    ObjectRecord two[3];
    for (ObjectRecord& r : two) ClearObjectRecord(&r);
    two[0].objectType = 6;
    CopyFindIdentity(two, 2);
    EXPECT_EQ(two[1].objectType, 6);
    EXPECT_EQ(two[2].objectType, 0);
    CopyFindIdentity(two, -3);
    CopyFindIdentity(nullptr, 3);
}

TEST(ObjectIdInRange, EveryType) {
    constexpr uint32_t M = 2147483647u;
    struct Case {
        int32_t type;
        uint32_t id;
        int inRange;
    };
    // Types 1, 2 and 3 admit 0, while types 4 to 7 begin at 1. Type 5 has a second form with bit
    // 31 set: the low 14 bits hold the region, 1 to 9537, a number follows from bit 14 up, and
    // bits 28 and 30 must be clear. Type 261 is 256 + 5 and must not pass as type 5 by being cut
    // to a byte.
    const Case cases[] = {
        {1, 0, 1},
        {1, 88, 1},
        {1, 89, 0},
        {2, 0, 1},
        {2, 11, 1},
        {2, 12, 0},
        {3, 0, 1},
        {3, M, 1},
        {3, M + 1, 0},
        {3, 0xFFFFFFFFu, 0},
        {8, 0, 1},
        {9, M, 1},
        {10, 0, 1},
        {17, M + 1, 0},
        {20, 0, 1},
        {20, M, 1},
        {20, M + 1, 0},
        {4, 0, 0},
        {4, 1, 1},
        {4, M, 1},
        {4, M + 1, 0},
        {6, 0, 0},
        {7, 0, 0},
        {7, 1, 1},
        {11, M, 1},
        {12, 0, 0},
        {14, 1, 1},
        {16, M + 1, 0},
        {18, 0, 0},
        {5, 0, 0},
        {5, 1, 1},
        {5, M, 1},
        {5, 0x80000000u | 1u, 1},                    // GSC region 1
        {5, 0x80000000u | (123u << 14) | 9537u, 1},  // last region
        {5, 0x80000000u | 9538u, 0},
        {5, 0x80000000u, 0},       // region 0
        {5, 0x90000000u | 1u, 0},  // bit 28 set
        {5, 0xC0000000u | 1u, 0},  // bit 30 set
        {13, 0, 0},
        {13, 1, 1},
        {13, 65535, 1},
        {13, 65536, 0},
        {13, 65537, 0},
        {15, 0, 1},
        {15, 0xFFFFFFFFu, 1},
        {0, 0, 0},
        {0, 1, 0},
        {19, 1, 0},
        {21, 1, 0},
        {-1, 1, 0},
        {261, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ObjectIdInRange(c.type, c.id), c.inRange) << c.type << " " << c.id;
    }
}

}  // namespace
