// Tests of the observing-site record.
#include "astro/location.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "astro/constants.h"

namespace {

// Fills site records through InitLocation and SetDstRule, then reads them back both as raw bytes
// at fixed offsets and through named fields. InitLocation comes first in each test that goes on to
// set a rule, since it writes the default rule along with the coordinates, derived terms and name.
// The template copies a value out of the record at a byte offset, which lets the first test pin
// the layout independently of the field names. The remaining tests cover defaults, geocentric
// terms, name cutting, null arguments and the rule's range checks.
template <typename T>
T At(const LocationRecord& r, size_t offset) {
    T v;
    // Copying bytes works at any alignment and avoids reading the record through a pointer of
    // another type.
    std::memcpy(&v, reinterpret_cast<const char*>(&r) + offset, sizeof v);
    return v;
}

TEST(LocationTest, BytesSitAtTheirOffsets) {
    LocationRecord r;
    // The nonzero fill exposes bytes that are left unwritten; the check of the name's tail depends
    // on it.
    std::memset(&r, 0xEE, sizeof r);
    char name[] = "Mesa Top";
    ASSERT_EQ(InitLocation(&r, 1.815, 0.6, 2100.0, 6.3, -7.0, name), 1);
    // Arguments run week, weekday, month, hour for the start, the same for the end, then shift and
    // mode. The record instead stores both weekdays, then both weeks, then both months.
    ASSERT_EQ(SetDstRule(&r, 1, 2, 3, 4.5, 2, 5, 11, 1.5, 0.5, 2), 1);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&r);
    EXPECT_EQ(At<double>(r, 0), 1.815);
    EXPECT_EQ(At<double>(r, 8), 0.6);
    EXPECT_EQ(At<double>(r, 16), 2100.0);
    EXPECT_EQ(At<double>(r, 24), std::sin(0.6));
    EXPECT_EQ(At<double>(r, 32), std::cos(0.6));
    // For 2100 the expected dip is -0.00061668 * 45.826, about -0.02826 radians.
    EXPECT_NEAR(At<double>(r, 40), -0.00061668 * std::sqrt(2100.0), 1e-15);
    EXPECT_EQ(At<double>(r, 48), 6.3);
    EXPECT_EQ(At<double>(r, 72), -7.0);
    // The hours and the shift are stored as float; 4.5, 1.5 and 0.5 are exact in binary, so
    // equality holds.
    EXPECT_EQ(At<float>(r, 80), 4.5f);
    EXPECT_EQ(At<float>(r, 84), 1.5f);
    EXPECT_EQ(At<float>(r, 88), 0.5f);
    EXPECT_EQ(b[92], 2);   // start weekday
    EXPECT_EQ(b[93], 5);   // end weekday
    EXPECT_EQ(b[94], 1);   // start week
    EXPECT_EQ(b[95], 2);   // end week
    EXPECT_EQ(b[96], 3);   // start month
    EXPECT_EQ(b[97], 11);  // end month
    EXPECT_EQ(b[98], 2);   // mode
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 99)), "Mesa Top");
    // The rest of the name field is zeroed, not left as it was.
    for (size_t i = 99 + 8; i < 132; ++i) EXPECT_EQ(b[i], 0) << i;
}

TEST(LocationTest, EquatorAtSeaLevel) {
    LocationRecord r;
    std::memset(&r, 0, sizeof r);
    // A nonzero mode is planted because the zero fill alone would hide a mode that InitLocation
    // failed to reset.
    r.dst.mode = 2;
    char name[] = "zero";
    ASSERT_EQ(InitLocation(&r, 0, 0, 0, 6.5, 0, name), 1);
    // Unary plus yields a temporary, so the macro's reference parameters bind to a copy and not to
    // the field. It also promotes small integers to int.
    EXPECT_EQ(+r.sinLatitude, 0.0);
    EXPECT_EQ(+r.cosLatitude, 1.0);
    EXPECT_EQ(+r.horizonDip, 0.0);
    EXPECT_EQ(+r.rhoSinPhi, 0.0);
    EXPECT_EQ(+r.rhoCosPhi, 1.0);
    // Defaults of the rule, in mode 0 whatever the record held.
    EXPECT_EQ(+r.dst.mode, 0);
    EXPECT_EQ(+r.dst.startHour, 2.0f);
    EXPECT_EQ(+r.dst.endHour, 2.0f);
    EXPECT_EQ(+r.dst.shift, 1.0f);
    EXPECT_EQ(+r.dst.startWeekday, 0);
    EXPECT_EQ(+r.dst.endWeekday, 0);
    EXPECT_EQ(+r.dst.startWeek, 0);
    EXPECT_EQ(+r.dst.endWeek, 3);
    EXPECT_EQ(+r.dst.startMonth, 4);
    EXPECT_EQ(+r.dst.endMonth, 10);
}

TEST(LocationTest, GeocentricTermsAt45Degrees) {
    LocationRecord r;
    char name[] = "";
    ASSERT_EQ(InitLocation(&r, 0, 45 * kDegToRad, 0, 6.5, 0, name), 1);
    // The general term is atan(0.99664719 * tan(latitude)); at 45 degrees the tangent is 1 and
    // drops out. At sea level rhoCosPhi is cos(u), while rhoSinPhi is 0.99664719 * sin(u), hence
    // the slightly smaller 0.70355.
    double u = std::atan(0.99664719);
    EXPECT_NEAR(u, 0.78372, 1e-5);
    EXPECT_NEAR(+r.rhoCosPhi, 0.70829, 1e-5);
    EXPECT_NEAR(+r.rhoSinPhi, 0.70355, 1e-5);
    EXPECT_NEAR(+r.rhoCosPhi, std::cos(u), 1e-8);
    // A site below sea level has no dip; the parallax terms follow the formula.
    ASSERT_EQ(InitLocation(&r, 0, 45 * kDegToRad, -400, 6.5, 0, name), 1);
    EXPECT_EQ(+r.horizonDip, 0.0);
    EXPECT_LT(+r.rhoCosPhi, 0.70829);
    // At 1,000 m the dip is about -1.12 degrees.
    ASSERT_EQ(InitLocation(&r, 0, 0, 1000, 6.5, 0, name), 1);
    EXPECT_NEAR(+r.horizonDip, -0.0195, 1e-4);
}

TEST(LocationTest, LongNamesAreCutInPlace) {
    LocationRecord r;
    // This must be a writable array, because InitLocation shortens the caller's own buffer as well
    // as the stored copy.
    char forty[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";
    ASSERT_EQ(std::strlen(forty), 40u);
    ASSERT_EQ(InitLocation(&r, 0, 0, 0, 6.5, 0, forty), 1);
    // The cut keeps 32 characters: 26 capitals and the first 6 small letters.
    EXPECT_EQ(std::string(forty), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef");
    EXPECT_EQ(std::string(r.name, strnlen(r.name, sizeof r.name)), forty);

    // Exactly 32 characters is the longest name that passes uncut; the terminator then sits at
    // index 32.
    char exact[] = "0123456789012345678901234567890X";
    ASSERT_EQ(std::strlen(exact), 32u);
    ASSERT_EQ(InitLocation(&r, 0, 0, 0, 6.5, 0, exact), 1);
    EXPECT_EQ(std::string(exact), "0123456789012345678901234567890X");
    EXPECT_EQ(std::string(r.name), exact);
    EXPECT_EQ(r.name[32], '\0');
}

TEST(LocationTest, NullRecordOrNameIsSafe) {
    char name[] = "x";
    EXPECT_EQ(InitLocation(nullptr, 0, 0, 0, 6.5, 0, name), 0);
    LocationRecord r;
    std::memset(&r, 'q', sizeof r);
    // A missing name still counts as success and gives an empty one, whereas a missing record
    // returns 0.
    EXPECT_EQ(InitLocation(&r, 0, 0, 0, 6.5, 0, nullptr), 1);
    EXPECT_EQ(r.name[0], '\0');
    EXPECT_EQ(SetDstRule(nullptr, 0, 0, 4, 2, 3, 0, 10, 2, 1, 2), 0);
}

TEST(LocationTest, DstRuleChecks) {
    LocationRecord r;
    char name[] = "Site";
    ASSERT_EQ(InitLocation(&r, 0, 0, 0, 6.5, 0, name), 1);
    ASSERT_EQ(SetDstRule(&r, 0, 0, 4, 2, 3, 0, 10, 2, 1, 2), 1);
    // This accepted rule is the reference: each rejected call below has to leave it byte for byte
    // as it was.
    const DstRule before = r.dst;

    struct Case {
        int sw, swd, sm, ew, ewd, em, mode, result;
    };
    // Each row changes one value of an otherwise accepted rule. Start week 2 is refused, although
    // the layout test stores end week 2 successfully, so the two weeks have different ranges.
    const Case cases[] = {
        {0, 0, 4, 3, 0, 10, 3, 0},   // mode above 2
        {0, 0, 4, 3, 0, 10, -1, 0},  // mode below 0
        {2, 0, 4, 3, 0, 10, 2, 0},   // start week 2
        {0, 7, 4, 3, 0, 10, 2, 0},   // start weekday 7
        {0, 0, 0, 3, 0, 10, 2, 0},   // start month 0
        {0, 0, 4, 4, 0, 10, 2, 0},   // end week 4
        {0, 0, 4, 3, -1, 10, 2, 0},  // end weekday -1
        {0, 0, 4, 3, 0, 13, 2, 0},   // end month 13
    };
    for (const Case& c : cases) {
        // The hours 5 and 5 and the shift 2 differ from the reference rule, so a write made before
        // the range check would show in the comparison.
        EXPECT_EQ(SetDstRule(&r, c.sw, c.swd, c.sm, 5, c.ew, c.ewd, c.em, 5, 2, c.mode), c.result);
        EXPECT_EQ(std::memcmp(&r.dst, &before, sizeof before), 0);
    }
    EXPECT_EQ(SetDstRule(&r, 1, 6, 3, 2, 3, 6, 11, 2, 1, 2), 1);
    EXPECT_EQ(+r.dst.endWeek, 3);
    // Modes 0 and 1 store what they are given.
    EXPECT_EQ(SetDstRule(&r, 9, 9, 13, 2.5, 9, 9, 13, 1.0 / 3.0, 1, 0), 1);
    EXPECT_EQ(+r.dst.startMonth, 13);
    EXPECT_EQ(+r.dst.startWeek, 9);
    EXPECT_EQ(+r.dst.startHour, 2.5f);
    // One third is not exact in binary, so the expected value has to be rounded to float as the
    // field is.
    EXPECT_EQ(+r.dst.endHour, static_cast<float>(1.0 / 3.0));
    EXPECT_EQ(+r.dst.mode, 0);
}

}  // namespace
