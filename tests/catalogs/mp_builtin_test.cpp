/*
 * Tests the built-in minor planet catalog: element files chosen by a 40-day epoch number,
 * per-number data, names, an alphabetical index, single positions and a filtered pass over all
 * numbers. The main fixture writes small files for a few chosen bodies and leaves the other
 * numbers as default records. Expected places come from DirectPlace, which feeds the same elements
 * straight into the orbit code, so results are compared for exact equality. Limits, handles and
 * passes keep state between calls, and many tests check when that state is reused, replaced or
 * dropped after a failure.
 */
#include "catalogs/mp_builtin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "astro/calendar.h"
#include "astro/constants.h"
#include "astro/numeric.h"
#include "astro/parallax.h"
#include "astro/precession.h"
#include "catalogs/access.h"
#include "catalogs/constellations.h"
#include "tests/astro/context_fixtures.h"
#include "tests/fixtures/catalog_tables.h"
#include "tests/fixtures/smallbody_tables.h"
#include "tools/writers/testdir.h"

namespace {

using namespace ferrimo::test;

constexpr double kJ2000 = 2451545.0;
// An epoch number is the whole Julian day divided by 40 and rounded: 2451545 / 40 = 61288.625,
// which gives 61289. The limits below therefore stand for JD 2451200 and 2452000.
constexpr int32_t kEpoch = 61289;  // JD 2451545.0
constexpr int32_t kFirstEpoch = 61280;
constexpr int32_t kLastEpoch = 61300;

// Julian centuries from J2000, the time unit of the perihelion times and of the epoch lookups.
double Centuries(double jd) { return (jd - kJ2000) / 36525.0; }

// Chosen orbits (angles in degrees) with their per-number values.
struct Body {
    int32_t number;
    MinorPlanetElementFixture elements;
    MinorPlanetDataFixture data;
};

// The perihelion distance and semi-major axis are stored as floats derived from the elements, so
// the pass filters on them must be compared with these rounded values. For number 1, q = 2.7675 *
// (1 - 0.0758), about 2.5577.
MinorPlanetDataFixture DataFor(const MinorPlanetElementFixture& el, float brightest, float h, float g) {
    return {brightest, h, g, static_cast<float>(el.a * (1.0 - el.e)), static_cast<float>(el.a)};
}

// The numbers are chosen for the tests that use them: 1 to 5 for single positions, 501 and 502 on
// either side of the first progress mark, and 9999 and 10000 for the end of the pass.
std::vector<Body> Bodies() {
    std::vector<Body> bodies;
    auto add = [&](int32_t n, MinorPlanetElementFixture el, float brightest, float h, float g) {
        bodies.push_back({n, el, DataFor(el, brightest, h, g)});
    };
    add(1, {Centuries(2452000.5), 2.7675, 0.0758, 10.593f, 73.597f, 80.305f}, 6.6f, 3.34f, 0.12f);
    add(2, {Centuries(2451800.5), 2.7724, 0.2299, 34.84f, 310.0f, 173.08f}, 7.0f, 4.13f, 0.11f);
    add(3, {Centuries(2451400.5), 2.3615, 0.0887, 7.14f, 150.7f, 103.85f}, 5.2f, 3.2f, 0.32f);
    add(4, {Centuries(2451700.5), 1.458, 0.2227, 10.83f, 178.8f, 304.4f}, 8.4f, 11.16f, 0.46f);
    // Elements that describe no orbit (e < 0).
    add(5, {Centuries(2451600.5), 2.5, -0.1, 5.0f, 10.0f, 20.0f}, 9.0f, 9.0f, 0.15f);
    add(501, {Centuries(2451650.5), 3.1, 0.15, 2.5f, 40.0f, 60.0f}, 12.0f, 10.0f, 0.15f);
    add(502, {Centuries(2451660.5), 2.2, 0.05, 4.5f, 200.0f, 10.0f}, 13.0f, 12.0f, 0.15f);
    add(9999, {Centuries(2451500.5), 5.2, 0.05, 1.3f, 275.0f, 100.0f}, 14.0f, 8.0f, 0.15f);
    add(10000, {Centuries(2451470.5), 39.5, 0.25, 17.1f, 113.8f, 110.3f}, 13.6f, -0.7f, 0.15f);
    return bodies;
}

// The direct computation the catalog must equal: the elements as stored
// (angles in degrees), magnitude model 2.
int DirectPlace(const TimeContext& context, const Body& b, double place[7]) {
    OrbitRecord orbit;
    std::memset(&orbit, 0, sizeof orbit);
    const MinorPlanetElementFixture& el = b.elements;
    if (!InitOrbitRecord(&orbit, el.perihelionTime, 0.0, 0.0, el.a, 0.0, el.e, el.argPerihelion, el.node,
                         el.inclination, 0.0, b.data.h, b.data.g, 2))
        return 0;
    // The orbit vectors are derived from the elements set above, so this must follow
    // InitOrbitRecord and come before the place is computed.
    PrepareOrbitVectors(&orbit);
    return ComputeMinorBodyPlace(&context, &orbit, &place[0], &place[1], &place[2], &place[3], &place[4], &place[5],
                                 &place[6]);
}

// Puts a complete set of catalog files into a temporary directory on top of the ephemeris fixture,
// since a place needs the planet series as well as the minor planet's own elements.
class BuiltinMinorPlanets : public CommittedEphemeris {
protected:
    void SetUp() override {
        CommittedEphemeris::SetUp();
        dir_ = std::make_unique<TempWorkDir>();
        bodies_ = Bodies();
        // Record n - 1 belongs to number n. Numbers without a body keep default records, which the
        // passes must skip as describing no orbit.
        std::vector<MinorPlanetElementFixture> elements(kBuiltinMinorPlanetCount);
        std::vector<MinorPlanetDataFixture> data(kBuiltinMinorPlanetCount);
        for (const Body& b : bodies_) {
            elements[b.number - 1] = b.elements;
            data[b.number - 1] = b.data;
        }
        ASSERT_TRUE(WriteFileBytes("mp/mp_data.bin", BuildMinorPlanetData(data)));
        ASSERT_TRUE(WriteFileBytes("mp/limits.bin", BuildMinorPlanetLimits(kFirstEpoch, kLastEpoch)));
        ASSERT_TRUE(WriteFileBytes(ElementPath(kEpoch), BuildMinorPlanetElements(elements)));
        // The first epoch's file holds other elements for number 1.
        std::vector<MinorPlanetElementFixture> first = elements;
        // 0.001 century is about 36.5 days, enough to show which epoch's file was read.
        // ClampedEpochStillGivesThePlace adds the same amount, so the two must change together.
        first[0].perihelionTime += 0.001;
        ASSERT_TRUE(WriteFileBytes(ElementPath(kFirstEpoch), BuildMinorPlanetElements(first)));
        // The trailing backslash is deliberate input: the files lie under "el/elements/", so the
        // folder must work with its separator as well as without one, as in the other tests.
        SetMinorPlanetFolders("mp", "el\\");
    }
    void TearDown() override {
        // The folder settings outlive a single test, so they are reset before the directory goes
        // away; otherwise a later test would start with folders that no longer exist.
        ResetMinorPlanetFolders();
        ResetCatalogFolders();
        dir_.reset();
        CommittedEphemeris::TearDown();
    }
    static std::string ElementPath(int32_t epoch) { return "el/elements/" + std::to_string(epoch) + ".bin"; }
    const Body& BodyOf(int32_t n) const {
        for (const Body& b : bodies_)
            if (b.number == n) return b;
        // An unknown number quietly gives the first body, number 1, so a test must ask only for
        // numbers listed in Bodies().
        return bodies_.front();
    }

    std::unique_ptr<TempWorkDir> dir_;
    std::vector<Body> bodies_;
    LocationRecord site_ = GeocentricSite();
};

// Lets a handle close at the end of its scope, also when an ASSERT leaves the test early. A
// unique_ptr does not call its deleter for null, so closing a null handle is tested separately.
struct HandleCloser {
    void operator()(MinorPlanetPositionHandle* h) const { CloseMinorPlanetPositionHandle(h); }
};
using Handle = std::unique_ptr<MinorPlanetPositionHandle, HandleCloser>;

TEST_F(BuiltinMinorPlanets, ElementEpochNumbers) {
    struct Case {
        double jd;
        int32_t number;
        int clamped;
    } cases[] = {
        {2451545.0, kEpoch, 0},      {2451545.9, kEpoch, 0},       // the day is truncated first
        {2451540.5, kEpoch, 0},                                    // 61288.5 rounds away from zero
        {2451539.5, 61288, 0},                                     // 61288.475
        {2451200.0, kFirstEpoch, 0}, {2451000.5, kFirstEpoch, 1},  // below the first number
        {2452100.5, kLastEpoch, 1},                                // above the last
        {1e300, kLastEpoch, 1},                                    // far outside: clamped, no overflow
        {-1e300, kFirstEpoch, 1},
    };
    // Worked cases: 2451540 / 40 = 61288.5 goes up to 61289, while 2451539 / 40 = 61288.475 goes
    // down to 61288. 2451000 / 40 = 61275 lies below the first number and is raised to 61280 with
    // the clamped mark set.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.jd);
        int clamped = -1;
        EXPECT_EQ(GetElementEpochNumber(Centuries(c.jd), &clamped), c.number);
        EXPECT_EQ(clamped, c.clamped);
    }
    EXPECT_EQ(GetElementEpochNumber(0.0, nullptr), kEpoch);
    // Only values that are not finite give 0, the number that means failure; 1e300 above is finite
    // and is clamped.
    EXPECT_EQ(GetElementEpochNumber(std::nan(""), nullptr), 0);
    EXPECT_EQ(GetElementEpochNumber(HUGE_VAL, nullptr), 0);
}

TEST_F(BuiltinMinorPlanets, LimitsReadOnceAndAgainForNewFolders) {
    ASSERT_EQ(GetElementEpochNumber(Centuries(2451000.5), nullptr), kFirstEpoch);
    // Kept in memory: a changed file is not read again...
    ASSERT_TRUE(WriteFileBytes("mp/limits.bin", BuildMinorPlanetLimits(61000, 61300)));
    EXPECT_EQ(GetElementEpochNumber(Centuries(2451000.5), nullptr), kFirstEpoch);
    // ...until the folders are set again.
    SetMinorPlanetFolders("mp", "el");
    // With the first number now 61000, the same date is no longer clamped: 2451000 / 40 = 61275.
    EXPECT_EQ(GetElementEpochNumber(Centuries(2451000.5), nullptr), 61275);

    // Negative epoch numbers round away from zero as well.
    ASSERT_TRUE(WriteFileBytes("mp/limits.bin", BuildMinorPlanetLimits(-10, 10)));
    SetMinorPlanetFolders("mp", "el");
    // The whole day -100 divided by 40 is -2.5, which becomes -3.
    EXPECT_EQ(GetElementEpochNumber(Centuries(-100.5), nullptr), -3);

    struct Bad {
        const char* what;
        std::string bytes;
    } bad[] = {
        {"zero first", BuildMinorPlanetLimits(0, 61300)},
        {"zero last", BuildMinorPlanetLimits(61280, 0)},
        {"first above last", BuildMinorPlanetLimits(61300, 61280)},
        {"short", BuildMinorPlanetLimits(61280, 61300).substr(0, 6)},
    };
    // Since 0 is the failure result, a limit of 0 cannot be valid. Limits that are rejected must
    // also clear the clamped mark and keep any element file from being opened.
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        ASSERT_TRUE(WriteFileBytes("mp/limits.bin", b.bytes));
        SetMinorPlanetFolders("mp", "el");
        int clamped = -1;
        EXPECT_EQ(GetElementEpochNumber(0.0, &clamped), 0);
        EXPECT_EQ(clamped, 0);
        FILE* file = OpenMinorPlanetElementFile(0.0, nullptr);
        EXPECT_EQ(file, nullptr);
        if (file) std::fclose(file);
    }
    std::remove("mp/limits.bin");
    SetMinorPlanetFolders("mp", "el");
    EXPECT_EQ(GetElementEpochNumber(0.0, nullptr), 0);
}

TEST_F(BuiltinMinorPlanets, RecordReaders) {
    // The date 0.0 is J2000, so this opens the file of epoch 61289, the one with the unchanged
    // elements.
    UniqueFile elements(OpenMinorPlanetElementFile(0.0, nullptr));
    UniqueFile data(OpenMinorPlanetDataFile());
    ASSERT_TRUE(elements && data);
    MinorPlanetElementRecord el;
    MinorPlanetDataRecord d;
    ASSERT_EQ(ReadMinorPlanetElements(elements.get(), 2, &el), 1);
    const Body& b = BodyOf(2);
    // Values are compared without tolerance: the reader must hand over the stored numbers as they
    // are, with the angles still in degrees.
    EXPECT_EQ(el.perihelionTime, b.elements.perihelionTime);
    EXPECT_EQ(el.semiMajorAxis, b.elements.a);
    EXPECT_EQ(el.eccentricity, b.elements.e);
    EXPECT_EQ(el.inclination, b.elements.inclination);
    EXPECT_EQ(el.argPerihelion, b.elements.argPerihelion);
    EXPECT_EQ(el.ascendingNode, b.elements.node);
    ASSERT_EQ(ReadMinorPlanetData(data.get(), 2, &d), 1);
    EXPECT_EQ(d.brightestMagnitude, b.data.brightest);
    EXPECT_EQ(d.absoluteMagnitude, b.data.h);
    EXPECT_EQ(d.slope, b.data.g);
    EXPECT_EQ(d.perihelionDistance, b.data.q);
    EXPECT_EQ(d.semiMajorAxis, b.data.a);
    // Number 0 (offset -36 or -28), past the end, null arguments.
    EXPECT_EQ(ReadMinorPlanetElements(elements.get(), 0, &el), 0);
    EXPECT_EQ(ReadMinorPlanetData(data.get(), 0, &d), 0);
    EXPECT_EQ(ReadMinorPlanetData(data.get(), -1, &d), 0);
    EXPECT_EQ(ReadMinorPlanetElements(elements.get(), kBuiltinMinorPlanetCount + 1, &el), 0);
    EXPECT_EQ(ReadMinorPlanetElements(nullptr, 1, &el), 0);
    EXPECT_EQ(ReadMinorPlanetData(data.get(), 1, nullptr), 0);

    // Without the folders no element file opens.
    ResetMinorPlanetFolders();
    EXPECT_EQ(OpenMinorPlanetElementFile(0.0, nullptr), nullptr);
    EXPECT_EQ(OpenMinorPlanetPositionHandle(), nullptr);
}

TEST_F(BuiltinMinorPlanets, Names) {
    const std::string seventeen = "ABCDEFGHIJKLMNOPQ";
    ASSERT_TRUE(WriteFileBytes("mp/mp_names.bin", BuildMinorPlanetNames({"Ceres", "Pallas", seventeen, "Vesta"})));
    UniqueFile file(OpenMinorPlanetNameFile());
    ASSERT_TRUE(file);
    char name[kMinorPlanetNameSize];
    struct Case {
        // The number -1 reads the record that follows the last one read, so the order of the cases
        // matters. The third -1 runs off the end, and the explicit number 1 after it shows that
        // the file can still be used.
        int32_t n;
        int result;
        const char* name;
    } cases[] = {
        {2, 1, "Pallas"}, {-1, 1, "ABCDEFGHIJKLMNOP"},  // the field without its NUL: 16 characters
        {-1, 1, "Vesta"}, {-1, 0, nullptr},
        {1, 1, "Ceres"},  {0, 0, nullptr},
        {-2, 0, nullptr}, {5, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        // A fresh marker before each read keeps the name of the previous case from passing as this
        // one's.
        std::strcpy(name, "-");
        EXPECT_EQ(ReadMinorPlanetName(file.get(), c.n, name), c.result);
        if (c.name) {
            EXPECT_STREQ(name, c.name);
        }
    }
    EXPECT_EQ(ReadMinorPlanetName(file.get(), 1, nullptr), 0);
}

// Needs no ephemeris, because name lookups touch only the alphabetical file.
class MinorPlanetAlpha : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::make_unique<TempWorkDir>();
        SetMinorPlanetFolders("mp", "el");
        // The mixed case and the unsorted order are intended: the lookups must ignore case, and
        // the tests rely on the file being sorted without regard to it.
        Write(BuildMinorPlanetAlpha({{"Ceres", 1},
                                     {"Pallas", 2},
                                     {"cEntaurus", 40},
                                     {"Caesar", 30},
                                     {"Celle", 31},
                                     {"Adonis", 10},
                                     {"Vesta", 4},
                                     {"ABCDEFGHIJKLMNOPQ", 11}}));
    }
    void TearDown() override {
        ResetMinorPlanetFolders();
        dir_.reset();
    }
    static void Write(const std::string& bytes) { ASSERT_TRUE(WriteFileBytes("mp/mp_alpha.bin", bytes)); }
    std::unique_ptr<TempWorkDir> dir_;
};

TEST_F(MinorPlanetAlpha, FindByName) {
    struct Case {
        // The text matches as the beginning of a name, and the first match in sorted order wins,
        // so "c" finds Caesar, number 30. Text that goes on after the stored name, such as
        // "Vesta2" or all 17 letters of the long name, matches nothing.
        const char* text;
        uint32_t number;
    } cases[] = {
        {"ce", 31},  // Caesar, Celle, cEntaurus, Ceres: the first that begins with "ce"
        {"CEN", 40},
        {"cer", 1},
        {"c", 30},
        {"Cx", 0},
        {"v", 4},
        {"Vesta2", 0},
        {"b", 0},                  // no head entry for 'B'
        {"abcdefghijklmnop", 11},  // the name without its NUL: its first 16 characters
        {"abcdefghijklmnopq", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FindMinorPlanetNumberByName(c.text), c.number);
    }
    EXPECT_EQ(FindMinorPlanetNumberByName(nullptr), 0u);
}

TEST_F(MinorPlanetAlpha, OpenAndReadEntries) {
    // Sorted: ABCDEFGHIJKLMNOPQ 0, Adonis 1, Caesar 2, Celle 3, cEntaurus 4, Ceres 5, Pallas 6, Vesta 7.
    char name[kMinorPlanetNameSize];
    uint32_t number = 0;
    {
        UniqueFile file(OpenMinorPlanetAlphaList('c'));
        ASSERT_TRUE(file);
        // The result is the entry's index plus 1, so that 0 can mean failure: Caesar has index 2
        // and gives 3. The index -1 reads on from the current position, which the opening call has
        // set to the first entry under 'C'.
        EXPECT_EQ(ReadMinorPlanetAlphaEntry(file.get(), -1, name, &number), 3);
        EXPECT_STREQ(name, "Caesar");
        EXPECT_EQ(number, 30u);
        EXPECT_EQ(ReadMinorPlanetAlphaEntry(file.get(), -1, name, &number), 4);
        EXPECT_STREQ(name, "Celle");
        // An explicit index may leave the letter the list was opened at; the -1 after it then goes
        // on from there and finds the end of the file.
        EXPECT_EQ(ReadMinorPlanetAlphaEntry(file.get(), 7, name, &number), 8);
        EXPECT_STREQ(name, "Vesta");
        EXPECT_EQ(ReadMinorPlanetAlphaEntry(file.get(), -1, name, &number), 0);  // past the last entry
        EXPECT_EQ(ReadMinorPlanetAlphaEntry(file.get(), 8, name, &number), 0);
        EXPECT_EQ(ReadMinorPlanetAlphaEntry(file.get(), -2, name, &number), 0);
        // Both outputs may be null, and an explicit index works again after the failed reads.
        EXPECT_EQ(ReadMinorPlanetAlphaEntry(file.get(), 0, nullptr, nullptr), 1);
    }
    {
        // A blank opens at the first entry of the first head entry.
        UniqueFile file(OpenMinorPlanetAlphaList(' '));
        ASSERT_TRUE(file);
        EXPECT_EQ(ReadMinorPlanetAlphaEntry(file.get(), -1, name, &number), 1);
        EXPECT_STREQ(name, "ABCDEFGHIJKLMNOP");
    }
    EXPECT_EQ(OpenMinorPlanetAlphaList('B'), nullptr);
    EXPECT_EQ(ReadMinorPlanetAlphaEntry(nullptr, 0, name, &number), 0);
}

TEST_F(MinorPlanetAlpha, DamagedHead) {
    // A head count below 0 counts as no entries ('C' is the second head entry).
    std::string bytes = BuildMinorPlanetAlpha({{"Adonis", 10}, {"Ceres", 1}});
    // Both bytes 0xFF make the signed 16-bit count -1. Read as unsigned it would be 65535, and
    // Ceres would be found.
    bytes[MinorPlanetAlphaCountOffset(1)] = '\xFF';
    bytes[MinorPlanetAlphaCountOffset(1) + 1] = '\xFF';
    Write(bytes);
    EXPECT_EQ(FindMinorPlanetNumberByName("Ceres"), 0u);
    EXPECT_EQ(FindMinorPlanetNumberByName("Adonis"), 10u);
    // A count beyond the entries: the search ends at the end of the file.
    bytes = BuildMinorPlanetAlpha({{"Adonis", 10}, {"Ceres", 1}});
    // The head now promises 50 entries where the file has one for this letter. "Cx" sorts after
    // "Ceres", so the search has to go past the last entry instead of stopping at a larger name.
    bytes[MinorPlanetAlphaCountOffset(1)] = 50;
    Write(bytes);
    EXPECT_EQ(FindMinorPlanetNumberByName("Cx"), 0u);
    // A file cut inside the head.
    Write(bytes.substr(0, 10));
    // Ten bytes do not hold the whole head, so opening fails and the lookup by name reports 0
    // rather than using a partial head.
    EXPECT_EQ(OpenMinorPlanetAlphaList('C'), nullptr);
    EXPECT_EQ(FindMinorPlanetNumberByName("Ceres"), 0u);
}

TEST_F(BuiltinMinorPlanets, PositionsEqualTheDirectOrbit) {
    Handle handle(OpenMinorPlanetPositionHandle());
    ASSERT_TRUE(handle);
    const TimeContext context = ContextAtTT(kJ2000, site_);
    // Two numbers of one epoch, in turn: each gives its own place.
    for (int32_t n : {1, 2, 1, 4, 3}) {
        SCOPED_TRACE(n);
        double expected[7];
        ASSERT_EQ(DirectPlace(context, BodyOf(n), expected), 1);
        double ra, dec, r, delta, elongation, magnitude;
        ASSERT_EQ(ComputeMinorPlanetPosition(handle.get(), &context, n, &ra, &dec, &r, &delta, &elongation, &magnitude),
                  1);
        // Exact equality is intended: both ways run the same orbit code on the same stored values,
        // so any difference means other input.
        EXPECT_EQ(ra, expected[0]);
        EXPECT_EQ(dec, expected[1]);
        EXPECT_EQ(r, expected[2]);
        EXPECT_EQ(delta, expected[3]);
        EXPECT_EQ(elongation, expected[5]);
        EXPECT_EQ(magnitude, expected[6]);
        EXPECT_LT(magnitude, 90.0);
    }
    // Null outputs are skipped.
    EXPECT_EQ(
        ComputeMinorPlanetPosition(handle.get(), &context, 2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
}

TEST_F(BuiltinMinorPlanets, SameNumberAndEpochKeepTheOrbit) {
    Handle handle(OpenMinorPlanetPositionHandle());
    ASSERT_TRUE(handle);
    const TimeContext context = ContextAtTT(kJ2000, site_);
    double ra1, ra2, dec;
    ASSERT_EQ(ComputeMinorPlanetPosition(handle.get(), &context, 1, &ra1, &dec, nullptr, nullptr, nullptr, nullptr), 1);
    // These two fields tell which orbit the handle holds; the next call compares its own number
    // and epoch with them to decide whether to read.
    EXPECT_EQ(handle->number, 1);
    EXPECT_EQ(handle->epochNumber, kEpoch);
    // The handle's orbit is used as it stands while number and epoch stay:
    // a changed orbit shows that nothing was read again.
    handle->orbit.perihelionTime += 0.01;
    // Ten days later is still the same epoch: 2451555 / 40 = 61288.875 rounds to 61289. A later
    // date with another epoch number would cause a new read and undo the change made above.
    const TimeContext later = ContextAtTT(kJ2000 + 10.0, site_);
    ASSERT_EQ(ComputeMinorPlanetPosition(handle.get(), &later, 1, &ra2, &dec, nullptr, nullptr, nullptr, nullptr), 1);
    double expected[7];
    ASSERT_EQ(DirectPlace(later, BodyOf(1), expected), 1);
    // Reading the records again would have restored the true perihelion time and given exactly
    // this value.
    EXPECT_NE(ra2, expected[0]);
    // Another number reads its records.
    ASSERT_EQ(ComputeMinorPlanetPosition(handle.get(), &later, 2, &ra2, &dec, nullptr, nullptr, nullptr, nullptr), 1);
    ASSERT_EQ(DirectPlace(later, BodyOf(2), expected), 1);
    EXPECT_EQ(ra2, expected[0]);
}

TEST_F(BuiltinMinorPlanets, ClampedEpochStillGivesThePlace) {
    Handle handle(OpenMinorPlanetPositionHandle());
    ASSERT_TRUE(handle);
    // This date has epoch number 61275, below the limit of 61280, so the handle uses the first
    // epoch's file and returns -1 although it fills all outputs.
    const TimeContext context = ContextAtTT(2451000.5, site_);
    Body first = BodyOf(1);
    first.elements.perihelionTime += 0.001;  // the first epoch's elements
    double expected[7], ra, dec, r, delta, elongation, magnitude;
    ASSERT_EQ(DirectPlace(context, first, expected), 1);
    EXPECT_EQ(ComputeMinorPlanetPosition(handle.get(), &context, 1, &ra, &dec, &r, &delta, &elongation, &magnitude),
              -1);
    EXPECT_EQ(ra, expected[0]);
    EXPECT_EQ(dec, expected[1]);
    EXPECT_EQ(delta, expected[3]);
    // The handle stores the clamped number, the one whose file was really read.
    EXPECT_EQ(handle->epochNumber, kFirstEpoch);
}

TEST_F(BuiltinMinorPlanets, FailedReadIsNotTakenForThePreviousNumber) {
    const TimeContext context = ContextAtTT(kJ2000, site_);
    double ra = 0.0, dec = 0.0, expected[7];
    ASSERT_EQ(DirectPlace(context, BodyOf(2), expected), 1);
    {
        // Number 5's records read, but its elements describe no orbit.
        Handle handle(OpenMinorPlanetPositionHandle());
        ASSERT_TRUE(handle);
        for (int32_t n : {2, 5, 5}) {
            SCOPED_TRACE(n);
            EXPECT_EQ(
                ComputeMinorPlanetPosition(handle.get(), &context, n, &ra, &dec, nullptr, nullptr, nullptr, nullptr),
                n == 2 ? 1 : 0);
        }
    }
    // The element file of the epoch holds numbers 1 to 4 only, the last one cut.
    std::vector<MinorPlanetElementFixture> elements;
    for (int32_t n = 1; n <= 4; ++n) elements.push_back(BodyOf(n).elements);
    // 3 * 36 + 20 = 128 bytes hold the records of 1, 2 and 3 whole and 20 of the 36 bytes of
    // number 4.
    ASSERT_TRUE(WriteFileBytes(ElementPath(kEpoch), BuildMinorPlanetElements(elements).substr(0, 3 * 36 + 20)));
    Handle handle(OpenMinorPlanetPositionHandle());
    ASSERT_TRUE(handle);
    ASSERT_EQ(ComputeMinorPlanetPosition(handle.get(), &context, 2, &ra, &dec, nullptr, nullptr, nullptr, nullptr), 1);
    // Number 4 is cut, 9999 is past the end, 0 and -1 are no numbers: each
    // fails every time, also straight after a success of another number.
    for (int32_t bad : {4, 4, 0, 0, -1, 9999, 9999}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(
            ComputeMinorPlanetPosition(handle.get(), &context, bad, &ra, &dec, nullptr, nullptr, nullptr, nullptr), 0);
        // After a failure the handle must hold no number. If 4 stayed stored, the second request
        // for it would count as already read and return a place from a record that was cut.
        EXPECT_EQ(handle->number, 0);
    }
    // Number 2 was read before the failures, but its orbit has been given up since, so this
    // success comes from reading the file again.
    ASSERT_EQ(ComputeMinorPlanetPosition(handle.get(), &context, 2, &ra, &dec, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(ra, expected[0]);
    EXPECT_EQ(ComputeMinorPlanetPosition(nullptr, &context, 2, &ra, &dec, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(ComputeMinorPlanetPosition(handle.get(), nullptr, 2, &ra, &dec, nullptr, nullptr, nullptr, nullptr), 0);

    // A missing element file for the epoch.
    std::remove(ElementPath(kEpoch).c_str());
    // A new handle is needed here: the old one still holds number 2 for this epoch and would
    // answer without opening the file.
    Handle fresh(OpenMinorPlanetPositionHandle());
    EXPECT_EQ(ComputeMinorPlanetPosition(fresh.get(), &context, 2, &ra, &dec, nullptr, nullptr, nullptr, nullptr), 0);
    CloseMinorPlanetPositionHandle(nullptr);
}

TEST_F(BuiltinMinorPlanets, NoPlaceWithoutPlanetSeries) {
    Handle handle(OpenMinorPlanetPositionHandle());
    ASSERT_TRUE(handle);
    // The context is built while the planet series are still loaded, so the failure below comes
    // from computing the place and not from the context.
    const TimeContext context = ContextAtTT(kJ2000, site_);
    FreeEphemerisData();
    double ra = 0.0;
    EXPECT_EQ(ComputeMinorPlanetPosition(handle.get(), &context, 1, &ra, nullptr, nullptr, nullptr, nullptr, nullptr),
              0);
}

// ---- The filtered pass ----

struct ScanCloser {
    void operator()(MinorPlanetScan* s) const { CloseMinorPlanetScan(s); }
};
using Scan = std::unique_ptr<MinorPlanetScan, ScanCloser>;

// A limit counts only when its bit is set in flags. With the defaults nothing is filtered, and
// every number that has an orbit matches.
struct ScanFilter {
    double centreRa = 0.0, centreDec = 0.0, radius = 0.0;
    double bright = -100.0, faint = 100.0;
    double minElongation = 0.0, maxDistance = 0.0;
    double qMin = 0.0, qMax = 0.0, aMin = 0.0, aMax = 0.0;
    int32_t part = 0;
    uint16_t flags = 0;
};

// The null third argument selects the built-in catalog; UserStorePassHasNoBuiltinRecords passes a
// path there instead. Without a site the places stay as the orbit code gives them.
Scan OpenScan(const TimeContext& context, const ScanFilter& f, const LocationRecord* site = nullptr,
              const int* cancel = nullptr) {
    return Scan(OpenMinorPlanetScan(site, &context, nullptr, f.centreRa, f.centreDec, f.radius, f.bright, f.faint,
                                    f.minElongation, f.maxDistance, f.qMin, f.qMax, f.aMin, f.aMax, f.part, f.flags,
                                    cancel));
}

// Every match of a whole pass, with the -10 marks left out.
std::vector<int32_t> Matches(MinorPlanetScan* scan) {
    std::vector<int32_t> out;
    OrbitRecord work;
    // The guard only keeps a pass that never returns 0 from hanging the test. It lies well above
    // the 10000 numbers and their progress marks.
    for (int guard = 0; guard < 20000; ++guard) {
        const int32_t n = NextMinorPlanetScanMatch(scan, nullptr, nullptr, nullptr, nullptr, &work);
        if (n == 0) break;
        if (n != -10) out.push_back(n);
    }
    return out;
}

TEST_F(BuiltinMinorPlanets, PassProgressAndCancel) {
    const TimeContext context = ContextAtTT(kJ2000, site_);
    Scan scan = OpenScan(context, {});
    ASSERT_TRUE(scan);
    std::vector<int32_t> results;
    OrbitRecord work;
    // The whole pass takes 28 calls: 8 matches, 19 marks and the final 0.
    for (int guard = 0; guard < 100; ++guard) {
        const int32_t n = NextMinorPlanetScanMatch(scan.get(), nullptr, nullptr, nullptr, nullptr, &work);
        results.push_back(n);
        if (n == 0) break;
    }
    // Every number with an orbit, and a mark each time the number examined
    // last passes a checkpoint (501, 1001, ...): the next call goes on with
    // the number after it.
    std::vector<int32_t> expected = {1, 2, 3, 4, 501, -10, 502};
    // One mark has come after 501; the 18 here belong to 1001, 1501 and so on up to 9501. The mark
    // follows the match of the same number, which is why -10 stands between 501 and 502.
    for (int i = 0; i < 18; ++i) expected.push_back(-10);
    expected.insert(expected.end(), {9999, 10000, 0});
    EXPECT_EQ(results, expected);
    EXPECT_EQ(NextMinorPlanetScanMatch(scan.get(), nullptr, nullptr, nullptr, nullptr, &work), 0);

    // The pass keeps a pointer to this flag, and it is declared before the pass so that it lives
    // longer.
    int cancel = 0;
    Scan cancelled = OpenScan(context, {}, nullptr, &cancel);
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(NextMinorPlanetScanMatch(cancelled.get(), nullptr, nullptr, nullptr, nullptr, &work), 1);
    cancel = 1;
    // A cancelled pass returns the same 0 as a finished one, but its place is kept: once the flag
    // is cleared, the next call goes on with number 2 and skips nothing.
    EXPECT_EQ(NextMinorPlanetScanMatch(cancelled.get(), nullptr, nullptr, nullptr, nullptr, &work), 0);
    cancel = 0;
    EXPECT_EQ(NextMinorPlanetScanMatch(cancelled.get(), nullptr, nullptr, nullptr, nullptr, &work), 2);
    EXPECT_EQ(NextMinorPlanetScanMatch(nullptr, nullptr, nullptr, nullptr, nullptr, &work), 0);
    CloseMinorPlanetScan(nullptr);
}

TEST_F(BuiltinMinorPlanets, PassPlacesEqualTheDirectOrbit) {
    const TimeContext context = ContextAtTT(kJ2000 + 15.25, site_);
    Scan scan = OpenScan(context, {});
    ASSERT_TRUE(scan);
    OrbitRecord work;
    // Number 5 has no orbit and is passed over without a result. The loop stops at 501 because the
    // next call would return the mark -10.
    for (int32_t n : {1, 2, 3, 4, 501}) {
        SCOPED_TRACE(n);
        double ra, dec, delta, magnitude, expected[7];
        ASSERT_EQ(NextMinorPlanetScanMatch(scan.get(), &ra, &dec, &delta, &magnitude, &work), n);
        ASSERT_EQ(DirectPlace(context, BodyOf(n), expected), 1);
        EXPECT_EQ(ra, expected[0]);
        EXPECT_EQ(dec, expected[1]);
        EXPECT_EQ(delta, expected[3]);
        EXPECT_EQ(magnitude, expected[6]);
    }
    // With a site: precessed to the date, apparent and topocentric.
    const LocationRecord site = MakeSite(71.0, 42.0, 100.0);
    const TimeContext here = MakeContext(kJ2000 + 15.25, 2000.34, 0.0, site);
    Scan topo = OpenScan(here, {}, &site);
    ASSERT_TRUE(topo);
    double ra, dec, delta, magnitude, expected[7];
    // The work orbit may be null as well; the other calls pass one of their own.
    ASSERT_EQ(NextMinorPlanetScanMatch(topo.get(), &ra, &dec, &delta, &magnitude, nullptr), 1);
    ASSERT_EQ(DirectPlace(here, BodyOf(1), expected), 1);
    // The same steps as in the pass, in an order that must hold: precession from J2000 to the
    // date, then mean to apparent, then parallax, which also needs the distance. Changing the
    // order would change the last digits, and the comparison is exact.
    PrecessionRecord precession;
    InitPrecession(&precession, 0.0, here.centuriesUt, 1, 1);
    ApplyPrecession(&precession, &expected[0], &expected[1], 0.0, 0.0, 0);
    ConvertMeanToApparent(&here, &expected[0], &expected[1], 1);
    ApplyParallax(&site, &here, expected[3], &expected[0], &expected[1]);
    EXPECT_EQ(ra, expected[0]);
    EXPECT_EQ(dec, expected[1]);
    // The distance stays the one from the orbit computation; parallax changes only the direction.
    EXPECT_EQ(delta, expected[3]);
}

TEST_F(BuiltinMinorPlanets, PassFilters) {
    const TimeContext context = ContextAtTT(kJ2000, site_);
    // The places of the numbers that have orbits, for limits on their values.
    const std::vector<int32_t> all = {1, 2, 3, 4, 501, 502, 9999, 10000};
    std::vector<std::vector<double>> place(10001);
    for (int32_t n : all) {
        place[n].resize(7);
        ASSERT_EQ(DirectPlace(context, BodyOf(n), place[n].data()), 1);
    }
    // Limits are taken from computed values so that a body lies exactly on a bound, which tells
    // whether the bound itself is included.
    const double mag3 = place[3][6], elong4 = place[4][5], delta2 = place[2][3];
    const float q1 = BodyOf(1).data.q, a4 = BodyOf(4).data.a;

    struct Case {
        const char* what;
        ScanFilter filter;
        std::vector<int32_t> expected;
    };
    ScanFilter f;
    std::vector<Case> cases;
    cases.push_back({"no filter", f, all});

    f = {};
    f.flags = kScanMagnitude;
    f.bright = -95.0;
    // With a bright limit of -90 or below, only the stored brightest magnitude is compared with
    // the faint limit, not the magnitude at the date. Number 2 at 7.0 is too faint for 6.6.
    f.faint = 6.6;  // brightest magnitudes: 1 is 6.6 (included), 3 is 5.2
    cases.push_back({"bright limit -95: brightest magnitude only", f, {1, 3}});
    f.bright = -90.0;
    cases.push_back({"bright limit -90: brightest magnitude only", f, {1, 3}});
    f.bright = mag3;
    f.faint = mag3;
    cases.push_back({"both bounds included", f, {3}});
    // A shift of 1e-9 moves both bounds past number 3, so the interval holds no body at all.
    f.bright = mag3 + 1e-9;
    f.faint = mag3 + 1e-9;
    cases.push_back({"bounds just above", f, {}});
    {
        std::vector<int32_t> fainter;
        for (int32_t n : all)
            if (place[n][6] >= mag3 + 1e-9) fainter.push_back(n);
        f.bright = mag3 + 1e-9;
        f.faint = 99.0;
        // Makes sure the range keeps enough bodies for the comparison to mean something.
        ASSERT_GE(fainter.size(), 4u);
        cases.push_back({"magnitude range", f, fainter});
    }

    f = {};
    f.flags = kScanPerihelion;
    // The range is open below and closed above: q1 as the minimum leaves out number 1, and as the
    // maximum it keeps it. The float becomes a double without change, so the comparison with the
    // stored value is exact.
    f.qMin = q1;
    f.qMax = 100.0;
    {
        std::vector<int32_t> above;
        for (int32_t n : all)
            if (BodyOf(n).data.q > q1) above.push_back(n);
        cases.push_back({"q minimum excluded", f, above});
    }
    f.qMin = 0.0;
    f.qMax = q1;
    {
        std::vector<int32_t> below;
        for (int32_t n : all)
            if (BodyOf(n).data.q <= q1) below.push_back(n);
        ASSERT_NE(std::find(below.begin(), below.end(), 1), below.end());
        cases.push_back({"q maximum included", f, below});
    }
    f = {};
    f.flags = kScanSemiMajorAxis;
    f.aMin = 0.0;
    f.aMax = a4;
    cases.push_back({"a maximum included", f, {4}});
    f.aMin = a4;
    f.aMax = 3.0;
    // The bodies with a above 1.458 and up to 3.0. Number 5 has a = 2.5 and would pass the filter,
    // but without an orbit it can never match; 501 at 3.1 is too large.
    cases.push_back({"a minimum excluded", f, {1, 2, 3, 502}});

    f = {};
    f.flags = kScanElongation;
    // Number 4 lies exactly on this minimum, and the check below confirms that the expected list
    // contains it.
    f.minElongation = elong4;
    {
        std::vector<int32_t> wide;
        for (int32_t n : all)
            if (place[n][5] >= elong4) wide.push_back(n);
        ASSERT_NE(std::find(wide.begin(), wide.end(), 4), wide.end());
        cases.push_back({"elongation minimum included", f, wide});
    }
    f = {};
    f.flags = kScanDistance;
    f.maxDistance = delta2;
    {
        std::vector<int32_t> near;
        for (int32_t n : all)
            if (place[n][3] <= delta2) near.push_back(n);
        ASSERT_NE(std::find(near.begin(), near.end(), 2), near.end());
        cases.push_back({"distance maximum included", f, near});
    }
    f = {};
    f.flags = kScanRadius;
    // The circle is centred on number 501's own place, so its distance is about 0 and the tiny
    // radius keeps the others out.
    f.centreRa = place[501][0];
    f.centreDec = place[501][1];
    f.radius = 1e-6;
    cases.push_back({"radius", f, {501}});
    f.flags = kScanRadius | kScanMagnitude;
    f.bright = -99.0;
    f.faint = 5.0;
    // All the flags that are set must hold together: 501 lies in the circle, but its brightest
    // magnitude 12.0 is fainter than 5.0.
    cases.push_back({"radius and brightest magnitude", f, {}});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scan scan = OpenScan(context, c.filter);
        ASSERT_TRUE(scan);
        EXPECT_EQ(Matches(scan.get()), c.expected);
    }
}

TEST_F(BuiltinMinorPlanets, PassConstellationArea) {
    const TimeContext context = ContextAtTT(kJ2000, site_);
    double target[7];
    ASSERT_EQ(DirectPlace(context, BodyOf(502), target), 1);
    // Part 3 is a small rectangle around number 502's place (B1875.0 frame);
    // part 4 has 26 rectangles, more than a pass takes.
    double ra = target[0], dec = target[1];
    // The rectangles are stored for the boundary epoch, so the place must be precessed there
    // first. A rectangle around the unprecessed place would lie in the wrong part of the sky.
    PrecessionRecord toBoundaries;
    InitPrecession(&toBoundaries, context.centuriesTt, kBoundaryEpoch, 1, 2);
    ApplyPrecession(&toBoundaries, &ra, &dec, 0.0, 0.0, 0);
    const RectFixture around{AngleToRaw(ra - 0.001), AngleToRaw(ra + 0.001), AngleToRaw(dec - 0.001),
                             AngleToRaw(dec + 0.001)};
    // The index in this list is the part number; part 0 stays empty and is refused below along
    // with the others.
    std::vector<std::vector<RectFixture>> parts(5);
    parts[3] = {around};
    parts[4] = std::vector<RectFixture>(26, around);
    ASSERT_TRUE(WriteFileBytes("cat/conrect.bin", BuildConRect(parts)));
    SetCatalogFolders("cat", "cat", "cat");

    ScanFilter f;
    f.flags = kScanArea;
    f.part = 3;
    Scan scan = OpenScan(context, f);
    ASSERT_TRUE(scan);
    EXPECT_EQ(Matches(scan.get()), std::vector<int32_t>{502});
    // An unusable part must fail when the pass is opened: too many rectangles in 4, none in 0, and
    // 89 and -1 outside the 88 constellations.
    for (int32_t bad : {4, 0, 89, -1}) {
        SCOPED_TRACE(bad);
        f.part = bad;
        EXPECT_FALSE(OpenScan(context, f));
    }
    // Without the area flag the part is not looked at.
    f.flags = 0;
    f.part = 89;
    EXPECT_TRUE(OpenScan(context, f));
}

TEST_F(BuiltinMinorPlanets, PassEndsOnFailedReads) {
    const TimeContext context = ContextAtTT(kJ2000, site_);
    // "mp_data" cut inside number 3's record: the pass ends there.
    const std::string data = ReadFileBytes("mp/mp_data.bin");
    // 2 * 28 + 10 = 66 bytes hold two whole records and 10 bytes of the third. A failed read ends
    // the pass, whereas elements that describe no orbit only make it skip that number.
    ASSERT_TRUE(WriteFileBytes("mp/mp_data.bin", data.substr(0, 2 * 28 + 10)));
    Scan cut = OpenScan(context, {});
    ASSERT_TRUE(cut);
    EXPECT_EQ(Matches(cut.get()), (std::vector<int32_t>{1, 2}));
    ASSERT_TRUE(WriteFileBytes("mp/mp_data.bin", data));
    // An element file that ends before number 501.
    const std::string elements = ReadFileBytes(ElementPath(kEpoch));
    // 500 records of 36 bytes reach exactly to number 500, so the read for 501 is the first to
    // fail.
    ASSERT_TRUE(WriteFileBytes(ElementPath(kEpoch), elements.substr(0, 500 * 36)));
    Scan shortElements = OpenScan(context, {});
    ASSERT_TRUE(shortElements);
    EXPECT_EQ(Matches(shortElements.get()), (std::vector<int32_t>{1, 2, 3, 4}));
    // Missing files or folders: no pass.
    std::remove(ElementPath(kEpoch).c_str());
    EXPECT_FALSE(OpenScan(context, {}));
    ResetMinorPlanetFolders();
    EXPECT_FALSE(OpenScan(context, {}));
    EXPECT_EQ(OpenMinorPlanetScan(nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr), nullptr);
}

TEST_F(BuiltinMinorPlanets, UserStorePassHasNoBuiltinRecords) {
    ASSERT_TRUE(WriteFileBytes("user/mp.bin", std::string(8, '\0')));
    const TimeContext context = ContextAtTT(kJ2000, site_);
    // A path as the third argument makes the pass read a user's own store. It then opens no
    // built-in data file, and here it ends at once because the store yields no bodies.
    Scan scan(OpenMinorPlanetScan(nullptr, &context, "user/mp.bin", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr));
    ASSERT_TRUE(scan);
    EXPECT_FALSE(scan->dataFile);
    EXPECT_TRUE(scan->file);
    EXPECT_EQ(scan->progressStep, kMinorPlanetScanStep);
    EXPECT_EQ(NextMinorPlanetScanMatch(scan.get(), nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    // A store that does not exist gives no pass at all, unlike the store above, which opens and
    // simply has no matches.
    EXPECT_EQ(OpenMinorPlanetScan(nullptr, &context, "user/none.bin", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr),
              nullptr);
}

}  // namespace
