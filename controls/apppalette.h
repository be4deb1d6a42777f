// The application palette of the window controls: loaded once from
// "bin/nv.pal" and shared by every control that draws program bitmaps.
#pragma once

#include "platform/win.h"

// Loads the application palette from "bin/nv.pal" (LoadAppPalette), keeps it
// as the process-wide palette (replacing one made before) and returns it;
// null when the file cannot be read.
HPALETTE CreateAppPalette();
// Deletes the application palette; the platform's result. The palette is
// forgotten once deleted.
BOOL DeleteAppPalette();
// Selects the application palette into the context (not forced into the
// background) and realises it; returns the palette selected before.
HPALETTE RealizeAppPalette(HDC hdc);
// The application palette, null when CreateAppPalette never ran.
HPALETTE GetAppPalette();
// Tests: forgets the palette (after the platform layer was reset).
void ResetAppPaletteForTest();
