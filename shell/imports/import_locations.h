// The import of the checked 1.x observing sites ("loc.bin") into the
// location store "user/loc.bin": each site goes over byte for byte unless
// its name is already stored.
#pragma once

#include <cstdint>

#include "platform/win.h"
#include "shell/importlog/importresult.h"
#include "stores/locations.h"

// The walk without windows: checks holds checkCount bytes, one per 1.x record
// index (nonzero = checked; an index at or past checkCount is unchecked; null
// means the list had no check array). Counts into counters and writes the
// warnings and errors to the import log. kImportNoV1File when "loc.bin" is
// missing or its count does not read (nothing logged). The sites are
// appended in one batch of the stores (synced once at its end; a crash
// before it leaves the store as before); a batch that fails at its end is an
// error of the import.
int ImportV1LocationsCore(const uint8_t* checks, int checkCount, ImportCounters* counters);

// "Import Checked" of the Locations tab: takes the checks of the Table 1003
// of listDialog, runs the walk and shows the result box. 1 when the walk
// completed, else 0 (also, silently, when there is no 1.x file).
int ImportV1Locations(HWND listDialog);

// How the 1.x site of a name stands in "loc.bin" (FindV1SiteByName).
enum V1SiteLookup {
    kV1SiteNotThere = 0,  // the file holds no site of that name (or is not there)
    kV1SiteFound = 1,     // the site, record and extra as stored
    kV1SiteUnread = -1,   // the file is there but could not be read to its end: the site may be in it
};
// The first site of "loc.bin" named exactly name (within the record's field),
// as the Locations import would store it. Damaged records are passed over,
// as the import passes them over. The reason of an unread file is logged
// under area ("Logs: error reading v1/loc.bin: Permission denied").
int FindV1SiteByName(const char* area, const char* name, LocationStoreEntry* entry);
