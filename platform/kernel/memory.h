// Global and local memory (GlobalAlloc, LocalAlloc, ...; declared in
// platform/kernel/winbase.h): what the other parts of the layer need beyond
// the public calls. Not for the program's code.
#pragma once

#include "platform/kernel/wintypes.h"

// Global memory held by the system (the clipboard): such a block is not
// counted by LiveGlobalBlocks, and GlobalFree refuses it (returning the handle)
// and reports a fault of the program. held = false gives it back to the
// program. False for a handle that is not a live global block.
bool SetGlobalBlockHeldBySystem(HGLOBAL mem, bool held);
bool IsGlobalBlockHeldBySystem(HGLOBAL mem);

// ResetForTest: every block freed, no failure pending.
void ResetMemoryForTest();
