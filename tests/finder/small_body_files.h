// The built-in comet and minor-planet files of the finder tests, written into
// the folders of FinderFolders ("mp" and "el"): three named minor planets, of
// which Ceres (1) and Eros (433) have elements for the epoch of JD 2451545.0,
// and two comets on one orbit's angles, the periodic 1P/Halley (record 0) and
// the unnumbered C/1995 O1 Hale-Bopp (record 1), near the Earth at JD
// 2450500.5.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/fixtures/smallbody_tables.h"
#include "tools/writers/testdir.h"

namespace ferrimo::test {

inline constexpr double kJ2000Day = 2451545.0;
// The element epoch of JD 2451545.0, the last one the limits keep.
inline constexpr int32_t kFixtureElementEpoch = 61289;
// A day when Hale-Bopp stands near the Earth.
inline constexpr double kHaleBoppDay = 2450500.5;

inline double CenturiesFromJ2000(double jd) { return (jd - kJ2000Day) / 36525.0; }

inline std::string FixtureElementFile() { return "el/elements/" + std::to_string(kFixtureElementEpoch) + ".bin"; }

// 1 when every file was written.
inline bool WriteFixtureMinorPlanets() {
    std::vector<MinorPlanetElementFixture> elements(434);
    std::vector<MinorPlanetDataFixture> data(434);
    elements[0] = {CenturiesFromJ2000(2452000.5), 2.7675, 0.0758, 10.593f, 73.597f, 80.305f};
    data[0] = {6.6f, 3.34f, 0.12f, 2.558f, 2.7675f};
    elements[432] = {CenturiesFromJ2000(2451700.5), 1.458, 0.2227, 10.83f, 178.8f, 304.4f};
    data[432] = {8.4f, 11.16f, 0.46f, 1.133f, 1.458f};
    return WriteFileBytes("mp/mp_data.bin", BuildMinorPlanetData(data)) &&
           WriteFileBytes("mp/limits.bin", BuildMinorPlanetLimits(kFixtureElementEpoch - 5, kFixtureElementEpoch)) &&
           WriteFileBytes(FixtureElementFile(), BuildMinorPlanetElements(elements)) &&
           WriteFileBytes("mp/mp_alpha.bin",
                          BuildMinorPlanetAlpha({{"Ceres", 1}, {"Eros", 433}, {"Hungaria", 434}}));
}

// 1 when every file was written.
inline bool WriteFixtureComets() {
    auto comet = [](uint16_t number, char type, const char* name, const char* designation, double tpJd, float q,
                    float e, int16_t tail) {
        return MakeCometFixture(number, type, name, designation, tpJd, q, e, 111.85, 58.14, 162.24, 5.5f, 8.0f,
                                tail);
    };
    const CometFixture halley = comet(1, 'P', "Halley", "1982 U1", 2446470.5, 0.5871f, 0.9673f, 2000);
    const CometFixture hale = comet(0, 'C', "Hale-Bopp", "1995 O1", 2450539.5, 0.914f, 0.995f, 32767);
    return WriteFileBytes("mp/comets.bin", BuildComets({halley, hale})) &&
           WriteFileBytes("mp/cnames.bin", BuildCometNames({{1, 'P', "Halley", "1982 U1", 0},
                                                            {0, 'C', "Hale-Bopp", "1995 O1", 1}}));
}

}  // namespace ferrimo::test
