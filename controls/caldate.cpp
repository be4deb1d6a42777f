// The "CalDate" window class.
#include "controls/caldate.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "astro/calendar.h"
#include "astro/textparse.h"
#include "controls/fonts.h"
#include "controls/hypertext.h"

namespace {

constexpr double kUnreadable = 2147483647.0;  // ParseAngleText: the text does not read
constexpr int kYearChars = 63;                // the year edit is read up to this many characters
constexpr BYTE kPitchAndFamily = 0x20;        // FF_SWISS, default pitch
constexpr int kGridWeight = 400;
constexpr int kHeaderWeight = 700;
// ES_WANTRETURN lets Enter reach the edit even inside a dialog, where it would otherwise press the
// default button; CalDateEditSubclassProc depends on that key.
constexpr DWORD kYearEditStyle = WS_CHILD | WS_TABSTOP | ES_WANTRETURN | ES_MULTILINE | ES_RIGHT;

// Sunday comes first because the result of GetDayOfWeek is used directly as a column number.
const char* const kWeekdayInitials[7] = {"Su", "M", "T", "W", "Th", "F", "Sa"};

HMENU g_menu = nullptr;             // the loaded month menu while it is tracked
HINSTANCE g_module = nullptr;       // the module of the CalDate created last (the menu)
WNDPROC g_editClassProc = nullptr;  // the edit class's procedure behind the year edits

// Null until OnCreate has stored the state and again once OnDestroy has cleared it, so callers
// test the result.
CalDateState* StateOf(HWND hwnd) { return reinterpret_cast<CalDateState*>(GetWindowLongPtrA(hwnd, 0)); }
DateRecord* DateOf(CalDateState* s) { return &s->time.date; }
HFONT FontOf(uint32_t id) { return reinterpret_cast<HFONT>(static_cast<uintptr_t>(id)); }
// GDI handles have only 32 significant bits, even in a 64-bit process, so the narrowing loses
// nothing.
uint32_t FontId(HFONT font) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(font)); }

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. Values beyond the int range are
// clamped, and the negated comparison sends NaN to INT32_MIN as well.
int RoundHalfAway(double v) {
    double r = v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5);
    if (!(r > -2147483648.0)) return INT32_MIN;
    if (r > 2147483647.0) return INT32_MAX;
    return static_cast<int>(r);
}

// Column width and row height: a seventh of the client width, an eighth of
// its height (the header, the weekday initials and six weeks).
void CellSize(HWND hwnd, int* columnWidth, int* rowHeight) {
    // The integer divisions drop the remainder: a client 100 wide has columns of 14 and a strip of
    // 2 on the right that belongs to no column.
    RECT rc{};
    GetClientRect(hwnd, &rc);
    *columnWidth = (rc.right - rc.left) / 7;
    *rowHeight = (rc.bottom - rc.top) / 8;
}

// Only month and year are filled in. The month must be 1 to 12, which callers check beforehand,
// and the year must fit 16 bits.
int DaysInMonth(int month, int year) {
    DateRecord r{};
    r.month = static_cast<int16_t>(month);
    r.year = static_cast<int16_t>(year);
    return GetDaysInMonth(&r);
}

// Tells the parent about a new date, then repaints the whole control.
void Announce(HWND hwnd, CalDateState* s) {
    // The message carries the control's id in wParam and, unlike an ordinary control notification,
    // the state instead of a window handle in lParam. The pointer is good only while the control
    // lives.
    HWND parent = GetParent(hwnd);
    if (parent)
        SendMessageA(parent, WM_COMMAND, static_cast<WPARAM>(GetWindowLongA(hwnd, GWL_ID)),
                     reinterpret_cast<LPARAM>(s));
    // The parent may destroy the control while handling the message, which frees the state; after
    // the send only the window handle is tested.
    if (IsWindow(hwnd)) InvalidateRect(hwnd, nullptr, TRUE);
}

// The hours are universal time. Paging and day clicks pass 0.0, while a chosen month or a typed
// year passes on the hours the date already has.
void SetDay(CalDateState* s, int month, int day, int year, double hours) {
    SetDateRecord(DateOf(s), nullptr, month, day, year, hours, kTimeUniversal);
}

void ShowMonthMenu(HWND hwnd) {
    if (g_menu) DestroyMenu(g_menu);
    g_menu = LoadMenuA(g_module, "CDMonthPopup");
    if (!g_menu) return;
    // TrackPopupMenu needs a popup, but a loaded menu resource is a menu bar, so its first submenu
    // is tracked. Destroying the bar destroys that submenu too.
    if (HMENU popup = GetSubMenu(g_menu, 0)) {
        POINT pt{};
        GetCursorPos(&pt);
        TrackPopupMenu(popup, 0, pt.x, pt.y, 0, hwnd, nullptr);
    }
    // The choice arrives as a posted command id: the menu is not needed any more.
    DestroyMenu(g_menu);
    g_menu = nullptr;
}

// Serves both the header labels and the commands of the month menu. Whatever changes the date ends
// in Announce; an unknown id or a date without a valid month changes nothing.
LRESULT OnCommand(HWND hwnd, CalDateState* s, WPARAM wParam) {
    DateRecord* d = DateOf(s);
    int id = LOWORD(wParam);
    int month = d->month, day = d->day, year = d->year;
    if (month < 1 || month > 12) return 0;
    int length = DaysInMonth(month, year);
    switch (id) {
        case kCalDatePrevious:
            // The day before the first, then the first of that month.
            SetDay(s, month, 1, year, 0.0);
            // Stepping through the Julian day takes care of the turn of the year: 1 January 2024
            // less one day is 31 December 2023, from which the last SetDay makes 1 December 2023.
            d->julianDay -= 1.0;
            DateRecordFromJulianDay(nullptr, d);
            SetDay(s, d->month, 1, d->year, 0.0);
            break;
        case kCalDateNext:
            // The day after the last is the first of the next month.
            SetDay(s, month, length + 1, year, 0.0);
            // After January the record holds day 32; its Julian day is that of 1 February, and
            // this call writes the proper month and day back.
            DateRecordFromJulianDay(nullptr, d);
            break;
        // No date has changed yet, so nothing is announced; the choice comes back later through
        // the default branch.
        case kCalDateMonth: ShowMonthMenu(hwnd); return 0;
        default: {
            // Twelve consecutive ids stand for the months: the first gives 1, the first plus 11
            // gives 12.
            if (id < static_cast<int>(kCalDateFirstMonthCommand) ||
                id > static_cast<int>(kCalDateFirstMonthCommand) + 11)
                return 0;
            int chosen = id - static_cast<int>(kCalDateFirstMonthCommand) + 1;
            // A day the chosen month lacks becomes the first, not the last: 31 January with April
            // chosen gives 1 April.
            if (day > DaysInMonth(chosen, year)) day = 1;
            SetDay(s, chosen, day, year, d->universalHours);
            break;
        }
    }
    Announce(hwnd, s);
    return 0;
}

LRESULT OnDayClick(HWND hwnd, CalDateState* s, LPARAM lParam) {
    int columnWidth, rowHeight;
    CellSize(hwnd, &columnWidth, &rowHeight);
    // A control too small for a cell has no days to click.
    if (columnWidth <= 0 || rowHeight <= 0) return 0;
    int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    // The top two rows are the header and the weekday initials. A negative x has to go before the
    // division, which would round -5 / 20 to column 0.
    if (y < 2 * rowHeight || x < 0) return 0;
    int column = x / columnWidth;
    if (column > 6) return 0;  // the strip right of the seventh column
    DateRecord* d = DateOf(s);
    int month = d->month, year = d->year;
    if (month < 1 || month > 12) return 0;
    DateRecord first{};
    SetDateRecord(&first, nullptr, month, 1, year, 0.0, kTimeUniversal);
    int weekday = GetDayOfWeek(first.julianDay);
    // In a month that starts on Wednesday (weekday 3), row 0 column 3 gives 0 + 3 - 3 + 1 = 1, and
    // row 1 column 0 gives 7 + 0 - 3 + 1 = 5. Blank cells before the first come out below 1. The
    // strip under the sixth week gives at least 42 - 6 + 1 = 37, so the range test below turns
    // away both.
    int day = ((y - 2 * rowHeight) / rowHeight) * 7 + column - weekday + 1;
    if (day < 1 || day > DaysInMonth(month, year)) return 0;
    SetDay(s, month, day, year, 0.0);
    Announce(hwnd, s);
    return 0;
}

LRESULT OnCreate(HWND hwnd, const CREATESTRUCTA* cs) {
    auto* s = static_cast<CalDateState*>(std::calloc(1, sizeof(CalDateState)));
    // Returning -1 from WM_CREATE makes the window's creation fail.
    if (!s) return -1;
    SetDay(s, 1, 1, 2000, 0.0);
    // From here on CalDateWndProc finds the state; messages that come earlier go to
    // DefWindowProcA. The window owns the block until OnDestroy frees it.
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(s));

    HINSTANCE instance = cs ? cs->hInstance : reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(hwnd, GWLP_HINSTANCE));
    // The size and position given here are provisional: DrawCalendarMonth sets text, font and
    // place at each paint and shows the children.
    auto child = [&](const char* cls, DWORD style, int id) {
        return CreateWindowExA(0, cls, " ", style, 0, 0, 12, 12, hwnd,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    };
    child("HyperText", WS_CHILD | kHyperTextLink, kCalDatePrevious);
    child("HyperText", WS_CHILD | kHyperTextLink, kCalDateNext);
    child("HyperText", WS_CHILD | kHyperTextLink, kCalDateMonth);
    HWND year = child("edit", kYearEditStyle, kCalDateYear);

    int columnWidth, rowHeight;
    CellSize(hwnd, &columnWidth, &rowHeight);
    int height = 0;
    if (HDC hdc = GetDC(hwnd)) {
        height = FitFontHeight(hdc, RoundHalfAway(columnWidth * 0.85), 2, kPitchAndFamily, kGridWeight);
        ReleaseDC(hwnd, hdc);
    }
    // The tighter of two limits decides the height. With cells of 20 by 20, FitFontHeight gets a
    // width of 17 to fit, and the row allows a height of 18 at most. The fonts are made only here,
    // so a later change of size keeps them.
    int byRow = RoundHalfAway(rowHeight * 0.9);
    if (byRow < height) height = byRow;
    s->gridFont = FontId(CreateAppFont(height, kPitchAndFamily, kGridWeight, 0));
    s->headerFont = FontId(CreateAppFont(height, kPitchAndFamily, kHeaderWeight, 0));

    g_menu = nullptr;
    g_module = instance;
    if (year) {
        WNDPROC previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(year, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CalDateEditSubclassProc)));
        // Storing the subclass procedure as its own predecessor would make it call itself without
        // end.
        if (previous != CalDateEditSubclassProc) g_editClassProc = previous;
    }
    return DefWindowProcA(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(cs));
}

void OnDestroy(HWND hwnd, CalDateState* s) {
    // The children go first: the header labels keep the header font selected
    // in their own device contexts, and a selected font cannot be deleted.
    for (int id = kCalDatePrevious; id <= kCalDateYear; ++id)
        if (HWND child = GetDlgItem(hwnd, id)) DestroyWindow(child);
    if (s->gridFont) DeleteObject(FontOf(s->gridFont));
    if (s->headerFont) DeleteObject(FontOf(s->headerFont));
    // Later messages, such as WM_NCDESTROY, must find no state rather than a freed one.
    SetWindowLongPtrA(hwnd, 0, 0);
    std::free(s);
}

LRESULT OnSetTime(HWND hwnd, CalDateState* s, LPARAM lParam) {
    if (!lParam) return 0;
    // The block is copied first because lParam may point into this control's own state, which
    // Announce hands to the parent, and because a refused block must leave the state untouched.
    TimeContext copy;
    std::memcpy(&copy, reinterpret_cast<const void*>(lParam), sizeof copy);
    int month = copy.date.month, day = copy.date.day, year = copy.date.year;
    // A block without a month of the calendar would be read past the month tables.
    if (month < 1 || month > 12) return 0;
    std::memcpy(&s->time, &copy, sizeof copy);
    // The clock time of the block is not kept: the date is set again at 0 hours. The parent gets
    // no WM_COMMAND, so it can set the time from its own handler without being called again.
    SetDay(s, month, day, year, 0.0);
    InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
}

// A header child: font, background, text, position; shown.
void PlaceHeaderChild(HWND child, HFONT font, const char* text, int x) {
    if (!child) return;
    SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    SendMessageA(child, kHyperTextSetBackground, 0, static_cast<LPARAM>(GetSysColor(COLOR_BTNFACE)));
    SetWindowTextA(child, text);
    SetWindowPos(child, nullptr, x, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

}  // namespace

void RegisterCalDateClass(HINSTANCE instance) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    // Without CS_DBLCLKS the window would get no WM_LBUTTONDBLCLK, and the parent no
    // kCalDateDoubleClick.
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = CalDateWndProc;
    wc.cbWndExtra = sizeof(LONG_PTR);  // the state pointer at window long 0
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = "CalDate";
    RegisterClassExA(&wc);
}

void ResetCalDateForTest() {
    if (g_menu) DestroyMenu(g_menu);
    g_menu = nullptr;
    g_module = nullptr;
    g_editClassProc = nullptr;
}

// Painting also lays out the header: the children get their text, font and position here, so a new
// date needs only an invalidated window to show everywhere.
void DrawCalendarMonth(HWND hwnd, HDC hdc) {
    CalDateState* s = StateOf(hwnd);
    if (!s || !hdc) return;
    const DateRecord* d = DateOf(s);
    int month = d->month, day = d->day, year = d->year;
    if (month < 1 || month > 12) return;
    DateRecord first{};
    SetDateRecord(&first, nullptr, month, 1, year, 0.0, kTimeUniversal);
    int weekday = GetDayOfWeek(first.julianDay);
    int length = DaysInMonth(month, year);

    COLORREF face = GetSysColor(COLOR_BTNFACE);
    COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
    RECT rc{};
    GetClientRect(hwnd, &rc);
    HBRUSH brush = CreateSolidBrush(face);
    // The outline is drawn in the fill colour, so that no border shows.
    HPEN pen = CreatePen(PS_SOLID, 1, face);
    HGDIOBJ oldBrush = SelectObject(hdc, brush);
    HGDIOBJ oldPen = SelectObject(hdc, pen);
    Rectangle(hdc, rc.left, rc.top, rc.right, rc.bottom);
    SelectObject(hdc, oldPen);
    SelectObject(hdc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
    int columnWidth, rowHeight;
    CellSize(hwnd, &columnWidth, &rowHeight);

    HFONT header = FontOf(s->headerFont);
    // The previous font is put back at the end; a grid or header font left selected in a context
    // could not be deleted by OnDestroy.
    HGDIOBJ oldFont = SelectObject(hdc, header);
    SetTextColor(hdc, ink);
    SetBkColor(hdc, face);

    // The header: arrows at both ends, the month name centred, the year after it.
    HWND previous = GetDlgItem(hwnd, kCalDatePrevious);
    PlaceHeaderChild(previous, header, "<<", 4);
    if (previous) UpdateWindow(previous);
    HWND next = GetDlgItem(hwnd, kCalDateNext);
    PlaceHeaderChild(next, header, ">>", rc.right - columnWidth);
    if (next) UpdateWindow(next);

    const char* name = GetMonthName(month);
    char sample[32];
    // The six X's reserve room for a gap and the year, so that name and year are centred as one.
    // With a name 60 wide and an X of 10 the sample is 120; in a client of 200 it starts at 40,
    // and the year edit, five X's wide, takes 110 to 160, one X after the name.
    std::snprintf(sample, sizeof sample, "%sXXXXXX", name);
    SIZE monthSize{};
    GetTextExtentPoint32A(hdc, sample, static_cast<int>(std::strlen(sample)), &monthSize);
    int x = (rc.right - rc.left - monthSize.cx) / 2;
    PlaceHeaderChild(GetDlgItem(hwnd, kCalDateMonth), header, name, x);

    SIZE yearSize{};
    GetTextExtentPoint32A(hdc, "XXXXX", 5, &yearSize);
    if (HWND edit = GetDlgItem(hwnd, kCalDateYear)) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", year);
        SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(header), 0);
        // Writing the year at every paint is what restores it after CalDateEditSubclassProc has
        // refused an entry.
        SetWindowTextA(edit, text);
        SetWindowPos(edit, nullptr, x + monthSize.cx - yearSize.cx, 0, yearSize.cx, yearSize.cy,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }

    // The weekday initials, then at most six weeks of days.
    SelectObject(hdc, FontOf(s->gridFont));
    for (int column = 0; column < 7; ++column) {
        RECT cell{column * columnWidth, rowHeight, (column + 1) * columnWidth, 2 * rowHeight};
        // DT_VCENTER works only together with DT_SINGLELINE.
        DrawTextA(hdc, kWeekdayInitials[column], -1, &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    int n = 1;
    // Six weeks are always enough: a month of 31 days starting in the last column needs 6 + 31 =
    // 37 of the 42 cells.
    for (int week = 0; week < 6 && n <= length; ++week) {
        // Only the first week starts at the weekday of the first. OnDayClick reverses this layout,
        // so the two must change together.
        for (int column = week == 0 ? weekday : 0; column < 7 && n <= length; ++column, ++n) {
            RECT cell{column * columnWidth, (2 + week) * rowHeight, (column + 1) * columnWidth, (3 + week) * rowHeight};
            bool current = n == day;
            // The current day is shown with ink and background exchanged.
            SetTextColor(hdc, current ? face : ink);
            SetBkColor(hdc, current ? ink : face);
            char text[8];
            std::snprintf(text, sizeof text, "%d", n);
            DrawTextA(hdc, text, -1, &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
    }
    SelectObject(hdc, oldFont);
}

LRESULT CALLBACK CalDateWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) return OnCreate(hwnd, reinterpret_cast<const CREATESTRUCTA*>(lParam));
    CalDateState* s = StateOf(hwnd);
    // Covers the messages before WM_CREATE and those after WM_DESTROY.
    if (!s) return DefWindowProcA(hwnd, message, wParam, lParam);
    switch (message) {
        case WM_DESTROY: OnDestroy(hwnd, s); return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC hdc = BeginPaint(hwnd, &ps);
            if (hdc) {
                DrawCalendarMonth(hwnd, hdc);
                EndPaint(hwnd, &ps);
            }
            return 0;
        }
        case WM_COMMAND: return OnCommand(hwnd, s, wParam);
        case WM_LBUTTONUP: return OnDayClick(hwnd, s, lParam);
        // The first click's WM_LBUTTONUP comes before this message, so a double click on a day
        // finds that day already set and announced.
        case WM_LBUTTONDBLCLK:
            if (HWND parent = GetParent(hwnd))
                SendMessageA(parent, kCalDateDoubleClick, static_cast<WPARAM>(GetWindowLongA(hwnd, GWL_ID)),
                             reinterpret_cast<LPARAM>(s));
            // The parent may have closed the control in answer to the double click.
            if (!IsWindow(hwnd)) return 0;
            return DefWindowProcA(hwnd, message, wParam, lParam);
        case kCalDateSetTime: return OnSetTime(hwnd, s, lParam);
        default: return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

LRESULT CALLBACK CalDateEditSubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Passes the message on unchanged to the edit's own procedure, or to DefWindowProcA when none
    // was recorded.
    auto own = [&] {
        return g_editClassProc ? CallWindowProcA(g_editClassProc, hwnd, message, wParam, lParam)
                               : DefWindowProcA(hwnd, message, wParam, lParam);
    };
    // Only Enter is taken over, which commits the typed year; other keys and messages behave as in
    // a plain edit.
    if ((message != WM_KEYDOWN && message != WM_SYSKEYDOWN) || wParam != VK_RETURN) return own();
    char text[kYearChars + 1] = "";
    GetWindowTextA(hwnd, text, sizeof text);
    if (!text[0]) return own();

    HWND control = GetParent(hwnd);
    CalDateState* s = control ? StateOf(control) : nullptr;
    if (!s) return own();
    DateRecord* d = DateOf(s);
    double value = ParseAngleText(text);
    // The fraction is cut towards zero: 1999.9 is the year 1999 and -0.5 the year 0.
    double year = std::trunc(value);
    // An unreadable year, or one the date record cannot hold, keeps the date;
    // the repaint shows the year of the date again.
    if (value == kUnreadable || !std::isfinite(value) || year < -32768.0 || year > 32767.0) {
        MessageBeep(0);
        InvalidateRect(control, nullptr, TRUE);
        return 0;
    }
    int month = d->month, day = d->day;
    if (month < 1 || month > 12) return 0;
    // 29 February in a common year: the first of the month, as the month menu does.
    if (day > DaysInMonth(month, static_cast<int>(year))) day = 1;
    SetDay(s, month, day, static_cast<int>(year), d->universalHours);
    Announce(control, s);
    // Takes the keyboard focus out of the edit once the year is accepted. Neither the state nor
    // the control is touched after Announce, since the parent may have destroyed both.
    SetFocus(nullptr);
    return 0;
}
