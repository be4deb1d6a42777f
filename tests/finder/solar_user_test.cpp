/*
 * Exercises three object finders: constellations placed from boundary boxes, fixed positions given
 * as binary angles, and plotted images kept in a registry file. A test prepares an ObjectRecord,
 * calls the finder and reads the result out of that record, with any tables written beforehand
 * under relative paths. The last argument of the Find functions decides how the number is read: 1
 * takes it as an identifier, 0 as a designation. A null site and time leave just the catalog
 * place; passing both adds the places of date and J2000.
 */
#include "finder/solar_user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "astro/constants.h"
#include "astro/numeric.h"
#include "finder/place.h"
#include "stores/imageplot.h"
#include "tests/finder/finder_folders.h"
#include "tests/fixtures/catalog_tables.h"
#include "tests/fixtures/implot_writer.h"

namespace {

using namespace ferrimo::test;
namespace fs = std::filesystem;

// ---- Constellations ------------------------------------------------------------

// conbound keeps A and B at bytes 12 and 16, C and D at 4 and 8.
BoundFixture Bounds(double a, double b, double c, double d) {
    // The initialiser follows the byte order, so the declination limits come first. All four
    // values share a type, so a swapped pair would still compile.
    return {AngleToRaw(c), AngleToRaw(d), AngleToRaw(a), AngleToRaw(b)};
}
// Sends an angle through the stored form and back, so expected values carry the same rounding as
// the bounds the finder reads.
double Raw(double radians) { return RawToAngle(AngleToRaw(radians)); }

// Boxes and names are written in the same order: part 0 is Andromeda, 1 is Antlia and 2 is Apus.
// The second box starts at 6.2 and ends at 0.2, which makes it cross 0h.
class ConstellationFinder : public FinderFolders {
protected:
    void SetUp() override {
        FinderFolders::SetUp();
        ASSERT_TRUE(WriteFileBytes(
            "small/conbound.bin",
            BuildConBound({Bounds(0.0, kPi, 0.0, 1.5), Bounds(6.2, 0.2, -0.1, 0.3), Bounds(1.0, 1.2, 0.2, 0.6)})));
        ASSERT_TRUE(WriteFileBytes("small/connames.bin", BuildConNames({{"Andromeda"}, {"Antlia"}, {"Apus"}})));
    }
    ObjectRecord record_ = Cleared(kObjectConstellation);
};

// majorAxis is the widest of three declination rows and minorAxis the corner-to-corner diagonal,
// so majorAxis can be the smaller of the two; displaySize takes the larger.
TEST_F(ConstellationFinder, FillsPlaceAndSizesFromTheBounds) {
    struct Case {
        const char* name;
        uint32_t part;
        double a, b, c, d;  // as written to conbound
        double ra, dec;
        bool diagonalWider;
    } cases[] = {
        // Twelve hours from the equator to +86 degrees: the equator row (pi)
        // is wider than the diagonal (1.64 rad).
        {"half the sky", 0, 0.0, kPi, 0.0, 1.5, kPi / 2.0, 0.75, false},
        // Across 0h: the centre lies just past it, reduced into [0, 2pi).
        {"across 0h", 1, 6.2, 0.2, -0.1, 0.3, 6.2 + (kTwoPi - 6.0) / 2.0 - kTwoPi, 0.1, true},
        // A tall narrow part: the diagonal exceeds every row.
        {"tall part", 2, 1.0, 1.2, 0.2, 0.6, 1.1, 0.4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectRecord record = record_;
        ASSERT_EQ(FindConstellationObject(c.part, nullptr, nullptr, nullptr, &record, 1), 1);
        const double a = Raw(c.a), b = Raw(c.b), lo = Raw(c.c), hi = Raw(c.d), mid = (lo + hi) / 2.0;
        // Rows shrink towards the poles, so the widest depends on where the box lies. In the first
        // case the rows at 1.5, 0.75 and 0 measure about 0.14, 1.64 and 3.14 rad, because points
        // twelve hours apart are joined over the pole.
        const double width = std::max(
            {AngularDistance(a, hi, b, hi), AngularDistance(a, mid, b, mid), AngularDistance(a, lo, b, lo)});
        const double diagonal = AngularDistance(a, hi, b, lo);
        EXPECT_EQ(+record.objectId, c.part);
        EXPECT_NEAR(+record.catalogRa, c.ra, 1e-8);
        EXPECT_NEAR(+record.catalogDec, c.dec, 1e-8);
        EXPECT_FLOAT_EQ(+record.majorAxis, static_cast<float>(width));
        EXPECT_FLOAT_EQ(+record.minorAxis, static_cast<float>(diagonal));
        EXPECT_EQ(diagonal > width, c.diagonalWider);
        EXPECT_FLOAT_EQ(+record.displaySize, static_cast<float>(std::max(width, diagonal)));
        EXPECT_EQ(+record.magnitude, 0.0f);
        EXPECT_FLOAT_EQ(+record.secondMagnitude, 99.9f);
        // Without a site and a time the places of date are left alone.
        EXPECT_EQ(+record.rightAscension, 0.0);
        EXPECT_EQ(+record.j2000Ra, -1.0);
    }
    // The loop takes its expectations from the same distance function, so these fixed numbers
    // serve as a separate check: pi - 1.5 = 1.64 for the diagonal, and 6.2 + 0.1416 - 6.2832 =
    // 0.0584 for the centre across 0h.
    ObjectRecord half = record_, across = record_;
    FindConstellationObject(0, nullptr, nullptr, nullptr, &half, 1);
    FindConstellationObject(1, nullptr, nullptr, nullptr, &across, 1);
    EXPECT_FLOAT_EQ(+half.majorAxis, static_cast<float>(kPi));
    EXPECT_NEAR(+half.minorAxis, 1.64, 0.01);
    EXPECT_FLOAT_EQ(+half.displaySize, static_cast<float>(kPi));
    EXPECT_NEAR(+across.catalogRa, 0.0584, 1e-4);
}

// Identifiers count from 0 and typed numbers from 1, so id 2 and number 3 both give part 2, and
// number 90 names the same part as id 89. A name search ignores case, accepts a prefix and stops
// at the first match.
TEST_F(ConstellationFinder, IdentifierFromIdNumberOrName) {
    ExpectFinderCases(FindConstellationObject, kObjectConstellation, nullptr, nullptr,
                      {
                          {"by id", 2, nullptr, 1, 1, 1, 2},
                          {"by id, text ignored", 1, "Andromeda", 1, 1, 1, 1},
                          {"by number", 3, nullptr, 1, 0, 1, 2},
                          {"by name prefix", 0, "ant", 1, 0, 1, 1},
                          {"first that begins with A", 0, "A", 1, 0, 1, 0},
                          {"no such name", 0, "Cygnus", 1, 0, 0, 0},
                          {"null text", 0, nullptr, 1, 0, 0, 0},
                          {"id 89", 89, nullptr, 1, 1, 0, 0},
                          {"number 90", 90, nullptr, 1, 0, 0, 0},
                          {"id turned negative", 0xFFFFFFFFu, nullptr, 1, 1, 0, 0},
                          {"part past the table", 40, nullptr, 1, 1, 0, 0},
                      });
    EXPECT_EQ(FindConstellationObject(1, nullptr, nullptr, nullptr, nullptr, 1), 0);
    fs::remove("small/conbound.bin");
    ObjectRecord record = record_;
    EXPECT_EQ(FindConstellationObject(1, nullptr, nullptr, nullptr, &record, 1), 0);
}

// Precession of roughly 50.3 arcseconds a year adds up to about 0.0056 rad over 23 years, between
// the two limits. A part has no proper motion, so its J2000 place must equal the catalog centre.
TEST_F(ConstellationFinder, PlacesOfDateWithSiteAndTime) {
    LocationRecord& site = site_;
    TimeContext context = ContextAtTT(2460000.5, site);
    ObjectRecord record = record_;
    ASSERT_EQ(FindConstellationObject(2, nullptr, &site, &context, &record, 1), 1);
    // 23 years of precession and the apparent place move it well under a degree.
    const double moved = AngularDistance(record.rightAscension, record.declination, record.catalogRa,
                                         record.catalogDec);
    EXPECT_GT(moved, 0.001);
    EXPECT_LT(moved, 0.01);
    EXPECT_NEAR(+record.j2000Ra, +record.catalogRa, 1e-9);
    EXPECT_NEAR(+record.j2000Dec, +record.catalogDec, 1e-9);
    EXPECT_NE(+record.altitude, -1.0);
}

// ---- Fixed positions ----------------------------------------------------------

class FixedPosition : public FinderFolders {};

// One turn is 2^31 units, so 1 << 30 gives pi and 1 << 28 gives pi/4. A negative right ascension
// stays negative and is not reduced into [0, 2pi).
TEST_F(FixedPosition, PlaceFromTheBinaryAngles) {
    // Part 3 holds the sky around (pi, 0); no part holds (pi/2, 0).
    std::vector<std::vector<RectFixture>> parts(4);
    // The constellation number expected is the index into this list; a place that no rectangle
    // holds reports 255.
    parts[3].push_back({AngleToRaw(3.0), AngleToRaw(3.3), AngleToRaw(-0.1), AngleToRaw(0.1)});
    ASSERT_TRUE(WriteFileBytes("small/conrect.bin", BuildConRect(parts)));
    struct Case {
        int32_t binaryRa, binaryDec;
        double ra, dec;
        uint8_t constellation;
    } cases[] = {
        {1 << 30, 0, kPi, 0.0, 3},
        {1 << 29, 0, kPi / 2.0, 0.0, 255},
        {-(1 << 29), 1 << 28, -kPi / 2.0, kPi / 4.0, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ra);
        ObjectRecord record = Cleared(kObjectFixedPosition);
        // The identifier and sizes start non-zero, so a finder that left them alone would fail the
        // checks below.
        record.objectId = 5;
        record.binaryRa = c.binaryRa;
        record.binaryDec = c.binaryDec;
        record.majorAxis = record.displaySize = 3.0f;
        ASSERT_EQ(LoadFixedPositionObject(nullptr, nullptr, &record), 1);
        EXPECT_NEAR(+record.catalogRa, c.ra, 1e-8);
        EXPECT_NEAR(+record.catalogDec, c.dec, 1e-8);
        EXPECT_EQ(+record.objectId, 0u);
        EXPECT_EQ(+record.classFlags, 16384u);
        EXPECT_EQ(+record.constellation, c.constellation);
        EXPECT_EQ(+record.majorAxis, 0.0f);
        EXPECT_EQ(+record.minorAxis, 0.0f);
        EXPECT_EQ(+record.displaySize, 0.0f);
        EXPECT_FLOAT_EQ(+record.magnitude, 99.9f);
        EXPECT_FLOAT_EQ(+record.secondMagnitude, 99.9f);
    }
    EXPECT_EQ(LoadFixedPositionObject(nullptr, nullptr, nullptr), 0);
}

// 2469807.5 - 2451545.0 is 18262.5 days, fifty Julian years from J2000. The motion in right
// ascension changes the coordinate itself, so it needs the factor cos(0.4) to count as an arc: 50
// * hypot(0.92e-5, 2e-5) is about 1.1e-3 rad.
TEST_F(FixedPosition, ProperMotionEntersThePlaceOfDate) {
    LocationRecord& site = site_;
    TimeContext context = ContextAtTT(2469807.5, site);  // fifty years on
    ObjectRecord still, moving;
    ASSERT_EQ(MakeFixedPositionRecord(&still, 1.2, 0.4, 0.0, 0.0), 1);
    ASSERT_EQ(MakeFixedPositionRecord(&moving, 1.2, 0.4, 1e-5, -2e-5), 1);
    ASSERT_EQ(LoadFixedPositionObject(&site, &context, &still), 1);
    ASSERT_EQ(LoadFixedPositionObject(&site, &context, &moving), 1);
    // Fifty years of the motion: about 2.2e-3 rad apart, in the place of
    // date and in the J2000 place at the date alike.
    const double apart = AngularDistance(still.rightAscension, still.declination, moving.rightAscension,
                                         moving.declination);
    EXPECT_NEAR(apart, 50.0 * std::hypot(1e-5 * std::cos(0.4), 2e-5), 2e-5);
    EXPECT_NEAR(AngularDistance(+moving.j2000Ra, +moving.j2000Dec, 1.2 + 50.0 * 1e-5, 0.4 - 50.0 * 2e-5), 0.0, 1e-6);
    // Without conrect no part holds it.
    EXPECT_EQ(+still.constellation, 255);
}

// ---- Plotted images --------------------------------------------------------------

class PlottedImage : public FinderFolders {
protected:
    // The position in this list is the identifier the finder takes: 0 for a.jpg, 1 for b.jpg.
    static std::vector<PlotFixture> Plots() {
        PlotFixture a;
        a.centreRa = 0.5;
        a.centreDec = 0.2;
        a.fieldSize = 0.01;
        a.fileName = "a.jpg";
        PlotFixture b = a;
        b.centreRa = 4.1;
        b.centreDec = -0.6;
        b.fieldSize = 0.035;
        b.fileName = "b.jpg";
        return {a, b};
    }
};

// The place is compared exactly because the registered doubles come back without binary-angle
// rounding. The field size is returned as displaySize, while both axes stay 0.
TEST_F(PlottedImage, ReloadsTheRegisteredPlace) {
    ASSERT_TRUE(WritePlotFile(Plots()));
    ObjectRecord record = Cleared(kObjectPlottedImage);
    record.objectId = 1;
    ASSERT_EQ(FindPlottedImageObject(1, nullptr, nullptr, nullptr, &record, 1), 1);
    EXPECT_EQ(+record.objectId, 1u);
    EXPECT_EQ(+record.catalogRa, 4.1);
    EXPECT_EQ(+record.catalogDec, -0.6);
    EXPECT_EQ(+record.displaySize, 0.035f);
    EXPECT_EQ(+record.majorAxis, 0.0f);
    EXPECT_EQ(+record.minorAxis, 0.0f);
    EXPECT_EQ(+record.magnitude, 0.0f);
    EXPECT_FLOAT_EQ(+record.secondMagnitude, 99.9f);
    EXPECT_EQ(+record.classFlags, 0u);
    EXPECT_EQ(+record.rightAscension, 0.0);

    LocationRecord& site = site_;
    TimeContext context = ContextAtTT(2460000.5, site);
    // Reuses the record filled from plot 1, so the place of plot 0 has to replace the old one.
    ASSERT_EQ(FindPlottedImageObject(0, nullptr, &site, &context, &record, 1), 1);
    EXPECT_LT(AngularDistance(+record.rightAscension, +record.declination, 0.5, 0.2), 0.01);
    EXPECT_NEAR(+record.j2000Ra, 0.5, 1e-9);
}

// With two plots, 2 is the first identifier past the end. The other two are negative as signed
// 32-bit values, so a signed comparison with the count alone would let them through.
TEST_F(PlottedImage, OutsideTheRegistryFindsNothing) {
    ASSERT_TRUE(WritePlotFile(Plots()));
    for (uint32_t id : {2u, 0x80000000u, 0xFFFFFFFFu}) {
        ObjectRecord record = Cleared(kObjectPlottedImage);
        EXPECT_EQ(FindPlottedImageObject(id, nullptr, nullptr, nullptr, &record, 1), 0) << id;
    }
    // Never looked up by designation.
    ObjectRecord record = Cleared(kObjectPlottedImage);
    EXPECT_EQ(FindPlottedImageObject(0, "a.jpg", nullptr, nullptr, &record, 0), 0);
    EXPECT_EQ(FindPlottedImageObject(0, nullptr, nullptr, nullptr, nullptr, 1), 0);
}

// The lookup creates the registry when none exists and still reports nothing found. Later a
// directory takes the registry's path, so opening fails for a reason other than absence, and the
// finder has to leave it in place.
TEST_F(PlottedImage, MissingRegistryIsCreatedEmpty) {
    ObjectRecord record = Cleared(kObjectPlottedImage);
    EXPECT_EQ(FindPlottedImageObject(0, nullptr, nullptr, nullptr, &record, 1), 0);
    EXPECT_EQ(fs::file_size(kPlotFilePath), 9u);
    // A registry that cannot be opened is not replaced.
    fs::remove(kPlotFilePath);
    fs::create_directory(kPlotFilePath);
    EXPECT_EQ(FindPlottedImageObject(0, nullptr, nullptr, nullptr, &record, 1), 0);
    EXPECT_TRUE(fs::is_directory(kPlotFilePath));
}

}  // namespace
