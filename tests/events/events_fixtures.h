// The working folder of the events tests: the finder's folders (catalogs,
// minor-planet folders, committed ephemeris) with a small built-in
// minor-planet and comet catalog written into them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "astro/constants.h"
#include "events/ephemeris.h"
#include "tests/finder/finder_folders.h"
#include "tests/fixtures/smallbody_tables.h"

namespace ferrimo::test {

// Minor planets: 1 "Ceres" with elements, 2 "Nameless" without (a = 0).
constexpr uint32_t kFixtureCeres = 1;
constexpr uint32_t kFixtureNoElements = 2;
// Comets by record index: 0 "1P/Halley", 1 "C/1995 O1 (Hale-Bopp)".
constexpr uint32_t kFixtureHalley = 0;
constexpr uint32_t kFixtureHaleBopp = 1;
// The one element epoch of the minor planets: every date clamps to it.
constexpr int32_t kFixtureElementEpoch = 61289;

inline double CenturiesOfDay(double jd) { return (jd - kJulianDayJ2000) / kDaysPerCentury; }

// A whole time context at a Julian day (UT) for the site.
inline TimeContext TimeAt(const LocationRecord& site, double jd) {
    TimeContext time{};
    SetTimeContextJulianDay(&site, &time, jd);
    return time;
}

// Writes the catalogs into "mp" and "el" of the current folder.
inline void WriteSmallBodyCatalogs() {
    std::vector<MinorPlanetElementFixture> elements(2);
    std::vector<MinorPlanetDataFixture> data(2);
    elements[0] = {CenturiesOfDay(2452000.5), 2.7675, 0.0758, 10.593f, 73.597f, 80.305f};
    data[0] = {6.6f, 3.34f, 0.12f, 2.558f, 2.7675f};
    ASSERT_TRUE(WriteFileBytes("mp/mp_data.bin", BuildMinorPlanetData(data)));
    ASSERT_TRUE(WriteFileBytes("mp/mp_names.bin", BuildMinorPlanetNames({"Ceres", "Nameless"})));
    ASSERT_TRUE(WriteFileBytes("mp/limits.bin", BuildMinorPlanetLimits(kFixtureElementEpoch, kFixtureElementEpoch)));
    ASSERT_TRUE(WriteFileBytes("el/elements/" + std::to_string(kFixtureElementEpoch) + ".bin",
                               BuildMinorPlanetElements(elements)));
    const CometFixture halley =
        MakeCometFixture(1, 'P', "Halley", "1982 U1", 2446470.5, 0.5871f, 0.9673f, 111.85, 58.14, 162.24, 5.5f, 8.0f);
    // Hale-Bopp's elements of its 1997 apparition (J2000).
    const CometFixture haleBopp = MakeCometFixture(0, 'C', "Hale-Bopp", "1995 O1", 2450539.6378, 0.914142f,
                                                   0.995068f, 130.5887, 282.4707, 89.4296, -1.0f, 4.0f);
    ASSERT_TRUE(WriteFileBytes("mp/comets.bin", BuildComets({halley, haleBopp})));
    ASSERT_TRUE(WriteFileBytes("mp/cnames.bin", BuildCometNames({{1, 'P', "Halley", "1982 U1", 0},
                                                                 {0, 'C', "Hale-Bopp", "1995 O1", 1}})));
}

class EventsFolders : public FinderFolders {
protected:
    void SetUp() override {
        FinderFolders::SetUp();
        if (HasFatalFailure()) return;
        WriteSmallBodyCatalogs();
    }
};

}  // namespace ferrimo::test
