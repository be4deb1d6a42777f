/*
 * Checks the small helpers that match, trim, copy, compare and encode C strings, each by its exact
 * result on short texts. The tests share no state and can run in any order. Some helpers change
 * the text where it stands, so their input is a writable array and not a literal. Others fill a
 * buffer of the caller's, which several tests first fill with a marker letter to show how far the
 * helper wrote and that it ended the text.
 */
#include "astro/stringutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

TEST(MatchPrefixNoCase, Cases) {
    // A '*' ends the comparison with a match: "*xyz" fits "anything" although the rest of the
    // pattern does not.
    struct Case {
        const char* pattern;
        const char* text;
        int expected;
    } cases[] = {
        {"ANDR", "Andromeda", 1},       {"andromeda", "ANDROMEDA", 1}, {"*", "anything", 1},
        {"*xyz", "anything", 1},        {"", "anything", 1},           {"", "", 1},
        {"Andromedae", "Andromeda", 0},                           // pattern longer than the text
        {"Andx", "Andromeda", 0},       {"Andromeda", "And", 0},  // the order of the arguments matters
        {"And", "Andromeda", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchPrefixNoCase(c.pattern, c.text), c.expected) << c.pattern << " / " << c.text;
    // A null pointer on either side is no match, unlike an empty pattern, which matches even an
    // empty text.
    EXPECT_EQ(MatchPrefixNoCase(nullptr, "x"), 0);
    EXPECT_EQ(MatchPrefixNoCase("x", nullptr), 0);
}

TEST(Trims, BlanksOnlyAtTheEnds) {
    char a[] = "  two words  ";
    TrimTrailingBlanks(a);
    EXPECT_STREQ(a, "  two words");
    // a is an array, so its first byte must now be the 't': the text is moved to the front, not
    // pointed into.
    TrimLeadingBlanks(a);
    EXPECT_STREQ(a, "two words");
    char tab[] = "\tx\t";
    TrimLeadingBlanks(tab);
    TrimTrailingBlanks(tab);
    EXPECT_STREQ(tab, "\tx\t");  // only ' ' counts as a blank
    char blanks[] = "    ";
    TrimTrailingBlanks(blanks);
    EXPECT_STREQ(blanks, "");
    char lead[] = "   ";
    TrimLeadingBlanks(lead);
    EXPECT_STREQ(lead, "");
}

TEST(CopyWithoutBlanks, LeavesOutEveryBlank) {
    char out[32];
    std::memset(out, 'x', sizeof out);
    CopyWithoutBlanks(" M 31 a ", out);
    EXPECT_STREQ(out, "M31a");
}

TEST(CompareNoCase, LowerCasedComparison) {
    EXPECT_EQ(CompareNoCase("Vega", "VEGA"), 0);
    EXPECT_LT(CompareNoCase("alpha", "Beta"), 0);
    EXPECT_GT(CompareNoCase("Beta", "alpha"), 0);
    EXPECT_LT(CompareNoCase("abc", "abcd"), 0);
    // '_' (0x5F) lies between the upper and the lower letters: lower-casing
    // puts it before the letters.
    EXPECT_LT(CompareNoCase("_", "A"), 0);
}

TEST(LowerCase, OnlyTheLettersAToZ) {
    EXPECT_EQ(LowerCase("User/Images/STAR7.JPG"), "user/images/star7.jpg");
    EXPECT_EQ(LowerCase(""), "");
    // Bytes beyond ASCII (a Latin-1 "\xC9") and an inner NUL are kept.
    EXPECT_EQ(LowerCase(std::string_view("A\xC9\0Z", 4)), std::string("a\xC9\0z", 4));
}

TEST(CopyBounded, BoundsAndSizeZero) {
    char out[8];
    std::memset(out, 'x', sizeof out);
    // The size includes the NUL, so 8 bytes keep 7 of the 9 letters.
    CopyBounded(out, "Telescope", sizeof out);
    EXPECT_STREQ(out, "Telesco");
    CopyBounded(out, "ab", sizeof out);
    EXPECT_STREQ(out, "ab");
    char guard[4] = {'q', 'q', 'q', 'q'};
    CopyBounded(guard, "text", 0);  // writes nothing at all
    EXPECT_EQ(std::string(guard, 4), "qqqq");
    CopyBounded(guard, "text", 1);
    EXPECT_EQ(guard[0], '\0');
    EXPECT_EQ(guard[1], 'q');
}

TEST(StringEnd, PointsAtTheNul) {
    char text[] = "abc";
    EXPECT_EQ(StringEnd(text), text + 3);
    const char* c = "";
    EXPECT_EQ(StringEnd(c), c);
}

TEST(ExtractFileName, AfterLastSeparatorBounded) {
    char out[64];
    const char* path = "C:\\data/user\\lists\\Messier.bin";
    const char* part = ExtractFileName(path, out, sizeof out);
    // The result points into path, while out receives a bounded copy; both kinds of slash count
    // and the last one decides.
    EXPECT_EQ(part, path + std::strlen("C:\\data/user\\lists\\"));
    EXPECT_STREQ(out, "Messier.bin");
    EXPECT_EQ(ExtractFileName("plain", out, sizeof out), std::string("plain"));
    EXPECT_STREQ(out, "plain");
    ExtractFileName("dir/", out, sizeof out);
    EXPECT_STREQ(out, "");

    char small[5];
    std::memset(small, 'x', sizeof small);
    part = ExtractFileName("a/verylongname.txt", small, sizeof small);
    EXPECT_STREQ(part, "verylongname.txt");
    EXPECT_STREQ(small, "very");
}

TEST(FileNameEncoding, TableAndRoundTrip) {
    // Every replacement is one character for one, so the text keeps its length and can be encoded
    // in its own array.
    char name[] = "What? A:B \"c\" *;,+\\/|<>.";
    EncodeFileName(name);
    EXPECT_STREQ(name, "What% A@B ~c~ `!#$^&()[]");
    DecodeFileName(name);
    EXPECT_STREQ(name, "What? A:B \"c\" *;,+\\/|<>.");
}

TEST(FileNameEncoding, DecodeStopsAtFirstDot) {
    // The ']' at index 2 becomes a '.' without ending the decoding; the '.' already in the text
    // ends it, so the last "]%" stays.
    char name[] = "v1]0 list.bin]%";
    DecodeFileName(name);
    EXPECT_STREQ(name, "v1.0 list.bin]%");

    // An encoded name keeps no '.', so an extension added after encoding
    // survives the decoding.
    char stored[64] = "M31: Andromeda?";
    EncodeFileName(stored);
    std::strcat(stored, ".bin");
    EXPECT_STREQ(stored, "M31@ Andromeda%.bin");
    DecodeFileName(stored);
    EXPECT_STREQ(stored, "M31: Andromeda?.bin");
}
