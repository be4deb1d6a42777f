// The "Dib" window class: a picture loaded from "bin/%s.bmp" (on a palette
// display "bin/%sd.bmp") named by the control's text, used as a picture
// button: a button press is reported to the parent at once.
//
// Window data, 24 bytes: word 0 notify-after-paint flag (style 0x1), word 2
// natural-size flag (0x4), word 4 right-edge flag (0x2), the bitmap handle in
// the 32 bits at 6, word 14 transparent flag (0x8), and at 16 the pointer (8
// bytes) to the heap picture block of the loader.
#pragma once

#include "platform/win.h"

constexpr DWORD kDibNotifyAfterPaint = 0x1;
constexpr DWORD kDibRightEdge = 0x2;
constexpr DWORD kDibNaturalSize = 0x4;
constexpr DWORD kDibTransparent = 0x8;
constexpr WORD kDibPaintedCode = 0x5FA;  // WM_COMMAND code sent after every paint with 0x1
constexpr int kDibMaxName = 64;

void RegisterDibClass(HINSTANCE instance);
LRESULT CALLBACK DibWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
