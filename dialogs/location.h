// The observing site the system uses when nothing else was chosen: the
// user's first favourite, or a built-in site.
#pragma once

#include "astro/location.h"

// The built-in default site: "Texas Star Party", 104.0 degrees west, 30.6
// degrees north, 1523.9256324291373 m (5,000 ft), limiting magnitude 7.1,
// zone -7 h, the default daylight-saving rule.
constexpr double kDefaultSiteLongitude = 1.8151424220741026;  // radians, west positive
constexpr double kDefaultSiteLatitude = 0.5340707511102648;   // radians
constexpr double kDefaultSiteElevation = 1523.9256324291373;  // metres
constexpr double kDefaultSiteLimitingMagnitude = 7.1;
constexpr double kDefaultSiteZone = -7.0;                     // hours
inline constexpr const char kDefaultSiteName[] = "Texas Star Party";

// Copies favourite 0 of the location store ("user/loc.bin") into out; when the
// store cannot be opened, is empty or the read fails, fills out with the
// built-in default site instead. A null out is ignored.
void GetDefaultLocation(LocationRecord* out);
