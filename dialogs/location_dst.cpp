/*
 * Edits the daylight-saving rule of the shared working site in place. Clock digits and preset
 * buttons change the rule at once, while the list rows and the shift are read only on OK. A copy
 * taken when the dialog opens lets Cancel and Close undo everything. Each switch time exists
 * twice, as hours in the rule and as four digits in the context, so whatever changes one must
 * refresh the other.
 */
#include "dialogs/location_dst.h"

#include <cmath>
#include <cstring>

#include "astro/anglefmt.h"
#include "astro/calendar.h"
#include "astro/numeric.h"
#include "dialogs/dlgcommon.h"
#include "dialogs/location_context.h"
#include "resources/location_dialogs.h"
#include "resources/resstrings.h"

namespace {

constexpr DWORD kDstHelpContext = 16023;
// The shifts OK accepts, hours.
constexpr double kLargestShift = 2.0;

// The largest value of each digit (hour units: while the tens digit is not 2).
constexpr int32_t kDigitLimits[4] = {2, 9, 5, 9};
constexpr int32_t kHourUnitsLimitAtTwenty = 3;

// The lists and scroll bars of one end of the rule.
struct RuleControls {
    // Control ids, not values. The order of bars must match the digit arrays, since StepFromBar
    // uses one index for both.
    int week, weekday, month, time;
    int bars[4];  // by ClockDigit
};
constexpr RuleControls kStartControls = {
    kDstStartWeekId,
    kDstStartWeekdayId,
    kDstStartMonthId,
    kDstStartTimeId,
    {kDstStartHourTensId, kDstStartHourUnitsId, kDstStartMinuteTensId, kDstStartMinuteUnitsId}};
constexpr RuleControls kEndControls = {
    kDstEndWeekId,
    kDstEndWeekdayId,
    kDstEndMonthId,
    kDstEndTimeId,
    {kDstEndHourTensId, kDstEndHourUnitsId, kDstEndMinuteTensId, kDstEndMinuteUnitsId}};

// Values are in the rule's own form: week 0 is the first and 1 the last, weekday 0 is Sunday,
// months run from 1 to 12, and times and shift are in hours.
struct RulePreset {
    uint8_t startWeek, startWeekday, startMonth;
    float startHour;
    uint8_t endWeek, endWeekday, endMonth;
    float endHour;
    float shift;
};
constexpr RulePreset kUsCanPreset = {0, 0, 4, 2.0f, 1, 0, 10, 2.0f, 1.0f};  // first Sunday of April
constexpr RulePreset kEuPreset = {1, 0, 3, 0.0f, 1, 0, 10, 0.0f, 1.0f};     // last Sunday of March

// The rule as it was when the dialog opened: Cancel puts it back.
DstRule g_openingRule;

// Depends on the tens digit as it is now: with tens 1 the units run to 9 (19 h), with tens 2 only
// to 3 (23 h).
int HourUnitsLimit(const int32_t digits[4]) {
    return digits[kHourTens] == 2 ? kHourUnitsLimitAtTwenty : kDigitLimits[kHourUnits];
}

void SplitRuleTimes(LocationDialogContext* context) {
    SplitClockDigits(context->working.dst.startHour, context->startDigits);
    SplitClockDigits(context->working.dst.endHour, context->endDigits);
}

void ShowClock(HWND dialog, int id, double hours) {
    char text[32];
    SetDlgItemTextA(dialog, id, FormatClockHM(text, hours));
}

void AddListRow(HWND dialog, int id, const char* text) {
    // A missing text still adds an empty row; skipping it would move the later rows up and make
    // their numbers stand for the wrong day or month.
    SendDlgItemMessageA(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text ? text : ""));
}

// The order of adding fixes what a row number means: week and weekday rows equal the stored value,
// and month rows are the month less 1. The lists must not sort themselves.
void FillRuleLists(HWND dialog, const RuleControls& c) {
    AddListRow(dialog, c.week, LoadResString(kListEndNameBase));      // "First"
    AddListRow(dialog, c.week, LoadResString(kListEndNameBase + 1));  // "Last"
    for (int day = 0; day < 7; ++day) AddListRow(dialog, c.weekday, GetWeekdayName(day));
    for (int month = 1; month <= 12; ++month) AddListRow(dialog, c.month, GetMonthName(month));
}

void SelectRow(HWND dialog, int id, int row) { SendDlgItemMessageA(dialog, id, CB_SETCURSEL, row, 0); }

// The selected row of a list, or -1.
int SelectedRow(HWND dialog, int id) { return static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0)); }

// A row that is selected becomes the value (+ offset); without a selection
// the value stays as it was.
void TakeRow(HWND dialog, int id, int offset, uint8_t* value) {
    int row = SelectedRow(dialog, id);
    if (row >= 0) *value = static_cast<uint8_t>(row + offset);
}

void ApplyPreset(LocationDialogContext* context, const RulePreset& p) {
    DstRule& rule = context->working.dst;
    rule.startWeek = p.startWeek;
    rule.startWeekday = p.startWeekday;
    rule.startMonth = p.startMonth;
    rule.startHour = p.startHour;
    rule.endWeek = p.endWeek;
    rule.endWeekday = p.endWeekday;
    rule.endMonth = p.endMonth;
    rule.endHour = p.endHour;
    rule.shift = p.shift;
}

// The OK button: the shift when it parses to 0..2 hours, and the selected rows.
void TakeRuleFields(HWND dialog, LocationDialogContext* context) {
    DstRule& rule = context->working.dst;
    double shift = 0.0;
    // Text that does not parse, or a number outside 0 to 2, leaves the earlier shift in place, and
    // the rows below are still taken.
    if (ReadWindowNumber(GetDlgItem(dialog, kDstShiftId), &shift) && shift >= 0.0 && shift <= kLargestShift)
        rule.shift = static_cast<float>(NormalizeAngle(shift, 24.0));
    TakeRow(dialog, kStartControls.weekday, 0, &rule.startWeekday);
    TakeRow(dialog, kStartControls.week, 0, &rule.startWeek);
    // Month rows start at 0 and stored months at 1, so row 3 is stored as 4 (April).
    TakeRow(dialog, kStartControls.month, 1, &rule.startMonth);
    TakeRow(dialog, kEndControls.weekday, 0, &rule.endWeekday);
    TakeRow(dialog, kEndControls.week, 0, &rule.endWeek);
    TakeRow(dialog, kEndControls.month, 1, &rule.endMonth);
}

// A scroll-bar click: the digit it steps, at the start or the end.
bool StepFromBar(HWND dialog, LocationDialogContext* context, int barId, int delta) {
    for (int digit = 0; digit < 4; ++digit) {
        if (barId == kStartControls.bars[digit]) {
            StepClockDigit(context->startDigits, digit, delta);
            // Only the time text is redrawn. ShowDstFields here would reset list rows and a shift
            // the user has changed but not yet confirmed with OK.
            UpdateDstStartTime(dialog);
            return true;
        }
        if (barId == kEndControls.bars[digit]) {
            StepClockDigit(context->endDigits, digit, delta);
            UpdateDstEndTime(dialog);
            return true;
        }
    }
    return false;
}

void EndWithOpeningRule(HWND dialog) {
    // Restores the whole rule, including times and presets already written to the working site and
    // weeks that ShowDstFields limited to 1.
    if (LocationContext) std::memcpy(&LocationContext->working.dst, &g_openingRule, sizeof g_openingRule);
    EndDialog(dialog, 0);
}

}  // namespace

// Turns hours into clock digits, ignoring the sign; 2.5 gives 0, 2, 3, 0. Infinity and NaN give
// 00:00.
void SplitClockDigits(double hours, int32_t digits[4]) {
    double value = std::fabs(hours);
    int32_t h = 0, m = 0;
    if (std::isfinite(value)) {
        double whole = std::floor(value);
        double minutes = std::round((value - whole) * 60.0);
        // Rounding can reach 60 minutes, which must carry into the hour: 1.9999 h gives 59.994,
        // rounds to 60 and becomes 02:00. Without the carry the minute tens would be 6.
        if (minutes >= 60.0) {
            minutes = 0.0;
            whole += 1.0;
        }
        // Wraps after the carry, so 23.9999 h becomes 00:00, and reduces huge values before the
        // cast to a 32-bit integer.
        h = static_cast<int32_t>(std::fmod(whole, 24.0));
        m = static_cast<int32_t>(minutes);
    }
    digits[kHourTens] = h / 10;
    digits[kHourUnits] = h % 10;
    digits[kMinuteTens] = m / 10;
    digits[kMinuteUnits] = m % 10;
}

// Each digit wraps within its own range and does not carry into its neighbour: minute units 9
// stepped up become 0 and the minute tens stay. An index outside 0 to 3 is ignored.
void StepClockDigit(int32_t digits[4], int digit, int delta) {
    if (digit < 0 || digit > 3) return;
    const int32_t limit = digit == kHourUnits ? HourUnitsLimit(digits) : kDigitLimits[digit];
    int32_t value = digits[digit] + delta;
    if (value > limit) value = 0;
    if (value < 0) value = limit;
    digits[digit] = value;
    // Raising the tens to 2 can leave an impossible hour, so 19 stepped up in the tens becomes 20,
    // not 29.
    if (digit == kHourTens && value == 2 && digits[kHourUnits] > kHourUnitsLimitAtTwenty) digits[kHourUnits] = 0;
}

// Inverse of SplitClockDigits to the minute: 0, 2, 3, 0 gives 2 + 3/6 = 2.5 h. The small error
// from storing the result as a float disappears when the split rounds to whole minutes.
double ClockDigitsHours(const int32_t digits[4]) {
    return 10.0 * digits[kHourTens] + digits[kHourUnits] + digits[kMinuteTens] * 0.16666666666666666 +
           digits[kMinuteUnits] * 0.016666666666666666;
}

// Shows the stored rule and also changes it, since a week above 1 is written back as 1 to match
// the two-row list.
void ShowDstFields(HWND dialog) {
    LocationDialogContext* context = LocationContext;
    if (!context) return;
    DstRule& rule = context->working.dst;
    SetDlgItemFormat(dialog, kDstShiftId, "%lg", static_cast<double>(rule.shift));
    ShowClock(dialog, kStartControls.time, rule.startHour);
    ShowClock(dialog, kEndControls.time, rule.endHour);
    // Every week other than the first is the last.
    if (rule.startWeek > 1) rule.startWeek = 1;
    if (rule.endWeek > 1) rule.endWeek = 1;
    SelectRow(dialog, kStartControls.week, rule.startWeek);
    SelectRow(dialog, kStartControls.weekday, rule.startWeekday);
    // A stored month of 0 gives row -1, which clears the selection; TakeRow then leaves the month
    // untouched on OK.
    SelectRow(dialog, kStartControls.month, rule.startMonth - 1);
    SelectRow(dialog, kEndControls.week, rule.endWeek);
    SelectRow(dialog, kEndControls.weekday, rule.endWeekday);
    SelectRow(dialog, kEndControls.month, rule.endMonth - 1);
}

void UpdateDstStartTime(HWND dialog) {
    LocationDialogContext* context = LocationContext;
    if (!context) return;
    context->working.dst.startHour = static_cast<float>(ClockDigitsHours(context->startDigits));
    ShowClock(dialog, kStartControls.time, context->working.dst.startHour);
}

void UpdateDstEndTime(HWND dialog) {
    LocationDialogContext* context = LocationContext;
    if (!context) return;
    context->working.dst.endHour = static_cast<float>(ClockDigitsHours(context->endDigits));
    ShowClock(dialog, kEndControls.time, context->working.dst.endHour);
}

INT_PTR CALLBACK DSDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    LocationDialogContext* context = LocationContext;
    switch (message) {
        case WM_INITDIALOG:
            if (!context) {
                EndDialog(dialog, 0);
                return TRUE;
            }
            // The copy has to come before ShowDstFields, which may alter the weeks.
            std::memcpy(&g_openingRule, &context->working.dst, sizeof g_openingRule);
            FillRuleLists(dialog, kStartControls);
            FillRuleLists(dialog, kEndControls);
            SplitRuleTimes(context);
            ShowDstFields(dialog);
            return TRUE;
        case WM_VSCROLL: {
            if (!context) return FALSE;
            int action = LOWORD(wParam);
            // Only the arrow clicks step a digit; other scroll notices, such as the one that ends
            // a click, are swallowed. Up adds 1 and down subtracts 1.
            if (action != SB_LINEUP && action != SB_LINEDOWN) return TRUE;
            StepFromBar(dialog, context, GetDlgCtrlID(reinterpret_cast<HWND>(lParam)), action == SB_LINEUP ? 1 : -1);
            return TRUE;
        }
        case WM_COMMAND:
            if (!context) return FALSE;
            switch (LOWORD(wParam)) {
                case kDstUsCanId:
                case kDstEuId:
                    ApplyPreset(context, LOWORD(wParam) == kDstUsCanId ? kUsCanPreset : kEuPreset);
                    // The preset changed only the hours, so the digits are split again; otherwise
                    // the next arrow click would step from the old time and overwrite the
                    // preset's.
                    SplitRuleTimes(context);
                    ShowDstFields(dialog);
                    return TRUE;
                case IDOK:
                    TakeRuleFields(dialog, context);
                    EndDialog(dialog, 1);
                    return TRUE;
                case IDCANCEL: EndWithOpeningRule(dialog); return TRUE;
                case IDHELP: ShowDialogHelp(dialog, kDstHelpContext); return TRUE;
                default: return FALSE;
            }
        case WM_CLOSE: EndWithOpeningRule(dialog); return TRUE;
        default: return FALSE;
    }
}
