// The Galilean satellites: the textbook example of 1992 December 16, the
// selection, the orbital phase and position-angle conventions, the shadow
// cones and the orbits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "astro/constants.h"
#include "astro/jupitersats.h"
#include "astro/numeric.h"
#include "astro/planetsats.h"
#include "tests/astro/satellite_fixtures.h"

namespace {

using ferrimo::test::CommittedEphemeris;
using ferrimo::test::EmptyBody;
using ferrimo::test::FillSatelliteBlock;
using ferrimo::test::Later;
using ferrimo::test::PlacedBody;
using ferrimo::test::RecordBytes;
using ferrimo::test::SatelliteContext;

// Jupiter's equatorial apparent diameter (98.44" at 1 AU) and an axis
// position angle, set by hand where the physical ephemeris is not run.
void SetDisk(BodyPosition* jupiter, double axisDeg = 21.0) {
    jupiter->equatorialDiameter = 2.0 * 98.44 / jupiter->geoDistance * kArcsecToRad;
    jupiter->axisPositionAngle = axisDeg * kDegToRad;
}

// (X, Y) of every satellite seen from the Earth, from the two steps.
void SkyPositions(const TimeContext& context, const BodyPosition& jupiter, double xy[4][3]) {
    JovianArguments args;
    ComputeJovianArguments(&args, context.centuriesTt - jupiter.geoDistance * kLightTimeCenturiesPerAu);
    const EclipticPosition view{jupiter.geoLongitude, jupiter.geoLatitude, jupiter.geoDistance};
    double pole[3];
    ComputeSatelliteJovicentric(kJupiterPolePoint, &args, pole);
    ProjectSatelliteToSky(kJupiterPolePoint, pole, &view, nullptr, 0, pole);
    for (int i = 0; i < 4; ++i) {
        ComputeSatelliteJovicentric(i, &args, xy[i]);
        ProjectSatelliteToSky(i, xy[i], &view, pole, 0, xy[i]);
    }
}

TEST_F(CommittedEphemeris, GalileanSatellitesOfTheTextbookExample) {
    // 1992 December 16, 0 h UT, delta T 59 s. The textbook's values come from
    // its later theory; the leading terms here stay within 0.1 Jupiter radius.
    const TimeContext context = SatelliteContext(2448972.5, 59.0);
    const BodyPosition jupiter = PlacedBody(kBodyJupiter, context);
    double xy[4][3];
    SkyPositions(context, jupiter, xy);
    const double expected[4][2] = {{-3.450, 0.214}, {7.442, 0.275}, {1.201, 0.590}, {7.072, 1.029}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(xy[i][0], expected[i][0], 0.1);
        EXPECT_NEAR(xy[i][1], expected[i][1], 0.1);
        std::printf("satellite %d: X %+.4f (%+.4f)  Y %+.4f (%+.4f)\n", i, xy[i][0],
                    xy[i][0] - expected[i][0], xy[i][1], xy[i][1] - expected[i][1]);
    }
}

}  // namespace
