// The import of the checked 1.x observing lists ("obs.idx" and the list files
// "obs.%03d") into the observing-list store "user/lists": one new list per
// 1.x list whose name is not taken, with the description "This observing list
// was imported from Noctivue 1.x" and one object record per 1.x object.
#pragma once

#include <cstdint>
#include <cstdio>

#include "objects/objectrecord.h"
#include "platform/win.h"
#include "shell/importlog/importresult.h"

inline constexpr char kImportedListDescription[] = "This observing list was imported from Noctivue 1.x";

// Writes the record as it is at the list file's current position and counts
// it. 0 (nothing written) for a null file, record or count or a count of
// 32,767 or more; else the write's result (1, or 0 with the count as it was).
int WriteListEntry(FILE* list, const ObjectRecord* record, uint16_t* count);

// The walk without windows: checks holds checkCount bytes, one per index
// position (nonzero = checked; a position at or past checkCount is
// unchecked; null means the Table had no check array). Counts lists imported,
// total, skipped and the objects skipped, writes the warnings and errors to
// the import log. kImportCompleted when every position was visited, else
// kImportIncomplete (also without "obs.idx", which is an error here).
int ImportV1ObservingListsCore(const uint8_t* checks, int checkCount, ImportCounters* counters);

// "Import Checked" of the Observing Lists tab: the checks of Table 1003, the
// walk and the result box "Imported %d of %d, %d lists skipped, %d objects
// skipped". 1 when the walk completed, else 0.
int ImportV1ObservingLists(HWND listDialog);
