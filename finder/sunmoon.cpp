#include "finder/sunmoon.h"

#include "astro/body.h"
#include "finder/dispatch.h"
#include "objects/objectrecord.h"

int32_t ComputeSunMoonTimes(LocationRecord* location, TimeContext* time, double out[kSunMoonTimeCount]) {
    if (!out) return 0;
    // Each reload starts from a cleared record, so that a body that cannot be
    // computed keeps -1.0 instead of the times of the reload before it.
    ObjectRecord record;
    auto reload = [&](uint32_t body, double threshold) {
        ClearObjectRecord(&record);
        record.objectType = kObjectSolarSystem;
        record.objectId = body;
        ReloadObject(&record, threshold, location, time);
    };
    reload(kBodySun, 0.0);
    out[kSunrise] = record.riseTime;
    out[kSunTransit] = record.transitTime;
    out[kSunset] = record.setTime;
    reload(kBodySun, kAstronomicalTwilightAltitude);
    out[kMorningTwilight] = record.riseTime;
    out[kEveningTwilight] = record.setTime;
    reload(kBodyMoon, 0.0);
    out[kMoonrise] = record.riseTime;
    out[kMoonTransit] = record.transitTime;
    out[kMoonset] = record.setTime;
    return 1;
}
