// The star finder on the committed demo catalogs: a star's common name, HR,
// SAO, HD, Bayer and Flamsteed designations all find the same star, with
// its catalog place; and the demo's typed designations through the parser
// and the find dispatch.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "astro/constants.h"
#include "catalogs/constellations.h"
#include "finder/common.h"
#include "finder/parse_designation.h"
#include "finder/stars.h"
#include "objects/identity.h"
#include "objects/objectrecord.h"
#include "tests/fixtures/demo_catalogs.h"

namespace ferrimo::test {
namespace {

using DemoStarFinder = DemoCatalogs;

TEST_F(DemoStarFinder, AlbireoByEveryDesignation) {
    struct Case {
        const char* text;
        int kind;
        uint32_t number;
    };
    const std::vector<Case> cases = {
        {"Albireo", kStarCommonName, 0}, {"Beta 1 Cyg", kStarBayer, 0},
        {"6 Cyg", kStarFlamsteed, 0},    {"", kStarHr, 7417},
        {"", kStarSao, 87301},           {"", kStarHd, 183912},
    };
    uint32_t albireo = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ObjectRecord records[kMaxFoundRecords];
        for (ObjectRecord& r : records) ClearObjectRecord(&r);
        records[0].objectType = kObjectStar;
        records[0].designationKind = static_cast<uint8_t>(c.kind);
        ASSERT_GE(FindStarObjects(c.number, c.text, nullptr, nullptr, records, 0), 1);
        const uint32_t id = records[0].objectId;
        if (albireo == 0) albireo = id;
        EXPECT_EQ(id, albireo);
        // BSC J2000: 19.5120h +27.9597 degrees.
        const double ra = records[0].catalogRa, dec = records[0].catalogDec;
        EXPECT_NEAR(ra, 19.5120 * 15.0 * kPi / 180.0, 1e-5);
        EXPECT_NEAR(dec, 27.9597 * kPi / 180.0, 1e-5);
    }
}

TEST_F(DemoStarFinder, TypedDesignationsThroughTheDispatch) {
    LocationRecord site = MakeSite(-10.0, 45.0, 0.0, 1.0);
    TimeContext time = LocalContext(site, 9, 1, 2022, 21.0);
    const int cyg = FindConstellationByAbbrev("Cyg");
    struct Case {
        const char* text;
        uint8_t type, kind;
        double ra, dec;  // J2000 hours and degrees
    } cases[] = {
        {"M 31", kObjectGalaxy, 2, 0.7123, 41.2689},     {"NGC 7000", kObjectDiffuseNebula, 3, 20.9882, 44.5167},
        {"Albireo", kObjectStar, 1, 19.5120, 27.9597},   {"HR 7417", kObjectStar, 5, 19.5120, 27.9597},
        {"SAO 87301", kObjectStar, 7, 19.5120, 27.9597},
    };
    uint32_t albireo = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ObjectRecord records[kMaxFoundRecords];
        ASSERT_EQ(ParseDesignation(c.text, 0.0, &site, &time, records), 1);
        const ObjectRecord& r = records[0];
        EXPECT_EQ(+r.objectType, c.type);
        EXPECT_EQ(+r.designationKind, c.kind);
        EXPECT_NEAR(+r.catalogRa, c.ra * kPi / 12.0, 3e-4);
        EXPECT_NEAR(+r.catalogDec, c.dec * kPi / 180.0, 3e-4);
        // Finished for the night: its times and the constellation it stands in.
        EXPECT_GE(+r.transitTime, 0.0f);
        EXPECT_LE(+r.transitTime, 24.0f);
        if (c.type == kObjectStar) {
            if (albireo == 0) albireo = r.objectId;
            EXPECT_EQ(+r.objectId, albireo);
            EXPECT_EQ(+r.constellation, cyg);
        }
    }
}

}  // namespace
}  // namespace ferrimo::test
