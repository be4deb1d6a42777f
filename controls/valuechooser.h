// The value chooser of dialog fields that show a number, clock time or angle
// as text: a popup menu of preset values plus "Enter Value", or a small edit
// over the field. The chosen value is written into the field, stored into the
// variable the dialog bound to it, and announced to the dialog (message 1724).
// One chooser exists at a time.
#pragma once

#include <cstdint>

#include "platform/win.h"

// What the bound variable is and how the field shows it.
enum ValueKind : int32_t {
    kValueInteger = 0,     // int32_t; the format applied to the value truncated to an integer
    kValueDouble = 1,      // double; the format applied to the value
    kValueClockHours = 2,  // double hours; FormatClockHM
    kValueDegrees = 3,     // double degrees; FormatDegMinSec
    kValueFloatClock = 4,  // float hours; FormatClockHM
};

constexpr UINT kValueChooserFirstPreset = 5000;  // menu id of preset i: 5000 + i; "Enter Value" follows the presets
constexpr int kValueEditId = 3399;               // the in-place edit
constexpr int kPresetTextBytes = 32;             // one preset text, NUL included

// Opens the chooser for the field: with presetCount > 0 a popup menu at the
// cursor (its choice arrives at the dialog as WM_COMMAND), else the in-place
// edit over the field, with the field disabled while it is open. Does
// nothing while an in-place edit is open.
void ShowValueChooser(HWND dialog, int fieldId, const char (*presets)[kPresetTextBytes], int32_t presetCount,
                      double minimum, double maximum, const char* format, int32_t kind, void* variable);

// The dialog passes each WM_COMMAND here. 0 when the id is not one of the
// chooser's menu commands (fieldId untouched). The first preset sets the
// field's text and returns 1; a later preset also stores its value, sends
// 1724 and returns 0; "Enter Value" opens the in-place edit, sets *fieldId to
// 0 and returns 0.
int HandleValueChooserCommand(HWND dialog, uint16_t commandId, LPARAM lParam, uint32_t* fieldId);

// Reads the edit's text and applies it: an unreadable or out-of-range value
// beeps and keeps the edit (Enter) or is discarded with the edit closed (the
// edit lost the focus); an accepted one is stored, shown in the field,
// announced with 1724, and the edit closes.
void CommitEnteredValue(HWND edit);

LRESULT CALLBACK ValueEditSubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Destroys the in-place edit if there is one and forgets it.
void CloseValueEdit();

// Tests: the in-place edit, if any, destroyed; the menu destroyed; the state cleared.
void ResetValueChooserForTest();
