// The "ProgressIndicator" window class: a bar of 20 steps, advanced by its
// parent with WM_COMMAND 200 (one step), 201 (empty) and 202 (full).
#pragma once

#include "platform/win.h"

constexpr WPARAM kProgressStep = 200;
constexpr WPARAM kProgressClear = 201;
constexpr WPARAM kProgressFull = 202;
constexpr int kProgressSteps = 20;

ATOM RegisterProgressIndicatorClass(HINSTANCE instance);
LRESULT CALLBACK ProgressIndicatorWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PaintProgressIndicator(HWND hwnd);
