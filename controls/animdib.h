// The "animDIB" window class: a four-frame clock ("bin/clock_0.bmp" to
// "bin/clock_3.bmp") that shows the next frame at every text change.
#pragma once

#include "platform/win.h"

ATOM RegisterAnimDibClass(HINSTANCE instance);
LRESULT CALLBACK AnimDibWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The frame shown now (0 .. 3), process-wide.
int AnimDibFrameIndex();
// Tests: frees the frames and forgets the live windows and the frame index.
void ResetAnimDibForTest();
