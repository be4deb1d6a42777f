// The computer's local date and time (see localclock.h), read through the
// platform's local-time call so that the platform's settable clock and time
// zone govern it in tests.
#include "astro/localclock.h"

#include "platform/kernel/winbase.h"

void ReadLocalClock(LocalClockTime* time) {
    if (!time) return;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    time->year = now.wYear;
    time->month = now.wMonth;
    time->day = now.wDay;
    time->hour = now.wHour;
    time->minute = now.wMinute;
    time->second = now.wSecond > 59 ? 59 : now.wSecond;
}

void SetLocalClockForTest(const LocalClockTime* time) {
    if (!time) {
        SetSystemTimeForTest(nullptr);
        return;
    }
    // The platform's test clock is kept in UTC: shift the local time by the
    // time-zone bias in force.
    SYSTEMTIME local{};
    local.wYear = static_cast<WORD>(time->year);
    local.wMonth = static_cast<WORD>(time->month);
    local.wDay = static_cast<WORD>(time->day);
    local.wHour = static_cast<WORD>(time->hour);
    local.wMinute = static_cast<WORD>(time->minute);
    local.wSecond = static_cast<WORD>(time->second);
    FILETIME localFile{}, utcFile{};
    SYSTEMTIME utc{};
    if (!SystemTimeToFileTime(&local, &localFile) || !LocalFileTimeToFileTime(&localFile, &utcFile) ||
        !FileTimeToSystemTime(&utcFile, &utc))
        return;
    SetSystemTimeForTest(&utc);
}
