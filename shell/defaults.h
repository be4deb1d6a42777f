// Process-wide providers of the shell used by the controls and dialogs: the
// default site and observer, the path of a file beside the program, and the
// application palette of the window controls.
#pragma once

#include "astro/location.h"
#include "astro/optics.h"
#include "platform/win.h"

// Fills the one static default location with GetDefaultLocation (the first
// favourite, or the built-in site) and returns it; the next call overwrites it.
LocationRecord* LoadDefaultLocation();
// Fills the one static default observer ("Default Observer", age 40, pupil
// computed from the age, experience 0.5) and returns it.
ObserverRecord* LoadDefaultObserver();

// Characters a module path holds (the output has room for them and the NUL).
constexpr int kModulePathChars = 128;

// Writes the folder of the instance's program file into out (kModulePathChars
// + 1 bytes) and appends fileName (meant for at most 13 characters). '\', '/'
// and ':' end the folder; a program name without one gives the file name
// alone. A folder of 116 characters or more gets "?" in place of the file
// name, so the path names no file.
void BuildModulePath(HINSTANCE instance, char* out, const char* fileName);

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
