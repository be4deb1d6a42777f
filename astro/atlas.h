// Chart, volume and page of a J2000 place in five printed star atlases (A to E),
// for the chart references of the object record.
#pragma once

#include <cstdint>

// Inputs are the J2000 right ascension and declination in radians; the right
// ascension is first reduced into [0, 2pi) and a value that is not finite
// counts as 0.

// Atlas A: volume 0, 1 or 2 (0-8 h, 8-16 h, 16-24 h) and page 1 ... 1548,
// numbered through the volumes. 1, or 0 for a null output.
// Given: ra, dec, J2000, radians.
// Returned: volume, page. Returns 1, or 0 with nothing written.
int FindAtlasPageA(double ra, double dec, int32_t* volume, int32_t* page);

// Atlas B: chart 1 ... 26. 1, or 0 for a null output.
// Given: ra, dec, J2000, radians.
// Returned: chart. Returns 1, or 0 with nothing written.
int FindAtlasPageB(double ra, double dec, int32_t* chart);

// Atlas C: volume (1 north, 2 south, 3 equatorial) and page 1 ... 473.
// 1, or 0 for a null output.
// Given: ra, dec, J2000, radians.
// Returned: volume, page. Returns 1, or 0 with nothing written.
int FindAtlasPageC(double ra, double dec, int32_t* volume, int32_t* page);

// Atlas D: chart 1 ... 15.
// Given: ra, dec, J2000, radians. Returned: the chart number.
int32_t FindAtlasPageD(double ra, double dec);

// Atlas E: chart 1 ... 93.
// Given: ra, dec, J2000, radians. Returned: the chart number.
int32_t FindAtlasPageE(double ra, double dec);
