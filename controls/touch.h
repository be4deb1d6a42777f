// The "Touch" window class: an invisible area that reports a click to its
// parent (WM_COMMAND with its id) when the left button is released.
#pragma once

#include "platform/win.h"

ATOM RegisterTouchClass(HINSTANCE instance);
LRESULT CALLBACK TouchWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
