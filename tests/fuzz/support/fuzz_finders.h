// What the fuzz targets of the typed designations share: one per-type
// finder run as the dispatcher would run it on a typed text, and the demo
// disc's catalogs as the data of the parser and the dispatch.
#pragma once

#include <cstdint>

#include "astro/location.h"
#include "astro/timecontext.h"
#include "objects/identity.h"

namespace ferrimo::fuzz {

// A per-type finder, its ObjectType and its highest DesignationKind.
struct TypedFinder {
    ObjectFinder find;
    uint8_t type;
    int kinds;
};

// For every kind 0 ... kinds + 1, the finder with the text alone and with
// the text and the number, into three records cleared for the type and
// kind; then by identifier with the number into one record.
void RunFinderOverKinds(const TypedFinder& finder, const char* text, uint32_t number, LocationRecord* location,
                        TimeContext* time);

// Makes the process's working folder the demo disc: the committed catalogs
// of data/catalogs linked in as the catalog and minor-planet folders, the
// committed ephemeris loaded, a user star, a user deep-sky object and the
// user minor planets and comets of the finder tests in "user/"; a site in
// the north and an evening of 2022 for it. True when the catalog folders
// could be set.
bool PrepareDemoDisc(LocationRecord* site, TimeContext* time);

}  // namespace ferrimo::fuzz
