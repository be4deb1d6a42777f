// "CalDate", the month calendar for picking a date: "<<" and ">>" arrows, the
// month name (a menu of the twelve months), an editable year, the weekday
// initials and the day grid with the current day inverted. Every change of
// the date is reported to the parent as WM_COMMAND with the control's
// DateRecord; a double click is reported with message 1532.
#pragma once

#include <cstddef>
#include <cstdint>

#include "astro/timecontext.h"
#include "platform/win.h"

constexpr UINT kCalDateSetTime = 1531;      // lParam TimeContext* (118 bytes copied); 0 is ignored
constexpr UINT kCalDateDoubleClick = 1532;  // to the parent: wParam the control's id, lParam DateRecord*

// Child windows.
constexpr int kCalDatePrevious = 200;  // "<<"
constexpr int kCalDateNext = 201;      // ">>"
constexpr int kCalDateMonth = 202;     // the month name; opens the month menu
constexpr int kCalDateYear = 203;      // the year edit

// Commands of the month menu "CDMonthPopup": January 901 ... December 912.
constexpr UINT kCalDateFirstMonthCommand = 901;

#pragma pack(push, 1)
// Per-control state (heap).
struct CalDateState {
    TimeContext time;     // 0: its DateRecord is the current date; the rest is what 1531 copied in
    uint32_t gridFont;    // 118: HFONT of the day grid (weight 400)
    uint32_t headerFont;  // 122: HFONT of the header (weight 700)
};
#pragma pack(pop)
static_assert(sizeof(CalDateState) == 126);
static_assert(offsetof(CalDateState, time) == 0);
static_assert(offsetof(CalDateState, gridFont) == 118);
static_assert(offsetof(CalDateState, headerFont) == 122);

// Registers the class "CalDate" for the module (double clicks, arrow cursor,
// window background). No result.
void RegisterCalDateClass(HINSTANCE instance);

LRESULT CALLBACK CalDateWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Paints the control's month into hdc and lays out its children.
void DrawCalendarMonth(HWND hwnd, HDC hdc);

// Subclass procedure of the year edit: Enter sets the typed year.
LRESULT CALLBACK CalDateEditSubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Tests: no menu, no module, no edit procedure remembered.
void ResetCalDateForTest();
