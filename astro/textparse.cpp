// Parsers of typed angles, clock times and dates.
#include "astro/textparse.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "astro/localclock.h"
#include "astro/stringutil.h"

namespace {

constexpr double kSentinel = 2147483647.0;
constexpr std::size_t kMaxAngleText = 79;
constexpr int kMaxAngleFields = 3;

// Reads a piece of an angle text the way "%lf" does: the longest prefix that
// forms a number, after leading white space. False when nothing reads or the
// value is not finite ("nan", "inf", "1e999").
bool ReadReal(const char* piece, double* value) {
    char* end = nullptr;
    double v = std::strtod(piece, &end);
    if (end == piece || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

// Splits text in place at its blanks (they become NULs) and returns the
// tokens in order.
std::vector<char*> SplitTokens(char* text) {
    std::vector<char*> tokens;
    char* p = text;
    for (;;) {
        while (*p == ' ') *p++ = '\0';
        if (*p == '\0') break;
        tokens.push_back(p);
        while (*p != '\0' && *p != ' ') ++p;
    }
    return tokens;
}

// The Julian days at which the 16-bit years of the date record begin and end,
// kept two days inside so that a zone shift cannot leave the range.
double FirstRecordJulianDay() { return JulianDayFromDate(1, 1, -32768, 0.0) + 2.0; }
double LastRecordJulianDay() { return JulianDayFromDate(1, 1, 32767, 0.0) + GetDaysInYear(32767) - 2.0; }

bool InRecordRange(double julianDay) {
    return julianDay >= FirstRecordJulianDay() && julianDay <= LastRecordJulianDay();
}

char g_timeStamp[64];

}  // namespace

/*
 * ParseAngleText
 * Given:  text  at most 79 characters: up to three fields separated by
 *               blanks, ':' or the marks h, m, s, degree sign (0xB0), ' and "
 * Returned: |f1| + |f2|/60 + |f3|/3600 (degrees or hours), negated for a
 *           leading '-', plus 12 for a final p.m. mark unless the sum then
 *           exceeds 24; 0.0 for an empty (or null) text; 2147483647.0 on error.
 */
double ParseAngleText(const char* text) {
    if (!text) return 0.0;
    std::size_t length = strnlen(text, kMaxAngleText + 1);
    if (length > kMaxAngleText) return kSentinel;

    char buffer[kMaxAngleText + 1];
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';

    // Trim blanks at both ends.
    char* s = buffer;
    while (*s == ' ') ++s;
    std::size_t n = std::strlen(s);
    while (n > 0 && s[n - 1] == ' ') s[--n] = '\0';

    if (n == 0) return 0.0;
    if (std::strcmp(s, "-") == 0 || std::strcmp(s, "+") == 0) return kSentinel;

    const bool pm = s[n - 1] == 'P' || s[n - 1] == 'p';
    const bool negative = s[0] == '-';

    // Unit marks and blanks become ':'; the scan stops at the first character
    // that is neither a mark nor part of a number.
    for (char* p = s; *p != '\0'; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == 'h' || c == 'm' || c == 's' || c == 0xB0 || c == '\'' || c == '"' || c == ' ')
            *p = ':';
        else if (!((c >= '0' && c <= '9') || c == '.' || c == ':' || c == '-' || c == '+'))
            break;
    }

    // Every piece before a ':' must read; the piece after the last ':' is
    // read when it is not empty.
    double fields[kMaxAngleFields] = {0.0, 0.0, 0.0};
    int count = 0;
    char* piece = s;
    for (;;) {
        char* colon = std::strchr(piece, ':');
        if (colon) *colon = '\0';
        if (colon || *piece != '\0') {
            if (count == kMaxAngleFields) return kSentinel;
            if (!ReadReal(piece, &fields[count])) return kSentinel;
            ++count;
        }
        if (!colon) break;
        piece = colon + 1;
    }

    double value = std::fabs(fields[0]) + std::fabs(fields[1]) / 60.0 + std::fabs(fields[2]) / 3600.0;
    if (pm) {
        value += 12.0;
        if (value > 24.0) value -= 12.0;
    }
    return negative ? -value : value;
}

/*
 * ParseTimeText
 * Given:  text  up to three blank-separated tokens: a time, "AM", "PM", "UT"
 *         site  site whose zone a universal time is shifted by, or null
 * Returned: hours (local standard time for "UT" at a site); 0.0 for a null
 *           text; 2147483647.0 on error. The text is split in place.
 */
double ParseTimeText(char* text, const LocationRecord* site) {
    if (!text) return 0.0;
    std::vector<char*> tokens = SplitTokens(text);
    if (tokens.size() > 3) return kSentinel;
    bool pm = false;
    bool universal = false;
    double time = 0.0;
    for (char* token : tokens) {
        if (MatchPrefixNoCase("AM", token)) continue;
        if (MatchPrefixNoCase("PM", token)) {
            pm = true;
            continue;
        }
        if (MatchPrefixNoCase("UT", token)) {
            universal = true;
            continue;
        }
        double value = ParseAngleText(token);
        if (value == kSentinel) return kSentinel;
        if (time != 0.0) return kSentinel;  // a second time
        time = value;
    }
    if (pm && time <= 12.0) time += 12.0;
    if (universal && site) time += site->zone;
    return time;
}

/*
 * ParseDateText
 * Given:  text    tokens year, month, day, time (FormatDateTime order), with
 *                 the keywords AD, BC, AM, PM, UT; or a decimal year; or
 *                 "JD" and a Julian day
 *         site    site of the local time, or null
 * Returned: record  set through SetDateRecord (local time unless "UT") or,
 *                   for a decimal year or a Julian day, from the Julian day
 *                   by DateRecordFromJulianDay
 *           1 set, 0 error, -1 "JD" without a number. The text is split in
 *           place.
 */
int ParseDateText(char* text, const LocationRecord* site, DateRecord* record) {
    if (!text || !record) return 0;
    std::vector<char*> tokens = SplitTokens(text);
    if (tokens.empty()) return 0;

    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (!MatchPrefixNoCase("JD", tokens[i])) continue;
        if (i + 1 == tokens.size()) return -1;
        double julianDay = ParseAngleText(tokens[i + 1]);
        if (julianDay == kSentinel || !InRecordRange(julianDay)) return 0;
        record->julianDay = julianDay;
        DateRecordFromJulianDay(site, record);
        return 1;
    }

    static const char* const kKeywords[] = {"AD", "BC", "AM", "PM", "UT"};
    double values[4] = {0.0, 0.0, 0.0, 0.0};
    int count = 0;
    bool beforeChrist = false;
    bool pm = false;
    bool universal = false;
    for (char* token : tokens) {
        double value = 0.0;
        int month = 0;
        for (int m = 1; m <= 12 && month == 0; ++m)
            if (MatchPrefixNoCase(token, GetMonthName(m))) month = m;
        if (month != 0) {
            value = month;
        } else {
            int keyword = -1;
            for (int k = 0; k < 5 && keyword < 0; ++k)
                if (MatchPrefixNoCase(kKeywords[k], token)) keyword = k;
            if (keyword >= 0) {
                if (keyword == 1) beforeChrist = true;
                if (keyword == 3) pm = true;
                if (keyword == 4) universal = true;
                continue;
            }
            value = ParseAngleText(token);
            if (value == kSentinel) return 0;
        }
        if (count == 4) return 0;
        values[count++] = value;
    }
    if (count == 0) return 0;

    double year = values[0];
    if (beforeChrist) year = 1.0 - year;
    if (!(year > -32769.0 && year < 32768.0)) return 0;
    const int wholeYear = static_cast<int>(year);  // truncated toward zero
    if (wholeYear < -32768 || wholeYear > 32767) return 0;

    if (count < 2) {
        // A decimal year.
        double julianDay = JulianDayFromDate(1, 1, wholeYear, 0.0) + (year - wholeYear) * GetDaysInYear(wholeYear);
        if (!InRecordRange(julianDay)) return 0;
        record->julianDay = julianDay;
        DateRecordFromJulianDay(site, record);
        return 1;
    }

    const double monthValue = values[1];
    if (!(monthValue >= 1.0 && monthValue < 13.0)) return 0;
    const int month = static_cast<int>(monthValue);
    double day = count >= 3 ? values[2] : 1.0;  // a month without a day: its first day
    double time = count >= 4 ? values[3] : 0.0;
    if (pm && time <= 12.0) time += 12.0;
    if (!(day > -32769.0 && day < 32768.0)) return 0;
    if (time == 0.0) {
        double whole = std::trunc(day);
        time = 24.0 * (day - whole);
        day = whole;
    }
    // Set a copy first: a time or day far outside its range would give an
    // instant that the record's 16-bit year cannot hold.
    DateRecord set = *record;
    if (!SetDateRecord(&set, site, month, static_cast<int>(day), wholeYear, time,
                       universal ? kTimeUniversal : kTimeLocal))
        return 0;
    if (!InRecordRange(set.julianDay)) return 0;
    *record = set;
    return 1;
}

/*
 * FormatTimeStamp
 * Returned: the local clock as "%04d %3s %02d %02d%02d" (year, first three
 *           letters of the month name, day, hour, minute), in a static
 *           buffer overwritten by the next call.
 */
const char* FormatTimeStamp() {
    LocalClockTime now{};
    ReadLocalClock(&now);
    const char* name = GetMonthName(now.month);
    std::snprintf(g_timeStamp, sizeof g_timeStamp, "%04d %3.3s %02d %02d%02d", now.year, name ? name : "", now.day,
                  now.hour, now.minute);
    return g_timeStamp;
}
