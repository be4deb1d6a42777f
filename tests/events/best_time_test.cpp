// The best observing time of a span: peaks and their refinement, a score
// that has no peak, the night profile with the horizon profile, and what is
// left untouched when nothing is found.
#include "events/observability.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "astro/constants.h"
#include "finder/riseset.h"
#include "objects/identity.h"
#include "tests/events/events_fixtures.h"
#include "tests/fixtures/prefs_writer.h"

namespace {

using namespace ferrimo::test;

constexpr double kHalfHour = 0.020833333;
constexpr double kMinute = 1.0 / 1440.0;

// What FindBestObservingTime writes, with sentinels that show what it left.
struct Best {
    double jd = -7.0, ra = -7.0, dec = -7.0, darkness = -7.0, fraction = -7.0, meridian = -7.0;
    SkyRating rating = 7;
    int found = -1;
};

class BestTimeTest : public EventsFolders {
protected:
    void SetUp() override {
        EventsFolders::SetUp();
        site_ = MakeSite(0.0, 50.0);  // Greenwich meridian, zone 0, sea level
    }
    int Open(EphemerisContext& context, double jd, uint32_t type, uint32_t id, double span, double step = kHalfHour) {
        TimeContext start{};
        SetTimeContextJulianDay(&site_, &start, jd);
        return OpenEphemerisContext(&site_, &context, &start, step, span, type, id, 0.0, 0.0, kEphemerisApparent, 1,
                                    nullptr);
    }
    Best Find(double jd, uint32_t type, uint32_t id, double span, const uint8_t* profile = nullptr, int points = 0) {
        EphemerisContext context;
        Best best;
        EXPECT_EQ(Open(context, jd, type, id, span), 1);
        BodyPosition body;
        double values[kEphemerisValueCount];
        best.found = FindBestObservingTime(&context, &body, values, &best.jd, &best.ra, &best.dec, profile, points,
                                           &best.darkness, &best.fraction, &best.meridian, &best.rating);
        if (best.found) {
            const double at = context.time.date.julianDay;
            EXPECT_EQ(at, best.jd);  // the context is left at the best time
        }
        CloseEphemerisContext(&context);
        return best;
    }
    // The score of an object at an instant from the computed sky, with the
    // class and limits of its magnitude there.
    double ScoreAt(uint32_t type, uint32_t id, double jd) {
        EphemerisContext context;
        EXPECT_EQ(Open(context, jd, type, id, 0.0), 1);
        double values[kEphemerisValueCount], skyRa = 0, skyDec = 0;
        ComputeEphemerisPosition(&context, nullptr, values, nullptr, nullptr, &skyRa, &skyDec);
        double sunAlt, sunSep, moonAlt, moonFrac, moonSep, alt;
        ComputeSkyState(&site_, jd, skyRa, skyDec, &sunAlt, &sunSep, &moonAlt, &moonFrac, &moonSep, &alt, nullptr);
        double darkness, fraction, minAltitude, minDarkness;
        RateSkyConditions(&site_, sunAlt, sunSep, moonAlt, moonFrac, moonSep, alt, &darkness, &fraction);
        ComputeVisibilityLimits(values[kEphemerisMagnitude], &minAltitude, &minDarkness);
        return BlendVisibilityScore(darkness, fraction, minAltitude, minDarkness,
                                    ComputeVisibilityClass(type, values[kEphemerisMagnitude]));
    }
    double LocalHour(double jd) const {
        DateRecord date{};
        date.julianDay = jd;
        DateRecordFromJulianDay(&site_, &date);
        return date.localHours;
    }
};

constexpr double kMarch15 = 2460384.5;  // 2024 March 15, 0 h UT

TEST_F(BestTimeTest, TheSunPeaksAtItsHighest) {
    // The Sun scores its altitude fraction alone (class 8): the best time is
    // its culmination, found within a minute of the brute-force maximum.
    const Best best = Find(kMarch15 + 7.0 / 24.0, kObjectSolarSystem, kBodySun, 10.0 / 24.0);
    ASSERT_EQ(best.found, 1);
    double bruteTime = 0.0, bruteScore = -1.0;
    for (double jd = kMarch15 + 11.0 / 24.0; jd < kMarch15 + 13.5 / 24.0; jd += kMinute) {
        const double s = ScoreAt(kObjectSolarSystem, kBodySun, jd);
        if (s > bruteScore) {
            bruteScore = s;
            bruteTime = jd;
        }
    }
    EXPECT_NEAR(best.jd, bruteTime, 1.5 * kMinute);
    EXPECT_NEAR(best.fraction, bruteScore, 1e-6);
    EXPECT_EQ(best.rating >> 8, 0);  // daylight
    EXPECT_EQ(best.rating & 255, static_cast<int>(best.fraction * 256.0));
    EXPECT_NEAR(best.meridian, (90.0 - 50.0 - 2.0) / 90.0, 0.01);  // the Sun near -2 degrees
    EXPECT_NEAR(best.darkness, 0.0, 1e-12);
}

TEST_F(BestTimeTest, AScoreWithoutAPeakFindsNothing) {
    // The rising Sun of a morning only rises; a type-0 object (no class)
    // scores 0 throughout: neither has a peak, and nothing is written.
    const Best morning = Find(kMarch15 + 7.0 / 24.0, kObjectSolarSystem, kBodySun, 4.5 / 24.0);
    const Best level = Find(kMarch15, kObjectNone, 0, 1.0);
    for (const Best& b : {morning, level}) {
        EXPECT_EQ(b.found, 0);
        const Best untouched;
        EXPECT_EQ(b.jd, untouched.jd);
        EXPECT_EQ(b.ra, untouched.ra);
        EXPECT_EQ(b.darkness, untouched.darkness);
        EXPECT_EQ(b.fraction, untouched.fraction);
        EXPECT_EQ(b.meridian, untouched.meridian);
        EXPECT_EQ(b.rating, untouched.rating);
    }
    // The morning score is high at the end all the same.
    EXPECT_GT(ScoreAt(kObjectSolarSystem, kBodySun, kMarch15 + 11.5 / 24.0), 0.3);
}

// 2023 November 10 at noon UT: Jupiter, a week after opposition, is up
// all night and culminates near midnight.
constexpr double kJupiterNight = 2460259.0;

TEST_F(BestTimeTest, NightProfileDarkensAllButOneHour) {
    // 25 points an hour apart from noon; only point 16 (4:00) is dark. At
    // magnitude -2.9 Jupiter needs a darkness of 0.06: it scores only while
    // the local time rounds to that point, from 3:30, and sinks.
    std::vector<uint8_t> profile(25, 0);
    profile[16] = 255;
    const Best best = Find(kJupiterNight, kObjectSolarSystem, kBodyJupiter, 1.0, profile.data(), 25);
    ASSERT_EQ(best.found, 1);
    const double hour = LocalHour(best.jd);
    EXPECT_GE(hour, 3.5);
    EXPECT_LT(hour, 3.5 + 2.0 / 60.0);
    EXPECT_EQ(HourToSlot(WrapMorningHour(hour), 25), 16);

    // The whole night dark: the best time moves to the culmination, as
    // without a profile; a profile of fewer than two points counts as none.
    const std::vector<uint8_t> dark(25, 255);
    const Best culmination = Find(kJupiterNight, kObjectSolarSystem, kBodyJupiter, 1.0, dark.data(), 25);
    const Best computed = Find(kJupiterNight, kObjectSolarSystem, kBodyJupiter, 1.0);
    const Best onePoint = Find(kJupiterNight, kObjectSolarSystem, kBodyJupiter, 1.0, dark.data(), 1);
    ASSERT_EQ(culmination.found, 1);
    ASSERT_EQ(computed.found, 1);
    EXPECT_NEAR(culmination.jd, computed.jd, 3.0 * kMinute);
    EXPECT_EQ(onePoint.found, 1);
    EXPECT_EQ(onePoint.jd, computed.jd);
    EXPECT_EQ(onePoint.rating, computed.rating);
}

TEST_F(BestTimeTest, HorizonProfileHidesTheLowHours) {
    // A 40-degree wall all round: at 3:30 Jupiter stands lower, so with the
    // night profile of one dark hour nothing scores at all.
    std::vector<uint8_t> profile(25, 0);
    profile[16] = 255;
    ASSERT_TRUE(WriteHorizonProfileFile("user/horizons/test site.bin",
                                        FlatProfilePoints(40.0 * kDegToRad, site_.latitude, site_.horizonDip)));
    EXPECT_EQ(Find(kJupiterNight, kObjectSolarSystem, kBodyJupiter, 1.0, profile.data(), 25).found, 0);
    // A low wall does not hide it.
    ASSERT_TRUE(WriteHorizonProfileFile("user/horizons/test site.bin",
                                        FlatProfilePoints(5.0 * kDegToRad, site_.latitude, site_.horizonDip)));
    EXPECT_EQ(Find(kJupiterNight, kObjectSolarSystem, kBodyJupiter, 1.0, profile.data(), 25).found, 1);
}

TEST_F(BestTimeTest, RefinementRestoresTheContext) {
    EphemerisContext context;
    ASSERT_EQ(Open(context, kJupiterNight + 0.4, kObjectSolarSystem, kBodyJupiter, 1.0), 1);
    const TimeContext before = context.time;
    const double step = context.step;
    ObservingScore score;
    score.perStepClass = true;
    double values[kEphemerisValueCount] = {};
    double jd = 0.0, best = -1.0;
    RefineBestObservingTime(&context, &score, nullptr, values, &jd, &best);
    EXPECT_EQ(std::memcmp(&before, &context.time, sizeof before), 0);
    EXPECT_EQ(context.step, step);
    // Jupiter is rising: the passes walk on to a later, higher point.
    const double start = before.date.julianDay;
    EXPECT_GT(jd, start);
    EXPECT_GT(best, ScoreAt(kObjectSolarSystem, kBodyJupiter, start));
    EXPECT_NEAR(best, ScoreAt(kObjectSolarSystem, kBodyJupiter, jd), 1e-12);
    FindBestObservingTime(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                          nullptr);
}

}  // namespace
