// Angle and time formatting (see anglefmt.h).
#include "astro/anglefmt.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "astro/constants.h"
#include "astro/numeric.h"

namespace {

// Turns angles and times held as doubles into fixed-layout text in a buffer the caller owns. Most
// formatters pass the value to Split, which does the rounding, carrying and wrapping once for
// them, and then only print the parts with their own signs and separators. The small-angle
// formatters first choose a unit by size and hand larger values to the degree formatters. Two
// process-wide settings steer the output: the clock style is read by Clock and the display flag by
// FormatAngle360, so a change affects later calls only.
int g_clockStyle = 0;
int g_displayFlag = 0;

// Every text is written within this bound (callers pass at least 32 bytes).
constexpr size_t kBound = 32;
// Magnitudes from which a value is not written.
constexpr double kLimit = 100000.0;
// 1/3600000: 0.001" of a degree, 0.001 s of an hour. A value a hair below a
// whole second or minute by rounding prints as the whole one.
constexpr double kNudge = 2.7777777777777776e-07;

// Written in place of a value that Split or a range check rejects.
constexpr const char* kNone = "--";
constexpr double kOneMinute = 0.0002908882086657216;  // radians
constexpr double kOneDegree = kDegToRad;              // radians
constexpr double kTenDegrees = 10.0 * kDegToRad;      // radians

// A value split into sign, whole units, minutes and seconds.
struct Sexagesimal {
    // Taken after the nudge, so -0.0000001 counts as positive, while -0.001 keeps its minus even
    // when it prints as zero.
    bool negative;
    long whole;
    // 0 to 59 once Split has carried.
    int minutes;
    // Not yet rounded to the printed digits; stays 0 for Precision::Minutes.
    double seconds;
};

// The smallest unit to be printed. Split must know it, because the carry has to happen where the
// printed digits would round up to 60.
enum class Precision { Minutes, Seconds, Tenths };

// The common steps: nudge, sign, whole units and fraction, then minutes
// rounded half up, or minutes and seconds with a carry at 59.5 (59.95 for
// tenths). wrap > 0 takes one wrap off whole units of wrap and more.
// False when the value is not finite or too large to be written.
bool Split(double value, Precision precision, long wrap, Sexagesimal* out) {
    // On this early return the output struct stays unset, so callers must not read it after false.
    if (!std::isfinite(value) || std::fabs(value) >= kLimit) return false;
    // The nudge moves negative values towards zero: -1.0 becomes about -0.9999997, which splits
    // into 0 whole and 59 minutes 59.999 seconds. The carries below bring it back to 1 whole.
    double v = value + kNudge;
    out->negative = !(v >= 0.0);
    v = std::fabs(v);
    double W = std::floor(v);
    double f = v - W;
    long whole = static_cast<long>(W);
    int minutes = 0;
    double seconds = 0.0;
    if (precision == Precision::Minutes) {
        minutes = static_cast<int>(std::floor(60.0 * f + 0.5));
    } else {
        double m = 60.0 * f;
        minutes = static_cast<int>(std::floor(m));
        seconds = 60.0 * (m - std::floor(m));
        // Below the threshold the later rounding cannot reach 60: 59.4 prints as 59, and 59.94 in
        // tenths as 59.9.
        double threshold = precision == Precision::Seconds ? 59.5 : 59.95;
        if (seconds >= threshold) {
            seconds = 0.0;
            ++minutes;
        }
    }
    // Must come before the wrap: 359.9999 degrees in minutes rounds to 60 minutes, carries to 360
    // and then wraps to 0.
    if (minutes >= 60) {
        minutes = 0;
        ++whole;
    }
    // One wrap only, not a modulo: 725 degrees leaves 365.
    if (wrap > 0 && whole >= wrap) whole -= wrap;
    // Tests again because a carry can reach the limit: 99999.9999 hours without wrap, in whole
    // seconds, becomes 100000.
    if (whole >= static_cast<long>(kLimit)) return false;
    out->whole = whole;
    out->minutes = minutes;
    out->seconds = seconds;
    return true;
}

// Relies on Split with Precision::Seconds having carried 59.5 and more, so the result is at most
// 59.
int RoundedSeconds(double seconds) { return static_cast<int>(std::floor(seconds + 0.5)); }

char* WriteNone(char* buffer) {
    std::snprintf(buffer, kBound, "%s", kNone);
    return buffer;
}

char* DegreesMinutes(char* buffer, double degrees, bool threeDigits) {
    if (!buffer) return buffer;
    Sexagesimal s;
    if (!Split(degrees, Precision::Minutes, 360, &s)) return WriteNone(buffer);
    // Only the zero padding of the whole degrees differs: 5.5 gives +05 or +005, then 30 minutes.
    std::snprintf(buffer, kBound, threeDigits ? "%c%03ld\xB0%2.2d'" : "%c%02ld\xB0%2.2d'", s.negative ? '-' : '+',
                  s.whole, s.minutes);
    return buffer;
}

// The clock text of the absolute value, in the current style.
char* Clock(char* buffer, double hours, bool withSeconds) {
    if (!buffer) return buffer;
    // Tested before the value, so an unknown style gives empty text even where "--" would
    // otherwise be written.
    if (g_clockStyle != 0 && g_clockStyle != 1) {
        buffer[0] = '\0';
        return buffer;
    }
    Sexagesimal s;
    if (!Split(hours, withSeconds ? Precision::Seconds : Precision::Minutes, 24, &s)) return WriteNone(buffer);
    long h = s.whole;
    // Zero means the 24-hour style and selects the formats without a suffix.
    char suffix = 0;
    if (g_clockStyle == 1) {
        // The suffix is chosen before 12 is taken off: 13.5 hours becomes 01:30p.
        suffix = h >= 12 ? 'p' : 'a';
        if (h >= 12) h -= 12;
    }
    if (withSeconds) {
        if (suffix)
            std::snprintf(buffer, kBound, "%2.2ld:%2.2d:%2.2d%c", h, s.minutes, RoundedSeconds(s.seconds), suffix);
        else
            std::snprintf(buffer, kBound, "%2.2ld:%2.2d:%2.2d", h, s.minutes, RoundedSeconds(s.seconds));
    } else {
        if (suffix)
            std::snprintf(buffer, kBound, "%2.2ld:%2.2d%c", h, s.minutes, suffix);
        else
            std::snprintf(buffer, kBound, "%2.2ld:%2.2d", h, s.minutes);
    }
    return buffer;
}

// The text behind the degree sign of a FormatDegMinSec text.
char* BehindDegreeSign(char* buffer) {
    char* p = std::strchr(buffer, '\xB0');
    // "--" has no degree sign, so it is returned from its start.
    return p ? p + 1 : buffer;
}

}  // namespace

char* FormatDegMin(char* buffer, double degrees) { return DegreesMinutes(buffer, degrees, false); }

char* FormatDeg3Min(char* buffer, double degrees) { return DegreesMinutes(buffer, degrees, true); }

char* FormatDegMinSec(char* buffer, double degrees) {
    if (!buffer) return buffer;
    Sexagesimal s;
    if (!Split(degrees, Precision::Seconds, 360, &s)) return WriteNone(buffer);
    std::snprintf(buffer, kBound, "%c%02ld\xB0%2.2d'%2.2d\"", s.negative ? '-' : '+', s.whole, s.minutes,
                  RoundedSeconds(s.seconds));
    return buffer;
}

// The seconds go to printf unrounded; the 59.95 carry in Split keeps it from printing 60.0.
char* FormatDegMinSecTenths(char* buffer, double degrees) {
    if (!buffer) return buffer;
    Sexagesimal s;
    if (!Split(degrees, Precision::Tenths, 360, &s)) return WriteNone(buffer);
    std::snprintf(buffer, kBound, "%c%02ld\xB0%2.2d'%04.1f\"", s.negative ? '-' : '+', s.whole, s.minutes, s.seconds);
    return buffer;
}

char* FormatHourMin(char* buffer, double hours) {
    if (!buffer) return buffer;
    Sexagesimal s;
    if (!Split(hours, Precision::Minutes, 24, &s)) return WriteNone(buffer);
    std::snprintf(buffer, kBound, "%c%2.2ldh%2.2dm", s.negative ? '-' : ' ', s.whole, s.minutes);
    return buffer;
}

// Without a wrap, so it suits durations: 25.5 gives 25h30m00s. Positive values get a leading space
// that keeps columns aligned with negative ones.
char* FormatHourMinSec(char* buffer, double hours) {
    if (!buffer) return buffer;
    Sexagesimal s;
    if (!Split(hours, Precision::Seconds, 0, &s)) return WriteNone(buffer);
    std::snprintf(buffer, kBound, "%c%2.2ldh%2.2dm%2.2ds", s.negative ? '-' : ' ', s.whole, s.minutes,
                  RoundedSeconds(s.seconds));
    return buffer;
}

char* FormatHourMinSecTenths(char* buffer, double hours) {
    if (!buffer) return buffer;
    Sexagesimal s;
    if (!Split(hours, Precision::Tenths, 0, &s)) return WriteNone(buffer);
    // Both signs share the 59.95 carry, so 59.96 seconds moves to the next minute in the negative
    // text too, despite its hundredths.
    if (s.negative)
        std::snprintf(buffer, kBound, "-%2.2ldh%2.2dm%05.2fs", s.whole, s.minutes, s.seconds);
    else
        std::snprintf(buffer, kBound, " %2.2ldh%2.2dm%04.1fs", s.whole, s.minutes, s.seconds);
    return buffer;
}

char* FormatClockHM(char* buffer, double hours) { return Clock(buffer, hours, false); }

char* FormatClockHMS(char* buffer, double hours) { return Clock(buffer, hours, true); }

char* FormatSmallAngle(char* buffer, double radians) {
    if (!buffer) return buffer;
    double degrees = radians * kRadToDeg;
    if (!std::isfinite(degrees) || std::fabs(degrees) >= kLimit) return WriteNone(buffer);
    // Compares the signed value, so every negative angle ends here: -1 degree is written as -3600
    // arc-seconds.
    if (radians < kOneMinute) {
        std::snprintf(buffer, kBound, "%02.0f\"", radians * kRadToArcsec);
        return buffer;
    }
    // The result points into the caller's buffer, past its start. Use the returned pointer for the
    // text, and the original one to release or reuse the buffer.
    if (radians < kOneDegree) return BehindDegreeSign(FormatDegMinSec(buffer, degrees));
    if (radians < kTenDegrees) return FormatDegMin(buffer, degrees);
    std::snprintf(buffer, kBound, "%02.0f\xB0", degrees);
    return buffer;
}

char* FormatSmallAngleArcsec(char* buffer, double radians) {
    if (!buffer) return buffer;
    double degrees = radians * kRadToDeg;
    if (!std::isfinite(degrees) || std::fabs(degrees) >= kLimit) return WriteNone(buffer);
    if (radians < kOneMinute) {
        std::snprintf(buffer, kBound, "%02.1f\"", radians * kRadToArcsec);
        return buffer;
    }
    if (radians < kOneDegree) return BehindDegreeSign(FormatDegMinSec(buffer, degrees));
    return FormatDegMinSec(buffer, degrees);
}

char* FormatAngle360(char* buffer, double degrees) {
    if (!buffer) return buffer;
    // Checked before the turn, so NormalizeAngle is only given finite values below the limit.
    if (!std::isfinite(degrees) || std::fabs(degrees) >= kLimit) return WriteNone(buffer);
    double v = degrees;
    // With the flag set, 200 becomes 380 and is reduced to 20. A result of exactly 360 would still
    // print as 0, through the wrap in Split.
    if (g_displayFlag) v = NormalizeAngle(v + 180.0, 360.0);
    return FormatDeg3Min(buffer, v);
}

void SetClockStyle(int style) { g_clockStyle = style; }
int GetClockStyle() { return g_clockStyle; }
void SetDisplayFlag(int flag) { g_displayFlag = flag; }
int GetDisplayFlag() { return g_displayFlag; }

void ResetAngleFormatSettings() {
    g_clockStyle = 0;
    g_displayFlag = 0;
}
