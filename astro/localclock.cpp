// The computer's local date and time (see localclock.h).
#include "astro/localclock.h"

#include <ctime>

namespace {

bool g_testClockSet = false;
LocalClockTime g_testClock{};

}  // namespace

void ReadLocalClock(LocalClockTime* time) {
    if (!time) return;
    if (g_testClockSet) {
        *time = g_testClock;
        return;
    }
    std::time_t now = std::time(nullptr);
    // The program is single-threaded, so the shared result of localtime is safe.
    std::tm local{};
    if (const std::tm* t = std::localtime(&now)) local = *t;
    time->year = local.tm_year + 1900;
    time->month = local.tm_mon + 1;
    time->day = local.tm_mday;
    time->hour = local.tm_hour;
    time->minute = local.tm_min;
    time->second = local.tm_sec > 59 ? 59 : local.tm_sec;
}

void SetLocalClockForTest(const LocalClockTime* time) {
    if (time) {
        g_testClock = *time;
        g_testClockSet = true;
    } else {
        g_testClockSet = false;
    }
}
