/*
 * Fills the site before the time, because the date record and the sidereal times both take the
 * site as input.
 */
#include "stores/alias.h"

#include <cstring>

void MakeAliasSiteAndTime(LocationRecord* site, TimeContext* time) {
    if (!site || !time) return;
    char name[1] = {'\0'};
    InitLocation(site, 0.0, 0.0, 0.0, 6.5, 0.0, name);
    std::memset(time, 0, sizeof *time);
    SetDateRecord(&time->date, site, 1, 1, 2000, 0.0, kTimeUniversal);
    ComputeTimeContext(time, 0.0);
    ComputeSiderealTime(site, time);
}
