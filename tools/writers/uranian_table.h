// A synthetic "usats.bin" (the table of the series of Uranus' satellites) for
// the tests and benchmarks: circular orbits of mean motions close to the real
// satellites', and its writer.
#pragma once

#include <array>
#include <filesystem>

namespace ferrimo::test {

// Uranus' gravitational parameter in AU^3 / day^2 and mean motions close to
// those of Ariel, Umbriel, Titania and Oberon (rad / day), with their masses
// (in Uranus' mass) and magnitudes V(1,0).
inline constexpr double kUranianMu = 1.2918e-8;
inline constexpr double kUranianMeanMotion[4] = {2.4929, 1.5159, 0.7217, 0.4667};
inline constexpr double kUranianMass[4] = {1.56e-5, 1.35e-5, 4.06e-5, 3.47e-5};
inline constexpr double kUranianV10[4] = {1.45, 2.1, 1.02, 1.23};
// A "usats.bin" table of circular orbits in Uranus' equator: one mean-motion
// term (amplitude n0 x 1e6, frequency 0), mean longitude lambda0 + n0 t, all
// other amplitudes zero, every period divisor non-zero.
std::array<double, 253> CircularUranianTable();
// Writes folder/"usats.bin": 253 f64.
bool WriteUranianTable(const std::filesystem::path& folder, const double values[253]);

}  // namespace ferrimo::test
