/*
 * Checks constellation lookup by part number, abbreviation, name and sky position. The tests that
 * need tables write small binary files into a temporary folder, call the readers on them, and
 * compare the results with the same angles passed through the file's raw integer form. The catalog
 * folder setting is shared by the whole process, so the fixture clears it before and after each
 * test. Parts are numbered 0 to 88. Most record readers return the position after the record they
 * read, so 0 can mean failure, while the finders return -1 because 0 is a valid part.
 */
#include "catalogs/constellations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "catalogs/access.h"
#include "tests/fixtures/catalog_tables.h"
#include "tools/writers/testdir.h"

namespace {

using ferrimo::test::AngleToRaw;
using ferrimo::test::BoundFixture;
using ferrimo::test::BuildConBound;
using ferrimo::test::BuildConNames;
using ferrimo::test::BuildConRect;
using ferrimo::test::NameFixture;
using ferrimo::test::RawToAngle;
using ferrimo::test::RectFixture;
using ferrimo::test::TempWorkDir;
using ferrimo::test::WriteFileBytes;

// Takes radians, the RA pair first and then the Dec pair. A rectangle that crosses 0h is given
// with its smaller RA first, such as 0.3 and 6.0, and it is left to the tested code to recognise
// the crossing.
RectFixture Rect(double ra1, double ra2, double dec1, double dec2) {
    return {AngleToRaw(ra1), AngleToRaw(ra2), AngleToRaw(dec1), AngleToRaw(dec2)};
}

// A working folder with the constellation tables in "small/".
class ConstellationTables : public ::testing::Test {
protected:
    // The folder names are relative, so they depend on the working folder. A failed assert here
    // makes gtest skip the test body, so no test runs with the folders unset by accident.
    void SetUp() override {
        ResetCatalogFolders();
        ASSERT_EQ(SetCatalogFolders("small", "main", "gsc"), 1);
    }
    void TearDown() override { ResetCatalogFolders(); }
    // The entries argument sets the size of the index, by default one entry for each of the 89
    // parts, even when a test supplies rectangles for only the first few.
    void WriteRects(const std::vector<std::vector<RectFixture>>& parts, int entries = 89) {
        ASSERT_TRUE(WriteFileBytes("small/conrect.bin", BuildConRect(parts, entries)));
    }
    void WriteNames(const std::vector<NameFixture>& parts) {
        ASSERT_TRUE(WriteFileBytes("small/connames.bin", BuildConNames(parts)));
    }
    // As a member it is built before SetUp and destroyed after TearDown, so it outlives every file
    // a test writes.
    TempWorkDir dir_;
};

TEST(ConstellationAbbrevs, FromPart) {
    struct Case {
        int part;
        const char* abbrev;
        int result;
    } cases[] = {{0, "And", 1},  {9, "Cae", 1},  {30, "Cyg", 1}, {74, "Sct", 1}, {75, "Ser", 1}, {76, "Ser", 1},
                 {77, "Sex", 1}, {87, "Vol", 1}, {88, "Vul", 1}, {89, "", 0},    {-1, "", 0},    {1000, "", 0}};
    for (const Case& c : cases) {
        char out[kConstellationAbbrevSize];
        // Filling the buffer with 'x' shows that a rejected part still writes a terminator:
        // without one, the comparison with the empty string would fail.
        std::memset(out, 'x', sizeof out);
        EXPECT_EQ(ConstellationAbbrevFromPart(c.part, out), c.result) << c.part;
        EXPECT_STREQ(out, c.abbrev) << c.part;
    }
    EXPECT_EQ(ConstellationIdFromPart(75), 75);
    // Parts 75 and 76 are both "Ser" and share id 75, so from part 77 on the id is one less than
    // the part: part 88 has id 87.
    EXPECT_EQ(ConstellationIdFromPart(76), 75);
    EXPECT_EQ(ConstellationIdFromPart(88), 87);
    EXPECT_EQ(ConstellationIdFromPart(89), -1);
}

TEST(ConstellationAbbrevs, FindByAbbrev) {
    struct Case {
        const char* text;
        // The result is an id, not a part, hence 87 for "Vul". Case is ignored and a shorter text
        // matches as a prefix, the lowest entry winning, so "C" gives 9 and the empty text gives
        // 0. Text longer than the abbreviation, such as "Cygn", does not match.
        int id;
    } cases[] = {{"cyg", 30}, {"CYG", 30}, {"Cyg", 30}, {"cYg", 30}, {"C", 9},    {"Cygnus", -1}, {"Cygn", -1},
                 {"And", 0},  {"Ser", 75}, {"Vul", 87}, {"umi", 83}, {"Xyz", -1}, {"", 0}};
    for (const Case& c : cases) EXPECT_EQ(FindConstellationByAbbrev(c.text), c.id) << c.text;
    EXPECT_EQ(FindConstellationByAbbrev(nullptr), -1);
    // Every abbreviation finds its own id.
    for (int p = 0; p < kConstellationPartCount; ++p) {
        char abbrev[kConstellationAbbrevSize];
        ASSERT_EQ(ConstellationAbbrevFromPart(p, abbrev), 1);
        // The loop runs over parts, so "Ser" is looked up twice and must give 75 both times.
        EXPECT_EQ(FindConstellationByAbbrev(abbrev), ConstellationIdFromPart(p)) << abbrev;
    }
}

TEST(PointInRect, CrossingZeroHoursAndEdges) {
    const double raIn[] = {0.1, 6.1, 0.26, 6.02};
    for (double ra : raIn) {
        // The pair is declared inside the loop because the call rewrites it; each pass has to
        // start from the stored order.
        double rar[2] = {0.26, 6.02};
        const double dec[2] = {-0.5, 0.5};
        EXPECT_EQ(IsPointInRect(ra, 0.0, rar, dec), 1) << ra;
    }
    double rar[2] = {0.26, 6.02};
    const double dec[2] = {-0.5, 0.5};
    EXPECT_EQ(IsPointInRect(3.0, 0.0, rar, dec), 0);
    // The crossing rectangle's pair was changed in place.
    EXPECT_DOUBLE_EQ(rar[0], 6.02);
    // The rewritten pair runs upward from 6.02 to about 6.543. RA 0.1 is inside because 0.1 + 2pi
    // is about 6.383, while 3.0 is below the range and 3.0 + 2pi, about 9.283, is above it.
    EXPECT_DOUBLE_EQ(rar[1], 0.26 + 2 * std::numbers::pi);

    // An ordinary rectangle: every edge is inside.
    struct Case {
        double ra, dec;
        int in;
    } cases[] = {{1.0, 0.1, 1},    {1.0, 0.2, 1},    {2.0, 0.1, 1},    {2.0, 0.2, 1},   {1.5, 0.15, 1},
                 {0.999, 0.15, 0}, {2.001, 0.15, 0}, {1.5, 0.0999, 0}, {1.5, 0.2001, 0}};
    for (const Case& c : cases) {
        double r[2] = {1.0, 2.0};
        const double d[2] = {0.1, 0.2};
        EXPECT_EQ(IsPointInRect(c.ra, c.dec, r, d), c.in) << c.ra << " " << c.dec;
        // Compared exactly, not within rounding, because a pair that does not cross 0h must come
        // back untouched.
        EXPECT_EQ(r[0], 1.0);
        EXPECT_EQ(r[1], 2.0);
    }
}

TEST_F(ConstellationTables, NamesAndFindByName) {
    std::vector<NameFixture> names = {
        {"Andromeda", AngleToRaw(0.2), AngleToRaw(0.7)},
        {"Antlia", AngleToRaw(2.6), AngleToRaw(-0.6)},
        {"Apus", 0, 0},
        {"CanesVenaticiXXXXXXX", 0, 0},  // 20 characters: no NUL in the file
        {"Cygnus", 0, 0},
    };
    WriteNames(names);
    FILE* f = OpenConstellationNameTable();
    ASSERT_NE(f, nullptr);
    char name[kConstellationNameSize];
    double ra = 0, dec = 0;
    // Record 1 returns 2, the number of the record that follows. That is why the kNextRecord call
    // below reads record 2 and returns 3.
    EXPECT_EQ(ReadConstellationName(f, 1, name, &ra, &dec), 2);
    EXPECT_STREQ(name, "Antlia");
    // The file holds integers, so the expected value takes the same round trip instead of being
    // compared with 2.6 itself.
    EXPECT_DOUBLE_EQ(ra, RawToAngle(AngleToRaw(2.6)));
    EXPECT_DOUBLE_EQ(dec, RawToAngle(AngleToRaw(-0.6)));
    EXPECT_EQ(ReadConstellationName(f, kNextRecord, name, &ra, &dec), 3);
    EXPECT_STREQ(name, "Apus");
    // With 'x' in every byte, the terminator after the 20 characters can only come from the
    // reader. The next call also shows that null is accepted for both coordinates.
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(ReadConstellationName(f, 3, name, nullptr, nullptr), 4);
    EXPECT_STREQ(name, "CanesVenaticiXXXXXXX");                  // 20 bytes, terminated
    EXPECT_EQ(ReadConstellationName(f, 5, name, &ra, &dec), 0);  // past the end
    EXPECT_EQ(ReadConstellationName(nullptr, 0, name, &ra, &dec), 0);
    std::fclose(f);

    struct Case {
        const char* text;
        // The part is the record's place in this five-record file, so "cyg" gives 4. Matching
        // ignores case and accepts prefixes, the first record winning: "an" fits both Andromeda
        // and Antlia and gives 0. A text one character longer than the full 20-character name
        // finds nothing.
        int part;
    } cases[] = {{"Andromeda", 0},
                 {"an", 0},
                 {"ANT", 1},
                 {"a", 0},
                 {"", 0},
                 {"cyg", 4},
                 {"canesvenaticixxxxxxx", 3},
                 {"canesvenaticixxxxxxxy", -1},
                 {"Orion", -1},
                 {"*", 0}};
    for (const Case& c : cases) EXPECT_EQ(FindConstellationByName(c.text), c.part) << c.text;
    EXPECT_EQ(FindConstellationByName(nullptr), -1);
}

TEST_F(ConstellationTables, FindByNameNeedsFoldersAndTable) {
    EXPECT_EQ(FindConstellationByName("And"), -1);  // no connames
    WriteNames({{"Andromeda", 0, 0}});
    EXPECT_EQ(FindConstellationByName("And"), 0);
    ResetCatalogFolders();
    // The table now lies where the bare file name leads, so the -1 below comes from the unset
    // folders and not from a missing file.
    ASSERT_TRUE(WriteFileBytes("connames.bin", BuildConNames({{"Andromeda", 0, 0}})));
    EXPECT_EQ(FindConstellationByName("And"), -1);  // folders not set
    // The opener itself skips the flag test: the bare name is found.
    FILE* f = OpenConstellationNameTable();
    ASSERT_NE(f, nullptr);
    std::fclose(f);
}

TEST_F(ConstellationTables, BoundsOrderAndLimits) {
    std::vector<BoundFixture> bounds(89);
    // Every value is different, so a wrong record or field shows at once: part 3 holds 31 to 34.
    for (int p = 0; p < 89; ++p) bounds[static_cast<size_t>(p)] = {p * 10 + 1, p * 10 + 2, p * 10 + 3, p * 10 + 4};
    bounds[2] = {AngleToRaw(0.4), AngleToRaw(0.5), AngleToRaw(0.1), AngleToRaw(0.2)};
    // The 22 extra zero bytes are one more whole record, number 89, placed after the last valid
    // part.
    ASSERT_TRUE(WriteFileBytes("small/conbound.bin", BuildConBound(bounds) + std::string(22, '\0')));
    FILE* f = OpenConstellationBoundsTable();
    ASSERT_NE(f, nullptr);
    double out[4];
    EXPECT_EQ(ReadConstellationBounds(f, 2, out), 3);
    // The output order differs from the file order: the pair stored second comes out first.
    EXPECT_DOUBLE_EQ(out[0], RawToAngle(AngleToRaw(0.1)));  // byte 12
    EXPECT_DOUBLE_EQ(out[1], RawToAngle(AngleToRaw(0.2)));  // byte 16
    EXPECT_DOUBLE_EQ(out[2], RawToAngle(AngleToRaw(0.4)));  // byte 4
    EXPECT_DOUBLE_EQ(out[3], RawToAngle(AngleToRaw(0.5)));  // byte 8
    EXPECT_EQ(ReadConstellationBounds(f, kNextRecord, out), 4);
    EXPECT_DOUBLE_EQ(out[0], RawToAngle(33));
    EXPECT_DOUBLE_EQ(out[2], RawToAngle(31));
    EXPECT_EQ(ReadConstellationBounds(f, 88, out), 89);
    // Record 89 exists in this file, but there is no part 89; the next-record
    // form still reads it (position 90 gives 0).
    EXPECT_EQ(ReadConstellationBounds(f, 89, out), 0);
    // Reading record 88 again leaves the file at the start of record 89, which the next-record
    // call then reads.
    EXPECT_EQ(ReadConstellationBounds(f, 88, out), 89);
    EXPECT_EQ(ReadConstellationBounds(f, kNextRecord, out), 0);
    EXPECT_EQ(ReadConstellationBounds(f, kNextRecord, out), 0);  // end of file
    EXPECT_EQ(ReadConstellationBounds(nullptr, 0, out), 0);
    std::fclose(f);

    // 120 bytes hold five whole records and 10 bytes of the sixth, so record 4 is the last that
    // can be read.
    ASSERT_TRUE(WriteFileBytes("small/conbound.bin", BuildConBound(bounds).substr(0, 22 * 5 + 10)));
    f = OpenConstellationBoundsTable();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ReadConstellationBounds(f, 4, out), 5);
    EXPECT_EQ(ReadConstellationBounds(f, 5, out), 0);  // cut inside the record
    std::fclose(f);
}

TEST_F(ConstellationTables, RectsReadAndBadFiles) {
    WriteRects({{Rect(0.1, 0.2, 0.3, 0.4), Rect(1.1, 1.2, -0.3, -0.2)}, {}, {Rect(2, 3, 0, 1)}});
    FILE* f = OpenConstellationRectTable();
    ASSERT_NE(f, nullptr);
    ConstellationRect rects[4];
    // Unlike the name and bounds readers, this returns the number of rectangles, so an empty part
    // gives 0 just as a failure does.
    ASSERT_EQ(ReadConstellationRects(f, 0, rects, 4), 2);
    EXPECT_DOUBLE_EQ(rects[0].ra[0], RawToAngle(AngleToRaw(0.1)));
    EXPECT_DOUBLE_EQ(rects[0].ra[1], RawToAngle(AngleToRaw(0.2)));
    EXPECT_DOUBLE_EQ(rects[0].dec[0], RawToAngle(AngleToRaw(0.3)));
    EXPECT_DOUBLE_EQ(rects[0].dec[1], RawToAngle(AngleToRaw(0.4)));
    EXPECT_DOUBLE_EQ(rects[1].dec[0], RawToAngle(AngleToRaw(-0.3)));
    EXPECT_EQ(ReadConstellationRects(f, 1, rects, 4), 0);
    EXPECT_EQ(ReadConstellationRects(f, 2, rects, 4), 1);
    EXPECT_EQ(ReadConstellationRects(f, 89, rects, 4), 0);  // no part 89
    EXPECT_EQ(ReadConstellationRects(f, kNextRecord, rects, 4), 0);
    EXPECT_EQ(ReadConstellationRects(f, 0, rects, 1), 0);  // more than the room
    EXPECT_EQ(ReadConstellationRects(nullptr, 0, rects, 4), 0);
    std::fclose(f);
    EXPECT_EQ(LoadConstellationRects(0, rects, 4), 2);
    EXPECT_EQ(LoadConstellationRects(2, rects, 4), 1);
}

TEST_F(ConstellationTables, RectsCountAboveCapacityWritesNothing) {
    std::vector<RectFixture> many(30, Rect(1.0, 1.1, 0.0, 0.1));
    WriteRects({{}, many});
    std::vector<ConstellationRect> room(26);
    // The -9 marks reveal any write. The array has one element more than the capacity passed
    // first, so a write just past the limit would show too.
    for (auto& r : room) r = {{-9, -9}, {-9, -9}};
    EXPECT_EQ(LoadConstellationRects(1, room.data(), 25), 0);
    for (const auto& r : room) EXPECT_EQ(r.ra[0], -9);
    EXPECT_EQ(LoadConstellationRects(1, room.data(), 26), 0);
}

TEST_F(ConstellationTables, RectsCorruptIndexAndData) {
    EXPECT_EQ(LoadConstellationRects(0, nullptr, 4), 0);
    ConstellationRect rects[4];
    EXPECT_EQ(LoadConstellationRects(0, rects, 4), 0);  // no conrect
    // Index cut inside entry 1.
    ASSERT_TRUE(WriteFileBytes("small/conrect.bin", BuildConRect({{Rect(0, 1, 0, 1)}}).substr(0, 7)));
    EXPECT_EQ(LoadConstellationRects(1, rects, 4), 0);
    // An offset past the end of the file.
    std::string bytes = BuildConRect({{Rect(0, 1, 0, 1)}});
    bytes[0] = '\xF0';
    bytes[1] = '\xFF';
    ASSERT_TRUE(WriteFileBytes("small/conrect.bin", bytes));
    EXPECT_EQ(LoadConstellationRects(0, rects, 4), 0);
    // Rectangle data cut inside the second rectangle.
    bytes = BuildConRect({{Rect(0, 1, 0, 1), Rect(0, 1, 0, 1)}});
    // The first rectangle is still complete, yet the result is 0 and not 1: a part is read whole
    // or counts as failed.
    ASSERT_TRUE(WriteFileBytes("small/conrect.bin", bytes.substr(0, bytes.size() - 3)));
    EXPECT_EQ(LoadConstellationRects(0, rects, 4), 0);
}

TEST_F(ConstellationTables, FindConstellationPrecessesToTheBoundaryFrame) {
    std::vector<std::vector<RectFixture>> parts(89);
    // Drawn where (0, 0) lands after precession from epoch 0.0: RA falls back through 0h to
    // between 6.25 and 6.26, some 0.02 to 0.03 short of 2pi, and Dec goes slightly negative.
    parts[5] = {Rect(6.2500, 6.2600, -0.0140, -0.0100)};
    // Close to the pole a small shift in place is a large one in RA: 0.66235 has to move to
    // between 0.25 and 0.40.
    parts[7] = {Rect(0.25, 0.40, 1.540, 1.555)};
    WriteRects(parts);
    EXPECT_EQ(FindConstellation(0.0, 0.0, 0.0), 5);
    // At the boundary epoch only the frame conversion applies: the point stays near 0h.
    EXPECT_EQ(FindConstellation(0.0, 0.0, kBoundaryEpoch), -1);
    EXPECT_EQ(FindConstellation(0.66235, 1.55788, 0.0), 7);

    // A rectangle drawn around the unprecessed place does not hold it.
    parts[7] = {Rect(0.60, 0.72, 1.553, 1.562)};
    // The next lookup must already use the new rectangles, so the table cannot be kept from one
    // call to the next.
    WriteRects(parts);
    EXPECT_EQ(FindConstellation(0.66235, 1.55788, 0.0), -1);

    ConstellationRect area[1];
    ASSERT_EQ(LoadConstellationRects(5, area, 1), 1);
    EXPECT_EQ(IsPositionInRects(0.0, 0.0, 0.0, area, 1), 1);
    EXPECT_EQ(IsPositionInRects(0.0, 0.0, kBoundaryEpoch, area, 1), 0);
    EXPECT_DOUBLE_EQ(area[0].ra[0], RawToAngle(AngleToRaw(6.25)));  // tested on a copy
    EXPECT_EQ(IsPositionInRects(0.0, 0.0, 0.0, area, 0), 0);
}

TEST_F(ConstellationTables, FindConstellationOrderAndCapacity) {
    std::vector<std::vector<RectFixture>> parts(89);
    // The second rectangle overlaps part 4 over RA 2.1 to 2.2 and Dec 0.3 to 0.4. The places
    // tested below lie at least 0.05 from any edge that matters, far enough for the frame
    // conversion not to carry them across.
    parts[3] = {Rect(3.0, 3.1, 0.0, 0.1), Rect(2.0, 2.2, 0.2, 0.4)};
    parts[4] = {Rect(2.1, 2.3, 0.3, 0.5)};
    // The filler puts the rectangle that matters last, so part 6 is found only if all 30 are
    // examined. The search is therefore not bound by the room of 25 that makes the load at the end
    // of this test return 0.
    parts[6] = std::vector<RectFixture>(29, Rect(5.0, 5.01, 0.0, 0.01));
    parts[6].push_back(Rect(4.0, 4.4, -0.4, 0.0));  // the 30th rectangle
    // A rectangle that crosses 0h: from RA 6.0 up through 2pi to 0.3.
    parts[8] = {Rect(0.3, 6.0, -0.8, -0.6)};
    WriteRects(parts);
    // Where parts 3 and 4 overlap the lower part wins. The places are given
    // at the boundary epoch, so only the small frame conversion moves them.
    EXPECT_EQ(FindConstellation(2.15, 0.35, kBoundaryEpoch), 3);
    EXPECT_EQ(FindConstellation(2.25, 0.45, kBoundaryEpoch), 4);
    EXPECT_EQ(FindConstellation(4.2, -0.2, kBoundaryEpoch), 6);
    EXPECT_EQ(FindConstellation(0.1, -0.7, kBoundaryEpoch), 8);
    EXPECT_EQ(FindConstellation(6.1, -0.7, kBoundaryEpoch), 8);
    EXPECT_EQ(FindConstellation(3.0, -0.7, kBoundaryEpoch), -1);
    ConstellationRect room[25];
    EXPECT_EQ(LoadConstellationRects(6, room, 25), 0);
}

TEST_F(ConstellationTables, FindConstellationWithoutTable) {
    EXPECT_EQ(FindConstellation(0.0, 0.0, 0.0), -1);
    // A conrect whose index is cut short: the parts that read are still tested.
    std::vector<std::vector<RectFixture>> parts(2);
    parts[1] = {Rect(1.0, 1.2, 0.0, 0.2)};
    // The index has two entries instead of 89. Part 0 is empty and is passed over, and the place
    // is then found in part 1, the last part with an entry.
    std::string bytes = BuildConRect(parts, 2);
    ASSERT_TRUE(WriteFileBytes("small/conrect.bin", bytes));
    EXPECT_EQ(FindConstellation(1.1, 0.1, kBoundaryEpoch), 1);
}

}  // namespace
