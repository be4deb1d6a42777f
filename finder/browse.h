// Browse lists for object pickers: the call that sends a picker's request to
// the list of its type (the lists share the context and protocol of
// finder/browse_list), the fixed label lists a picker shows before a list is
// opened (object classes, deep-sky classes, the designation kinds of each
// type) and the number of objects of each type.
#pragma once

#include <cstdint>

#include "finder/browse_list.h"

// One call of the list of ObjectType `type` and DesignationKind `kind`
// (from 1): 1 when an entry was written into text and id, 0 when the list
// has ended (its files are closed), -1 when it cannot be opened or (some
// lists) the typed text does not read. `number` is the constellation of the
// star lists of kinds 2 to 4 (counted from 1 over the 89 constellation
// parts). The typed text is a prefix to filter by, or a designation or
// number to select ("*" and "" mean every entry); it is only read, through
// the context's copy. `page` is read and written by the paged lists and may
// be null. A kind of types 6, 8, 9, 10 and 11 that names no list gives -1;
// type 15, types 0, 19 and above, and the kinds no list names of the other
// types give 0 at once with nothing opened (user comets: the store is
// opened and closed, -1).
int32_t NextBrowseEntry(BrowseListContext* context, uint32_t type, uint32_t kind, uint32_t number, const char* typed,
                        int32_t* page, int32_t* size, int32_t* select, uint32_t* id, char* text);

// ---- Label lists ----
// Each keeps one counter: the Nth call copies the Nth label into out (room
// for kBrowseTextSize bytes) and returns 1; the call after the last label
// returns 0 and sets the counter back, so the next call starts over. A null
// out gives -1 and leaves the counter.

// The 18 object-class labels (strings 9710 to 9727).
int32_t NextObjectClassLabel(char* out);
// The 9 catalog classes of the designation lists, from "Stars" to "Globular
// Clusters".
int32_t NextDeepSkyClassLabel(char* out);
// The designation-kind labels of one type, in kind order.
int32_t NextStarKindLabel(char* out);             // 19
int32_t NextGalaxyKindLabel(char* out);           // 10
int32_t NextGalaxyGroupKindLabel(char* out);      // 3
int32_t NextQuasarKindLabel(char* out);           // 3
int32_t NextPlanetaryNebulaKindLabel(char* out);  // 14
int32_t NextOpenClusterKindLabel(char* out);      // 53
int32_t NextGlobularKindLabel(char* out);         // 7
int32_t NextCometKindLabel(char* out);            // 3
int32_t NextMinorPlanetKindLabel(char* out);      // 2
int32_t NextDiffuseNebulaKindLabel(char* out);    // 10
int32_t NextDarkNebulaKindLabel(char* out);       // 5

// Sets every label counter back to 0.
void ResetBrowseLabelsForTest();

// The number of designation kinds of entry 0..8 of the deep-sky class list
// (19, 10, 3, 3, 14, 10, 5, 53, 7); 0 for any other index.
int32_t DeepSkyClassKindCount(uint32_t classIndex);

// The number of objects of an ObjectType, for a picker's progress display:
// a fixed count per catalog type; for the user types 12, 13, 14 and 18 the
// record count of the store, which is opened (and so created when missing)
// and closed, 0 when it cannot be opened; 0 for 0, 15, 19 and above.
int32_t CatalogObjectCount(uint32_t type);
