/*
 * Tests the reading of a star catalog split into 24 declination bands and 9537 numbered regions:
 * finding the band and file of a region, decoding packed entries into positions, collecting the
 * regions that hold given positions, and walking the stars of the collected regions. The tests
 * write synthetic band tables and region files, then drive the readers through a GscAccess handle
 * or a GscRegionList. Region and entry numbers count from 1, but file names and table rows count
 * from 0, so region 594 is file 0 of band 1. The tables hold hours and degrees, while the readers
 * take and return radians.
 */
#include "catalogs/gsc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "astro/constants.h"
#include "catalogs/access.h"
#include "tests/fixtures/catalog_tables.h"
#include "tests/fixtures/star_tables.h"
#include "tools/writers/testdir.h"

namespace {

using namespace ferrimo::test;

constexpr double kHour = kPi / 12.0;
constexpr double kDegree = kPi / 180.0;

class Gsc : public CatalogFolderTest {
protected:
    static std::string BandPath(int band) { return std::string("gsc/gsc/") + kGscBandNames[band] + ".bin"; }
    // k is the index within the band, not the catalog's region number. Region 593 is the last of
    // band 0, so k = 592 and the name ends in "/0592.bin", which needs 10 of the 16 bytes with its
    // NUL.
    static std::string RegionPath(int band, int k) {
        char name[16];
        std::snprintf(name, sizeof name, "/%04d.bin", k);
        return std::string("gsc/gsc/") + kGscBandNames[band] + name;
    }
    // ASSERT_TRUE needs a function that returns void and leaves only this helper when it fails.
    // The failure is recorded, but the calling test runs on.
    static void WriteBand(int band, const std::vector<GscLimits>& regions) {
        ASSERT_TRUE(WriteFileBytes(BandPath(band), BuildGscBandTable(regions)));
    }
    static void WriteAllBands() {
        for (int b = 0; b < 24; ++b) WriteBand(b, SyntheticGscBand(b));
    }
    static void WriteRegion(int band, int k, const std::vector<GscEntryFixture>& entries) {
        ASSERT_TRUE(WriteFileBytes(RegionPath(band, k), BuildGscRegionFile(entries)));
    }
};

TEST(GscBands, RegionsToBands) {
    int total = 0;
    for (int b = 0; b < 24; ++b) {
        total += kGscBandRegionCounts[b];
        EXPECT_STREQ(GscBandName(b), kGscBandNames[b]);
        // The first and the last region of a band must both map back to it, which catches a shift
        // by one at either edge.
        EXPECT_EQ(GscBandOfRegion(GscBandFirstRegion(b)), b);
        EXPECT_EQ(GscBandOfRegion(GscBandFirstRegion(b) + kGscBandRegionCounts[b] - 1), b);
    }
    // The counts must add up to the highest region number; 9538 in the cases below therefore
    // belongs to no band.
    EXPECT_EQ(total, 9537);
    struct Case {
        uint32_t region;
        int band;
    } cases[] = {{1, 0}, {593, 0}, {594, 1}, {4662, 11}, {4663, 12}, {9537, 23}, {0, -1}, {9538, -1}};
    for (const Case& c : cases) EXPECT_EQ(GscBandOfRegion(c.region), c.band) << c.region;
    EXPECT_EQ(GscBandName(24), nullptr);
}

TEST_F(Gsc, RegionFilesOfEachBand) {
    WriteAllBands();
    // The top bit marks an entry that yields a star number from its lower bits: 0x80000005 is read
    // as star 5 with result 2.
    WriteRegion(0, 592, {{0x80000005u, 0}});
    WriteRegion(1, 0, {{0x80000006u, 0}});
    GscAccess* gsc = OpenGscAccess();
    ASSERT_NE(gsc, nullptr);
    uint32_t star = 0;
    EXPECT_EQ(ReadGscStar(gsc, 593, 1, &star, nullptr, nullptr, nullptr, nullptr), 2);
    EXPECT_EQ(star, 5u);
    EXPECT_EQ(ReadGscStar(gsc, 594, 1, &star, nullptr, nullptr, nullptr, nullptr), 2);
    EXPECT_EQ(star, 6u);
    EXPECT_EQ(ReadGscStar(gsc, 593, 2, &star, nullptr, nullptr, nullptr, nullptr), 0);  // past the last entry
    EXPECT_EQ(ReadGscStar(gsc, 595, 1, &star, nullptr, nullptr, nullptr, nullptr), 0);  // no file
    // Region numbers outside 1 to 9537, entry numbers below 1 and a null handle give the same 0 as
    // a missing file or the end of the entries, so a caller cannot tell these cases apart.
    EXPECT_EQ(ReadGscStar(gsc, 0, 1, &star, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(ReadGscStar(gsc, 9538, 1, &star, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(ReadGscStar(gsc, 593, 0, &star, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(ReadGscStar(gsc, 593, -1, &star, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(ReadGscStar(nullptr, 593, 1, &star, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(CloseGscAccess(gsc), 1);
    EXPECT_EQ(CloseGscAccess(nullptr), 0);
    ResetCatalogFolders();
    EXPECT_EQ(OpenGscAccess(), nullptr);
}

TEST_F(Gsc, DecodesStarsWithinTheirRegion) {
    // Region 1: RA 0.0 to 0.5 h, declination limits given lower first (the
    // reader puts them in order). Region 2 runs across 0h: 23.5 to 0.5 h.
    WriteBand(0, {{0.5f, 0.0f, 0.0f, 7.5f}, {0.5f, 23.5f, 7.5f, 5.0f}, {1.0f, 0.5f, 7.5f, 0.0f}});
    // In these entries 262143 and 65535 are the offsets of the region's centre in right ascension
    // and declination. The four entries cover the results in turn: two stars with positions, an
    // empty entry and one that carries only a number.
    WriteRegion(0, 0,
                {GscStarEntry(524286, 0, 5, 0), GscStarEntry(262143, 65535, 0, 255), {0, 0}, {0x80000000u | 42, 7}});
    WriteRegion(0, 1, {GscStarEntry(262143, 65535, 0, 100), GscStarEntry(262143 + 50000, 65535, 0, 100)});
    ASSERT_TRUE(WriteFileBytes(RegionPath(0, 2), std::string("\1\2\3\4\5", 5)));  // cut inside an entry
    GscAccess* gsc = OpenGscAccess();
    ASSERT_NE(gsc, nullptr);
    // The start values differ from the expected results, so an output that is not written shows
    // up.
    uint32_t star = 99;
    double ra = -1, dec = -1, mag = -1;
    int cls = -1;
    ASSERT_EQ(ReadGscStar(gsc, 1, 1, &star, &ra, &dec, &mag, &cls), 1);
    EXPECT_EQ(star, 0u);
    // The offset may reach beyond the region's limits. The centre at 0.25 h is 0.0654 rad and the
    // full offset of class 0 adds 0.0874 rad, which puts this star near 0.58 h although the region
    // ends at 0.5 h.
    EXPECT_NEAR(ra, 0.15289084247470325, 1e-15);   // RA class 0
    EXPECT_NEAR(dec, 0.03263765701229396, 1e-15);  // declination class 2
    // The magnitude byte 0 gives -1.6 and the byte 255 of the next entry gives 21.2, the two ends
    // of the scale.
    EXPECT_NEAR(mag, -1.6, 1e-12);
    EXPECT_EQ(cls, 5);
    ASSERT_EQ(ReadGscStar(gsc, 1, 2, &star, &ra, &dec, &mag, &cls), 1);
    EXPECT_NEAR(ra, 0.25 * kHour, 1e-15);  // the region's centre
    EXPECT_NEAR(dec, 3.75 * kDegree, 1e-15);
    EXPECT_NEAR(mag, 21.2, 1e-12);
    // An entry of two zero words gives -1, not 0, so a loop over entry numbers can step over it
    // and still stop at the end.
    EXPECT_EQ(ReadGscStar(gsc, 1, 3, &star, &ra, &dec, &mag, &cls), -1);
    EXPECT_EQ(ReadGscStar(gsc, 1, 4, &star, &ra, &dec, &mag, &cls), 2);
    EXPECT_EQ(star, 42u);
    EXPECT_EQ(ReadGscStar(gsc, 1, 5, &star, &ra, &dec, &mag, &cls), 0);

    // RA and Dec only with both outputs.
    ra = dec = -1;
    ASSERT_EQ(ReadGscStar(gsc, 1, 1, &star, &ra, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(ra, -1);

    // Across 0h: the centre is 24 h, which is 0h; an entry east of it lies
    // just after 0h. dRA of 1 h: RA class 1.
    ASSERT_EQ(ReadGscStar(gsc, 2, 1, &star, &ra, &dec, nullptr, nullptr), 1);
    // The remainder maps values just below a full circle to values near 0, so rounding to either
    // side passes. The two checks after it still demand a result from 0 up to, but not including,
    // 2 pi.
    EXPECT_NEAR(std::remainder(ra, 2 * kPi), 0.0, 1e-12);
    EXPECT_GE(ra, 0.0);
    EXPECT_LT(ra, 2 * kPi);
    EXPECT_NEAR(dec, 6.25 * kDegree, 1e-15);
    ASSERT_EQ(ReadGscStar(gsc, 2, 2, &star, &ra, &dec, nullptr, nullptr), 1);
    // 50000 of 262143 steps of the class 1 range: 0.1907 * 0.2620 is about 0.0500 rad, or 0.19 h
    // past 0h.
    EXPECT_NEAR(ra, 50000.0 / 262143.0 * 0.26197392072434883, 1e-12);

    EXPECT_EQ(ReadGscStar(gsc, 3, 1, &star, &ra, &dec, nullptr, nullptr), 0);  // 5 bytes
    EXPECT_EQ(ReadGscStar(gsc, 4, 1, &star, &ra, &dec, nullptr, nullptr), 0);  // the band table holds 3 regions
    CloseGscAccess(gsc);
}

TEST_F(Gsc, HandleKeepsBandTableAndRegionFile) {
    WriteBand(12, SyntheticGscBand(12));
    WriteRegion(12, 0, {{0x80000001u, 0}, {0x80000002u, 0}});
    WriteRegion(12, 1, {{0x80000003u, 0}});
    GscAccess* gsc = OpenGscAccess();
    ASSERT_NE(gsc, nullptr);
    uint32_t star = 0;
    ASSERT_EQ(ReadGscStar(gsc, 4663, 1, &star, nullptr, nullptr, nullptr, nullptr), 2);
    // The open region file and the loaded band table serve further reads.
    std::remove(RegionPath(12, 0).c_str());
    // On POSIX systems std::remove takes away the name only, and a stream that is already open can
    // still be read.
    std::remove(BandPath(12).c_str());
    EXPECT_EQ(ReadGscStar(gsc, 4663, 2, &star, nullptr, nullptr, nullptr, nullptr), 2);
    EXPECT_EQ(star, 2u);
    // The handle keeps one region file at a time, so this read replaces the file of region 4663.
    EXPECT_EQ(ReadGscStar(gsc, 4664, 1, &star, nullptr, nullptr, nullptr, nullptr), 2);
    EXPECT_EQ(star, 3u);
    // Back to the first region: its file is opened anew and is gone.
    EXPECT_EQ(ReadGscStar(gsc, 4663, 1, &star, nullptr, nullptr, nullptr, nullptr), 0);
    CloseGscAccess(gsc);
}

// The region of synthetic band b that holds right ascension h (hours).
int SyntheticRegionIndex(int band, double hours) {
    const int n = kGscBandRegionCounts[band];
    const double w = 24.0 / n;
    // Region k runs from (k + 0.5) to (k + 1.5) widths, so the last region lies across 0h. At 0 h
    // the floor of -0.5 is -1, which stands for index n - 1.
    int k = static_cast<int>(std::floor(hours / w - 0.5));
    return k < 0 ? n - 1 : k;
}

TEST_F(Gsc, CollectsTheRegionOfEveryPosition) {
    WriteAllBands();
    GscRegionList* list = NewGscRegionList();
    ASSERT_NE(list, nullptr);
    // The positions include band edges and poles: 45 degrees is the lower edge of band 6 and
    // belongs to it, and 90 and -90 degrees stay in the last band of their hemisphere, 11 and 23.
    struct Case {
        double hours, degrees;
        int band;
    } cases[] = {
        {0.0, 0.0, 0}, {12.0, 3.0, 0},  {0.08, 45.0, 6}, {23.99, 45.0, 6},  {0.001, -7.4, 12}, {6.0, -7.6, 13},
        {6.0, 7.6, 1}, {3.0, 89.9, 11}, {9.0, 90.0, 11}, {18.0, -90.0, 23}, {0.02, -89.0, 23}, {24.0, 10.0, 1},
    };
    for (const Case& c : cases) {
        const int before = list->count;
        ASSERT_EQ(CollectGscRegions(c.hours * kHour, c.degrees * kDegree, list), 1) << c.hours << " " << c.degrees;
        ASSERT_EQ(list->count, before + 1) << c.hours << " " << c.degrees;
        const uint16_t code = list->codes[before];
        const double hours = c.hours >= 24.0 ? c.hours - 24.0 : c.hours;
        // A code holds the band in the bits from 11 up and the region's index plus 1 in the lower
        // 11 bits, so a valid code is never 0.
        EXPECT_EQ(code >> 11, c.band) << c.hours << " " << c.degrees;
        EXPECT_EQ((code & 0x7FF) - 1, SyntheticRegionIndex(c.band, hours)) << c.hours << " " << c.degrees;
        EXPECT_EQ(IsRegionListed(code, list), 1);
        // The same position again adds nothing.
        EXPECT_EQ(CollectGscRegions(c.hours * kHour, c.degrees * kDegree, list), 1);
        EXPECT_EQ(list->count, before + 1);
    }
    // A grid over the whole sky: one region of the right band for each.
    for (double h = 0.0371; h < 24.0; h += 0.6913) {  // off every region boundary
        for (double d = -89.5; d < 90.0; d += 3.1) {
            // A fresh list for each grid point makes the count of 1 independent of the regions
            // found before.
            GscRegionList* one = NewGscRegionList();
            ASSERT_EQ(CollectGscRegions(h * kHour, d * kDegree, one), 1);
            ASSERT_EQ(one->count, 1) << h << " " << d;
            int band = d >= 0 ? static_cast<int>(d / 7.5) : static_cast<int>(-d / 7.5) + 12;
            EXPECT_EQ(one->codes[0] >> 11, band) << h << " " << d;
            EXPECT_EQ((one->codes[0] & 0x7FF) - 1, SyntheticRegionIndex(band, h)) << h << " " << d;
            FreeGscRegionList(one);
        }
    }
    // 0xFFFF would mean band 31, and the bands end at 23.
    EXPECT_EQ(IsRegionListed(0xFFFF, list), 0);
    EXPECT_EQ(IsRegionListed(1, nullptr), 0);
    FreeGscRegionList(list);
}

TEST_F(Gsc, CollectAcrossZeroHoursAndTheListLimits) {
    // The region of the worked example, 23.5 h to 0.5 h, after one that does
    // not hold 0h05m.
    WriteBand(0, {{2.0f, 1.0f, 7.5f, 0.0f}, {0.5f, 23.5f, 7.5f, 0.0f}});
    GscRegionList* list = NewGscRegionList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(CollectGscRegions((5.0 / 60.0) * kHour, 1.0 * kDegree, list), 1);
    ASSERT_EQ(list->count, 1);
    EXPECT_EQ(list->codes[0], 2);  // region index 1 of band 0
    ASSERT_EQ(CollectGscRegions(23.9 * kHour, 1.0 * kDegree, list), 1);
    EXPECT_EQ(list->count, 1);  // the same region
    // A position in a gap between the regions is no error: the call succeeds and adds nothing.
    // Only a missing band table, a bad argument or a full list gives 0 below.
    ASSERT_EQ(CollectGscRegions(3.0 * kHour, 1.0 * kDegree, list), 1);
    EXPECT_EQ(list->count, 1);  // no region holds it

    EXPECT_EQ(CollectGscRegions(0.0, 30.0 * kDegree, list), 0);  // band 4 has no table
    EXPECT_EQ(CollectGscRegions(0.0, 0.0, nullptr), 0);
    EXPECT_EQ(CollectGscRegions(std::nan(""), 0.0, list), 0);
    // The list is made to look full. 1.5 h lies in region index 0, which is not listed yet, so it
    // would need a new slot.
    list->count = kGscRegionListSize;
    EXPECT_EQ(CollectGscRegions(1.5 * kHour, 1.0 * kDegree, list), 0);
    FreeGscRegionList(list);
    FreeGscRegionList(nullptr);
}

TEST_F(Gsc, WalksTheStarsOfTheListedRegions) {
    WriteAllBands();
    // Band 0, regions 1 and 2 (index 0 and 1), and region 4 without a file.
    WriteRegion(0, 0, {GscStarEntry(262143, 65535, 2, 100), {0x80000000u | 77, 0}, {0, 0}});
    WriteRegion(0, 1, {GscStarEntry(100, 200, 1, 50)});
    GscRegionList* list = NewGscRegionList();
    ASSERT_NE(list, nullptr);
    const std::vector<GscLimits> band0 = SyntheticGscBand(0);
    for (int k : {0, 1, 3}) {
        // The plain mean of the limits lies inside the region only because none of these three
        // runs across 0h.
        double h = 0.5 * (band0[static_cast<std::size_t>(k)].raLower + band0[static_cast<std::size_t>(k)].raUpper);
        ASSERT_EQ(CollectGscRegions(h * kHour, 2.0 * kDegree, list), 1);
    }
    ASSERT_EQ(list->count, 3);

    GscAccess* gsc = OpenGscAccess();
    double refRa = 0, refDec = 0, refMag = 0;
    // Read directly by region and entry number, this star is the reference for the position the
    // walk must give.
    ASSERT_EQ(ReadGscStar(gsc, 2, 1, nullptr, &refRa, &refDec, &refMag, nullptr), 1);
    CloseGscAccess(gsc);

    // The walk has its own result codes: 1 is a star with a position, 3 an entry with only a
    // number (2 from ReadGscStar), 2 an empty entry (-1 from ReadGscStar), -1 a region that cannot
    // be read, and 0 the end of the list. Reaching the end of region 1's file gives no result of
    // its own; the walk goes straight on to region 2.
    struct Step {
        int result;
        uint32_t region;
        int32_t number;
        uint32_t star;
    } steps[] = {{1, 1, 1, 0}, {3, 1, 2, 77}, {2, 1, 3, 0}, {1, 2, 1, 0}, {-1, 0, 0, 0}, {0, 0, 0, 0}};
    for (const Step& s : steps) {
        uint32_t star = 99, region = 0;
        int32_t number = 0;
        double ra = -1, dec = -1, mag = -1;
        int cls = -1;
        int result = NextGscRegionStar(list, &star, &ra, &dec, &mag, &cls, &region, &number);
        ASSERT_EQ(result, s.result) << s.region << " " << s.number;
        if (s.result == 1 || s.result == 3) {
            EXPECT_EQ(region, s.region);
            EXPECT_EQ(number, s.number);
            EXPECT_EQ(star, s.star);
        }
        if (s.result == 1 && s.region == 2) {
            EXPECT_DOUBLE_EQ(ra, refRa);
            EXPECT_DOUBLE_EQ(dec, refDec);
            EXPECT_DOUBLE_EQ(mag, refMag);
            EXPECT_EQ(cls, 1);
        }
    }
    // A finished list keeps giving 0, while a null list gives -1.
    EXPECT_EQ(NextGscRegionStar(list, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(NextGscRegionStar(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), -1);
    FreeGscRegionList(list);
}

}  // namespace
