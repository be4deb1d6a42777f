/*
 * Holds a single palette handle for the process, which creation fills, realising lends to a
 * caller's context and deletion clears only if the platform reports success.
 */
#include "controls/apppalette.h"

#include "controls/dib.h"

namespace {

HPALETTE g_appPalette = nullptr;

}  // namespace

HPALETTE CreateAppPalette() {
    HPALETTE palette = LoadAppPalette();
    // A failed load also drops the old palette and leaves null.
    if (g_appPalette && g_appPalette != palette) DeleteObject(g_appPalette);
    g_appPalette = palette;
    return g_appPalette;
}

BOOL DeleteAppPalette() {
    BOOL deleted = DeleteObject(g_appPalette);
    if (deleted) g_appPalette = nullptr;
    return deleted;
}

HPALETTE RealizeAppPalette(HDC hdc) {
    HPALETTE previous = SelectPalette(hdc, g_appPalette, FALSE);
    RealizePalette(hdc);
    return previous;
}

HPALETTE GetAppPalette() { return g_appPalette; }

void ResetAppPaletteForTest() { g_appPalette = nullptr; }
