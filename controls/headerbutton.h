// The "HeaderButton" window class: a flat header-style push button with a
// check state (set by its parent) that shows its text or an image.
//
// Window data, 28 bytes: word 0 check state, the image bitmap in the 32 bits
// at 4 (0 = show the text), its palette at 12, word 20 image width, word 24
// image height.
#pragma once

#include "platform/win.h"

constexpr UINT kHeaderButtonSetImage = 1524;    // lParam HBITMAP
constexpr UINT kHeaderButtonSetPalette = 1525;  // lParam HPALETTE
constexpr UINT kHeaderButtonSetSize = 1526;     // lParam width | height << 16; repaints at once

// 1 on success, 0 on failure.
int RegisterHeaderButtonClass(HINSTANCE instance);
LRESULT CALLBACK HeaderButtonWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Paints the button raised (nonzero) or flat (pressed or disabled).
void PaintHeaderButton(HWND hwnd, HDC dc, int raised);
