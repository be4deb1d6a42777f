// The evaluation of observing lists: night profiles, the visibility of one
// object under the criteria, its best time and window, and the iterator with
// its cache in the list file.
#include "logbook/listeval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "astro/constants.h"
#include "events/observability.h"
#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "finder/dispatch.h"
#include "finder/sunmoon.h"
#include "logbook/lists.h"
#include "tests/astro/context_fixtures.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/log_files.h"
#include "tests/logbook/list_state.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"

using namespace ferrimo::test;

namespace {

// A constellationFilter of 255 lets a record of any constellation through and a classFilter of 0
// one of any class, so a test sets only the filter it is about. The hours in start and end are
// given together with the matching kCriteriaWindowStart and kCriteriaWindowEnd bits in flags.
ObservingCriteria Criteria(uint8_t horizon, uint8_t darkness, uint16_t flags = 0, float start = 0, float end = 0) {
    ObservingCriteria c;
    std::memset(&c, 0, sizeof c);
    c.horizonMode = horizon;
    c.darknessMode = darkness;
    c.windowStart = start;
    c.windowEnd = end;
    c.constellationFilter = 255;
    c.classFilter = 0;
    c.flags = flags;
    return c;
}

TEST(NightProfiles, SlotsHoursAndValues) {
    // The bytes are fractions of 255, so the five slots hold 0.0, 0.2, 0.4, 0.8 and 1.0.
    const uint8_t profile[5] = {0, 51, 102, 204, 255};
    // The slots spread evenly from noon (12) to the next noon (36). Five of them stand 24 / 4 = 6
    // hours apart, which puts slot 3 at 12 + 3 * 6 = 30.
    EXPECT_DOUBLE_EQ(NightSlotHour(0, 5), 12.0);
    EXPECT_DOUBLE_EQ(NightSlotHour(3, 5), 30.0);
    EXPECT_DOUBLE_EQ(NightSlotHour(4, 5), 36.0);
    // Fewer than two points have no spacing.
    EXPECT_DOUBLE_EQ(NightSlotHour(3, 1), 12.0);
    EXPECT_DOUBLE_EQ(NightSlotHour(3, 0), 12.0);

    // A slot outside the profile and a null profile both read as 0.0, so a caller gets a value and
    // not an error.
    EXPECT_DOUBLE_EQ(NightProfileValue(1, profile, 5), 0.2);
    EXPECT_DOUBLE_EQ(NightProfileValue(-1, profile, 5), 0.0);
    EXPECT_DOUBLE_EQ(NightProfileValue(5, profile, 5), 0.0);
    EXPECT_DOUBLE_EQ(NightProfileValue(0, nullptr, 5), 0.0);

    // The hour is turned into the nearest slot. With five slots, 14.99 gives 2.99 / 6 = 0.498 and
    // stays at slot 0, while 15.0 gives exactly 0.5 and goes up to slot 1. The clock hour 3.0 is
    // taken as 27, which gives 15 / 6 = 2.5, so slot 3 and 204 / 255 = 0.8.
    const struct {
        double hour;
        int32_t n;
        double value;
    } cases[] = {
        {12.0, 5, 0.0},         {14.99, 5, 0.0},    {15.0, 5, 0.2},   // halves away from zero
        {3.0, 5, 0.8},                                                // a clock hour: 27
        {40.0, 5, 1.0},         {-30.0, 5, 0.0},                      // clamped
        {std::nan(""), 5, 0.0}, {INFINITY, 5, 0.0},                   // slot 0
        {20.0, 1, 0.0},         {20.0, 0, 0.0},     {20.0, -3, 0.0},  // no profile
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(NightProfileValueAt(c.hour, profile, c.n), c.value) << c.hour;
    EXPECT_DOUBLE_EQ(NightProfileValueAt(20.0, nullptr, 5), 0.0);
    // One point is not a profile: two are the fewest that have a spacing between them.
    EXPECT_EQ(HasNightProfile(profile, 1), 0);
    EXPECT_EQ(HasNightProfile(profile, 2), 1);
}

// For a star the threshold is (30 + magnitude) / 14 - 1.928, held between 0 and 0.98. Magnitude -5
// gives 1.786 - 1.928, below zero, so 0; magnitude 14 gives 3.143 - 1.928 = 1.215, so 0.98. A
// solar system body follows the star's formula even with a size, while a galaxy with a size has
// its own, with the same upper limit.
TEST(ObservingWindow, DarknessThresholds) {
    const struct {
        double magnitude, size;
        uint32_t type;
        double thr;
    } cases[] = {
        {10.0, 0, kObjectStar, 40.0 / 14.0 - 1.928},
        {0.0, 0, kObjectStar, 30.0 / 14.0 - 1.928},
        {-5.0, 0, kObjectStar, 0.0},
        {14.0, 0, kObjectStar, 0.98},
        {10.0, 5.0f, kObjectSolarSystem, 40.0 / 14.0 - 1.928},
        {10.0, 5.0f, kObjectGalaxy, 23.0 / 27.67},
        {99.9, 5.0f, kObjectGalaxy, 0.98},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(WindowDarknessThreshold(c.magnitude, c.size, c.type), c.thr, 1e-12) << c.magnitude;
    // The same values again as plain decimals, so that a slip made both in the formula and in the
    // table above would still show. The galaxy has size 3 here and 5 above with the same result:
    // between these two the size makes no difference.
    EXPECT_NEAR(WindowDarknessThreshold(10.0, 0, kObjectStar), 0.9291, 1e-4);
    EXPECT_NEAR(WindowDarknessThreshold(0.0, 0, kObjectStar), 0.2148, 1e-4);
    EXPECT_NEAR(WindowDarknessThreshold(10.0, 3.0, kObjectGalaxy), 0.8312, 1e-4);
}

// Gives each test the ephemeris, a working directory with an empty user folder, and fault counters
// at zero. TearDown undoes this in reverse order, so the directory is gone before the base class
// cleans up.
class Evaluation : public CommittedEphemeris {
protected:
    void SetUp() override {
        CommittedEphemeris::SetUp();
        dir_ = std::make_unique<TempWorkDir>();
        std::filesystem::create_directory("user");
        // Clears a fault left armed and the count of calls, since both would otherwise carry over
        // into this test.
        StoreFaultReset();
    }
    void TearDown() override {
        StoreFaultReset();
        dir_.reset();
        CommittedEphemeris::TearDown();
    }
    // A fixed J2000 position reloaded for the site and night.
    static ObjectRecord Fixed(double raHours, double decDeg, LocationRecord& site, TimeContext& date) {
        ObjectRecord r;
        std::memset(&r, 0, sizeof r);
        MakeFixedPositionRecord(&r, raHours * kHourToRad, decDeg * kDegToRad, 0, 0);
        // This has to be EXPECT and not ASSERT: the fatal macros return without a value, which
        // does not compile in a function that returns a record.
        EXPECT_EQ(ReloadObject(&r, 0.0, &site, &date), 1);
        return r;
    }
    // Held by pointer so that SetUp and TearDown decide when the directory comes and goes, not the
    // construction of the fixture.
    std::unique_ptr<TempWorkDir> dir_;
};

TEST_F(Evaluation, FiltersAndTheCasesWithoutComputation) {
    LocationRecord site = MakeSite(0.0, 50.0);
    TimeContext date = LocalContext(site, 1, 15, 2024, 21.0);
    ObservingCriteria none = Criteria(0, 0);
    // A record that no finder could reload: nothing is computed.
    ObjectRecord bare;
    ClearObjectRecord(&bare);
    bare.objectType = 0;
    // Starts at 0 so that the 1 checked below can only come from the call.
    bare.visibility = 0;
    // With nothing to compute, the object counts as visible: the result is 1 and the record's byte
    // says the same.
    EXPECT_EQ(EvaluateObjectVisibility(&site, &date, &bare, &none, nullptr, nullptr, 0, nullptr), 1);
    EXPECT_EQ(bare.visibility, 1);
    // Without a site: -1 after the filters.
    EXPECT_EQ(EvaluateObjectVisibility(nullptr, &date, &bare, &none, nullptr, nullptr, 0, nullptr), -1);

    // The constellation and class filters set byte 206 first.
    ObservingCriteria filtered = none;
    // The filter asks for constellation 7 and the record has 8, so the verdict is 0 although the
    // same record passed without a filter.
    filtered.constellationFilter = 7;
    bare.constellation = 8;
    EXPECT_EQ(EvaluateObjectVisibility(&site, &date, &bare, &filtered, nullptr, nullptr, 0, nullptr), 0);
    EXPECT_EQ(bare.visibility, 0);
    bare.constellation = 7;
    filtered.classFilter = kClassGalaxy;
    bare.classFlags = kClassStar;
    // The site is null here, yet the result is 0 and not -1: a record that a filter rejects is
    // settled before the site is looked at.
    EXPECT_EQ(EvaluateObjectVisibility(nullptr, &date, &bare, &filtered, nullptr, nullptr, 0, nullptr), 0);
    bare.classFlags = kClassGalaxy | kClassQuasar;
    // One shared class bit is enough to pass the class filter; the additional quasar bit does no
    // harm. The missing site is then what gives -1.
    EXPECT_EQ(EvaluateObjectVisibility(nullptr, &date, &bare, &filtered, nullptr, nullptr, 0, nullptr), -1);
    // The byte keeps the filters' verdict, 1, even though the call itself returned -1.
    EXPECT_EQ(bare.visibility, 1);
}

TEST_F(Evaluation, NeverRisesWithoutADate) {
    ObservingCriteria crit = Criteria(1, 0);
    // The highest altitude an object reaches is 90 - |latitude - declination|. For 40 and -80 that
    // is -30, so it never rises; for 40 and -49 it is 1 degree, just enough. The southern rows
    // mirror these numbers.
    const struct {
        double latitude, declination;
        int visible;
    } cases[] = {
        {40.0, -80.0, 0},
        {40.0, -49.0, 1},
        {40.0, 80.0, 1},
        // A southern site: the northern sky is the one that never rises.
        {-40.0, 80.0, 0},
        {-40.0, 49.0, 1},
        {-40.0, -80.0, 1},
    };
    for (const auto& c : cases) {
        LocationRecord site = MakeSite(0.0, c.latitude);
        ObjectRecord r;
        ClearObjectRecord(&r);
        r.declination = c.declination * kDegToRad;
        // With a null date no rise or set can be worked out for a night, so latitude and
        // declination alone must decide.
        EXPECT_EQ(EvaluateObjectVisibility(&site, nullptr, &r, &crit, nullptr, nullptr, 0, nullptr), c.visible)
            << c.latitude << " " << c.declination;
        EXPECT_EQ(r.visibility, c.visible);
    }
}

TEST_F(Evaluation, AltitudeModesAtTransitWithANightProfile) {
    LocationRecord site = MakeSite(0.0, 50.0);
    TimeContext date = LocalContext(site, 1, 15, 2024, 21.0);
    std::vector<uint8_t> dark(25, 255);
    // At latitude 50 a declination of -20 transits at 90 - 70 = 20 degrees, and 20 / 90 = 0.22;
    // declination 0 transits at 40 degrees, 0.44. Mode 3 separates the two, and so do modes 5 and
    // 6 at 20 degrees. The profile is 255 throughout, so darkness never causes a failure here.
    const struct {
        uint8_t mode;
        double declination;
        int passes;
    } cases[] = {
        {3, -20.0, 0}, {3, 0.0, 1},                                // fractions 0.22 and 0.44
        {4, -20.0, 1}, {4, 0.0, 1},   {4, 30.0, 1}, {4, 80.0, 1},  // both fractions equal at transit
        {5, -20.0, 0}, {6, -20.0, 1},
    };
    for (const auto& c : cases) {
        ObjectRecord r = Fixed(3.0, c.declination, site, date);
        ObservingCriteria crit = Criteria(c.mode, 2);
        // Set to 0 first, so that a passing case shows that the call writes the byte.
        r.visibility = 0;
        const double transit = r.transitTime;
        // The hour goes through WrapMorningHour because the profile runs from 12 to 36: a transit
        // after midnight has to be counted on past 24.
        EXPECT_EQ(TestObjectAt(&site, &date, &r, &crit, nullptr, WrapMorningHour(transit), dark.data(), 25), c.passes)
            << int(c.mode) << " " << c.declination;
        EXPECT_EQ(r.visibility, c.passes);
    }
    // A dark profile fails darkness mode 2 where a bright one passes.
    std::vector<uint8_t> twilight(25, 249);  // 0.976
    ObjectRecord r = Fixed(3.0, 0.0, site, date);
    ObservingCriteria crit = Criteria(3, 2);
    // This is the {3, 0.0} row of the table with only the profile changed, so the altitude is
    // known to pass and the failure comes from 249 / 255 = 0.976 alone.
    EXPECT_EQ(TestObjectAt(&site, &date, &r, &crit, nullptr, WrapMorningHour(r.transitTime), twilight.data(), 25), 0);
}

TEST_F(Evaluation, WinterNightAtFiftyNorth) {
    LocationRecord site = MakeSite(0.0, 50.0);
    TimeContext date = LocalContext(site, 1, 15, 2024, 21.0);
    ObservingCriteria crit = Criteria(1, 2);
    SunMoonTimes times;
    ASSERT_EQ(ComputeSunMoonTimes(&site, &date, times), 1);

    // At latitude 50 this object stays at least 20 degrees below the horizon (90 - 110 = -20), so
    // the night's darkness does not matter.
    ObjectRecord south = Fixed(3.0, -60.0, site, date);
    EXPECT_EQ(EvaluateObjectVisibility(&site, &date, &south, &crit, nullptr, nullptr, 0, times), 0);
    EXPECT_EQ(south.visibility, 0);

    // At declination 89 the object stays about 49 to 51 degrees up all night, so darkness and not
    // the horizon limits its window. The two right ascensions put its transit at different times
    // of the night.
    for (double ra : {3.0, 9.0}) {
        SCOPED_TRACE(ra);
        ObjectRecord polar = Fixed(ra, 89.0, site, date);
        ASSERT_EQ(EvaluateObjectVisibility(&site, &date, &polar, &crit, nullptr, nullptr, 0, times), 1);
        // The best time has to be worked out before the window: EvaluateObservingWindow refuses a
        // record whose bestTime is -1.
        ASSERT_EQ(EvaluateBestTime(&polar, &site, &date, nullptr, 0), 1);
        // The unary plus hands the macro a copy of the field, where the bare name would bind a
        // reference to it inside the record.
        ASSERT_NE(+polar.bestTime, -1.0f);
        ASSERT_EQ(EvaluateObservingWindow(&polar, &site, &date, &crit, nullptr, 0, times), 1);
        // The window lies in the dark part of the night.
        const double from = WrapMorningHour(times[kEveningTwilight]) - 0.01;
        // The margin of 0.01 hour is 36 seconds, room for rounding at either end of the dark
        // hours.
        const double to = WrapMorningHour(times[kMorningTwilight]) + 0.01;
        EXPECT_GE(WrapMorningHour(polar.windowStart), from);
        EXPECT_LE(WrapMorningHour(polar.windowEnd), to);
        // Both sides are wrapped because a window can cross midnight: 23 to 2 compares rightly
        // only as 23 to 26.
        EXPECT_LE(WrapMorningHour(polar.windowStart), WrapMorningHour(polar.bestTime));
        EXPECT_GE(WrapMorningHour(polar.windowEnd), WrapMorningHour(polar.bestTime));
    }

    // 179 and 183 are the rise and set at 30 degrees.
    ObjectRecord mid = Fixed(5.0, 20.0, site, date);
    ASSERT_EQ(EvaluateBestTime(&mid, &site, &date, nullptr, 0), 1);
    ASSERT_EQ(EvaluateObservingWindow(&mid, &site, &date, &crit, nullptr, 0, times), 1);
    // ComputeObjectRiseTransitSet writes its results into the record it is given, so it works on a
    // copy and mid keeps its own riseTime and setTime. This object transits at 60 degrees, so it
    // does cross 30.
    ObjectRecord copy = mid;
    ASSERT_EQ(ComputeObjectRiseTransitSet(&site, &date, 30.0 * kDegToRad, &copy), 1);
    EXPECT_EQ(+mid.rise30, +copy.riseTime);
    EXPECT_EQ(+mid.set30, +copy.setTime);

    // The same with a night profile: no computed darkness, the same verdicts.
    std::vector<uint8_t> profile(49);
    // 49 points over 24 hours make a slot every half hour.
    ASSERT_EQ(ComputeNightDarknessProfile(&site, &date.date, profile.data(), 49), 1);
    ObjectRecord polar = Fixed(9.0, 89.0, site, date);
    EXPECT_EQ(EvaluateObjectVisibility(&site, &date, &polar, &crit, nullptr, profile.data(), 49, times), 1);
    south = Fixed(3.0, -60.0, site, date);
    EXPECT_EQ(EvaluateObjectVisibility(&site, &date, &south, &crit, nullptr, profile.data(), 49, times), 0);
}

TEST_F(Evaluation, WindowEdgesAndWrappedScans) {
    LocationRecord site = MakeSite(0.0, 50.0);
    TimeContext date = LocalContext(site, 1, 15, 2024, 21.0);
    // A night dark from 19 to 29 only; the Sun and Moon times say so too.
    std::vector<uint8_t> profile(25, 0);
    // With 25 slots each is one hour, slot k standing at 12 + k, so 7 to 17 are the hours 19 to
    // 29.
    for (int k = 7; k <= 17; ++k) profile[k] = 255;
    SunMoonTimes times = {7.0, 12.0, 17.0, 5.5, 19.0, -1.0, -1.0, -1.0};
    // At latitude 50 its lowest altitude is 60 - 40 = 20 degrees, so it is never below the horizon
    // and the verdicts below turn on the darkness and the window.
    ObjectRecord r = Fixed(3.0, 60.0, site, date);  // circumpolar

    // The end alone at exactly 12.0: tested once, then the wrapped scan.
    ObservingCriteria noon = Criteria(1, 0, kCriteriaWindowEnd, 0, 12.0f);
    EXPECT_EQ(EvaluateObjectVisibility(&site, &date, &r, &noon, nullptr, profile.data(), 25, times), 1);
    noon.darknessMode = 2;
    // Noon itself is slot 0 and bright. The result is 0 although hours 19 to 29 are dark: with the
    // end at 12.0 they do not count.
    EXPECT_EQ(EvaluateObjectVisibility(&site, &date, &r, &noon, nullptr, profile.data(), 25, times), 0);

    // Window hours that are not clock hours count as not given.
    for (float bad : {INFINITY, -INFINITY, NAN, 1e30f, -3.0f, 25.0f}) {
        // Both edges get the bad value and darkness is required, so a pass means that the dark
        // hours were still searched. 25.0 and -3.0 are finite but lie outside the clock.
        ObservingCriteria crit = Criteria(1, 2, kCriteriaWindowStart | kCriteriaWindowEnd, bad, bad);
        EXPECT_EQ(EvaluateObjectVisibility(&site, &date, &r, &crit, nullptr, profile.data(), 25, times), 1) << bad;
    }
    // A window inside the dark hours passes; one in daylight does not.
    ObservingCriteria evening = Criteria(1, 2, kCriteriaWindowStart | kCriteriaWindowEnd, 20.0f, 23.0f);
    EXPECT_EQ(EvaluateObjectVisibility(&site, &date, &r, &evening, nullptr, profile.data(), 25, times), 1);
    // Hours 13 to 15 are slots 1 to 3, which hold 0, while the evening window above falls on slots
    // 8 to 11, which hold 255.
    ObservingCriteria day = Criteria(1, 2, kCriteriaWindowStart | kCriteriaWindowEnd, 13.0f, 15.0f);
    EXPECT_EQ(EvaluateObjectVisibility(&site, &date, &r, &day, nullptr, profile.data(), 25, times), 0);

    // No best time, or a profile that is never cleared: no window.
    ObjectRecord noBest = r;
    noBest.bestTime = -1.0f;
    // A refused window leaves both edges at -1 and not at values from an earlier evaluation.
    EXPECT_EQ(EvaluateObservingWindow(&noBest, &site, &date, &evening, profile.data(), 25, times), 0);
    EXPECT_EQ(+noBest.windowStart, -1.0f);
    EXPECT_EQ(+noBest.windowEnd, -1.0f);
    ObjectRecord hidden = r;
    // A usable best time, so that the refusal can only come from the horizon fields set next.
    hidden.bestTime = 22.0f;
    hidden.horizonRise = hidden.horizonSet = -2.0f;
    EXPECT_EQ(EvaluateObservingWindow(&hidden, &site, &date, &evening, profile.data(), 25, times), 0);
    EXPECT_EQ(+hidden.windowEnd, -1.0f);
}

TEST_F(Evaluation, BestTimeOfSolarSystemBodiesAndAMissingEphemeris) {
    LocationRecord site = MakeSite(0.0, 50.0);
    TimeContext date = LocalContext(site, 1, 15, 2024, 21.0);
    // Jupiter stands in the evening sky of that night.
    ObjectRecord jupiter;
    ClearObjectRecord(&jupiter);
    jupiter.objectType = kObjectSolarSystem;
    jupiter.objectId = 5;
    ASSERT_EQ(ReloadObject(&jupiter, 0.0, &site, &date), 1);
    ASSERT_EQ(EvaluateBestTime(&jupiter, &site, &date, nullptr, 0), 1);
    const double best = jupiter.bestTime;
    EXPECT_GT(WrapMorningHour(best), 17.0);
    EXPECT_LT(WrapMorningHour(best), 24.0);
    EXPECT_NE(+jupiter.skyRating, 0);

    // An object that cannot be opened keeps its best time.
    ObjectRecord lost;
    ClearObjectRecord(&lost);
    // The user folder is empty, so there is no such comet to open. The odd values 21.5 and 77
    // would show if the call cleared or recomputed either field before it gave up.
    lost.objectType = kObjectUserComet;
    lost.objectId = 4000;
    lost.bestTime = 21.5f;
    lost.skyRating = 77;
    EXPECT_EQ(EvaluateBestTime(&lost, &site, &date, nullptr, 0), -1);
    EXPECT_EQ(+lost.bestTime, 21.5f);
    EXPECT_EQ(+lost.skyRating, 77);
}

// ---- The iterator ----

uint8_t GetU8(const std::string& bytes, std::size_t offset) { return static_cast<uint8_t>(bytes.at(offset)); }

// Runs the iterator over one stored list with a fixed site, night and criteria, so that a second
// pass differs from the first only by what the first left in the list file.
class ListPass : public Evaluation {
protected:
    void SetUp() override {
        Evaluation::SetUp();
        site_ = MakeSite(0.0, 50.0);
        date_ = LocalContext(site_, 1, 15, 2024, 21.0);
        crit_ = Criteria(1, 2);
        profile_.resize(49);
        ASSERT_EQ(ComputeNightDarknessProfile(&site_, &date_.date, profile_.data(), 49), 1);
        ASSERT_EQ(ComputeSunMoonTimes(&site_, &date_, times_), 1);
        MakeList();
    }
    void MakeList() {
        const uint32_t stamp[2] = {0, 0};
        // The tests open slot 0 by number, so the list must be the first one created; a rebuild
        // therefore has to clear user/lists beforehand.
        ASSERT_EQ(CreateList("Winter", stamp), 0);
        uint16_t count = 0;
        StoreStream list = OpenList(0, &count);
        ASSERT_NE(list.get(), nullptr);
        ASSERT_EQ(SeekFirstListRecord(list.get()), 1);
        // Visible: +89 and +40 at 3h; never up: -60; shown unevaluated: 255.
        for (double dec : {89.0, -60.0, 40.0, 10.0}) {
            ObjectRecord r;
            std::memset(&r, 0, sizeof r);
            MakeFixedPositionRecord(&r, 3.0 * kHourToRad, dec * kDegToRad, 0, 0);
            // Set after MakeFixedPositionRecord, so that filling in the position cannot overwrite
            // it.
            if (dec == 10.0) r.visibility = 255;
            ASSERT_EQ(AppendListRecord(list.get(), &r, &count), 1);
        }
        // AppendListRecord only advances the caller's count; closing the list with that count is
        // what makes the new records part of it.
        ASSERT_EQ(CloseList(list, 0, count), 1);
    }
    // One pass: the indexes shown, then the end result.
    std::vector<int> Pass(int32_t* cancel = nullptr, int stopAfter = 100) {
        // Returns -9 when the list does not open and -8 when the evaluation does not start;
        // neither can be taken for a record number or for the iterator's own 0 and -1.
        uint16_t count = 0;
        StoreStream list = OpenList(0, &count);
        std::vector<int> shown;
        if (!list) return {-9};
        ListEvaluation state;
        const long callsBefore = StoreFaultCalls();
        if (!BeginListEvaluation(list.get(), &site_, &date_, &crit_, 100.0, count, 0, cancel, &state)) {
            StoreClose(list);
            return {-8};
        }
        reevaluated_ = state.reevaluateAll;
        int r = 0;
        do {
            // A positive result is the number of the record shown, counted from 1; 0 is the end of
            // the list and -1 a pass broken off. The result that ends the loop is stored too, so
            // back() tells how the pass went.
            r = NextVisibleListObject(list.get(), &state, profile_.data(), 49, times_);
            shown.push_back(r);
            // Raised after the first object is shown, so the cancel is met in the middle of a pass
            // and not at its start.
            if (cancel && shown.size() == 1) *cancel = 1;
        } while (r > 0 && static_cast<int>(shown.size()) < stopAfter);
        // Taken before StoreClose, so that only the calls of the evaluation itself are counted.
        passCalls_ = StoreFaultCalls() - callsBefore;
        StoreClose(list);
        return shown;
    }
    std::string Records() { return ListRecordsState(ListFileName(0), 4, true); }

    LocationRecord site_;
    TimeContext date_;
    ObservingCriteria crit_;
    std::vector<uint8_t> profile_;
    SunMoonTimes times_;
    uint8_t reevaluated_ = 0;
    long passCalls_ = 0;
};

TEST_F(ListPass, TheCacheSparesTheSecondPass) {
    // Record 2, at -60 degrees, is passed over, and record 4 is shown because of its 255.
    EXPECT_EQ(Pass(), (std::vector<int>{1, 3, 4, 0}));
    EXPECT_EQ(reevaluated_, 1);
    const std::string records = Records();
    EXPECT_EQ(GetU8(records, 43), 0);  // valid for this night now
    // Bit 2 of byte 120 marks a record still to be evaluated: it is gone from the first three,
    // while the fourth, never evaluated, keeps it.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(GetU8(records, 44 + 224 * i + 120) & 2, 0) << i;
    EXPECT_NE(GetF64(records, 2), 0.0);
    // The shown-unevaluated record was not evaluated.
    EXPECT_EQ(GetU8(records, 44 + 3 * 224 + 206), 255);
    EXPECT_EQ(GetU8(records, 44 + 3 * 224 + 120), 2);

    // The same night and site: no write-side call at all.
    StoreFaultReset();
    EXPECT_EQ(Pass(), (std::vector<int>{1, 3, 4, 0}));
    EXPECT_EQ(reevaluated_, 0);
    EXPECT_EQ(passCalls_, 0);
    EXPECT_EQ(Records(), records);
}

TEST_F(ListPass, ALoggedObjectRewritesOnlyItsRecord) {
    // Jupiter as a fifth record, beside the four fixed positions.
    uint16_t count = 0;
    StoreStream list = OpenList(0, &count);
    ASSERT_NE(list.get(), nullptr);
    // The count, 4, is also the index just past the last record, so the append adds a fifth and
    // overwrites none.
    ASSERT_EQ(SeekListRecord(list.get(), count), 1);
    ObjectRecord jupiter;
    std::memset(&jupiter, 0, sizeof jupiter);
    ClearObjectRecord(&jupiter);
    jupiter.objectType = kObjectSolarSystem;
    jupiter.objectId = 5;
    jupiter.classFlags = ClassFlagsFromType(kObjectSolarSystem, 0, 0, 0);
    ASSERT_EQ(AppendListRecord(list.get(), &jupiter, &count), 1);
    ASSERT_EQ(CloseList(list, 0, count), 1);
    auto records = [] { return ListRecordsState(ListFileName(0), 5, true); };

    ASSERT_EQ(Pass().back(), 0);
    // The second pass runs on a valid cache, so the snapshot below is of a file that a further
    // pass would leave alone.
    ASSERT_EQ(Pass().back(), 0);
    const std::string before = records();
    EXPECT_EQ(GetU8(before, 44 + 4 * 224 + 207) & 0x80, 0);

    LogEntryFixture entry;
    entry.type = kObjectSolarSystem;
    entry.id = 5;
    // The same class flags as the record in the list, so that the log entry and the record
    // describe the same object.
    entry.mask = ClassFlagsFromType(kObjectSolarSystem, 0, 0, 0);
    LogEntryRecord rec = LogRecordOf(entry);
    ASSERT_GE(AddLogEntry(&rec, nullptr), 0);

    // The third pass: Jupiter's record gains its logged bit, and nothing
    // else of the file changes.
    StoreFaultReset();
    ASSERT_EQ(Pass().back(), 0);
    EXPECT_GT(passCalls_, 0);
    const std::string after = records();
    ASSERT_EQ(after.size(), before.size());
    // 44 + 4 * 224 = 940 is where Jupiter's record begins; the logged bit is in byte 207 of it.
    const std::size_t jupiterAt = 44 + 4 * 224;
    EXPECT_EQ(after.substr(0, jupiterAt), before.substr(0, jupiterAt));
    EXPECT_EQ(GetU8(after, jupiterAt + 207), GetU8(before, jupiterAt + 207) | 0x80);
    std::string expected = before;
    expected[jupiterAt + 207] = static_cast<char>(GetU8(before, jupiterAt + 207) | 0x80);
    EXPECT_EQ(after, expected);

    // Once more: the bit holds, nothing is written.
    StoreFaultReset();
    ASSERT_EQ(Pass().back(), 0);
    EXPECT_EQ(passCalls_, 0);
    EXPECT_EQ(records(), after);
}

TEST_F(ListPass, ACancelledPassLeavesTheCacheInvalid) {
    int32_t cancel = 0;
    EXPECT_EQ(Pass(&cancel), (std::vector<int>{1, -1}));
    // Byte 43 is 1 while an evaluation is unfinished and goes to 0 only when a pass reaches the
    // end, so a broken pass cannot pass for a finished one.
    EXPECT_EQ(GetU8(Records(), 43), 1);
    // The next pass for the same night evaluates every record again.
    EXPECT_EQ(Pass(), (std::vector<int>{1, 3, 4, 0}));
    EXPECT_EQ(reevaluated_, 1);
    EXPECT_EQ(GetU8(Records(), 43), 0);
}

TEST_F(ListPass, AFailedRecordWriteEndsThePass) {
    // Every write-side call of the first pass made to fail in turn: each
    // record either old or evaluated, and byte 43 is 1 unless the pass
    // completed.
    const std::string before = Records();
    ASSERT_EQ(Pass().back(), 0);
    const std::string after = Records();
    // The counter has run since SetUp, so this includes the calls that built the list and is more
    // than the pass makes. The surplus values of k never fire and are skipped below.
    const long calls = StoreFaultCalls();
    for (long k = 1; k <= calls; ++k) {
        std::filesystem::remove_all("user/lists");
        // Rebuilt before the fault is armed, so that call k is counted from the start of the pass.
        // The new list has to match the first byte for byte, as the records are compared with
        // before.
        MakeList();
        StoreFaultReset();
        StoreFaultArm(k, kStoreFaultSingle, 0);
        const std::vector<int> shown = Pass();
        // Read before the reset, which clears the fault's state.
        const bool fired = StoreFaultFired();
        StoreFaultReset();
        const std::string now = Records();
        if (!fired) continue;
        if (shown.back() == 0) {  // a fault the pass does not depend on (a pid file not made)
            EXPECT_EQ(now, after) << k;
            continue;
        }
        EXPECT_EQ(GetU8(now, 43), 1) << k;
        for (int i = 0; i < 4; ++i) {
            const std::string rec = now.substr(44 + 224 * i, 224);
            EXPECT_TRUE(rec == before.substr(44 + 224 * i, 224) || rec == after.substr(44 + 224 * i, 224)) << k;
        }
    }
}

TEST_F(ListPass, FaultTableOfAPass) {
    // A pass ends at its first failed write: the records written by then are
    // evaluated, the rest old, and the header names the new night with byte
    // 43 = 1 (or is old when its own write failed).
    auto setup = [this] {
        std::filesystem::create_directory("user");
        EnsureLogClassFiles();  // the pass's own writes only
        MakeList();
    };
    auto run = [this] { return Pass().back() == 0 ? 1 : 0; };
    auto state = [this] { return Records(); };
    auto partly = [](int, const std::string& before, const std::string& after, const std::string& now) {
        if (now.size() != after.size() || before.size() != after.size()) return false;
        const std::string header = now.substr(0, 44);
        // The header in the middle of a pass: that of the finished one, with byte 43 still 1.
        std::string pending = after.substr(0, 44);
        pending[43] = 1;
        if (header != pending && header != before.substr(0, 44)) return false;
        // Each record is judged by itself and must be wholly old or wholly new; a mixture of the
        // two would be a torn write.
        for (std::size_t at = 44; at < now.size(); at += 224) {
            const std::string rec = now.substr(at, 224);
            if (rec != before.substr(at, 224) && rec != after.substr(at, 224)) return false;
        }
        return true;
    };
    RunFaultTable({{"evaluation pass", setup, run, state, true, partly}});
}

TEST_F(ListPass, RefusalsAndAShortHeader) {
    ListEvaluation state;
    // The state has not been through BeginListEvaluation, so a null list has to be refused before
    // anything in it is read.
    EXPECT_EQ(NextVisibleListObject(nullptr, &state, nullptr, 0, nullptr), -1);
    uint16_t count = 0;
    StoreStream list = OpenList(0, &count);
    ASSERT_NE(list.get(), nullptr);
    EXPECT_EQ(BeginListEvaluation(list.get(), nullptr, &date_, &crit_, 20.0, count, 0, nullptr, &state), 0);
    EXPECT_EQ(BeginListEvaluation(list.get(), &site_, &date_, &crit_, 20.0, count, 0, nullptr, nullptr), 0);
    StoreClose(list);
    // Cuts the file inside its 44-byte header. The list is closed first, so that no open stream
    // still holds the old contents.
    std::filesystem::resize_file(ListFileName(0), 30);
    list = OpenList(0, &count);
    // Opening must still succeed, so that it is BeginListEvaluation that finds the header too
    // short and refuses.
    ASSERT_NE(list.get(), nullptr);
    EXPECT_EQ(BeginListEvaluation(list.get(), &site_, &date_, &crit_, 20.0, count, 0, nullptr, &state), 0);
    StoreClose(list);
}

}  // namespace
