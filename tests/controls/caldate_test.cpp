// The "CalDate" date picker: the painted month, the arrows, the month menu,
// day clicks and double clicks, the year entry and message 1531.
#include "controls/caldate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "astro/calendar.h"
#include "controls/hypertext.h"
#include "platform/gdi/drawlog.h"
#include "platform/gdi/gdi_inspect.h"
#include "platform/user/winuser_inspect.h"
#include "resources/program.h"
#include "tests/controls/testdialog.h"
#include "tests/fixtures/scripted.h"

using ferrimo::test::RectInDialog;
using ferrimo::test::RunTestDialog;
using ferrimo::test::ScriptCall;

namespace {

// TestProc compares the low word of WM_COMMAND with this id, so notifications from the edit
// control stay out of the log.
constexpr int kCal = 100;
constexpr int kOther = 110;
const char* const kName = "CALTEST";

const DialogItemTemplate kItems[] = {
    {"CalDate", kCal, "", WS_TABSTOP, 5, 5, 140, 100},
    {"Edit", kOther, "", WS_BORDER | WS_TABSTOP, 5, 110, 60, 12},
};
const DialogTemplate kDialog = {kName,
                                WS_POPUP | WS_CAPTION | WS_VISIBLE,
                                0,
                                0,
                                150,
                                130,
                                "CalDate Test",
                                "MS Sans Serif",
                                8,
                                kItems,
                                std::size(kItems)};

// TestProc appends to this log and SetUp empties it. Tests compare the whole vector, so a missing,
// extra or misplaced notification fails them.
std::vector<std::string> g_log;

// Numbers are not padded: 2 January 2000 gives "2000-1-2".
std::string DateText(const DateRecord* d) {
    return std::to_string(d->year) + "-" + std::to_string(d->month) + "-" + std::to_string(d->day);
}

// In both logged messages lParam points to the date record. The text is made at once, so an entry
// keeps the date as it stood at that moment, even if the control changes it later.
INT_PTR CALLBACK TestProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND && LOWORD(wParam) == kCal)
        g_log.push_back("date " + DateText(reinterpret_cast<const DateRecord*>(lParam)));
    // Here wParam is the control's id, which gives entries such as "double 100 2000-1-2".
    if (message == kCalDateDoubleClick)
        g_log.push_back("double " + std::to_string(wParam) + " " +
                        DateText(reinterpret_cast<const DateRecord*>(lParam)));
    return FALSE;
}

// The control keeps the pointer to its state at window offset 0, and the date record lies at the
// start of that state. The window must still exist when this is called.
const DateRecord* DateOf(HWND cal) { return reinterpret_cast<const DateRecord*>(GetWindowLongPtrA(cal, 0)); }
// Packed fields are read through locals (no references to them).
double JulianDayOf(HWND cal) { return DateOf(cal)->julianDay; }
double HoursOf(HWND cal) { return DateOf(cal)->universalHours; }

// The block goes in with a time of 5.0, so a test can see that the control sets the time back to
// 0. SendMessageA returns after the message is handled, so the block may live on the stack.
// Nothing is logged for this message.
void SetDate(HWND cal, int month, int day, int year) {
    TimeContext tc{};
    SetDateRecord(&tc.date, nullptr, month, day, year, 5.0, kTimeUniversal);
    tc.deltaT = 0.25;  // carried along, not used
    SendMessageA(cal, kCalDateSetTime, 0, reinterpret_cast<LPARAM>(&tc));
}

// The client point at the centre of a day cell (week row 0 .. 5, column 0 .. 6).
POINT DayCell(HWND cal, int week, int column) {
    // The client area is 7 columns by 8 rows. Row 0 is the header and row 1 the weekday initials,
    // so week 0 starts at row 2. With a client area of 146 x 120 the cells are 20 x 15, and week
    // 1, column 6 gives the point (130, 52).
    RECT rc;
    GetClientRect(cal, &rc);
    int w = rc.right / 7, h = rc.bottom / 8;
    return POINT{column * w + w / 2, (2 + week) * h + h / 2};
}

class CalDateTest : public ::testing::Test {
protected:
    // The state of both controls is reset before their classes are registered, and TearDown resets
    // it again, so a test doesn't depend on the one before it.
    void SetUp() override {
        ResetHyperTextForTest();
        ResetCalDateForTest();
        RegisterHyperTextClass(ProgramInstance());
        RegisterCalDateClass(ProgramInstance());
        g_log.clear();
    }
    void TearDown() override {
        ResetCalDateForTest();
        ResetHyperTextForTest();
    }
    // Looks up the calendar once the dialog exists and hands both handles to the script. Checks
    // inside ScriptCall take their turn among the scripted clicks, so they see the state after the
    // steps before them. Their lambdas capture the handle by value and don't depend on the
    // script's locals.
    void Run(std::function<void(HWND dlg, HWND cal)> script) {
        RunTestDialog(kDialog, TestProc, [script](HWND dlg) { script(dlg, GetDlgItem(dlg, kCal)); });
    }
    ferrimo::test::ScriptedUi ui;
};

TEST_F(CalDateTest, FreshControlShowsJanuary2000WithThe31stInTheSixthRow) {
    // Counted before the dialog exists and compared after it is destroyed, so a font that the
    // control creates and keeps would show.
    int fonts = GdiLiveObjects().fonts;
    HWND dlg = CreateDialogIndirectParamA(ProgramInstance(), &kDialog, nullptr, TestProc, 0);
    ASSERT_NE(dlg, nullptr);
    HWND cal = GetDlgItem(dlg, kCal);
    // Emptied just before the paint is forced, so the days counted below come from a single
    // painting.
    ClearDrawLog();
    UpdateWindow(cal);
    EXPECT_EQ(DateText(DateOf(cal)), "2000-1-1");

    RECT rc;
    GetClientRect(cal, &rc);
    int w = rc.right / 7, h = rc.bottom / 8;
    std::vector<DrawRecord> days;
    std::vector<std::string> initials;
    for (const DrawRecord& r : DrawLogOf(DrawKind::Text)) {
        // Text drawn into other windows is left out. Otherwise the year "2000" of a header child
        // would pass for a day, since it starts with a digit.
        if (r.window != cal) continue;
        if (r.text[0] >= '0' && r.text[0] <= '9')
            days.push_back(r);
        else
            initials.push_back(r.text);
    }
    EXPECT_EQ(initials, (std::vector<std::string>{"Su", "M", "T", "W", "Th", "F", "Sa"}));
    ASSERT_EQ(days.size(), 31u);
    // The 1st, a Saturday, in column 6 of the first week, shown inverted.
    auto centreIn = [&](const DrawRecord& r, int week, int column) {
        // One pixel of tolerance is allowed because the centre of the text and the centre of the
        // cell are both rounded by integer division.
        int cx = (r.rect.left + r.rect.right) / 2, cy = (r.rect.top + r.rect.bottom) / 2;
        EXPECT_NEAR(cx, column * w + w / 2, 1) << r.text;
        EXPECT_NEAR(cy, (2 + week) * h + h / 2, 1) << r.text;
    };
    EXPECT_EQ(days[0].text, "1");
    centreIn(days[0], 0, 6);
    EXPECT_EQ(days[0].textColor, GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(days[0].bkColor, GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(days[30].text, "31");
    // The 1st is cell 6 of the grid, so the 31st is cell 36, and 36 = 5 * 7 + 1 gives week 5,
    // column 1.
    centreIn(days[30], 5, 1);
    EXPECT_EQ(days[30].textColor, GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(days[30].weight, 400);

    // The header children: shown, with the month name and the year.
    char text[32];
    GetWindowTextA(GetDlgItem(cal, kCalDateMonth), text, sizeof text);
    EXPECT_STREQ(text, "January");
    GetWindowTextA(GetDlgItem(cal, kCalDateYear), text, sizeof text);
    EXPECT_STREQ(text, "2000");
    // The loop relies on the ids of the header children being consecutive.
    for (int id = kCalDatePrevious; id <= kCalDateYear; ++id) EXPECT_TRUE(IsWindowVisible(GetDlgItem(cal, id))) << id;
    GetWindowTextA(GetDlgItem(cal, kCalDatePrevious), text, sizeof text);
    EXPECT_STREQ(text, "<<");

    DestroyWindow(dlg);
    EXPECT_EQ(GdiLiveObjects().fonts, fonts);
}

TEST_F(CalDateTest, MonthMenuKeepsTheDayWhereItExists) {
    Run([](HWND, HWND cal) {
        ScriptClick(kName, kCalDateMonth);
        ScriptChooseMenuText("February");
        ScriptCall([cal] {
            EXPECT_EQ(DateText(DateOf(cal)), "2000-2-1");
            // The 31st doesn't exist in February, so the next choice falls back to the 1st. The
            // 15th, set after that, is kept.
            SetDate(cal, 1, 31, 2000);
        });
        ScriptClick(kName, kCalDateMonth);
        ScriptChooseMenuText("February");
        ScriptCall([cal] { SetDate(cal, 1, 15, 2000); });
        ScriptClick(kName, kCalDateMonth);
        ScriptChooseMenuText("february");
        ScriptClick(kName, kCalDateMonth);
        ScriptDismissMenu();
        ScriptCall([] {
            // The calls of SetDate and the dismissed menu add no entry, which leaves one for each
            // of the three choices.
            EXPECT_EQ(g_log, (std::vector<std::string>{"date 2000-2-1", "date 2000-2-1", "date 2000-2-15"}));
        });
    });
}

TEST_F(CalDateTest, ArrowsGoToTheFirstOfTheNeighbouringMonth) {
    Run([](HWND, HWND cal) {
        ScriptCall([cal] { SetDate(cal, 3, 15, 2000); });
        ScriptClick(kName, kCalDatePrevious);
        ScriptCall([cal] {
            EXPECT_EQ(DateText(DateOf(cal)), "2000-2-1");
            // Going forward from December has to carry into the next year.
            SetDate(cal, 12, 31, 1999);
        });
        ScriptClick(kName, kCalDateNext);
        ScriptCall([cal] {
            EXPECT_EQ(DateText(DateOf(cal)), "2000-1-1");
            // Midnight at the start of 1 January 2000; Julian days change at noon, hence the half.
            EXPECT_EQ(JulianDayOf(cal), 2451544.5);
            EXPECT_EQ(g_log, (std::vector<std::string>{"date 2000-2-1", "date 2000-1-1"}));
        });
    });
}

TEST_F(CalDateTest, DayClicksSelectOnlyDaysOfTheMonth) {
    Run([](HWND dlg, HWND cal) {
        RECT rc;
        GetClientRect(cal, &rc);
        int h = rc.bottom / 8;
        ScriptClickAt(kName, kCal, 2, h / 2);                 // the header, left of "<<"
        ScriptClickAt(kName, kCal, rc.right / 2, h + h / 2);  // the weekday initials
        // In January 2000 a cell holds day 7 * week + column - 5. This one gives -3, week 5,
        // column 3 gives 33, and week 2, column 3 gives 12, so only the last is a day of the
        // month.
        POINT before = DayCell(cal, 0, 2);                    // before the 1st (a Saturday)
        ScriptClickAt(kName, kCal, before.x, before.y);
        POINT after = DayCell(cal, 5, 3);  // after the 31st
        ScriptClickAt(kName, kCal, after.x, after.y);
        POINT day = DayCell(cal, 2, 3);  // the 12th
        ScriptClickAt(kName, kCal, day.x, day.y);
        ScriptCall([cal] {
            // The four ignored clicks must not report the unchanged date either.
            EXPECT_EQ(g_log, (std::vector<std::string>{"date 2000-1-12"}));
            EXPECT_EQ(JulianDayOf(cal), JulianDayFromDate(1, 12, 2000, 0.0));
        });
        (void)dlg;
    });
}

TEST_F(CalDateTest, DoubleClickSelectsTwiceAndReportsTheDoubleClick) {
    Run([](HWND, HWND cal) {
        POINT day = DayCell(cal, 1, 0);  // the 2nd
        // ScriptMouse is given the dialog's name, so the point is converted from the calendar's
        // client coordinates to those of the dialog.
        MapWindowPoints(cal, GetParent(cal), &day, 1);
        ScriptMouse(kName, day.x, day.y, MouseAction::Double);
        ScriptCall([] {
            // Windows sends down, up, double click, up. The control selects on each release, so
            // the report of the double click stands between two identical selections.
            EXPECT_EQ(g_log, (std::vector<std::string>{"date 2000-1-2", "double 100 2000-1-2", "date 2000-1-2"}));
        });
    });
}

TEST_F(CalDateTest, YearEntrySetsTheYearOrBeepsAndKeepsTheDate) {
    Run([](HWND, HWND cal) {
        ScriptCall([cal] { SetDate(cal, 3, 15, 2000); });
        ScriptType(kName, kCalDateYear, "1987");
        ScriptPress(kName, kCalDateYear, "return");
        ScriptCall([cal] {
            EXPECT_EQ(DateText(DateOf(cal)), "1987-3-15");
            // Return also takes the focus away from the year field.
            EXPECT_EQ(GetFocus(), nullptr);
            char text[16];
            GetWindowTextA(GetDlgItem(cal, kCalDateYear), text, sizeof text);
            EXPECT_STREQ(text, "1987");
            SetDate(cal, 2, 29, 2000);
        });
        // 29 February into a common year: the 1st.
        ScriptType(kName, kCalDateYear, "1999");
        ScriptPress(kName, kCalDateYear, "return");
        ScriptCall([cal] { EXPECT_EQ(DateText(DateOf(cal)), "1999-2-1"); });
        // A fraction is cut off.
        ScriptType(kName, kCalDateYear, "1987.6");
        // Rounding would give 1988. The day stays the 1st, left from the step before.
        ScriptPress(kName, kCalDateYear, "return");
        // Unreadable, or too large for the date record: a beep, the date kept.
        ScriptType(kName, kCalDateYear, "abc");
        ScriptPress(kName, kCalDateYear, "return");
        ScriptType(kName, kCalDateYear, "40000");
        ScriptPress(kName, kCalDateYear, "return");
        ScriptType(kName, kCalDateYear, std::string(70, '1'));
        ScriptPress(kName, kCalDateYear, "return");
        ScriptCall([cal] {
            EXPECT_EQ(DateText(DateOf(cal)), "1987-2-1");
            // One beep for each of the three refused entries and none for the accepted ones.
            EXPECT_EQ(RecordedBeeps().size(), 3u);
            // The repaint showed the date's year again.
            char text[16];
            GetWindowTextA(GetDlgItem(cal, kCalDateYear), text, sizeof text);
            EXPECT_STREQ(text, "1987");
            // A refused year sends no notification, so the list ends with the cut-off fraction.
            EXPECT_EQ(g_log, (std::vector<std::string>{"date 1987-3-15", "date 1999-2-1", "date 1987-2-1"}));
        });
    });
}

TEST_F(CalDateTest, SetTimeCopiesTheBlockAndIgnoresBadOnes) {
    HWND dlg = CreateDialogIndirectParamA(ProgramInstance(), &kDialog, nullptr, TestProc, 0);
    HWND cal = GetDlgItem(dlg, kCal);
    SetDate(cal, 7, 4, 1990);
    const auto* state = reinterpret_cast<const CalDateState*>(DateOf(cal));
    EXPECT_EQ(DateText(DateOf(cal)), "1990-7-4");
    EXPECT_EQ(HoursOf(cal), 0.0);  // set again at time 0
    EXPECT_EQ(JulianDayOf(cal), JulianDayFromDate(7, 4, 1990, 0.0));
    // Copied to a local because EXPECT_EQ binds references to its arguments, which a packed field
    // doesn't allow.
    double deltaT = state->time.deltaT;
    EXPECT_EQ(deltaT, 0.25);

    EXPECT_EQ(SendMessageA(cal, kCalDateSetTime, 0, 0), 0);
    TimeContext bad{};
    SetDateRecord(&bad.date, nullptr, 1, 1, 2001, 0.0, kTimeUniversal);
    // The months 13 and 0 lie just outside the valid range on either side. The record is otherwise
    // a valid date in 2001, so taking it over would change the year.
    bad.date.month = 13;
    SendMessageA(cal, kCalDateSetTime, 0, reinterpret_cast<LPARAM>(&bad));
    bad.date.month = 0;
    SendMessageA(cal, kCalDateSetTime, 0, reinterpret_cast<LPARAM>(&bad));
    EXPECT_EQ(DateText(DateOf(cal)), "1990-7-4");
    UpdateWindow(cal);
    // Neither setting the time nor painting notifies the parent, so a parent can set the date
    // without getting its own change back.
    EXPECT_TRUE(g_log.empty());
    DestroyWindow(dlg);
}

TEST_F(CalDateTest, TinyControlsAndTheStripRightOfTheGridIgnoreClicks) {
    HWND dlg = CreateDialogIndirectParamA(ProgramInstance(), &kDialog, nullptr, TestProc, 0);
    HWND tiny = CreateWindowExA(0, "CalDate", "", WS_CHILD | WS_VISIBLE, 0, 0, 6, 6, dlg,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(301)), ProgramInstance(), nullptr);
    ASSERT_NE(tiny, nullptr);
    UpdateWindow(tiny);
    // At 6 x 6 pixels the integer divisions 6 / 7 and 6 / 8 give cells of size 0. A release must
    // neither divide by that nor choose a day.
    for (int x = 0; x < 6; ++x) SendMessageA(tiny, WM_LBUTTONUP, 0, MAKELPARAM(x, 5));
    EXPECT_EQ(DateText(DateOf(tiny)), "2000-1-1");

    // 7 columns of 20 pixels and a strip of 6; 8 rows of 15.
    HWND wide = CreateWindowExA(0, "CalDate", "", WS_CHILD | WS_VISIBLE, 0, 0, 146, 120, dlg,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(302)), ProgramInstance(), nullptr);
    // 143 / 20 is column 7, one past the last. Without a check on the column, 7 * 0 + 7 - 5 would
    // select the 2nd.
    SendMessageA(wide, WM_LBUTTONUP, 0, MAKELPARAM(143, 2 * 15 + 5));  // would be the 2nd
    EXPECT_EQ(DateText(DateOf(wide)), "2000-1-1");
    // 139 is the last pixel of column 6, and y = 50 is row 3, so week 1: 7 + 6 - 5 = 8.
    SendMessageA(wide, WM_LBUTTONUP, 0, MAKELPARAM(139, 3 * 15 + 5));  // column 6 of week 1: the 8th
    EXPECT_EQ(DateText(DateOf(wide)), "2000-1-8");
    DestroyWindow(dlg);
}

TEST_F(CalDateTest, MonthMenuIsFoundByEitherSpelling) {
    for (const char* name : {"CDMonthPopup", "CDMONTHPOPUP", "cdmonthpopup"}) {
        HMENU menu = LoadMenuA(ProgramInstance(), name);
        ASSERT_NE(menu, nullptr) << name;
        // The loaded menu is a bar, and its first entry holds the popup with the months.
        HMENU popup = GetSubMenu(menu, 0);
        ASSERT_EQ(GetMenuItemCount(popup), 12);
        char text[32];
        // The commands run from 901 for January to 912 for December.
        GetMenuStringA(popup, 901, text, sizeof text, MF_BYCOMMAND);
        EXPECT_STREQ(text, "January");
        GetMenuStringA(popup, 912, text, sizeof text, MF_BYCOMMAND);
        EXPECT_STREQ(text, "December");
        DestroyMenu(menu);
    }
}

}  // namespace
