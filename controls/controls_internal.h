// What the custom controls share among themselves and nothing outside them
// uses: small numeric helpers for laying out and scaling.
#pragma once

#include <cmath>
#include <cstdint>

// A double rounded half away from zero, kept inside the i32 range (NaN: 0).
inline int32_t RoundToInt32(double v) {
    double r = std::round(v);
    if (!(r == r)) return 0;
    if (r >= 2147483647.0) return INT32_MAX;
    if (r <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(r);
}
