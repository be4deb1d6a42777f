/*
 * Converts FILETIMEs to and from the registry's two-word stamps, low word first, for case-blind
 * lookup and registration.
 */
#include "stores/logexchange.h"

#include "files/fileutil.h"
#include "stores/registry.h"

int32_t FindLogRegistryEntry(const char* name, FILETIME* time) {
    uint32_t stamp[2] = {0, 0};
    const int32_t found = FindRegistryRecord(kLogRegistryPath, name, stamp, kRegistryIgnoreCase);
    // On a miss the caller's time keeps its old value.
    if (found >= 0 && time) *time = FILETIME{stamp[0], stamp[1]};
    return found;
}

int AddLogRegistryEntry(const char* name, const FILETIME* time) {
    if (!name || !time) return 0;
    // A registry created by the add needs its folder first.
    if (!EnsureDirectory("user/log")) return 0;
    const uint32_t stamp[2] = {time->dwLowDateTime, time->dwHighDateTime};
    return AddRegistryRecord(kLogRegistryPath, name, stamp, kRegistryIgnoreCase);
}
