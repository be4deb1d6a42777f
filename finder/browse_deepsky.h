// The browse lists of the deep-sky types: the common names and the Messier,
// NGC and IC numbers that every deep-sky type shares, the galaxy catalogs,
// the galaxy groups and the quasars; the catalogs of planetary nebulae,
// bright and dark nebulae, open and globular clusters. They follow the
// protocol of finder/browse_list.
#pragma once

#include <cstdint>

#include "finder/browse_list.h"

// One call of the list of `kind` (from 1) of a deep-sky ObjectType (6, 7, 8,
// 9, 10, 11, 16 or 17): 1 with an entry in text and id, 0 at the end, -1
// when the list cannot be opened or (some lists) the typed text does not
// read. A kind of types 6, 8, 9, 10 and 11 that names no list gives -1 (it
// falls to the Messier, NGC and IC list); any other kind or type that names
// no list gives 0 with nothing opened. `page` is read by the paged lists
// (null counts as page 0) and written back, when not null, with the page of
// a typed designation. A later call continues the list of the first call.
int32_t NextDeepSkyBrowseEntry(BrowseListContext* context, uint32_t type, uint32_t kind, const char* typed,
                               int32_t* page, int32_t* size, int32_t* select, uint32_t* id, char* text);
