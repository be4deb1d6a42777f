#include "dialogs/location.h"

#include <cstdint>
#include <cstdio>

#include "stores/locations.h"

void GetDefaultLocation(LocationRecord* out) {
    if (!out) return;
    uint16_t count = 0;
    FILE* store = OpenLocationStore(&count);
    if (store) {
        LocationExtra extra{};
        int read = count > 0 ? ReadLocation(store, 0, out, &extra) : 0;
        std::fclose(store);
        if (read) return;
    }
    char name[sizeof kDefaultSiteName];
    std::snprintf(name, sizeof name, "%s", kDefaultSiteName);
    InitLocation(out, kDefaultSiteLongitude, kDefaultSiteLatitude, kDefaultSiteElevation,
                 kDefaultSiteLimitingMagnitude, kDefaultSiteZone, name);
}
