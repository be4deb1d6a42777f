// Angle and time formatting: degrees, arc-minutes and arc-seconds; hours,
// minutes and seconds; clock times in the 24-hour or 12-hour style; small
// angles in the coarsest unit that suits them. Each formatter writes into the
// caller's buffer (at least 32 bytes) and returns a pointer to the text; texts
// are bytes of the Windows Latin-1 code page (the degree sign is 0xB0).
// A value that is not finite, or of 100000 or more in the formatter's unit
// (degrees for the small-angle texts), writes "--". Every text fits in 17
// bytes with its NUL. A null buffer returns null.
#pragma once

// "+DD°MM'" / "-DD°MM'" (degrees; minutes rounded; 360 wraps to 0).
char* FormatDegMin(char* buffer, double degrees);
// "+DDD°MM'" / "-DDD°MM'".
char* FormatDeg3Min(char* buffer, double degrees);
// "+DD°MM'SS\"" (whole seconds).
char* FormatDegMinSec(char* buffer, double degrees);
// "+DD°MM'SS.s\"".
char* FormatDegMinSecTenths(char* buffer, double degrees);
// " HHhMMm" / "-HHhMMm" (24 wraps to 0).
char* FormatHourMin(char* buffer, double hours);
// " HHhMMmSSs" / "-HHhMMmSSs" (no wrap at 24).
char* FormatHourMinSec(char* buffer, double hours);
// With tenths of a second: " 05h30m00.0s"; the negative text has hundredths:
// "-01h15m00.00s".
char* FormatHourMinSecTenths(char* buffer, double hours);
// "HH:MM" (style 0) or "HH:MMa"/"HH:MMp" (style 1) of the absolute value;
// any other style writes the empty text.
char* FormatClockHM(char* buffer, double hours);
// "HH:MM:SS" (style 0) or "HH:MM:SSa"/"HH:MM:SSp" (style 1).
char* FormatClockHMS(char* buffer, double hours);
// A small angle (radians): below 1' the arc-seconds ("30\""); below 1° the
// minutes and seconds ("30'00\"", the returned pointer lies inside the buffer
// behind the degree sign); below 10° "+05°00'"; otherwise whole degrees ("20°").
char* FormatSmallAngle(char* buffer, double radians);
// As FormatSmallAngle with tenths of an arc-second below 1' ("12.3\"") and the
// whole degrees-minutes-seconds text from 1°.
char* FormatSmallAngleArcsec(char* buffer, double radians);
// The FormatDeg3Min text, turned by 180° first when the display flag is set.
char* FormatAngle360(char* buffer, double degrees);

// Clock style: 0 = 24-hour, 1 = 12-hour with a final 'a' or 'p'. Initially 0.
void SetClockStyle(int style);
int GetClockStyle();
// Display flag of FormatAngle360. Initially 0.
void SetDisplayFlag(int flag);
int GetDisplayFlag();
// Back to the start settings (tests).
void ResetAngleFormatSettings();
