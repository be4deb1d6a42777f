// What tests check and steer in the user-interface part: the recorders of
// message boxes, help calls, beeps and cursors, the counts of live memory
// blocks with injected allocation failures, and failing class registrations.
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
    ULONG_PTR data;              // the context number, or the table pointer
    std::vector<DWORD> table;    // HELP_WM_HELP / HELP_CONTEXTMENU: (control id, context) pairs
};
const std::vector<HelpRecord>& RecordedHelpCalls();

const std::vector<UINT>& RecordedBeeps();
// Every cursor set with SetCursor, in order (null included).
const std::vector<HCURSOR>& RecordedCursors();
// The name of a loaded cursor ("PressCur", "IDC_ARROW", "#32512", ...), "" when unknown.
std::string CursorName(HCURSOR cursor);
void ClearRecords();


// Which registration calls fail for a class name (compared ignoring case).
enum : unsigned { kFailRegisterClassEx = 1, kFailRegisterClass = 2 };
void FailClassRegistration(const char* className, unsigned calls);

// Makes CreateWindowExA fail (null, ERROR_NOT_ENOUGH_MEMORY) for windows whose
// class name (ignoring case) or initial text equals the given name, before any
// message is sent. Cleared by ResetForTest.
void FailWindowCreation(const char* classOrText);
