/*
 * Exercises the optics record and the functions that fill and read it: telescope and binocular
 * set-up, eyepiece slots, power and true field, and limiting magnitude with or without an
 * observer. Set-up calls put aperture, focal values and names into one block; the view and limit
 * functions then read that block and write their results back into it, so the fields left by one
 * call are the inputs of the next. Several tests rely on this and change a single field between
 * calls. Refused input is expected to return 0, while the limiting magnitude falls back to the
 * naked-eye limit it was given.
 */
#include "astro/optics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

#include "astro/constants.h"

namespace {

// The bytes are cleared as a whole, so that a field a test does not set reads as 0, which the
// functions take as not given, and so that later memcmp comparisons work on defined bytes.
OpticsBlock Zeroed() {
    OpticsBlock b;
    std::memset(&b, 0, sizeof b);
    return b;
}

}  // namespace

TEST(OpticsLayout, SlotsAndDerivedValues) {
    // The layout is pinned to the byte. Slot 69 starts at 101 + 60 * 69 = 4241 and ends at 4301,
    // and trueField fills 4334 to 4341, one byte short of the end. Padding inserted anywhere would
    // move these offsets and make stored blocks unreadable.
    EXPECT_EQ(sizeof(OpticsBlock), 4343u);
    EXPECT_EQ(sizeof(EyepieceEntry), 60u);
    EXPECT_EQ(sizeof(ObserverRecord), 84u);
    OpticsBlock b = Zeroed();
    const unsigned char* base = reinterpret_cast<const unsigned char*>(&b);
    for (int k = 0; k < kEyepieceSlots; ++k)
        EXPECT_EQ(reinterpret_cast<const unsigned char*>(&b.eyepieces[k]) - base, 101 + 60 * k);
    // Values land at their file offsets, little-endian.
    b.eyepieces[69].poolId = 0x1234;
    // Byte 26 of slot 69 is byte 4267 of the block. The low half 0x34 comes first and 0x12
    // follows.
    EXPECT_EQ(base[101 + 60 * 69 + 26], 0x34);
    EXPECT_EQ(base[101 + 60 * 69 + 27], 0x12);
    b.trueField = 1.0;
    double v;
    // Offset 4334 is no multiple of 8, so the double is copied out bytewise instead of being read
    // through a cast pointer.
    std::memcpy(&v, base + 4334, 8);
    EXPECT_EQ(v, 1.0);
}

TEST(InitTelescopeOptics, FocalValuesFromInches) {
    OpticsBlock b = Zeroed();
    // Aperture and focal length go in as inches and are stored in millimetres: 8 * 25.4 = 203.2.
    // The focal length is given as 0 and so comes from the ratio, 203.2 * 5 = 1016.
    ASSERT_EQ(InitTelescopeOptics(&b, "Dob", kOpticsReflector, 8.0, 0.0, 5.0, 1, 0, 0.5), 1);
    // The unary plus makes a temporary copy of the field. The test macros take their arguments by
    // reference, and a reference to a double must not be bound to an unaligned field of a packed
    // record.
    EXPECT_NEAR(+b.aperture, 203.2, 1e-12);
    EXPECT_NEAR(+b.focalLength, 1016.0, 1e-9);
    EXPECT_EQ(+b.focalRatio, 5.0);
    EXPECT_EQ(b.opticsType, kOpticsReflector);
    EXPECT_EQ(b.leftRight, 1);
    EXPECT_EQ(b.upDown, 0);
    EXPECT_EQ(+b.condition, 0.5);
    EXPECT_STREQ(b.name, "Dob");

    // The opposite case: 40 inches of focal length and no ratio, which gives 40 / 8 = 5 and again
    // 40 * 25.4 = 1016 mm.
    ASSERT_EQ(InitTelescopeOptics(&b, nullptr, kOpticsReflector, 8.0, 40.0, 0.0, 1, 1, 0.0), 1);
    EXPECT_EQ(+b.focalRatio, 5.0);
    EXPECT_NEAR(+b.focalLength, 1016.0, 1e-9);
    EXPECT_STREQ(b.name, "Dob");  // no name given: kept

    // Both focal values 0: left as they were.
    ASSERT_EQ(InitTelescopeOptics(&b, "", kOpticsRefractor, 4.0, 0.0, 0.0, 1, 1, 0.0), 1);
    // A 4-inch aperture is 101.6 mm, for which 1016 mm would be a ratio of 10. The 5.0 still found
    // below shows that the old pair is kept and not worked out anew.
    EXPECT_NEAR(+b.focalLength, 1016.0, 1e-9);
    EXPECT_EQ(+b.focalRatio, 5.0);
    EXPECT_STREQ(b.name, "");
    EXPECT_EQ(InitTelescopeOptics(nullptr, "x", 1, 8, 0, 5, 1, 1, 0), 0);
}

TEST(InitTelescopeOptics, LongNameIsCutAndFieldZeroed) {
    OpticsBlock b = Zeroed();
    // Non-zero filler makes a missing terminator visible: std::string would read on into the q
    // bytes. Of the 300 letters 64 are kept, so a terminator must follow at index 64.
    std::memset(b.name, 'q', sizeof b.name);
    std::string longName(300, 'N');
    InitTelescopeOptics(&b, longName.c_str(), kOpticsRefractor, 4.0, 0.0, 8.0, 1, 1, 0.0);
    EXPECT_EQ(std::string(b.name), std::string(64, 'N'));
    InitTelescopeOptics(&b, "short", kOpticsRefractor, 4.0, 0.0, 8.0, 1, 1, 0.0);
    // "short" takes indexes 0 to 4. The rest must be zero up to the end of the field, or letters
    // of the longer name written before would remain in the block.
    for (std::size_t i = 5; i < sizeof b.name; ++i) EXPECT_EQ(b.name[i], '\0');
}

TEST(SetEyepiece, DefaultsBoundsAndName) {
    OpticsBlock b = Zeroed();
    b.eyepieceCount = 3;
    ASSERT_EQ(SetEyepiece(&b, 17, 4, "Plossl 25", 25.0, 0.0, 0.0, 1), 1);
    const EyepieceEntry& e = b.eyepieces[4];
    EXPECT_EQ(+e.focalLength, 25.0);
    // 0.69813 rad is 40 degrees, the field put in for a given 0. A Barlow factor of 0 likewise
    // becomes 1, since the factor multiplies the power and 0 would wipe it out.
    EXPECT_NEAR(+e.apparentField, 0.6981317007977318, 1e-15);
    EXPECT_EQ(+e.barlow, 1.0);
    EXPECT_EQ(e.mirrorDiagonal, 1);
    EXPECT_EQ(+e.poolId, 17);
    EXPECT_STREQ(e.name, "Plossl 25");
    EXPECT_EQ(b.eyepieceCount, 3);  // the count is the callers' business

    // The slot name keeps 31 characters and a terminator. The string is a temporary that is gone
    // after this statement, so the text read back below must have been copied into the slot. The
    // 82.0 goes in as degrees and is stored in radians.
    ASSERT_EQ(SetEyepiece(&b, 1, 0, std::string(100, 'E').c_str(), 10.0, 82.0, 2.0, 0), 1);
    EXPECT_EQ(std::string(b.eyepieces[0].name), std::string(31, 'E'));
    EXPECT_NEAR(+b.eyepieces[0].apparentField, 82.0 * kDegToRad, 1e-15);
    EXPECT_EQ(+b.eyepieces[0].barlow, 2.0);

    // Slots run from 0 to 69, so 70 is the first index past the end.
    EXPECT_EQ(SetEyepiece(&b, 1, 70, "x", 10.0, 50.0, 1.0, 0), 0);
    EXPECT_EQ(SetEyepiece(&b, 1, -1, "x", 10.0, 50.0, 1.0, 0), 0);
    EXPECT_EQ(SetEyepiece(nullptr, 1, 0, "x", 10.0, 50.0, 1.0, 0), 0);
}

TEST(ComputeOpticsLimits, EightInchReflector) {
    OpticsBlock b = Zeroed();
    InitTelescopeOptics(&b, "8in", kOpticsReflector, 8.0, 0.0, 5.0, 1, 1, 0.5);
    // 123 is a marker. The limiting magnitude depends on the power, and ComputeOpticsLimits
    // evaluates it at a power of its own, so the caller's value has to be put back afterwards.
    b.magnification = 123.0;
    ASSERT_EQ(ComputeOpticsLimits(&b), 1);
    // 203.2 * 0.03937 = 7.999984, and 55 times this is 439.999. The rounded conversion factor is
    // why the figure stays just below 440.
    EXPECT_NEAR(+b.maxMagnification, 439.999, 1e-3);
    EXPECT_NEAR(+b.dawesLimit, 0.570, 1e-3);
    EXPECT_NEAR(+b.limitingMagnitude, 15.305, 5e-3);
    EXPECT_EQ(+b.magnification, 123.0);  // restored after the evaluation

    // The same value straight from the model at 25 x A.
    b.magnification = 25.0 * 203.2 * 0.03937;
    EXPECT_NEAR(+b.magnification, 199.99, 0.01);
    // The stored limit is the model's answer for no observer, a naked-eye limit of 7.0, colour 0,
    // zenith angle 0 and seeing 1.0. The exact comparison ties the stored field to these
    // conditions.
    EXPECT_DOUBLE_EQ(ComputeLimitingMagnitude(&b, nullptr, 7.0, 0.0, 0.0, 1.0), +b.limitingMagnitude);
}

TEST(ComputeOpticsLimits, CompletesFocalValuesOrFails) {
    OpticsBlock b = Zeroed();
    b.opticsType = kOpticsRefractor;
    b.aperture = 100.0;
    b.focalLength = 900.0;
    ASSERT_EQ(ComputeOpticsLimits(&b), 1);
    EXPECT_EQ(+b.focalRatio, 9.0);
    // The first call has stored the ratio 900 / 100 = 9, so the length is cleared and the ratio
    // replaced to test the other direction, 6 * 100 = 600.
    b.focalLength = 0.0;
    b.focalRatio = 6.0;
    ASSERT_EQ(ComputeOpticsLimits(&b), 1);
    EXPECT_EQ(+b.focalLength, 600.0);

    b.focalLength = 0.0;
    b.focalRatio = 0.0;
    EXPECT_EQ(ComputeOpticsLimits(&b), 0);
    b.focalRatio = 6.0;
    b.aperture = 0.0;
    EXPECT_EQ(ComputeOpticsLimits(&b), 0);
    EXPECT_EQ(ComputeOpticsLimits(nullptr), 0);
}

TEST(ComputeEyepieceView, MagnificationAndField) {
    OpticsBlock b = Zeroed();
    b.opticsType = kOpticsRefractor;
    b.aperture = 100.0;
    b.focalLength = 1000.0;
    SetEyepiece(&b, 0, 2, "10mm", 10.0, 50.0, 2.0, 0);
    ASSERT_EQ(ComputeEyepieceView(&b, 2), 1);
    // Power is 1000 / 10 * 2 = 200, and the true field is the apparent field divided by it: 50 /
    // 200 = 0.25 degree.
    EXPECT_DOUBLE_EQ(+b.magnification, 200.0);
    EXPECT_NEAR(+b.trueField / kDegToRad, 0.25, 1e-12);
    EXPECT_EQ(b.currentEyepiece, 2);

    // A zero apparent field in the slot becomes 40 deg; a zero focal length
    // is made from aperture x ratio.
    b.eyepieces[3].focalLength = 20.0;
    // The slot is written by hand because SetEyepiece would already replace the zero field by 40
    // degrees. The Barlow factor has to be set too, as a factor of 0 makes the view fail.
    b.eyepieces[3].barlow = 1.0;
    b.focalLength = 0.0;
    b.focalRatio = 8.0;
    ASSERT_EQ(ComputeEyepieceView(&b, 3), 1);
    EXPECT_EQ(+b.focalLength, 800.0);
    // 100 * 8 = 800 mm, 800 / 20 = 40 times, and 40 degrees / 40 = 1 degree.
    EXPECT_EQ(+b.magnification, 40.0);
    EXPECT_NEAR(+b.eyepieces[3].apparentField, 40.0 * kDegToRad, 1e-15);
    EXPECT_NEAR(+b.trueField, 1.0 * kDegToRad, 1e-15);
    EXPECT_EQ(b.currentEyepiece, 3);
}

TEST(ComputeEyepieceView, FailuresWriteNothing) {
    OpticsBlock b = Zeroed();
    b.aperture = 100.0;
    b.focalLength = 1000.0;
    b.magnification = 55.0;
    b.trueField = 0.01;
    b.currentEyepiece = 1;
    b.eyepieces[0].focalLength = 10.0;  // Barlow factor 0, as a damaged record holds
    b.eyepieces[5].focalLength = -10.0;
    b.eyepieces[5].barlow = 1.0;
    // The snapshot is compared bytewise at the end, so a write to any field by a refused call
    // shows up, including the markers 55, 0.01 and slot 1.
    OpticsBlock before = b;
    EXPECT_EQ(ComputeEyepieceView(&b, 0), 0);
    EXPECT_EQ(ComputeEyepieceView(&b, 5), 0);  // negative power
    EXPECT_EQ(ComputeEyepieceView(&b, 1), 0);  // empty slot
    EXPECT_EQ(ComputeEyepieceView(&b, 70), 0);
    EXPECT_EQ(ComputeEyepieceView(&b, -1), 0);
    EXPECT_EQ(ComputeEyepieceView(nullptr, 0), 0);
    b.focalLength = 0.0;
    b.focalRatio = 0.0;
    // Changes the test itself makes to b are repeated in the snapshot. The ratio needs no such
    // line, since it was 0 from the start.
    before.focalLength = 0.0;
    b.eyepieces[2].focalLength = 10.0;
    b.eyepieces[2].barlow = 1.0;
    before.eyepieces[2] = b.eyepieces[2];
    EXPECT_EQ(ComputeEyepieceView(&b, 2), 0);  // no focal length to be had
    EXPECT_EQ(std::memcmp(&b, &before, sizeof b), 0);
}

TEST(DeriveEyepieceApparentField, FromTrueFieldAndPower) {
    OpticsBlock b = Zeroed();
    b.opticsType = kOpticsRefractor;
    b.aperture = 100.0;
    b.focalLength = 1000.0;
    b.eyepieces[0].focalLength = 20.0;
    b.eyepieces[0].barlow = 1.0;
    b.trueField = 1.0 * kDegToRad;
    // With the power still 0 the view runs first and replaces the 1 degree set above: 40 / 50 =
    // 0.8 degree. The field derived is then 0.8 * 50 = 40 degrees, not 1 * 50 = 50.
    ASSERT_EQ(DeriveEyepieceApparentField(&b, 0), 1);  // runs the eyepiece view first
    EXPECT_EQ(+b.magnification, 50.0);
    // The view filled in 40 deg and set the true field from it.
    EXPECT_NEAR(+b.eyepieces[0].apparentField, 40.0 * kDegToRad, 1e-12);

    // A power already in the block is used as it stands: 60 * 1 degree = 60. Running the view
    // again would have brought the power back to 50.
    b.magnification = 60.0;
    b.trueField = 1.0 * kDegToRad;
    ASSERT_EQ(DeriveEyepieceApparentField(&b, 0), 1);
    EXPECT_NEAR(+b.eyepieces[0].apparentField, 60.0 * kDegToRad, 1e-12);

    OpticsBlock empty = Zeroed();
    EXPECT_EQ(DeriveEyepieceApparentField(&empty, 0), 0);
    EXPECT_EQ(DeriveEyepieceApparentField(&b, 70), 0);
    EXPECT_EQ(DeriveEyepieceApparentField(nullptr, 0), 0);
}

TEST(InitBinocularOptics, DefaultFieldsAndSetUp) {
    // The default true field depends on the power: 50 / 7 = 7.14 degrees at 7 times, then fixed
    // values, with 15 and 20 times sharing 3.4.
    struct Case {
        double power;
        double aperture;
        double fieldDeg;
    } cases[] = {
        {7.0, 50.0, 50.0 / 7.0}, {8.0, 42.0, 7.0}, {10.0, 50.0, 5.9}, {15.0, 70.0, 3.4}, {20.0, 80.0, 3.4},
    };
    for (const Case& c : cases) {
        OpticsBlock b = Zeroed();
        b.eyepieceCount = 4;
        ASSERT_EQ(InitBinocularOptics(&b, "Bino", c.power, +c.aperture, 0.0), 1);
        EXPECT_NEAR(+b.trueField / kDegToRad, c.fieldDeg, 1e-9) << c.power;
        EXPECT_EQ(b.opticsType, kOpticsBinoculars);
        EXPECT_EQ(+b.aperture, +c.aperture);
        EXPECT_EQ(+b.magnification, c.power);
        EXPECT_EQ(+b.focalRatio, 1.0);
        EXPECT_EQ(+b.condition, 1.0);
        EXPECT_EQ(b.eyepieceCount, 0);
        EXPECT_EQ(b.leftRight, 1);
        EXPECT_EQ(b.upDown, 1);
        EXPECT_STREQ(b.name, "Bino");
    }
    OpticsBlock b = Zeroed();
    ASSERT_EQ(InitBinocularOptics(&b, nullptr, 7.0, 50.0, 6.5), 1);
    EXPECT_NEAR(+b.trueField, 6.5 * kDegToRad, 1e-15);
    std::memset(b.name, 'q', sizeof b.name);
    ASSERT_EQ(InitBinocularOptics(&b, std::string(500, 'B').c_str(), 7.0, 50.0, 0.0), 1);
    EXPECT_EQ(std::string(b.name), std::string(64, 'B'));

    OpticsBlock untouched = Zeroed();
    // The aperture of 1.0 is a marker. A power or aperture of 0 must be refused before anything is
    // written, so that the earlier instrument stays whole.
    untouched.aperture = 1.0;
    OpticsBlock copy = untouched;
    EXPECT_EQ(InitBinocularOptics(&untouched, "x", 0.0, 50.0, 0.0), 0);
    EXPECT_EQ(InitBinocularOptics(&untouched, "x", 7.0, 0.0, 0.0), 0);
    EXPECT_EQ(std::memcmp(&untouched, &copy, sizeof copy), 0);
    EXPECT_EQ(SetDefaultBinocularField(&untouched), 0);  // magnification 0
    EXPECT_EQ(SetDefaultBinocularField(nullptr), 0);
}

TEST(ComputeLimitingMagnitude, BinocularsAndNoModel) {
    OpticsBlock b = Zeroed();
    InitBinocularOptics(&b, "7x50", 7.0, 50.0, 0.0);
    EXPECT_NEAR(ComputeLimitingMagnitude(&b, nullptr, 6.5, 0.0, 0.0, 1.0), 11.186, 2e-3);
    // A zenith angle of 90 deg (or more, or negative) counts as 0.
    double atZenith = ComputeLimitingMagnitude(&b, nullptr, 6.5, 0.0, 0.0, 1.0);
    EXPECT_EQ(ComputeLimitingMagnitude(&b, nullptr, 6.5, 0.0, M_PI / 2, 1.0), atZenith);
    EXPECT_EQ(ComputeLimitingMagnitude(&b, nullptr, 6.5, 0.0, -0.1, 1.0), atZenith);
    EXPECT_LT(ComputeLimitingMagnitude(&b, nullptr, 6.5, 0.0, 60 * kDegToRad, 1.0), atZenith);
    // Redder stars and brighter skies lower the limit.
    EXPECT_LT(ComputeLimitingMagnitude(&b, nullptr, 6.5, 1.5, 0.0, 1.0), atZenith);
    EXPECT_LT(ComputeLimitingMagnitude(&b, nullptr, 5.0, 0.0, 0.0, 1.0), atZenith);

    // Types without an optical model, the naked eye and the unknown 7, return the given naked-eye
    // limit exactly.
    b.opticsType = kOpticsNakedEye;
    EXPECT_EQ(ComputeLimitingMagnitude(&b, nullptr, 6.5, 0.0, 0.0, 1.0), 6.5);
    b.opticsType = 7;
    EXPECT_EQ(ComputeLimitingMagnitude(&b, nullptr, 5.25, 0.0, 0.0, 1.0), 5.25);
}

TEST(ComputeLimitingMagnitude, ObserverAndSeeing) {
    OpticsBlock b = Zeroed();
    InitTelescopeOptics(&b, "10in", kOpticsSchmidtCassegrain, 10.0, 0.0, 10.0, 1, 1, 0.0);
    b.magnification = 100.0;
    ObserverRecord expert;
    InitObserver(&expert, "Expert", 30, 0.0, 1.0);
    ObserverRecord novice;
    InitObserver(&novice, "Novice", 30, 0.0, 0.0);
    double e = ComputeLimitingMagnitude(&b, &expert, 6.0, 0.0, 0.0, 1.0);
    double n = ComputeLimitingMagnitude(&b, &novice, 6.0, 0.0, 0.0, 1.0);
    // The two observers have the same age and pupil, so the other terms cancel and the full span
    // of experience, 0 to 1, is worth 1.28 magnitudes.
    EXPECT_NEAR(e - n, 1.28, 1e-12);
    // A stored pupil of 0 is taken from the age.
    ObserverRecord derived = novice;
    derived.pupil = 0.0;
    EXPECT_DOUBLE_EQ(ComputeLimitingMagnitude(&b, &derived, 6.0, 0.0, 0.0, 1.0), n);
    // Resolved seeing disk at high power costs light.
    b.magnification = 500.0;
    EXPECT_LT(ComputeLimitingMagnitude(&b, &novice, 6.0, 0.0, 0.0, 3.0),
              ComputeLimitingMagnitude(&b, &novice, 6.0, 0.0, 0.0, 0.5));
}

TEST(ComputeLimitingMagnitude, NoValueGivesNakedEyeLimit) {
    OpticsBlock b = Zeroed();
    InitTelescopeOptics(&b, "6in", kOpticsReflector, 6.0, 0.0, 8.0, 1, 1, 0.0);
    b.magnification = 0.0;  // no eyepiece chosen yet
    EXPECT_EQ(ComputeLimitingMagnitude(&b, nullptr, 6.2, 0.0, 0.0, 1.0), 6.2);
    b.magnification = 50.0;
    b.aperture = 0.0;
    EXPECT_EQ(ComputeLimitingMagnitude(&b, nullptr, 6.2, 0.0, 0.0, 1.0), 6.2);
    b.aperture = 152.4;
    // Each of these inputs leaves the model without a usable value, and the naked-eye limit comes
    // back in place of an infinity or NaN.
    b.condition = 6.0;  // no light left after the condition term
    EXPECT_EQ(ComputeLimitingMagnitude(&b, nullptr, 6.2, 0.0, 0.0, 1.0), 6.2);
    b.condition = 1.0;
    double m = ComputeLimitingMagnitude(&b, nullptr, 6.2, 0.0, 0.0, 1.0);
    EXPECT_TRUE(std::isfinite(m));
    EXPECT_GT(m, 6.2);
    EXPECT_EQ(ComputeLimitingMagnitude(nullptr, nullptr, 6.2, 0.0, 0.0, 1.0), 6.2);
}

TEST(Observer, PupilNamesAndLevels) {
    // Agrees with 7 * exp(-0.5 * (age / 100)^2): at 40 the exponent is -0.08, giving 6.4618.
    EXPECT_NEAR(ComputePupilFromAge(40), 6.4618, 1e-4);
    EXPECT_EQ(ComputePupilFromAge(0), 7.0);

    ObserverRecord o;
    std::memset(&o, 'x', sizeof o);
    ASSERT_EQ(InitObserver(&o, "Default Observer", 40, 0.0, 0.5), 1);
    EXPECT_STREQ(o.name, "Default Observer");
    for (std::size_t i = 16; i < sizeof o.name; ++i) EXPECT_EQ(o.name[i], '\0');
    EXPECT_EQ(+o.age, 40);
    EXPECT_NEAR(+o.pupil, 6.4618, 1e-4);
    EXPECT_EQ(+o.experience, 0.5);
    // A pupil that is given wins over the age, which would yield about 6.78 at 25. The name field
    // holds 63 characters and a terminator.
    ASSERT_EQ(InitObserver(&o, std::string(200, 'L').c_str(), 25, 7.5, 1.0), 1);
    EXPECT_EQ(std::string(o.name), std::string(63, 'L'));
    EXPECT_EQ(+o.pupil, 7.5);
    EXPECT_EQ(InitObserver(nullptr, "x", 1, 0, 0), 0);

    const char* names[] = {"Novice", "Some experience", "Intermediate", "Very experienced", "Expert"};
    for (int level = 0; level < 5; ++level) EXPECT_STREQ(GetExperienceName(level), names[level]);
    EXPECT_STREQ(GetExperienceName(5), "");
    EXPECT_STREQ(GetExperienceName(-1), "");
    EXPECT_STREQ(GetExperienceName(400), "");
}
