// The browse lists of the constellations, the Sun, Moon and planets, the
// built-in comets and minor planets and the four user stores (supplemental
// stars and deep-sky objects, user comets and minor planets). They follow
// the protocol of finder/browse_list.
#pragma once

#include <cstdint>

#include "finder/browse_list.h"

// One call of the list of ObjectType `type` (1, 2, 3, 4, 12, 13, 14 or 18)
// and `kind`: 1 with an entry in text and id, 0 at the end, -1 when the
// table or store cannot be opened or (the user lists) the typed number does
// not read. A kind that names no list gives 0 with nothing opened (built-in
// comets and minor planets, user minor planets) or, once the store has been
// opened and closed, -1 (user comets); types 1, 2, 12 and 18
// take any kind; any other type gives 0. `page` is read by the paged user
// lists (null counts as page 0) and written back, when not null, with the
// page of a typed name or number.
int32_t NextSolarUserBrowseEntry(BrowseListContext* context, uint32_t type, uint32_t kind, const char* typed,
                                 int32_t* page, int32_t* size, int32_t* select, uint32_t* id, char* text);
