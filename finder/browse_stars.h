// The browse lists of the stars (ObjectType 5), one per DesignationKind:
// the common names; the Bayer letters, Flamsteed numbers and variables of
// one constellation; the numbered catalogs HR to NSV by pages of 1000; the
// Durchmusterung catalogs by zone; Tycho-2 and the Guide Star Catalog by
// region. They follow the protocol of finder/browse_list.
#pragma once

#include <cstdint>

#include "finder/browse_list.h"

// One call of the star list of `kind` (1..19): 1 with an entry in text and
// id, 0 at the end, -1 when the list cannot be opened or (some kinds) the
// typed text does not read. `number` is the constellation of kinds 2 to 4,
// counted from 1 over the 89 constellation parts. `page` is read by the
// paged kinds 5 to 19 (null counts as page 0) and written back, when not
// null, with the page of a typed designation. A later call continues the
// list of the first call's kind and constellation.
int32_t NextStarBrowseEntry(BrowseListContext* context, uint32_t kind, uint32_t number, const char* typed,
                            int32_t* page, int32_t* size, int32_t* select, uint32_t* id, char* text);
