// The satellites of Uranus: the table of their series ("usats.bin", 253 f64)
// that the ephemeris loader reads at start-up and releases at exit.
#pragma once

constexpr int kUranianTableValues = 253;
constexpr int kUranianTableBytes = kUranianTableValues * 8;  // 2,024

// Reads folder + "usats.bin" (the folder ends in a path separator) in one
// read of 2,024 bytes. Returns 1 when read whole with every value finite;
// else 0 and the table is absent.
int LoadUranianSatelliteTable(const char* folder);

// Releases the table; it is absent afterwards.
void FreeUranianSatelliteTable();

// 1 while the table is loaded.
int IsUranianSatelliteTableLoaded();

// The 253 values, or null while the table is absent.
const double* GetUranianSatelliteTable();
