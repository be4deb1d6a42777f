/*
 * Refills one static location or one static observer at each call and lends its address, which
 * callers must not free.
 */
#include "dialogs/defaultrecords.h"

#include "dialogs/location.h"

namespace {

LocationRecord g_defaultLocation;
ObserverRecord g_defaultObserver;

}  // namespace

LocationRecord* LoadDefaultLocation() {
    GetDefaultLocation(&g_defaultLocation);
    return &g_defaultLocation;
}

ObserverRecord* LoadDefaultObserver() {
    InitObserver(&g_defaultObserver, "Default Observer", 40, 0.0, 0.5);
    return &g_defaultObserver;
}
