// The finder's two front doors: a typed designation (type, naming scheme,
// number or text) becomes up to three filled object records, and a stored
// record of known type and identifier is filled again; with a site and a time
// both finish their records with rise, transit and set and the constellation.
#pragma once

#include <cstdint>

#include "astro/location.h"
#include "astro/timecontext.h"
#include "objects/objectrecord.h"

// Looks a designation up with the finder of its type and fills the three
// records (cleared first): the type and kind in the first; the designation
// qualifier (147) = number for star kinds 2, 3 and 4, else 0; for a star the
// component letter (between 'A' and 'z', case ignored: 'A' is none, 'B' 1,
// 'C' 2); the class-flag mask of the type. The number is used where the
// type's finder takes one and it is not 0; else the text is read. With both a
// site and a time the records found get their rise, transit, set (against the
// altitude, radians; 0 the standard altitude) and constellation; otherwise
// the first record alone gets its chart references. Fixed positions (15),
// plotted images (20) and types without a finder give 0 at once. Returns the
// number of records found, 0 to 3; 0 for a null array.
int32_t FindObjectsByDesignation(int32_t type, int32_t kind, char component, uint32_t number, const char* text,
                                 double altitude, LocationRecord* location, TimeContext* time, ObjectRecord records[3]);

// Fills the record again from its type and ObjectId, which it keeps: the
// class-flag mask of the type (the star, user deep-sky and fixed-position
// loaders give their own), then the finder of the type by identifier (type 15
// from the record's binary angles, type 20 from the image plot registry).
// Types 2, 3, 4, 5, 12, 13 and 14 need the time. With a site and a time the
// rise, transit, set and constellation follow (only the chart references when
// nothing was found); otherwise a found record gets its chart references.
// Returns the finder's count (1 found), or 0: a null record, an unknown type,
// an identifier out of range, a missing time, a table that cannot be read.
int32_t ReloadObject(ObjectRecord* record, double altitude, LocationRecord* location, TimeContext* time);
