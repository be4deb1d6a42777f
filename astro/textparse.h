// Angles, clock times and dates typed by the user turned into numbers, and the
// time stamp of the local clock. Failure is the sentinel 2147483647.0.
#pragma once

#include "astro/calendar.h"
#include "astro/location.h"

// An angle or clock time such as "12 30 15", "12:30:15", "12h30m15s",
// "12\xB030'15\"" or "10:30p": |f1| + |f2|/60 + |f3|/3600 in the unit of the
// first field, negated for a leading '-'; a final 'p' or 'P' adds 12 hours
// (taken off again when the sum exceeds 24). An empty text gives 0.0; a field
// that does not read, a lone sign, more than three fields or a text longer
// than 79 characters gives 2147483647.0.
// Given: text, NUL-terminated, or null (0.0); fields separated by blanks,
// ':' or the marks h, m, s, degree sign, ' and ".
// Returned: degrees or hours (the unit of the first field), or the sentinel.
double ParseAngleText(const char* text);

// A clock time of up to three blank-separated tokens: the time (read by
// ParseAngleText), "AM", "PM" (12 hours added to a time of 12 or less) and
// "UT" (universal time: with a site, its zone is added, giving local standard
// time); keywords match a token that begins with them, in any case. Hours;
// 0.0 for a null text; 2147483647.0 when the time does not read, a second
// time follows a nonzero first one, or there are more than three tokens.
// The text is split in place (blanks become NULs).
// Given: text, writable, or null; site (zone, hours) or null.
// Returned: hours of local time; a "UT" time at a site plus its zone (no
// daylight saving); without a site as read. Or the sentinel.
double ParseTimeText(char* text, const LocationRecord* site);

// A date "year month day time" as FormatDate and FormatDateTime write it
// (month by name, any prefix and case, or by number; keywords "AD", "BC",
// "AM", "PM", "UT"), a decimal year alone ("1999.5"), or "JD" and a Julian
// day. Sets the record for the site (null: universal time). 1 when set; 0 on
// error (a word that is neither month, keyword nor number, more than four
// values, a month outside 1 ... 12, a year outside -32768 ... 32767, no
// token, a null text or record); -1 for "JD" with nothing after it.
// The text is split in place (blanks become NULs).
// Given: text, writable; site (zone, daylight-saving rule) or null; record.
// Returned: record, every field: by SetDateRecord from the date and time
// (local time unless "UT"; a day with a fraction and no time gives that
// fraction as the time), or by DateRecordFromJulianDay for a decimal year or
// a Julian day. Untouched unless 1 is returned.
int ParseDateText(char* text, const LocationRecord* site, DateRecord* record);

// The local clock as "yyyy Mon dd hhmm" ("%04d %3s %02d %02d%02d") in a
// static buffer that the next call overwrites.
// Given: nothing (the local clock of ReadLocalClock).
// Returned: the static text; three blanks stand for the month name of a
// month outside 1 ... 12.
const char* FormatTimeStamp();
