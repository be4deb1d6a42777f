/*
 * Checks the conversion of a star's position, magnitude and name to a packed record and back.
 * Angles become integers at 2^30 per pi and magnitudes become hundredths; values out of range stop
 * at the ends and NaN becomes 0. The angle, magnitude and unpacking tests go through Packed, which
 * fills the record with junk first, so that a field left unwritten shows. The name test fills its
 * own record, because it must set the identifier before packing.
 */
#include "catalogs/supplemental.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>

#include "astro/constants.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

SupplementalStarRecord Packed(double ra, double dec, double magnitude, const char* name = "X") {
    SupplementalStarRecord r;
    std::memset(&r, 0xA5, sizeof r);
    PackSupplementalStar(&r, name, ra, dec, magnitude);
    return r;
}

TEST(SupplementalStarPacking, Angles) {
    struct Case {
        const char* what;
        double radians;
        int32_t packed;
    } cases[] = {
        {"pi", kPi, 1073741824},
        {"-pi/4", -kPi / 4, -268435456},
        {"zero", 0.0, 0},
        {"negative zero", -0.0, 0},
        {"25 h", 25.0 * kPi / 12.0, 2147483647},
        {"-25 h", -25.0 * kPi / 12.0, -2147483647},
        {"+inf", kInf, 2147483647},
        {"-inf", -kInf, -2147483647},
        {"huge", 1e300, 2147483647},
        {"NaN", kNaN, 0},
    };
    // Neither angle may wrap: 25 h is 25/12 pi, about 2.24e9 units, and stops at 2^31 - 1 instead
    // of coming back as 1 h. The negative end is -(2^31 - 1), not the smallest int32_t.
    for (const Case& c : cases) {
        SupplementalStarRecord r = Packed(c.radians, c.radians, 0.0);
        EXPECT_EQ(int32_t{r.rightAscension}, c.packed) << c.what;
        EXPECT_EQ(int32_t{r.declination}, c.packed) << c.what;
    }
}

TEST(SupplementalStarPacking, Magnitudes) {
    struct Case {
        double magnitude;
        int16_t packed;
    } cases[] = {
        {5.555, 556},   {-0.005, -1},     {0.0, 0},      {-1.46, -146},   {327.67, 32767},
        {400.0, 32767}, {-400.0, -32768}, {kInf, 32767}, {-kInf, -32768}, {kNaN, 0},
    };
    // Halves round away from zero, and unlike the angles the low end reaches the full -32768.
    for (const Case& c : cases) {
        SupplementalStarRecord r = Packed(0.0, 0.0, c.magnitude);
        EXPECT_EQ(int16_t{r.magnitude}, c.packed) << c.magnitude;
    }
}

TEST(SupplementalStarPacking, UnpackScales) {
    SupplementalStarRecord r = Packed(kPi, -kPi / 4, 5.555, "Vega B");
    char name[kSupplementalStarNameSize];
    double ra = 0, dec = 0, mag = 0;
    UnpackSupplementalStar(&r, name, &ra, &dec, &mag);
    EXPECT_STREQ(name, "Vega B");
    // This lies about 1.5e-9 above pi, so the exact comparison pins the unpacking factor.
    EXPECT_EQ(ra, 3.1415926550527113);
    EXPECT_NEAR(dec, -kPi / 4, 1e-9);
    EXPECT_DOUBLE_EQ(mag, 5.56);
    // Null outputs are skipped.
    UnpackSupplementalStar(&r, nullptr, nullptr, nullptr, nullptr);
}

TEST(SupplementalStarPacking, NameIsBoundedAndIdentifierKept) {
    SupplementalStarRecord r;
    std::memset(&r, 0xA5, sizeof r);
    r.id = 77;
    const std::string longName(40, 'N');
    PackSupplementalStar(&r, longName.c_str(), 0.0, 0.0, 0.0);
    EXPECT_EQ(uint32_t{r.id}, 77u);
    EXPECT_EQ(std::string(r.name, strnlen(r.name, sizeof r.name)), std::string(32, 'N'));
    EXPECT_EQ(r.name[32], '\0');

    PackSupplementalStar(&r, nullptr, 0.0, 0.0, 0.0);
    for (char c : r.name) EXPECT_EQ(c, '\0');

    // A stored name that fills all 33 bytes unpacks as its first 32 characters.
    std::memset(r.name, 'Z', sizeof r.name);
    char name[kSupplementalStarNameSize + 8];
    // The fill holds no terminator, so the one after the 32 characters must come from the
    // unpacking.
    std::memset(name, 'x', sizeof name);
    UnpackSupplementalStar(&r, name, nullptr, nullptr, nullptr);
    EXPECT_EQ(std::string(name), std::string(32, 'Z'));
}

}  // namespace
