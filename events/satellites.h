// The satellite tables of the planets from Mars to Pluto: four tables of
// 6 rows (Mars, Jupiter, Saturn, Uranus, Neptune, Pluto) by 8 columns (the
// satellite number), read once from "bin/ddata.bin" at start-up. Table 2
// holds the sidereal periods in days that the satellite searches step with.
#pragma once

#include <cstdint>

// The value of every entry while no tables are loaded.
constexpr double kSatelliteNoValue = 2147483647.0;
constexpr int kSatelliteRows = 6;
constexpr int kSatelliteColumns = 8;
constexpr int kSatelliteTableCount = 4;
constexpr int kSatelliteValueCount = kSatelliteTableCount * kSatelliteRows * kSatelliteColumns;  // 192
constexpr int kSatelliteBlockBytes = kSatelliteValueCount * 8;                                   // 1,536
inline constexpr const char kSatelliteDataPath[] = "bin/ddata.bin";

// Reads the 192 f64 values of "bin/ddata.bin" (bytes after the first 1,536
// are ignored). 1 when all were read; 0 when the memory, the file or a full
// read is missing, and the tables then stay not loaded.
// Given: the file, relative to the working folder; tables loaded before are
// freed first.
// Returned: 1 or 0; the values as read (f64, not checked).
int LoadSatelliteTables();
// Frees the tables; every value reads kSatelliteNoValue afterwards.
// Given: nothing (harmless when none are loaded). Returned: nothing.
void FreeSatelliteTables();

// Values of the tables by row (planet's body number - 4) and column (satellite
// number). kSatelliteNoValue while not loaded, and for a row above 5 or a
// column above 7.
// Given: row, 0 Mars ... 5 Pluto; column, the satellite, from 0.
// Returned: the stored value (not checked; the file's own unit).
double GetSatelliteTable0(uint32_t row, uint32_t column);
// Given/returned: as GetSatelliteTable0.
double GetSatelliteTable1(uint32_t row, uint32_t column);
// Sidereal period of the satellite, in days.
// Given: as GetSatelliteTable0. Returned: days as stored (not checked:
// GetUsableSatellitePeriod checks it); kSatelliteNoValue as above.
double GetSatellitePeriod(uint32_t row, uint32_t column);
// Given/returned: as GetSatelliteTable0.
double GetSatelliteTable3(uint32_t row, uint32_t column);
