// Places of user minor planets and user comets from their nearest element
// set, the position hint that a caller stepping through time keeps, and the
// filtered passes over the two user stores, each place against a direct
// orbit computation with the set's elements.
#include "catalogs/user_positions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "astro/photometry.h"
#include "astro/places.h"
#include "catalogs/comet_builtin.h"
#include "catalogs/comet_user.h"
#include "catalogs/mp_builtin.h"
#include "catalogs/mp_user.h"
#include "files/change/storefile.h"
#include "tests/astro/context_fixtures.h"
#include "tests/fixtures/smallbody_stores.h"
#include "tools/writers/testdir.h"

namespace {

using namespace ferrimo::test;

// T(TT) of the test time lies in [0.125, 0.25), so that t +- 2^-10 is exact.
constexpr double kTestJd = 2457000.5;
// In Julian centuries, about 35.7 days. Because t + kStep and t - kStep are exact, both lie at
// exactly the same distance from t, and the tests can rely on a true tie between two element sets.
constexpr double kStep = 1.0 / 1024.0;
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// The phase is kept although the position calls do not return it, because the comet test needs it
// to compute the expected tail.
struct Direct {
    double ra, dec, r, delta, phase, elongation, magnitude;
};

// What the positions must equal: InitOrbitRecord with the stored elements
// (angles x 180 x 1/pi), PrepareOrbitVectors, ComputeMinorBodyPlace.
Direct DirectMinorPlanet(const TimeContext& context, const SupplementalMinorPlanetRecord& s) {
    // The float is widened to double and multiplied in this order. The places are compared for
    // exact equality, so folding the two factors into one could change the last bit and fail the
    // tests.
    OrbitRecord orbit{};
    auto deg = [](float radians) { return radians * 180.0 * 0.3183098861837907; };
    // The semi-major axis is given and the perihelion distance slot stays 0; DirectComet does the
    // reverse, and its last argument is 1 instead of 2. EXPECT is used because ASSERT cannot
    // return from a function that has a result.
    EXPECT_EQ(
        InitOrbitRecord(&orbit, s.perihelionTime, 0.0, 0.0, s.semiMajorAxis, 0.0, s.eccentricity, deg(s.argPerihelion),
                        deg(s.ascendingNode), deg(s.inclination), 0.0, s.absoluteMagnitude, s.slope, 2),
        1);
    PrepareOrbitVectors(&orbit);
    Direct d{};
    EXPECT_EQ(
        ComputeMinorBodyPlace(&context, &orbit, &d.ra, &d.dec, &d.r, &d.delta, &d.phase, &d.elongation, &d.magnitude),
        1);
    return d;
}

Direct DirectComet(const TimeContext& context, const CometRecord& c) {
    OrbitRecord orbit{};
    auto deg = [](float radians) { return radians * 180.0 * 0.3183098861837907; };
    // Both magnitude parameters go in even when they are 0, so for such a comet the direct
    // magnitude is not the 99.9 that the position call reports.
    EXPECT_EQ(InitOrbitRecord(&orbit, c.perihelionTime, 0.0, 0.0, 0.0, c.perihelionDistance, c.eccentricity,
                              deg(c.argPerihelion), deg(c.ascendingNode), deg(c.inclination), 0.0, c.magnitudeG,
                              c.magnitudeK, 1),
              1);
    PrepareOrbitVectors(&orbit);
    Direct d{};
    EXPECT_EQ(
        ComputeMinorBodyPlace(&context, &orbit, &d.ra, &d.dec, &d.r, &d.delta, &d.phase, &d.elongation, &d.magnitude),
        1);
    return d;
}

// The outputs of one position call, filled with a mark first so that a
// failed call shows that it wrote nothing.
struct Position {
    // The mark differs from both results the calls are tested for, 1 for success and 0 for
    // failure.
    int result = -5;
    std::string text;
    double ra = -7, dec = -7, r = -7, delta = -7, elongation = -7, magnitude = -7, epoch = -7;
    double tailScale = -7, tailLength = -7, tailAngle = -7;
};

// The hint of a minor planet counts records from 1: the record at index 1 of the store has hint 2.
// A null hint is passed through and means a plain look-up.
Position MinorPlanetAt(FILE* store, const TimeContext& context, uint32_t id, uint32_t* hint) {
    Position p;
    char name[kSupplementalMinorPlanetNameSize] = "unchanged";
    OrbitRecord work;
    p.result = ComputeSupplementalMinorPlanetPosition(store, &context, id, name, &p.ra, &p.dec, &p.r, &p.delta,
                                                      &p.elongation, &p.magnitude, &p.epoch, &work, hint);
    p.text = name;
    return p;
}

// The hint of a comet is an index counted from 0, unlike the minor-planet hint, so the value 0
// cannot be told from having no hint.
Position CometAt(FILE* store, const TimeContext& context, uint16_t id, int32_t* hint) {
    Position p;
    char text[kCometDesignationTextSize] = "unchanged";
    OrbitRecord work;
    p.result = ComputeSupplementalCometPosition(store, &context, id, text, sizeof text, &p.ra, &p.dec, &p.r, &p.delta,
                                                &p.elongation, &p.magnitude, &p.tailScale, &p.tailLength, &p.tailAngle,
                                                &p.epoch, &work, hint);
    p.text = text;
    return p;
}

void ExpectPlace(const Position& p, const Direct& d) {
    EXPECT_EQ(p.result, 1);
    EXPECT_EQ(p.ra, d.ra);
    EXPECT_EQ(p.dec, d.dec);
    EXPECT_EQ(p.r, d.r);
    EXPECT_EQ(p.delta, d.delta);
    EXPECT_EQ(p.elongation, d.elongation);
}

// Compares two position calls with each other, for example with and without a valid hint. For
// minor planets the tail length is the untouched mark on both sides, so that line holds trivially.
void ExpectSamePosition(const Position& a, const Position& b) {
    EXPECT_EQ(a.result, b.result);
    EXPECT_EQ(a.text, b.text);
    EXPECT_EQ(a.ra, b.ra);
    EXPECT_EQ(a.dec, b.dec);
    EXPECT_EQ(a.magnitude, b.magnitude);
    EXPECT_EQ(a.epoch, b.epoch);
    EXPECT_EQ(a.tailLength, b.tailLength);
}

// These closers let unique_ptr end a pass on every way out of a test, including a failed ASSERT. A
// scan that could not be opened is null, and unique_ptr does not call the closer for it.
struct MinorPlanetScanCloser {
    void operator()(MinorPlanetScan* s) const { CloseMinorPlanetScan(s); }
};
struct CometScanCloser {
    void operator()(CometScan* s) const { CloseCometScan(s); }
};
using UserMinorPlanetScan = std::unique_ptr<MinorPlanetScan, MinorPlanetScanCloser>;
using UserCometScan = std::unique_ptr<CometScan, CometScanCloser>;

// Gives each test its own working directory, a geocentric context at the test time and that
// context's T. The stores are written and opened under the relative path user/, so that directory
// has to exist before a test writes one.
class UserPositions : public CommittedEphemeris {
protected:
    void SetUp() override {
        CommittedEphemeris::SetUp();
        dir_ = std::make_unique<TempWorkDir>();
        std::filesystem::create_directory("user");
        context_ = ContextAtTT(kTestJd, GeocentricSite());
        t_ = context_.centuriesTt;
        // Guards the premise of the exact steps: doubles in [0.125, 0.25) share one spacing, so
        // adding or subtracting a few steps does not round. If the test time is changed, this
        // fails before a tie turns into a rounding accident. At present T is about 0.149.
        ASSERT_GE(t_ - 5 * kStep, 0.125);
        ASSERT_LT(t_ + 5 * kStep, 0.25);
    }
    void TearDown() override {
        // The directory goes before the base class is torn down, the reverse of the set-up order.
        dir_.reset();
        CommittedEphemeris::TearDown();
    }
    // A context whose T(TT) is t (to the rounding of the Julian day).
    static TimeContext ContextAt(double t) { return ContextAtTT(2451545.0 + t * 36525.0, GeocentricSite()); }

    std::unique_ptr<TempWorkDir> dir_;
    TimeContext context_;
    // The epochs of the element sets are built from this value as read back from the context, not
    // from the Julian day, so that they are exact steps away from the T the code compares with.
    double t_ = 0.0;
};

// ---- Minor-planet position ----

// Object 2 ("Beta") has the sets E1 = t + s, E2 = t - s and t - 100 s, each
// with its own perihelion time; objects 1 and 3 stand before and after it.
std::vector<V1MinorPlanetFixture> BetaStore(double t) {
    // The records stand at indexes 0 for Alpha, 1 to 3 for Beta and 4 for Gamma; the tests pick
    // the expected set by these indexes.
    std::vector<V1MinorPlanetFixture> sets = {
        MinorPlanetSet(5, "Alpha", 1, t),        MinorPlanetSet(7, "Beta", 2, t + kStep),
        MinorPlanetSet(7, "Beta", 2, t - kStep), MinorPlanetSet(7, "Beta", 2, t - 100 * kStep),
        MinorPlanetSet(9, "Gamma", 3, t),
    };
    // Shifting the perihelion times gives the three sets different places, so a choice of the
    // wrong set shows in the coordinates and not only in the epoch.
    sets[2].perihelionTime -= 0.01;
    sets[3].perihelionTime -= 0.02;
    return sets;
}

TEST_F(UserPositions, MinorPlanetTakesTheNearestSetAndKeepsItsFirstRecordAsTheHint) {
    const std::vector<V1MinorPlanetFixture> sets = BetaStore(t_);
    // The first argument counts the objects, 3, and not the five records.
    ASSERT_TRUE(WriteMinorPlanetStore(3, sets));
    uint32_t count = 0;
    StoreStream store = OpenSupplementalMinorPlanetStore(&count);
    ASSERT_TRUE(store.get());

    // Halfway between E1 and E2: E1, the set read first.
    uint32_t hint = 0;
    // Both sets are exactly one step away, so this passes only if a later set replaces the best
    // one when it is strictly nearer.
    const Position first = MinorPlanetAt(store.get(), context_, 2, &hint);
    ExpectPlace(first, DirectMinorPlanet(context_, MinorPlanetRecordOf(sets[1])));
    EXPECT_EQ(first.epoch, t_ + kStep);
    EXPECT_EQ(first.text, "Beta");
    EXPECT_EQ(hint, 2u);

    // The hint gives the same place; a hint that is not the object's first
    // record (another object, a later set of the run, past the store) is
    // replaced by the look-up.
    for (uint32_t given : {2u, 1u, 3u, 4u, 99u}) {
        SCOPED_TRACE(given);
        hint = given;
        ExpectSamePosition(MinorPlanetAt(store.get(), context_, 2, &hint), first);
        EXPECT_EQ(hint, 2u);
    }
    ExpectSamePosition(MinorPlanetAt(store.get(), context_, 2, nullptr), first);

    // Nearer to the other sets.
    const TimeContext nearE2 = ContextAt(t_ - 1.1 * kStep);
    // At t - 1.1 steps the distances are 2.1 steps to E1, 0.1 to E2 and 98.9 to the third set. The
    // hint still points to E1, so it marks where the run starts and not which set was chosen.
    const Position second = MinorPlanetAt(store.get(), nearE2, 2, &hint);
    ExpectPlace(second, DirectMinorPlanet(nearE2, MinorPlanetRecordOf(sets[2])));
    EXPECT_EQ(second.epoch, t_ - kStep);
    const TimeContext early = ContextAt(t_ - 90 * kStep);
    // At t - 90 steps the third set is 10 steps away, E2 89 and E1 91, so the walk has to go on to
    // the end of the run.
    EXPECT_EQ(MinorPlanetAt(store.get(), early, 2, &hint).epoch, t_ - 100 * kStep);

    // The last object of the store.
    const Position last = MinorPlanetAt(store.get(), context_, 3, nullptr);
    ExpectPlace(last, DirectMinorPlanet(context_, MinorPlanetRecordOf(sets[4])));
    // ExpectPlace leaves the magnitude out, so it is compared here.
    EXPECT_EQ(last.magnitude, DirectMinorPlanet(context_, MinorPlanetRecordOf(sets[4])).magnitude);
}

TEST_F(UserPositions, PositionsFailWithTheOutputsUntouched) {
    std::vector<V1MinorPlanetFixture> sets = BetaStore(t_);
    sets[0].e = kNan;  // damaged elements
    ASSERT_TRUE(WriteMinorPlanetStore(3, sets));
    std::vector<CometFixture> comets = {CometSet(1, 'P', "Alpha", "", 1, t_), CometSet(3, 'P', "Beta", "", 2, t_)};
    comets[0].q = -1.0f;  // no orbit
    ASSERT_TRUE(WriteCometStore(2, comets));
    uint32_t count = 0;
    StoreStream minorPlanets = OpenSupplementalMinorPlanetStore(&count);
    StoreStream cometStore = OpenSupplementalCometStore(&count);
    ASSERT_TRUE(minorPlanets && cometStore.get());

    const Position untouched;
    // The store holds objects 1 to 3, so 0, 4 and 1000 are not found, while 1 is found and fails
    // on its NaN eccentricity.
    for (uint32_t id : {0u, 1u, 4u, 1000u}) {
        SCOPED_TRACE(id);
        uint32_t hint = 77;
        const Position p = MinorPlanetAt(minorPlanets.get(), context_, id, &hint);
        EXPECT_EQ(p.result, 0);
        EXPECT_EQ(p.text, "unchanged");
        EXPECT_EQ(p.ra, untouched.ra);
        EXPECT_EQ(p.epoch, untouched.epoch);
        // A look-up that finds nothing must leave the caller's hint alone. Object 1 has a record,
        // so the hint may already have been set when its elements fail; the test leaves that open.
        if (id != 1) {
            EXPECT_EQ(hint, 77u);
        }
    }
    // Comet 1 is there but has a negative perihelion distance; 0 and 3 are not in this store of
    // two comets.
    for (uint16_t id : {0, 1, 3}) {
        SCOPED_TRACE(id);
        int32_t hint = 0;
        const Position p = CometAt(cometStore.get(), context_, id, &hint);
        EXPECT_EQ(p.result, 0);
        EXPECT_EQ(p.text, "unchanged");
        EXPECT_EQ(p.tailScale, untouched.tailScale);
    }

    OrbitRecord work;
    double ra = 0;
    // The store, the context and the work record are required. Each is left out in turn with
    // object 2, which has a valid orbit, so that only the null pointer can cause the failure.
    EXPECT_EQ(ComputeSupplementalMinorPlanetPosition(nullptr, &context_, 2, nullptr, &ra, nullptr, nullptr, nullptr,
                                                     nullptr, nullptr, nullptr, &work, nullptr),
              0);
    EXPECT_EQ(ComputeSupplementalMinorPlanetPosition(minorPlanets.get(), nullptr, 2, nullptr, &ra, nullptr, nullptr,
                                                     nullptr, nullptr, nullptr, nullptr, &work, nullptr),
              0);
    EXPECT_EQ(ComputeSupplementalMinorPlanetPosition(minorPlanets.get(), &context_, 2, nullptr, &ra, nullptr, nullptr,
                                                     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(ComputeSupplementalCometPosition(nullptr, &context_, 2, nullptr, 0, &ra, nullptr, nullptr, nullptr,
                                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &work, nullptr),
              0);
    EXPECT_EQ(
        ComputeSupplementalCometPosition(cometStore.get(), &context_, 2, nullptr, 0, &ra, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
        0);
    // Every output may be left out.
    EXPECT_EQ(
        ComputeSupplementalCometPosition(cometStore.get(), &context_, 2, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &work, nullptr),
        1);
}

TEST_F(UserPositions, CountsBeyondTheFileEndTheWalkAtTheLastRecord) {
    const std::vector<V1MinorPlanetFixture> sets = BetaStore(t_);
    // Ten records counted, five there: Gamma runs to the end of the file.
    ASSERT_TRUE(WriteMinorPlanetStore(3, sets, 10));
    // Both sets lie before t, one and two steps away, so the first is the nearest. The walk must
    // keep it when the third of the seven counted records cannot be read.
    std::vector<CometFixture> comets = {CometSet(1, 'P', "Alpha", "", 1, t_ - kStep),
                                        CometSet(1, 'P', "Alpha", "", 1, t_ - 2 * kStep)};
    ASSERT_TRUE(WriteCometStore(1, comets, 7));
    uint32_t count = 0;
    StoreStream minorPlanets = OpenSupplementalMinorPlanetStore(&count);
    StoreStream cometStore = OpenSupplementalCometStore(&count);
    ASSERT_TRUE(minorPlanets && cometStore.get());

    // Gamma is the fifth record, so this hint is already right and the walk starts there. The next
    // read fails although the header counts ten records, and that must end the run without losing
    // the place.
    uint32_t hint = 5;
    ExpectPlace(MinorPlanetAt(minorPlanets.get(), context_, 3, &hint),
                DirectMinorPlanet(context_, MinorPlanetRecordOf(sets[4])));
    int32_t cometHint = 0;
    const Position alpha = CometAt(cometStore.get(), context_, 1, &cometHint);
    ExpectPlace(alpha, DirectComet(context_, CometRecordOf(comets[0])));
    EXPECT_EQ(alpha.epoch, t_ - kStep);
}

// ---- Comet position ----

// Comets 1 ("1P/Alpha"), 2 ("3P/Beta", sets E1 = t + s and E2 = t - s, tail
// parameter 0) and 3 (unnumbered "Gamma", no magnitude parameters).
std::vector<CometFixture> CometStore(double t) {
    // The arguments are the number, the type letter, the name, the designation, the identifier and
    // the epoch. The records stand at indexes 0 for Alpha, 1 and 2 for Beta and 3 for Gamma.
    std::vector<CometFixture> comets = {
        CometSet(1, 'P', "Alpha", "", 1, t),
        CometSet(3, 'P', "Beta", "", 2, t + kStep),
        CometSet(3, 'P', "Beta", "", 2, t - kStep),
        CometSet(0, 'C', "Gamma", "2014 A1", 3, t),
    };
    comets[1].tail = 0;
    comets[2].tail = 0;
    // As in BetaStore, the second set gets its own perihelion time so that its place differs from
    // that of the first.
    comets[2].perihelionTime += 0.02;
    comets[3].g = 0.0f;
    comets[3].k = 0.0f;
    comets[3].tail = 500;
    return comets;
}

TEST_F(UserPositions, CometTakesTheNearestSetWithItsTailAndMagnitude) {
    const std::vector<CometFixture> comets = CometStore(t_);
    ASSERT_TRUE(WriteCometStore(3, comets));
    uint32_t count = 0;
    StoreStream store = OpenSupplementalCometStore(&count);
    ASSERT_TRUE(store.get());
    // The tail depends on where the Earth is. The context does not change between the comparisons,
    // so one position serves both comets.
    const EclipticPosition earth = ComputeEarthPosition(&context_);

    int32_t hint = 0;
    const Position beta = CometAt(store.get(), context_, 2, &hint);
    const Direct d = DirectComet(context_, CometRecordOf(comets[1]));
    ExpectPlace(beta, d);
    EXPECT_EQ(beta.magnitude, d.magnitude);
    EXPECT_EQ(beta.epoch, t_ + kStep);
    EXPECT_EQ(beta.text, "3P/Beta");
    // The index of Beta's first record, counted from 0.
    EXPECT_EQ(hint, 1);
    // A stored tail parameter of 0 stands for 0.002.
    EXPECT_EQ(beta.tailScale, 0.002 / d.delta);
    double length = 0, angle = 0;
    // The scale is the tail parameter divided by the distance from the Earth. It is written as the
    // same expression as in the check above, so that the lengths and angles can be compared
    // exactly.
    ComputeCometTail(&context_, earth, d.r, d.phase, 0.002 / d.delta, d.ra, d.dec, &length, &angle);
    EXPECT_EQ(beta.tailLength, length);
    EXPECT_EQ(beta.tailAngle, angle);
    ExpectSamePosition(CometAt(store.get(), context_, 2, &hint), beta);
    // The hint is kept while the time moves: from index 1 the walk finds E2, now 0.1 steps away
    // against 2.1 for E1.
    EXPECT_EQ(CometAt(store.get(), ContextAt(t_ - 1.1 * kStep), 2, &hint).epoch, t_ - kStep);

    // No magnitude parameters: 99.9, the place and the tail as computed.
    const Position gamma = CometAt(store.get(), context_, 3, nullptr);
    const Direct g = DirectComet(context_, CometRecordOf(comets[3]));
    ExpectPlace(gamma, g);
    // The zero parameters put into the orbit would give some computed magnitude; the position call
    // has to replace it.
    EXPECT_EQ(gamma.magnitude, 99.9);
    EXPECT_EQ(gamma.text, "C/2014 A1 (Gamma)");
    // A stored parameter counts in millionths, so 500 gives 0.0005 before the division by the
    // distance. The zero that stands for 0.002 therefore acts like a stored 2000.
    EXPECT_EQ(gamma.tailScale, 500 * 1e-6 / g.delta);
    ComputeCometTail(&context_, earth, g.r, g.phase, 500 * 1e-6 / g.delta, g.ra, g.dec, &length, &angle);
    EXPECT_EQ(gamma.tailLength, length);
}

TEST_F(UserPositions, ACachedCometPositionStillGivesItsOwnCometAfterRecordsMoved) {
    ASSERT_TRUE(WriteCometStore(3, CometStore(t_)));
    uint32_t count = 0;
    StoreStream store = OpenSupplementalCometStore(&count);
    ASSERT_TRUE(store.get());
    int32_t hint = 0;
    const Position beta = CometAt(store.get(), context_, 2, &hint);
    ASSERT_EQ(hint, 1);

    // Comet 2P goes in before Beta: the record at the hint is another comet.
    CometRecord inserted = CometRecordOf(CometSet(2, 'P', "Inserted", "", 0, t_));
    // The order is now Alpha, Inserted, Beta, Beta, Gamma, so the hint of 1 points to Inserted.
    // The record goes in with identifier 0; the call has to write the assigned one back, since the
    // look-up at the end of this test uses it.
    ASSERT_EQ(AddSupplementalComet(store.get(), &inserted), 1);
    ExpectSamePosition(CometAt(store.get(), context_, 2, &hint), beta);
    EXPECT_EQ(hint, 2);

    // Alpha goes: the record at the hint is Beta's second set, whose sets
    // would give E2 when walked from there.
    ASSERT_EQ(RemoveSupplementalCometRecord(store.get(), 0), 1);
    // The order is now Inserted, Beta, Beta, Gamma, and the hint of 2 has the right comet but the
    // wrong start. Checking the identifier at the hint is not enough: the record before it must
    // belong to another comet, or E1 is missed and the tie goes to E2.
    ExpectSamePosition(CometAt(store.get(), context_, 2, &hint), beta);
    EXPECT_EQ(hint, 1);

    // A comet at index 0 is looked up every time.
    int32_t zero = 0;
    // Inserted now stands at index 0, so the look-up succeeds and stores 0, which the next call
    // again takes as no hint.
    const Position inserted2 = CometAt(store.get(), context_, inserted.cometId, &zero);
    EXPECT_EQ(inserted2.result, 1);
    EXPECT_EQ(inserted2.text, "2P/Inserted");
    EXPECT_EQ(zero, 0);
}

// ---- Passes ----

MinorPlanetScan* OpenUserMinorPlanetScan(const TimeContext& context, uint16_t flags = 0, double faint = 0,
                                         double bright = 0, double qMin = 0, double qMax = 0, double aMin = 0,
                                         double aMax = 0, const int* cancel = nullptr) {
    // The helper takes the faint limit before the bright one, but the scan takes bright first; the
    // swap here is intended. The pass opens the store by its path, so the test must have written
    // it before.
    return OpenMinorPlanetScan(nullptr, &context, "user/mp.bin", 0, 0, 0, bright, faint, 0, 0, qMin, qMax, aMin, aMax,
                               0, flags, cancel);
}

CometScan* OpenUserCometScan(const TimeContext& context, uint16_t flags = 0, double faint = 0, double bright = 0,
                             const int* cancel = nullptr) {
    // The limits are swapped here as in the minor-planet helper.
    return OpenCometScan(nullptr, &context, "user/comet.bin", 0, 0, 0, 0, 0, 0, bright, faint, 0, 0, 0, flags, cancel);
}

// The pass's results up to its end, -10 marks included; places of the
// objects by identifier.
template <class Next>
std::vector<int64_t> RunPass(Next next, std::vector<Direct>* places = nullptr) {
    // A pass returns an identifier above 0 for a match, -10 as a progress mark and 0 at its end.
    // The 0 is kept in the list, so a pass that runs into the guard of 500 calls lacks it and
    // fails the comparison instead of hanging the test.
    std::vector<int64_t> results;
    for (int guard = 0; guard < 500; ++guard) {
        Direct d{};
        const int64_t id = next(&d);
        results.push_back(id);
        // Only matches are stored, so the places line up with the identifiers once the marks and
        // the final 0 are left out.
        if (places && id > 0) places->push_back(d);
        if (id == 0) break;
    }
    return results;
}

std::vector<int64_t> WithoutMarks(std::vector<int64_t> results) {
    std::erase(results, -10);
    return results;
}

TEST_F(UserPositions, MinorPlanetPassWalksEveryObjectToTheLast) {
    // 40 records: Beta's three sets (object 2), Alpha (1), 34 objects, one
    // whose elements describe no orbit (37), and the last object (38).
    std::vector<V1MinorPlanetFixture> sets = BetaStore(t_);
    // Dropping Gamma frees identifier 3 for the loop: 4 records remain and 36 are added, which
    // makes 40. The record before the last is then object 37.
    sets.pop_back();
    for (uint32_t id = 3; id <= 38; ++id) sets.push_back(MinorPlanetSet(100 + id, "Object", id, t_));
    sets[sets.size() - 2].e = -0.5;
    ASSERT_EQ(sets.size(), 40u);
    ASSERT_TRUE(WriteMinorPlanetStore(38, sets));

    UserMinorPlanetScan scan(OpenUserMinorPlanetScan(context_));
    ASSERT_TRUE(scan);
    std::vector<Direct> places;
    const std::vector<int64_t> results = RunPass(
        [&](Direct* d) {
            OrbitRecord work;
            return NextSupplementalMinorPlanetScanMatch(scan.get(), &d->ra, &d->dec, &d->delta, &d->magnitude, &work);
        },
        &places);
    // 40 records give a step of 2 and the 39 further down give 1, so the two stores lie on either
    // side of the change.
    EXPECT_EQ(scan->progressStep, 2);
    std::vector<int64_t> expected = {1, 2};
    for (int64_t id = 3; id <= 36; ++id) expected.push_back(id);
    // Object 37 is passed over without ending the pass, so the last object must still come.
    expected.push_back(38);
    expected.push_back(0);
    EXPECT_EQ(WithoutMarks(results), expected);
    EXPECT_GT(results.size(), expected.size() + 10);  // marks every two records
    // Beta's place is that of its nearest set (E1, halfway), the last one's its own.
    ASSERT_EQ(places.size(), 37u);
    // Objects come in store order and each one once, however many sets it has, so Beta is at index
    // 1.
    const Direct beta = DirectMinorPlanet(context_, MinorPlanetRecordOf(sets[1]));
    EXPECT_EQ(places[1].ra, beta.ra);
    EXPECT_EQ(places[1].dec, beta.dec);
    EXPECT_EQ(places[1].magnitude, beta.magnitude);
    EXPECT_EQ(places.back().ra, DirectMinorPlanet(context_, MinorPlanetRecordOf(sets.back())).ra);
    OrbitRecord work;
    // A finished pass stays finished when it is called again.
    EXPECT_EQ(NextSupplementalMinorPlanetScanMatch(scan.get(), nullptr, nullptr, nullptr, nullptr, &work), 0);

    // 39 records: a step of 1.
    sets.pop_back();
    ASSERT_TRUE(WriteMinorPlanetStore(38, sets));
    UserMinorPlanetScan smaller(OpenUserMinorPlanetScan(context_));
    ASSERT_TRUE(smaller);
    // The step is read only after the first call, and that call already returns the first object.
    EXPECT_EQ(NextSupplementalMinorPlanetScanMatch(smaller.get(), nullptr, nullptr, nullptr, nullptr, &work), 1);
    EXPECT_EQ(smaller->progressStep, 1);
}

TEST_F(UserPositions, MinorPlanetPassFiltersEndsAndCancels) {
    std::vector<V1MinorPlanetFixture> sets = {MinorPlanetSet(1, "Faint", 1, t_), MinorPlanetSet(2, "Near", 2, t_),
                                              MinorPlanetSet(3, "Wide", 3, t_)};
    // The limits in the cases are set to the values stored here, so that they test the ends of the
    // ranges: a perihelion distance of 0.9 and a semi-major axis of 4.0 must still pass as upper
    // limits. DirectMinorPlanet does not use q, so changing it alone moves the filter result and
    // not the place.
    sets[0].brightest = 19.0f;
    sets[1].q = 0.9;
    sets[2].a = 4.0;
    ASSERT_TRUE(WriteMinorPlanetStore(3, sets));
    // Used as both the faint and the bright limit, which leaves a range of a single value. Object
    // 2 passes only if the magnitude in the pass equals the direct one exactly and both ends are
    // included.
    const double mag1 = DirectMinorPlanet(context_, MinorPlanetRecordOf(sets[1])).magnitude;
    struct Case {
        const char* what;
        uint16_t flags;
        double faint, bright, qMin, qMax, aMin, aMax;
        std::vector<int64_t> ids;
    } cases[] = {
        {"none", 0, 0, 0, 0, 0, 0, 0, {1, 2, 3, 0}},
        {"brightest above the faint limit", kScanMagnitude, 18.0, -99.0, 0, 0, 0, 0, {2, 3, 0}},
        {"magnitude between the limits, both included", kScanMagnitude, mag1, mag1, 0, 0, 0, 0, {2, 0}},
        {"q in (min, max]", kScanPerihelion, 0, 0, 0.5, 0.9, 0, 0, {2, 0}},
        {"a in (min, max]", kScanSemiMajorAxis, 0, 0, 0, 0, 2.5, 4.0, {3, 0}},
    };
    OrbitRecord work;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UserMinorPlanetScan scan(
            OpenUserMinorPlanetScan(context_, c.flags, c.faint, c.bright, c.qMin, c.qMax, c.aMin, c.aMax));
        ASSERT_TRUE(scan);
        EXPECT_EQ(WithoutMarks(RunPass([&](Direct* d) {
                      return NextSupplementalMinorPlanetScanMatch(scan.get(), &d->ra, &d->dec, &d->delta, &d->magnitude,
                                                                  &work);
                  })),
                  c.ids);
    }

    // A count beyond the file: the objects there, then the end.
    ASSERT_TRUE(WriteMinorPlanetStore(3, sets, 9));
    UserMinorPlanetScan cut(OpenUserMinorPlanetScan(context_));
    EXPECT_EQ(WithoutMarks(RunPass([&](Direct*) {
                  return NextSupplementalMinorPlanetScanMatch(cut.get(), nullptr, nullptr, nullptr, nullptr, &work);
              })),
              (std::vector<int64_t>{1, 2, 3, 0}));

    // The scan keeps the address and reads the flag again on later calls, so this variable has to
    // live as long as the scan.
    int cancel = 0;
    UserMinorPlanetScan cancelled(OpenUserMinorPlanetScan(context_, 0, 0, 0, 0, 0, 0, 0, &cancel));
    EXPECT_EQ(NextSupplementalMinorPlanetScanMatch(cancelled.get(), nullptr, nullptr, nullptr, nullptr, &work), 1);
    cancel = 1;
    // The flag gives the same result as the end of the pass, so a caller has to look at its own
    // flag to tell them apart.
    EXPECT_EQ(NextSupplementalMinorPlanetScanMatch(cancelled.get(), nullptr, nullptr, nullptr, nullptr, &work), 0);
    cancel = 0;
    // Cancelling does not end the pass for good: with the flag cleared it goes on with object 2
    // and skips nothing. This call also shows that a pass accepts a null work record, which the
    // position functions refuse.
    EXPECT_EQ(NextSupplementalMinorPlanetScanMatch(cancelled.get(), nullptr, nullptr, nullptr, nullptr, nullptr), 2);
    EXPECT_EQ(NextSupplementalMinorPlanetScanMatch(nullptr, nullptr, nullptr, nullptr, nullptr, &work), 0);
}

TEST_F(UserPositions, CometPassGivesComets99Point9WithoutMagnitudeParameters) {
    std::vector<CometFixture> comets = CometStore(t_);
    comets.push_back(CometSet(0, 'D', "Defunct", "2015 D1", 4, t_));
    for (uint16_t id = 5; id <= 40; ++id)
        comets.push_back(CometSet(0, 'C', "Many", "2016 M" + std::to_string(id), id, t_));
    ASSERT_EQ(comets.size(), 41u);
    ASSERT_TRUE(WriteCometStore(40, comets));
    const Direct beta = DirectComet(context_, CometRecordOf(comets[1]));
    const Direct alpha = DirectComet(context_, CometRecordOf(comets[0]));
    // The faintest computed magnitude of Alpha and Beta. Limits 0.001 and 0.01 beyond it part the
    // comets with a real magnitude from Gamma, which has the fixed 99.9.
    const double faintest = std::max(beta.magnitude, alpha.magnitude);

    // Gives the identifiers 1 to 40 without the listed ones and then the final 0: allBut({3}) is
    // 1, 2, 4 to 40, 0.
    auto allBut = [](std::vector<int64_t> left) {
        std::vector<int64_t> ids;
        for (int64_t id = 1; id <= 40; ++id)
            if (std::find(left.begin(), left.end(), id) == left.end()) ids.push_back(id);
        ids.push_back(0);
        return ids;
    };
    struct Case {
        const char* what;
        uint16_t flags;
        double faint, bright;
        std::vector<int64_t> ids;  // marks left out
    } cases[] = {
        {"none", 0, 0, 0, allBut({})},
        {"a faint limit below 99.9", kScanMagnitude, faintest + 0.001, -99.0, allBut({3})},
        {"a faint limit of 99.9", kScanMagnitude, 99.9, faintest + 0.01, {3, 0}},
        {"no defunct comets", kScanNoDefunct, 0, 0, allBut({4})},
    };
    // A comet without parameters is filtered by its 99.9 like by any other magnitude: a lower
    // faint limit drops it, and a faint limit of exactly 99.9 keeps it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UserCometScan scan(OpenUserCometScan(context_, c.flags, c.faint, c.bright));
        ASSERT_TRUE(scan);
        std::vector<Direct> places;
        std::vector<std::string> texts;
        const std::vector<int64_t> results = RunPass(
            [&](Direct* d) {
                char text[kCometDesignationTextSize] = "";
                OrbitRecord work;
                const int32_t id = NextSupplementalCometScanMatch(scan.get(), text, sizeof text, &d->ra, &d->dec,
                                                                  &d->delta, &d->magnitude, &work);
                // Texts are stored for matches only, as RunPass does with the places, so both
                // lists have the same index for the same comet.
                if (id > 0) texts.push_back(text);
                return id;
            },
            &places);
        EXPECT_EQ(WithoutMarks(results), c.ids);
        // Only without a filter does index i hold comet i + 1. With comet 3 or 4 dropped, the
        // later entries move up and the fixed indexes below would no longer fit.
        if (c.flags == 0) {
            EXPECT_EQ(scan->progressStep, 2);
            EXPECT_GT(results.size(), c.ids.size());
            EXPECT_EQ(texts[1], "3P/Beta");
            EXPECT_EQ(texts.back(), "C/2016 M40 (Many)");
            EXPECT_EQ(places[1].ra, beta.ra);
            EXPECT_EQ(places[1].magnitude, beta.magnitude);
            EXPECT_EQ(places[2].magnitude, 99.9);
        }
    }
}

}  // namespace
