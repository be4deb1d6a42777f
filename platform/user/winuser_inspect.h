// What tests check and steer in the user-interface part: the recorders of
// message boxes, help calls, beeps and cursors, the counts of live memory
// blocks with injected allocation failures (platform/kernel/memory_inspect.h),
// failing class registrations, and the pixels and PNG snapshots of windows
// and the screen.
#pragma once

#include <string>
#include <vector>

#include "platform/kernel/memory_inspect.h"
#include "platform/user/winuser.h"

struct MessageBoxRecord {
    HWND owner;
    std::string text;
    std::string title;
    UINT flags;
    int answer;
};
const std::vector<MessageBoxRecord>& RecordedMessageBoxes();
// A function that sees every box as it is answered (the demo runner prints
// them); null removes it. Not touched by ResetForTest.
void SetMessageBoxObserver(void (*observer)(const MessageBoxRecord& box));

struct HelpRecord {
    HWND owner;
    std::string file;
    UINT command;
    ULONG_PTR data;            // the context number, or the table pointer
    std::vector<DWORD> table;  // HELP_WM_HELP / HELP_CONTEXTMENU: (control id, context) pairs
};
const std::vector<HelpRecord>& RecordedHelpCalls();

const std::vector<UINT>& RecordedBeeps();
// Every cursor set with SetCursor, in order (null included).
const std::vector<HCURSOR>& RecordedCursors();
// The name of a loaded cursor ("PressCur", "IDC_ARROW", "#32512", ...), "" when unknown.
std::string CursorName(HCURSOR cursor);
void ClearRecords();

// The clock the timers run on (milliseconds, as GetTickCount counts them), so
// that a test decides when a timer is due; null gives GetTickCount back.
// ResetForTest gives it back too.
void SetTimerClockForTest(DWORD (*clock)());

// Which registration calls fail for a class name (compared ignoring case).
enum : unsigned { kFailRegisterClassEx = 1, kFailRegisterClass = 2 };
void FailClassRegistration(const char* className, unsigned calls);

// Makes CreateWindowExA fail (null, ERROR_NOT_ENOUGH_MEMORY) for windows whose
// class name (ignoring case) or initial text equals the given name, before any
// message is sent. Cleared by ResetForTest.
void FailWindowCreation(const char* classOrText);

// Pictures of windows and of the screen as they show. One pixel of a window's
// surface in client coordinates (CLR_INVALID outside).
COLORREF WindowPixel(HWND hwnd, int x, int y);
// As PNG files (8-bit RGB), 1 on success, 0 when the file cannot be written
// or there is nothing to save: the whole window as it shows, frame included (a top-level window with its
// children, or a child window's part of its top-level surface),
int SaveWindowPng(HWND hwnd, const char* path);
// and the screen (the desktop and every visible top-level window).
int SaveScreenPng(const char* path);
// Pixels of a window or of the screen (top row first) for tests that compare.
std::vector<COLORREF> WindowSnapshotPixels(HWND hwnd, int* width, int* height);
std::vector<COLORREF> ScreenSnapshotPixels(int* width, int* height);
