// The user comet or user minor planet that stands for a built-in one (its
// alias): the per-object stores file what the user attaches to a built-in
// comet or minor planet under the user object of the same designation, when
// there is one. The look-up reads the built-in object's designation and
// searches the user objects for it at a neutral site and instant: the
// object's place plays no part there, only its designation.
#pragma once

#include <cstdint>
#include <string>

#include "astro/location.h"
#include "astro/timecontext.h"
#include "objects/objectrecord.h"

// Fills site with longitude, latitude, elevation and zone 0, naked-eye
// limiting magnitude 6.5 and an empty name, and time with 1 January 2000,
// 0 h universal time, the built-in delta T and the sidereal times at that
// site. Nothing for a null pointer.
void MakeAliasSiteAndTime(LocationRecord* site, TimeContext* time);

// The search for an object's alias: the user type, the DesignationKind and
// the text.
struct AliasQuery {
    uint8_t type = kObjectNone;  // 14 user minor planet, 13 user comet
    uint8_t kind = 0;            // 1 name, 2 designation, 3 periodic number
    std::string text;
};

// The search for the alias of a built-in minor planet (class flag exactly 8,
// not a user type): its name from the built-in name file, kind 1 (a
// minor planet without a name has no alias); of a built-in comet (class flag
// exactly 4, not a user type): from its record of the built-in comet file,
// "%dP" of a periodic number with kind 3, else its designation with kind 2,
// else its name with kind 1. 1 with the query; 0 for any other record (and
// a null one) or an unnamed minor planet; -1 when the name or comet file, or
// the object's entry in it, cannot be read, or the comet has no designation.
int MakeAliasQuery(const ObjectRecord* object, AliasQuery* query);

// Looks the alias up with the object finder (the query's type and kind, no
// component, number 0, altitude 0, the caller's site and time): 1 with the
// first object found in *alias; 0 when none is found or the object is not a
// built-in comet or minor planet; -1 as MakeAliasQuery. The caller decides
// whether the alias is the object it files things under.
int FindObjectAlias(const ObjectRecord* object, LocationRecord* site, TimeContext* time, ObjectRecord* alias);
