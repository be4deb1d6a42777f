/*
 * Tests the catalog access layer: folder settings, table paths, the four-byte table header, record
 * seeks, notes, and the packed number and text formats. Folder settings are process-wide state, so
 * tests that set them use fixtures that reset them on both sides, and the openers and path builder
 * then read that state. Tests that touch files work in a temporary working folder and use relative
 * names. The encoding tests need no files and compare results with values worked out by hand.
 */
#include "catalogs/access.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "tests/fixtures/catalog_tables.h"
#include "tools/writers/testdir.h"

namespace {

using ferrimo::test::BuildNotesTable;
using ferrimo::test::NoteFixture;
using ferrimo::test::ReadFileBytes;
using ferrimo::test::TempWorkDir;
using ferrimo::test::WriteFileBytes;

// The folder strings and their two ready flags outlive a test. Resetting before and after keeps a
// test from seeing folders set by an earlier one, which the null checks on unset folders rely on.
class CatalogFolders : public ::testing::Test {
protected:
    void SetUp() override { ResetCatalogFolders(); }
    void TearDown() override { ResetCatalogFolders(); }
};

TEST_F(CatalogFolders, NormalisesSlashesAndAppendsOne) {
    // A run of backslashes becomes one slash, a closing slash is added only where none exists, and
    // empty text becomes "/". Index 3 and index -1 lie outside the three folders and give null.
    ASSERT_EQ(SetCatalogFolders("E:\\data\\\\cat0", "E:/data/", ""), 1);
    EXPECT_STREQ(GetCatalogFolder(0), "E:/data/cat0/");
    EXPECT_STREQ(GetCatalogFolder(1), "E:/data/");
    EXPECT_STREQ(GetCatalogFolder(2), "/");
    EXPECT_EQ(GetCatalogFolder(3), nullptr);
    EXPECT_EQ(GetCatalogFolder(-1), nullptr);
    EXPECT_EQ(GetSecondDataFolder(0), nullptr);  // the second set has its own flag

    ASSERT_EQ(SetSecondDataFolders("a\\b", "c", "d/"), 1);
    EXPECT_STREQ(GetSecondDataFolder(0), "a/b/");
    EXPECT_STREQ(GetSecondDataFolder(1), "c/");
    EXPECT_STREQ(GetSecondDataFolder(2), "d/");
}

TEST_F(CatalogFolders, NullBeforeSetAndFlagTestingOpenerFails) {
    TempWorkDir dir;
    ASSERT_TRUE(WriteFileBytes("notes.bin", BuildNotesTable({{"x"}})));
    EXPECT_EQ(GetCatalogFolder(0), nullptr);
    EXPECT_EQ(GetSecondDataFolder(0), nullptr);
    EXPECT_EQ(OpenNotesTable(), nullptr);
    EXPECT_EQ(OpenCatalogTable(kTableNotes), nullptr);
    // The unchecked opener finds the bare name in the working folder.
    FILE* f = OpenCatalogTableUnchecked(kTableNotes);
    ASSERT_NE(f, nullptr);
    std::fclose(f);

    ASSERT_EQ(SetCatalogFolders("", "", ""), 1);  // "/" is the root: nothing there
    EXPECT_EQ(OpenNotesTable(), nullptr);
    ASSERT_EQ(SetCatalogFolders("c0", "c1", "c2"), 1);
    // The file goes into c1 because the notes table belongs to folder 1. The copy in the working
    // folder from the start of the test must not satisfy the checked opener.
    ASSERT_TRUE(WriteFileBytes("c1/notes.bin", BuildNotesTable({{"x"}})));
    f = OpenNotesTable();
    ASSERT_NE(f, nullptr);
    std::fclose(f);
}

TEST_F(CatalogFolders, OverlongTextIsRefusedAndChangesNothing) {
    // 62 characters is the longest accepted text: with the added slash and the terminator it takes
    // 64 bytes.
    const std::string ok62(62, 'a');
    const std::string long63(63, 'b');
    EXPECT_EQ(SetCatalogFolders(long63.c_str(), "x", "y"), 0);
    EXPECT_EQ(GetCatalogFolder(0), nullptr);  // still not ready
    EXPECT_EQ(SetCatalogFolders("x", "y", nullptr), 0);
    EXPECT_EQ(GetCatalogFolder(0), nullptr);

    ASSERT_EQ(SetCatalogFolders(ok62.c_str(), "p", "q"), 1);
    EXPECT_EQ(std::string(GetCatalogFolder(0)), ok62 + "/");
    // The first argument is valid and the second too long. Folder 0 must keep its old text, so the
    // lengths have to be checked before anything is stored.
    EXPECT_EQ(SetCatalogFolders("r", long63.c_str(), "s"), 0);
    EXPECT_EQ(std::string(GetCatalogFolder(0)), ok62 + "/");
    EXPECT_STREQ(GetCatalogFolder(1), "p/");

    EXPECT_EQ(SetSecondDataFolders("r", "s", long63.c_str()), 0);
    EXPECT_EQ(GetSecondDataFolder(0), nullptr);
}

TEST_F(CatalogFolders, TablePaths) {
    // Before the folders are set the path is the bare name.
    EXPECT_STREQ(BuildCatalogTablePath(kTableConNames, 0), "connames.bin");
    ASSERT_EQ(SetCatalogFolders("D:\\small", "D:\\main\\", "D:\\gsc"), 1);
    EXPECT_STREQ(BuildCatalogTablePath(63, 1), "D:/main/Minkowski.bin");
    EXPECT_STREQ(BuildCatalogTablePath(kTablePng, 1), "D:/main/PNG.bin");
    EXPECT_STREQ(BuildCatalogTablePath(kTableVdb, 1), "D:/main/vdB.bin");
    EXPECT_STREQ(BuildCatalogTablePath(kTableConRect, 0), "D:/small/conrect.bin");
    EXPECT_STREQ(BuildCatalogTablePath(kTableStars, 2), "D:/gsc/stars.bin");
    // A table number or folder index out of range gives an empty string, not null, so the result
    // can still be read as text.
    EXPECT_STREQ(BuildCatalogTablePath(85, 1), "");
    EXPECT_STREQ(BuildCatalogTablePath(-1, 1), "");
    EXPECT_STREQ(BuildCatalogTablePath(0, 3), "");
    // The longest prefix and the longest name fit.
    ASSERT_EQ(SetCatalogFolders(std::string(62, 'z').c_str(), std::string(62, 'y').c_str(), "g"), 1);
    EXPECT_EQ(std::string(BuildCatalogTablePath(kTableMinkowski, 1)), std::string(62, 'y') + "/Minkowski.bin");
}

TEST(CatalogTables, FolderOfEveryTable) {
    const int folderZero[] = {47, 59, 36, 38, 41, 44, 70, 45, 46, 55};
    int zeros = 0;
    for (int t = 0; t < kCatalogTableCount; ++t) {
        const CatalogTableInfo* info = GetCatalogTableInfo(t);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->nameId, 8000 + t);
        bool inZero = std::find(std::begin(folderZero), std::end(folderZero), t) != std::end(folderZero);
        EXPECT_EQ(CatalogTableFolder(t), inZero ? 0 : 1) << t;
        zeros += inZero;
    }
    // Guards the list itself: a number in folderZero that the loop never reached would leave the
    // count below 10.
    EXPECT_EQ(zeros, 10);
    EXPECT_EQ(GetCatalogTableInfo(85), nullptr);
    EXPECT_EQ(CatalogTableFolder(-1), -1);
}

TEST(CatalogTables, PrintFolderZeroTables) {
    testing::internal::CaptureStdout();
    PrintFolderZeroTables();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "47 csn_alp\n59 gg\n36 pln\n38 oc\n41 glob\n44 neb\n70 dn\n45 connames\n"
              "46 conbound\n55 conrect\n");
}

TEST(PathSlashes, NormalizeAndReplace) {
    // Only runs of backslashes collapse. Existing forward slashes stay, so "a//b" is unchanged,
    // and in the last case the slash splits two runs of one backslash, giving three slashes.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""}, {"a", "a"}, {"\\", "/"}, {"\\\\\\", "/"}, {"a\\\\b\\c", "a/b/c"}, {"a//b", "a//b"}, {"\\/\\", "///"},
    };
    for (const Case& c : cases) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%s", c.in);
        NormalizePathSlashes(buf);
        EXPECT_STREQ(buf, c.out) << c.in;
    }
    NormalizePathSlashes(nullptr);
}

TEST(Encodings, BinaryAngles) {
    EXPECT_EQ(BinaryAngleToRadians(0), 0.0);
    // value * 2pi * 4.656612875245797e-10: a quarter of the range is half a turn.
    EXPECT_NEAR(BinaryAngleToRadians(1 << 30), std::numbers::pi, 1e-8);
    // The scale is 1/2147483647, slightly more than 2^-31, so the result here misses -2 pi by
    // about 3e-9. That is why the tolerance is 1e-8 and not tighter.
    EXPECT_NEAR(BinaryAngleToRadians(INT32_MIN), -2 * std::numbers::pi, 1e-8);
    EXPECT_DOUBLE_EQ(BinaryAngleToRadians(1000), 1000 * 2 * std::numbers::pi * 4.656612875245797e-10);
}

// Both calls take three little-endian bytes and must ignore the fourth, 0xEE. Unpack24Bit clears
// the top byte of the target, while Copy24Bit leaves it, so 0xAA survives.
TEST(Encodings, TwentyFourBit) {
    const unsigned char bytes[] = {0x01, 0x02, 0x03, 0xEE};
    uint32_t v = 0xFFFFFFFFu;
    Unpack24Bit(bytes, &v);
    EXPECT_EQ(v, 0x030201u);
    v = 0xAABBCCDDu;
    Copy24Bit(bytes, &v);
    EXPECT_EQ(v, 0xAA030201u);
}

// A '+' zone z is coded as 89 - z and a '-' zone as 90 + z, which gives one run from 0 to 179. A
// blank sign is coded as 180 whatever the zone, and decoding treats 200 like 180.
TEST(Encodings, DmZoneCodes) {
    EXPECT_EQ(DmZoneCode('+', 0), 89);
    EXPECT_EQ(DmZoneCode('+', 89), 0);
    EXPECT_EQ(DmZoneCode('-', 0), 90);
    EXPECT_EQ(DmZoneCode('-', 89), 179);
    EXPECT_EQ(DmZoneCode(' ', 0), 180);
    EXPECT_EQ(DmZoneCode(' ', 45), 180);
    struct Case {
        int code;
        char sign;
        int zone;
    } cases[] = {{0, '+', 89}, {89, '+', 0}, {90, '-', 0}, {179, '-', 89}, {180, ' ', 0}, {200, ' ', 0}};
    for (const Case& c : cases) {
        char sign = 'x';
        int zone = -7;
        DmZoneFromCode(c.code, &sign, &zone);
        EXPECT_EQ(sign, c.sign) << c.code;
        EXPECT_EQ(zone, c.zone) << c.code;
    }
}

TEST(Encodings, DmDesignationRoundTrip) {
    testing::internal::CaptureStdout();
    uint32_t packed = 0;
    // The number sits in bits 0 to 14, the zone code in bits 15 to 22 and the suffix from bit 23.
    // Zone -12 gives 90 + 12 = 102, and 'b' is stored as 2 but comes back in lower case.
    PackDmDesignation(&packed, '-', 12, 345, 'b');
    EXPECT_EQ(packed, 345u | (102u << 15) | (2u << 23));
    EXPECT_EQ(packed, 20119897u);
    uint32_t plain = 0;
    // 32767 is the largest number that fits in 15 bits, so it must pack without a warning.
    PackDmDesignation(&plain, '+', 5, 32767, ' ');
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    char sign, suffix;
    int zone, number;
    UnpackDmDesignation(packed, &sign, &zone, &number, &suffix);
    EXPECT_EQ(sign, '-');
    EXPECT_EQ(zone, 12);
    EXPECT_EQ(number, 345);
    EXPECT_EQ(suffix, 'b');
    UnpackDmDesignation(plain, &sign, &zone, &number, &suffix);
    EXPECT_EQ(sign, '+');
    EXPECT_EQ(zone, 5);
    EXPECT_EQ(number, 32767);
    EXPECT_EQ(suffix, ' ');
}

TEST(Encodings, DmOverflowWarningsAndPacksAnyway) {
    testing::internal::CaptureStdout();
    uint32_t packed = 0;
    PackDmDesignation(&packed, '+', 0, 40000, 'A');
    PackDmDesignation(&packed, '-', 300, 7, ' ');
    PackDmDesignation(&packed, '+', 1, 9, '~');     // '~' - 64 = 62: no warning
    PackDmDesignation(&packed, '+', 1, 9, '\x7f');  // 127 - 64 = 63: no warning
    // The warning shows 64, so the byte has to count as 128 even where char is signed; a signed
    // value would be -128 and give a negative code.
    PackDmDesignation(&packed, '+', 1, 9, '\x80');
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("DM overflow: DM 40000\n"), std::string::npos) << out;
    EXPECT_NE(out.find("DM Zone overflow 300 7\n"), std::string::npos) << out;
    EXPECT_NE(out.find("DMs cat overflow: \x80 -> 64\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("DMs cat overflow: ~"), std::string::npos) << out;
    // Packed anyway: the last call still stores its number and zone.
    EXPECT_EQ(packed & 0x7FFFu, 9u);
    // Zone +1 has code 89 - 1 = 88. Exact equality here and on the number also shows that each
    // call replaces the word and does not merge bits from the calls before it.
    EXPECT_EQ((packed >> 15) & 0xFFu, 88u);
}

// The result is the shorter way round the circle. For 0.1 and 6.2 the plain gap is 6.1, more than
// pi, so 2 pi - 6.1 is returned in either argument order. A gap of exactly pi stays pi.
TEST(Encodings, AngleDifference) {
    const double pi = std::numbers::pi;
    EXPECT_NEAR(ComputeAngleDifference(0.1, 6.2), 2 * pi - 6.1, 1e-12);
    EXPECT_NEAR(ComputeAngleDifference(6.2, 0.1), 2 * pi - 6.1, 1e-12);
    EXPECT_DOUBLE_EQ(ComputeAngleDifference(1.0, 2.5), 1.5);
    EXPECT_DOUBLE_EQ(ComputeAngleDifference(0.0, pi), pi);
}

TEST(TableHeader, WriteAndSkip) {
    TempWorkDir dir;
    FILE* f = std::fopen("gg.bin", "w+b");
    ASSERT_NE(f, nullptr);
    std::fputs("xxxxxxxx", f);
    // The stream stands at byte 8 after the fill, yet the header must land at byte 0, so the
    // writer has to move there itself.
    EXPECT_EQ(WriteTableHeader(f), 1);
    EXPECT_EQ(SkipTableHeader(f), 1);
    EXPECT_EQ(std::ftell(f), 4);
    std::fclose(f);
    // The explicit length 8 is needed because the header holds a zero byte, which would otherwise
    // end the string early.
    EXPECT_EQ(ReadFileBytes("gg.bin"), std::string("\x03\xD9\x00\x02xxxx", 8));
    EXPECT_EQ(WriteTableHeader(nullptr), 0);
    EXPECT_EQ(SkipTableHeader(nullptr), 0);

    f = std::fopen("gg.bin", "rb");  // read-only: the writes fail
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(WriteTableHeader(f), 0);
    std::fclose(f);
}

TEST(RecordSeek, NumbersAndNextRecord) {
    TempWorkDir dir;
    // Five 3-byte records follow a 4-byte header, so a record starts at 4 + (number - base) * 3.
    // With base 1, record 2 is at byte 7; with base 0, record 4 is at byte 16, the last one in the
    // 19-byte file.
    std::string bytes = "HEAD";
    for (char c = 'a'; c <= 'e'; ++c) bytes += std::string(3, c);
    ASSERT_TRUE(WriteFileBytes("t.bin", bytes));
    FILE* f = std::fopen("t.bin", "rb");
    ASSERT_NE(f, nullptr);
    char rec[4] = {};
    EXPECT_EQ(ReadCatalogRecord(f, 2, 1, rec, 3, 4), 1);  // 1-based: record 2 is "bbb"
    EXPECT_STREQ(rec, "bbb");
    EXPECT_EQ(ReadCatalogRecord(f, kNextRecord, 1, rec, 3, 4), 1);
    EXPECT_STREQ(rec, "ccc");
    EXPECT_EQ(ReadCatalogRecord(f, 4, 0, rec, 3, 4), 1);  // 0-based: record 4 is "eee"
    EXPECT_STREQ(rec, "eee");
    EXPECT_EQ(ReadCatalogRecord(f, kNextRecord, 0, rec, 3, 4), 0);  // past the end
    EXPECT_EQ(ReadCatalogRecord(f, 0, 1, rec, 3, 4), 0);            // before the first
    EXPECT_EQ(ReadCatalogRecord(f, 5, 0, rec, 3, 4), 0);
    // The offset, 4 + 4294967294 * 3, does not fit in 32 bits; the call must still report failure.
    EXPECT_EQ(ReadCatalogRecord(f, 0xFFFFFFFEu, 0, rec, 3, 4), 0);  // far past the end
    EXPECT_EQ(SeekCatalogRecord(nullptr, 1, 1, 3, 0), 0);
    EXPECT_EQ(ReadCatalogRecord(f, 1, 1, nullptr, 3, 4), 0);
    std::fclose(f);
}

// Supplies a fresh working folder and three relative catalog folders. The dir_ member is built
// before SetUp runs and destroyed after TearDown, so it covers the whole test body.
class CatalogNotes : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCatalogFolders();
        ASSERT_EQ(SetCatalogFolders("c0", "c1", "c2"), 1);
    }
    void TearDown() override { ResetCatalogFolders(); }
    TempWorkDir dir_;
};

TEST_F(CatalogNotes, ReadsEntriesWithinCapacity) {
    NoteFixture absent;
    absent.present = false;
    NoteFixture pastEnd{"zz"};
    pastEnd.offsetShift = 1000;
    NoteFixture longer{"abc"};
    longer.lengthOverride = 10;  // claims more bytes than the file holds
    ASSERT_TRUE(WriteFileBytes(
        "c1/notes.bin", BuildNotesTable({{"First note."}, absent, {"A longer second note"}, pastEnd, {""}, longer})));
    FILE* f = OpenNotesTable();
    ASSERT_NE(f, nullptr);
    char text[64];
    EXPECT_EQ(ReadCatalogNote(f, 1, text, sizeof text), 1);
    EXPECT_STREQ(text, "First note.");
    EXPECT_EQ(ReadCatalogNote(f, 3, text, sizeof text), 1);
    EXPECT_STREQ(text, "A longer second note");
    char small[9];
    // The fill leaves no zero byte in the buffer, so the terminator seen below must come from the
    // reader. Capacity 9 leaves room for the 8 characters of "A longer".
    std::memset(small, 'q', sizeof small);
    EXPECT_EQ(ReadCatalogNote(f, 3, small, sizeof small), 1);
    EXPECT_STREQ(small, "A longer");                         // cut to capacity - 1 and terminated
    EXPECT_EQ(ReadCatalogNote(f, 5, text, sizeof text), 1);  // empty note
    EXPECT_STREQ(text, "");

    EXPECT_EQ(ReadCatalogNote(f, 2, text, sizeof text), 0);  // offset 0: no note
    EXPECT_EQ(ReadCatalogNote(f, 0, text, sizeof text), 0);
    EXPECT_EQ(ReadCatalogNote(f, 4, text, sizeof text), 0);   // offset past the end
    EXPECT_EQ(ReadCatalogNote(f, 6, text, sizeof text), 0);   // text cut short
    EXPECT_EQ(ReadCatalogNote(f, 99, text, sizeof text), 0);  // no such entry
    EXPECT_EQ(ReadCatalogNote(f, 1, text, 0), 0);
    EXPECT_EQ(ReadCatalogNote(f, 1, nullptr, 10), 0);
    EXPECT_EQ(ReadCatalogNote(nullptr, 1, text, sizeof text), 0);
    std::fclose(f);
}

// Sizes are in arcminutes, and the major axis picks the unit for both axes: 200 by 100 shows 100
// as 1.7 degrees, though 100 alone would stay in minutes. 120 is still shown in minutes and 1 is
// not yet in seconds. A minor axis of 0 is left out, while a major axis of 0 or less, or a value
// that is not finite, gives "unknown".
TEST(ObjectSize, Formats) {
    struct Case {
        double major, minor;
        const char* text;
    } cases[] = {
        {0, 0, "unknown"},
        {-1, 5, "unknown"},
        {150, 0, "2.5\xB0"},
        {10, 5, "10.0'x 5.0'"},
        {200, 100, "3.3\xB0x 1.7\xB0"},
        {0.5, 0, "30\""},
        {0.5, 0.25, "30\"x 15\""},
        {120, 0, "120.0'"},
        {1, 0, "1.0'"},
        {std::nan(""), 1, "unknown"},
        {10, INFINITY, "unknown"},
        {INFINITY, 0, "unknown"},
    };
    for (const Case& c : cases) {
        char out[kObjectSizeTextSize];
        FormatObjectSize(out, c.major, c.minor);
        EXPECT_STREQ(out, c.text) << c.major << " " << c.minor;
    }
}

TEST(ObjectSize, HugeAxisStaysInOutput) {
    // Printed in full, 1e300 needs hundreds of digits. The formatter takes no buffer size, so the
    // 8 extra bytes filled with 'G' reveal a write past kObjectSizeTextSize.
    char out[kObjectSizeTextSize + 8];
    std::memset(out, 'G', sizeof out);
    FormatObjectSize(out, 1e300, 1e299);
    EXPECT_LT(std::strlen(out), kObjectSizeTextSize);
    for (std::size_t i = kObjectSizeTextSize; i < sizeof out; ++i) EXPECT_EQ(out[i], 'G');
}

// Runs shrink to one blank but are not trimmed, so a leading or trailing run still leaves one.
TEST(SqueezeBlanks, Runs) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"", ""}, {"a  b   c", "a b c"}, {"   x", " x"}, {"x   ", "x "}, {"no-blanks", "no-blanks"}};
    for (const Case& c : cases) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%s", c.in);
        SqueezeBlanks(buf);
        EXPECT_STREQ(buf, c.out) << c.in;
    }
}

}  // namespace

namespace {

TEST(CatalogEncodings, ProperMotionCode) {
    // One arcsecond in radians. The code holds steps of 1e-5 arcseconds offset by 7.5, so 750000
    // means no motion and the 21-bit maximum, 2097151, means 13.47151 arcseconds.
    const double arcsec = std::numbers::pi / 648000.0;
    struct Case {
        uint32_t bits;
        double arcseconds;
    } cases[] = {{0, -7.5},
                 {750000, 0.0},
                 {750001, 1e-5},
                 {0x1FFFFF, 20.97151 - 7.5},
                 // Bits above the 21 are another field's and do not count.
                 {0xFFE00000u | 750000u, 0.0}};
    for (const Case& c : cases) EXPECT_NEAR(ProperMotionFromBits(c.bits), c.arcseconds * arcsec, 1e-18) << c.bits;
}

}  // namespace
