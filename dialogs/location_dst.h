// "DSDlg", the daylight-saving rule of the working site: the weeks, weekdays
// and months on which saving starts and ends, the clock times (four digits
// each, stepped by small scroll bars) and the hours it adds.
#pragma once

#include <cstdint>

#include "platform/win.h"

// The four digits of a clock time, in the order of the context's arrays.
enum ClockDigit : int { kHourTens = 0, kHourUnits = 1, kMinuteTens = 2, kMinuteUnits = 3 };

// Splits |hours| into hour tens, hour units, minute tens and minute units:
// whole hours and the rounded minutes of the fraction (halves away from
// zero); 60 rounded minutes carry into the hour, the hour is taken modulo 24,
// and a value that is not finite gives 00:00. Every digit lies in its range.
void SplitClockDigits(double hours, int32_t digits[4]);
// Steps one digit by +1 or -1, wrapping within its range (hour tens 0..2,
// hour units 0..9 or 0..3 while the tens digit is 2, minute tens 0..5,
// minute units 0..9); stepping the tens to 2 brings units above 3 to 0.
void StepClockDigit(int32_t digits[4], int digit, int delta);
// 10 x hour tens + hour units + minute tens / 6 + minute units / 60, hours.
double ClockDigitsHours(const int32_t digits[4]);

// The dialog: 1 on OK, 0 on Cancel or when the window is closed (both put
// the working rule back as it was when the dialog opened).
INT_PTR CALLBACK DSDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Writes the working rule into the controls; a week above 1 becomes 1 first.
void ShowDstFields(HWND dialog);
// The start (end) hour from its digits into the rule, shown in its static.
void UpdateDstStartTime(HWND dialog);
void UpdateDstEndTime(HWND dialog);
