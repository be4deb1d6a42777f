// The "CShade" window class: a bevelled frame drawn behind groups of fields,
// sunken (style 0x1) or raised; it disables itself and never takes input.
#pragma once

#include "platform/win.h"

constexpr DWORD kCShadeSunken = 0x1;

void RegisterCShadeClass(HINSTANCE instance);
LRESULT CALLBACK CShadeWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
