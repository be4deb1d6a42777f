// The star finder on the committed demo catalogs: a star's common name, HR,
// SAO, HD, Bayer and Flamsteed designations all find the same star, with
// its catalog place.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "finder/common.h"
#include "finder/identity.h"
#include "finder/stars.h"
#include "astro/constants.h"
#include "stores/objectrecord.h"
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
        {"Albireo", kStarCommonName, 0}, {"Beta 1 Cyg", kStarBayer, 0}, {"6 Cyg", kStarFlamsteed, 0},
        {"", kStarHr, 7417},             {"", kStarSao, 87301},         {"", kStarHd, 183912},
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

}  // namespace
}  // namespace ferrimo::test
