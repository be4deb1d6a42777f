// The "SymbolText" window class: a one-line label drawn in a Symbol-charset
// font (Greek letters and symbols); it sizes itself to its text.
#pragma once

#include "platform/win.h"

constexpr UINT kSymbolTextSetBackground = 1527;  // lParam COLORREF

void RegisterSymbolTextClass(HINSTANCE instance);
LRESULT CALLBACK SymbolTextWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
