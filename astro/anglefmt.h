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
// Given: buffer, 32 bytes or more; degrees. The whole degrees of 360 and more
// lose one 360 (after rounding).
// Returned: buffer, holding the text or "--"; null for a null buffer.
char* FormatDegMin(char* buffer, double degrees);
// "+DDD°MM'" / "-DDD°MM'". Given/returned: as FormatDegMin.
char* FormatDeg3Min(char* buffer, double degrees);
// "+DD°MM'SS\"" (whole seconds). Given/returned: as FormatDegMin.
char* FormatDegMinSec(char* buffer, double degrees);
// "+DD°MM'SS.s\"". Given/returned: as FormatDegMin.
char* FormatDegMinSecTenths(char* buffer, double degrees);
// " HHhMMm" / "-HHhMMm" (24 wraps to 0).
// Given: buffer, 32 bytes or more; hours.
// Returned: buffer, holding the text or "--"; null for a null buffer.
char* FormatHourMin(char* buffer, double hours);
// " HHhMMmSSs" / "-HHhMMmSSs" (no wrap at 24).
// Given/returned: as FormatHourMin.
char* FormatHourMinSec(char* buffer, double hours);
// With tenths of a second: " 05h30m00.0s"; the negative text has hundredths:
// "-01h15m00.00s". Given/returned: as FormatHourMin.
char* FormatHourMinSecTenths(char* buffer, double hours);
// "HH:MM" (style 0) or "HH:MMa"/"HH:MMp" (style 1) of the absolute value;
// any other style writes the empty text.
// Given: buffer, 32 bytes or more; hours, 24 and more
// losing one 24; the clock style (SetClockStyle).
// Returned: buffer; style 1 writes hours of 12 and more less 12 with 'p'
// (so noon is "00:00p"), the others with 'a'; null for a null buffer.
char* FormatClockHM(char* buffer, double hours);
// "HH:MM:SS" (style 0) or "HH:MM:SSa"/"HH:MM:SSp" (style 1).
// Given/returned: as FormatClockHM.
char* FormatClockHMS(char* buffer, double hours);
// A small angle (radians): below 1' the arc-seconds ("30\""); below 1° the
// minutes and seconds ("30'00\"", the returned pointer lies inside the buffer
// behind the degree sign); below 10° "+05°00'"; otherwise whole degrees ("20°").
// Given: buffer, 32 bytes or more; radians (a
// negative angle counts as below 1').
// Returned: the text's start, buffer or behind its degree sign; null for a
// null buffer.
char* FormatSmallAngle(char* buffer, double radians);
// As FormatSmallAngle with tenths of an arc-second below 1' ("12.3\"") and the
// whole degrees-minutes-seconds text from 1°.
// Given/returned: as FormatSmallAngle.
char* FormatSmallAngleArcsec(char* buffer, double radians);
// The FormatDeg3Min text, turned by 180° first when the display flag is set.
// Given: buffer, 32 bytes or more; degrees; the display flag. The turned value
// is reduced to [0, 360] (NormalizeAngle).
// Returned: buffer as FormatDeg3Min.
char* FormatAngle360(char* buffer, double degrees);

// Clock style: 0 = 24-hour, 1 = 12-hour with a final 'a' or 'p'. Initially 0.
// Given: style, kept as given (other values make the clock texts empty).
// Returned: GetClockStyle, the style last set. Process-wide settings.
void SetClockStyle(int style);
int GetClockStyle();
// Display flag of FormatAngle360. Initially 0.
// Given: flag, non-zero to turn. Returned: GetDisplayFlag, the flag last set.
void SetDisplayFlag(int flag);
int GetDisplayFlag();
// Back to the start settings (tests).
// Given: nothing. Returned: nothing; clock style and display flag are 0.
void ResetAngleFormatSettings();
