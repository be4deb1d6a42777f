// The binary-orbit tables' precession against ERFA's IAU 1976 precession
// matrix: the reference places of lp_sup carried from B1900 to J2000, and the
// turn of north that corrects a position angle given for another equinox.
#include <gtest/gtest.h>

#include <erfa.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "astro/binaryorbit.h"
#include "astro/calendar.h"
#include "astro/constants.h"
#include "catalogs/access.h"
#include "catalogs/double_stars.h"
#include "tests/fixtures/catalog_tables.h"
#include "tests/fixtures/star_tables.h"
#include "tools/writers/testdir.h"

namespace {

using namespace ferrimo::test;

constexpr double kArcsec = kPi / 648000.0;
constexpr double kJ2000 = 2451545.0;

// (ra, dec) carried by the rotation r, or by its transpose.
void Rotate(double r[3][3], bool transpose, double* ra, double* dec) {
    double v[3], w[3];
    eraS2c(*ra, *dec, v);
    if (transpose)
        eraTrxp(r, v, w);
    else
        eraRxp(r, v, w);
    eraC2s(w, ra, dec);
    *ra = eraAnp(*ra);
}

class LpReference : public CatalogFolderTest {
protected:
    void Write(const std::vector<LpPairFixture>& pairs) {
        LpTableBytes bytes = BuildLpTables(pairs);
        ASSERT_TRUE(WriteFileBytes("main/lp_index.bin", bytes.index));
        ASSERT_TRUE(WriteFileBytes("main/lp_ref.bin", bytes.ref));
        ASSERT_TRUE(WriteFileBytes("main/lp_sup.bin", bytes.sup));
        ASSERT_TRUE(WriteFileBytes("main/lp_notes.bin", BuildNotesTable({{"x"}})));
    }
};

TEST_F(LpReference, PlacesFromB1900ToJ2000) {
    const LpPlaceFixture places[] = {
        {0.3, 0.35, 0, 0}, {3.4, -0.7, 0, 0}, {4.7, 1.15, 0, 0}, {5.9, -1.2, 0, 0}, {1.6, 0.0, 0, 0},
    };
    LpPairFixture pair;
    for (const LpPlaceFixture& p : places) {
        pair.places.push_back(p);
        pair.orbits.push_back(LpOrbitFixture{});
    }
    Write({pair});
    LpTables* t = OpenLpTables();
    ASSERT_NE(t, nullptr);
    std::vector<LpPositionRecord> out(kMaxLpOrbits);
    ASSERT_EQ(ReadLpPositions(t, 1, out.data(), kMaxLpOrbits), 5);
    CloseLpTables(t);

    // J2000 to B1900 with the IAU 1976 matrix; its transpose goes back.
    double r[3][3];
    eraPmat76(kJ2000, -0.9999914168377778 * 36525.0, r);
    for (int k = 0; k < 5; ++k) {
        double ra = places[k].ra, dec = places[k].dec;
        Rotate(r, true, &ra, &dec);
        const double gotRa = out[static_cast<std::size_t>(k)].ra;
        const double gotDec = out[static_cast<std::size_t>(k)].dec;
        double sep = eraSeps(ra, dec, gotRa, gotDec);
        EXPECT_LT(sep, 5.0 * kArcsec) << "place " << k << ": " << sep / kArcsec << "\"";
    }
}

TEST_F(LpReference, PositionAngleCorrectionForAnotherEquinox) {
    LpOrbitFixture o;
    o.period = 80.0f;
    o.inclination = 1.1f;
    o.semiMajorAxis = 2.5f;
    o.eccentricity = 0.3f;
    o.periastronArgument = 0.7f;
    o.node = 2.2f;
    o.periastron = 1990.0f;
    o.equinox = 1950;
    LpPairFixture pair;
    pair.orbits = {o};
    pair.places = {{1.4, 1.05, 0, 0}};  // high declination: a large turn of north
    Write({pair});
    LpTables* t = OpenLpTables();
    ASSERT_NE(t, nullptr);
    BinaryOrbitEntry orbit[kMaxLpOrbits];
    std::vector<LpPositionRecord> places(kMaxLpOrbits);
    ASSERT_EQ(ReadLpOrbits(t, 1, orbit, kMaxLpOrbits, nullptr, nullptr, nullptr), 1);
    ASSERT_EQ(ReadLpPositions(t, 1, places.data(), kMaxLpOrbits), 1);
    CloseLpTables(t);

    const double epoch = 2050.0;
    BinaryOrbitEntry raw = orbit[0];
    double rawAngle, rawSeparation;
    ASSERT_EQ(ComputeBinaryStarPosition(&raw, epoch, &rawAngle, &rawSeparation), 1);
    double angle, separation;
    ASSERT_EQ(ComputePairPositionAngle(1, &orbit[0], epoch, &angle, &separation), 1);

    // The place and a point one arcminute north of it, carried from J2000 to
    // the epoch; the position angle of the second from the first.
    double ra = places[0].ra, dec = places[0].dec;
    double northRa = ra, northDec = dec + kPi / 10800.0;
    double r[3][3];
    eraPmat76(kJ2000, CenturiesFromDecimalYear(epoch) * 36525.0, r);
    Rotate(r, false, &ra, &dec);
    Rotate(r, false, &northRa, &northDec);
    const double turn = eraPas(ra, dec, northRa, northDec) * 180.0 / kPi;
    ASSERT_GT(std::fabs(std::remainder(turn, 360.0)), 0.2);  // a correction worth checking

    const double correction = rawAngle - angle;
    EXPECT_NEAR(std::remainder(correction - turn, 360.0), 0.0, 0.01)
        << "correction " << correction << " reference " << turn;
}

}  // namespace
