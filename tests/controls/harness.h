// Shared support of the controls tests: a parent window that records what
// its children send it, and helpers to place controls and paint them.
#pragma once

#include <string>
#include <vector>

#include "platform/win.h"

namespace ferrimo::test {

struct Sent {
    HWND to;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Every WM_COMMAND, WM_KILLFOCUS and private message (>= WM_USER) the
// recording windows received, in order.
std::vector<Sent>& Received();
std::vector<Sent> ReceivedOf(UINT message);

// A visible top-level window of class "CtlTestParent" (registered on first
// use after a reset) whose client area starts at its window origin.
HWND MakeParent(int width = 400, int height = 300);
HWND MakeChild(const char* className, const char* text, DWORD style, int x, int y, int width, int height, HWND parent,
               int id);
// Invalidates the window and paints it now.
void Repaint(HWND hwnd);

}  // namespace ferrimo::test
