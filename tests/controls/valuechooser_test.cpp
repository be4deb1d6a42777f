// The value chooser: the preset menu, the in-place edit, commits by Enter and
// by focus loss, rejected entries, Escape, and the field texts by kind.
#include "controls/valuechooser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "astro/anglefmt.h"
#include "controls/hypertext.h"
#include "platform/user/winuser_inspect.h"
#include "resources/program.h"
#include "tests/controls/testdialog.h"
#include "tests/fixtures/scripted.h"

using ferrimo::test::RectInDialog;
using ferrimo::test::RunTestDialog;
using ferrimo::test::ScriptCall;

namespace {

// Drives the value chooser through a real modal dialog and checks the field text, the variable,
// the focus and the messages sent. A scripted click on the field makes TestProc call
// ShowValueChooser with the settings in g_chooser; with presets a menu comes first, without them
// the edit opens at once. Menu choices return through WM_COMMAND to HandleValueChooserCommand, and
// what TestProc sees is appended to g_log in order. Each test fills g_chooser before
// RunTestDialog, and the fixture resets it, the log and the chooser between tests.
enum : int { kField = 120, kOther = 130 };
// The template name doubles as the key by which the scripted steps find the dialog.
const char* const kName = "CHOOSERTEST";

// The field starts as "7", which later checks read back to show that a discarded entry left the
// text alone. The plain edit is there to take the focus away from the chooser's edit.
const DialogItemTemplate kItems[] = {
    {"HyperText", kField, "7", kHyperTextLink | WS_TABSTOP, 10, 10, 40, 10},
    {"Edit", kOther, "", WS_BORDER | WS_TABSTOP, 10, 40, 60, 12},
    {"Button", IDOK, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 100, 60, 40, 14},
    {"Button", IDCANCEL, "Cancel", WS_TABSTOP, 100, 80, 40, 14},
};
const DialogTemplate kDialog = {kName,
                                WS_POPUP | WS_CAPTION | WS_VISIBLE,
                                0,
                                0,
                                160,
                                100,
                                "Chooser Test",
                                "MS Sans Serif",
                                8,
                                kItems,
                                std::size(kItems)};

// What the field's click opens, set by each test.
struct Chooser {
    // Null with a count of 0 means no menu: the click opens the edit directly.
    const char (*presets)[kPresetTextBytes] = nullptr;
    int count = 0;
    double minimum = 0.0;
    double maximum = 100.0;
    const char* format = "%d";
    int kind = kValueInteger;
    // Must point to the type that goes with kind: int32_t for kValueInteger, float for
    // kValueFloatClock, double for the other kinds used here. It has to stay alive until the
    // dialog has ended.
    void* variable = nullptr;
} g_chooser;

// Compared as a whole in several tests, so an extra, absent or reordered entry fails them.
std::vector<std::string> g_log;

// Nothing here ends the dialog, not even Cancel; that is left to the closing step of
// RunTestDialog.
INT_PTR CALLBACK TestProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: return TRUE;
        // Sent before the menu appears, so the log holds the items as the user would see them,
        // each as id=text.
        case WM_INITMENUPOPUP: {
            HMENU menu = reinterpret_cast<HMENU>(wParam);
            std::string items = "menu";
            for (int i = 0; i < GetMenuItemCount(menu); ++i) {
                char text[64];
                GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
                items += std::string(" ") + std::to_string(GetMenuItemID(menu, i)) + "=" + text;
            }
            g_log.push_back(items);
            return TRUE;
        }
        case kValueChosenMessage: g_log.push_back("chosen " + std::to_string(wParam)); return TRUE;
        case WM_COMMAND: {
            // 999 is no control's id, so finding it afterwards means the handler did not write the
            // field.
            uint32_t field = 999;
            WORD id = LOWORD(wParam);
            // Tested before the field's own id, because the menu's commands arrive through the
            // same message. The ids start at the first preset and the handler itself decides which
            // are the chooser's.
            if (id >= kValueChooserFirstPreset) {
                int r = HandleValueChooserCommand(dlg, id, lParam, &field);
                g_log.push_back("command " + std::to_string(id) + " -> " + std::to_string(r) + " " +
                                std::to_string(field));
                return TRUE;
            }
            // Only notification code 0, the click, opens the chooser; other notifications from the
            // field fall through.
            if (id == kField && HIWORD(wParam) == 0) {
                const Chooser& c = g_chooser;
                ShowValueChooser(dlg, kField, c.presets, c.count, c.minimum, c.maximum, c.format, c.kind, c.variable);
                return TRUE;
            }
            // Makes an Escape visible that reached the dialog instead of being used up by the
            // edit.
            if (id == IDCANCEL) g_log.push_back("cancel");
            return FALSE;
        }
        default: return FALSE;
    }
}

std::string FieldText(HWND dlg) {
    char text[64];
    GetDlgItemTextA(dlg, kField, text, sizeof text);
    return text;
}

// The ui member is constructed before SetUp and destroyed after TearDown, so scripted input is
// available for the whole of each test.
class ValueChooserTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHyperTextForTest();
        ResetValueChooserForTest();
        RegisterHyperTextClass(ProgramInstance());
        g_log.clear();
        g_chooser = Chooser{};
    }
    void TearDown() override { ResetValueChooserForTest(); }
    ferrimo::test::ScriptedUi ui;
};

// The last entry is deliberately not a number, to show what an unreadable preset does.
const char kPresets[3][kPresetTextBytes] = {"5", "20", "many"};

TEST_F(ValueChooserTest, PresetsFromTheMenu) {
    int32_t value = 7;
    g_chooser.presets = kPresets;
    g_chooser.count = 3;
    g_chooser.variable = &value;
    // The lambda only queues steps, which run later inside the modal loop; checks therefore sit in
    // ScriptCall, in between the clicks they refer to. Capturing value by reference works because
    // RunTestDialog does not return before the steps have run.
    RunTestDialog(kDialog, TestProc, [&value](HWND dlg) {
        ScriptClick(kName, kField);
        ScriptChooseMenuPosition(0);
        ScriptCall([dlg, &value] {
            EXPECT_EQ(FieldText(dlg), "5");
            EXPECT_EQ(value, 7);  // the first preset sets only the text
        });
        ScriptClick(kName, kField);
        ScriptChooseMenuText("20");
        ScriptCall([dlg, &value] {
            EXPECT_EQ(FieldText(dlg), "20");
            EXPECT_EQ(value, 20);
        });
        // An unreadable preset is stored as the parser's no-value result.
        ScriptClick(kName, kField);
        ScriptChooseMenuText("many");
        ScriptCall([&value] {
            // The field's maximum is 100 here, so this also shows that a preset is not held to the
            // range.
            EXPECT_EQ(value, 2147483647);
            // Ids count up from 5000 in preset order, and "Enter Value" takes the next one: 5000 +
            // 3 = 5003. For the later presets "chosen" stands before "command" because the message
            // arrives while the handler is still running; the first preset returns 1 and sends
            // none.
            const std::string menu = "menu 5000=5 5001=20 5002=many 5003=Enter Value";
            EXPECT_EQ(g_log,
                      (std::vector<std::string>{menu, "command 5000 -> 1 120", menu, "chosen 120",
                                                "command 5001 -> 0 120", menu, "chosen 120", "command 5002 -> 0 120"}));
            // With the menu gone, its ids are not the chooser's any more.
            uint32_t field = 999;
            EXPECT_EQ(HandleValueChooserCommand(FindScriptDialog(kName), 5001, 0, &field), 0);
            EXPECT_EQ(field, 999u);
        });
    });
}

TEST_F(ValueChooserTest, EnterValueOpensTheEditOverTheDisabledField) {
    int32_t value = 7;
    g_chooser.presets = kPresets;
    g_chooser.count = 3;
    g_chooser.maximum = 100.0;
    g_chooser.variable = &value;
    RunTestDialog(kDialog, TestProc, [&value](HWND dlg) {
        ScriptClick(kName, kField);
        ScriptChooseMenuText("Enter Value");
        ScriptCall([dlg] {
            // No preset was picked, so the handler reports field 0 instead of 120.
            EXPECT_EQ(g_log.back(), "command 5003 -> 0 0");
            HWND edit = GetDlgItem(dlg, kValueEditId);
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(GetFocus(), edit);
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, kField)));
            RECT field = RectInDialog(dlg, kField), r = RectInDialog(dlg, kValueEditId);
            EXPECT_EQ(r.left, field.left);
            EXPECT_EQ(r.top, field.top);
            EXPECT_EQ(r.bottom - r.top, field.bottom - field.top + 1);
            // As wide as the widest value, the maximum in the format.
            SIZE sample{};
            HDC hdc = GetDC(GetDlgItem(dlg, kField));
            GetTextExtentPoint32A(hdc, "100", 3, &sample);
            ReleaseDC(GetDlgItem(dlg, kField), hdc);
            EXPECT_EQ(r.right - r.left, sample.cx);
            // A second chooser is refused while the edit is open.
            ShowValueChooser(dlg, kField, kPresets, 3, 0, 1, "%d", 0, nullptr);
        });
        // Above the maximum: Enter beeps and keeps the edit.
        ScriptType(kName, kValueEditId, "101");
        ScriptPress(kName, kValueEditId, "return");
        ScriptCall([dlg, &value] {
            EXPECT_EQ(RecordedBeeps().size(), 1u);
            HWND edit = GetDlgItem(dlg, kValueEditId);
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(GetFocus(), edit);
            char text[16];
            GetWindowTextA(edit, text, sizeof text);
            EXPECT_STREQ(text, "101");  // no line break from the Enter key
            EXPECT_EQ(value, 7);
        });
        // Clicking elsewhere closes it, the entry discarded.
        ScriptClick(kName, kOther);
        // The edit still held 101 when it lost the focus. Focus loss discards a rejected entry
        // silently, so the count stays at the one beep from Enter.
        ScriptCall([dlg, &value] {
            EXPECT_EQ(GetDlgItem(dlg, kValueEditId), nullptr);
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, kField)));
            EXPECT_EQ(FieldText(dlg), "7");
            EXPECT_EQ(value, 7);
            EXPECT_EQ(RecordedBeeps().size(), 1u);
        });
    });
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "chosen 120"), 0);
}

TEST_F(ValueChooserTest, AcceptedEntriesAreStoredShownAndAnnounced) {
    struct Case {
        int kind;
        const char* format;
        const char* typed;
        bool byFocusLoss;
        double stored;
        // A std::string, so that each formatted text is copied out before the next row reuses the
        // shared buffer.
        std::string shown;
    };
    char buffer[32];
    // Minutes become fractions: "21:30" is 21 + 30/60 = 21.5 and "12 30" is 12.5 degrees. An
    // integer entry drops its fraction, 42.9 to 42. The double keeps 6.25 while the field shows it
    // rounded to one decimal and padded to four characters.
    const Case cases[] = {
        {kValueClockHours, "", "21:30", false, 21.5, FormatClockHM(buffer, 21.5)},
        {kValueFloatClock, "", "21:30", false, 21.5, FormatClockHM(buffer, 21.5)},
        {kValueDegrees, "", "12 30", true, 12.5, FormatDegMinSec(buffer, 12.5)},
        {kValueInteger, "%d m", "42.9", false, 42.0, "42 m"},
        {kValueDouble, "%4.1lf", "6.25", true, 6.25, " 6.2"},
        // A format that does not take the value is not applied.
        {kValueInteger, "%s items", "3", false, 3.0, "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        g_log.clear();
        // No row stores -1, so a variable still holding it was not written.
        int32_t i = -1;
        float f = -1.0f;
        double d = -1.0;
        g_chooser.kind = c.kind;
        g_chooser.format = c.format;
        // 1440 lies above every typed value, so no row is turned down by the range.
        g_chooser.maximum = 24.0 * 60;
        g_chooser.variable = c.kind == kValueInteger      ? static_cast<void*>(&i)
                             : c.kind == kValueFloatClock ? static_cast<void*>(&f)
                                                          : static_cast<void*>(&d);
        RunTestDialog(kDialog, TestProc, [&c](HWND dlg) {
            ScriptClick(kName, kField);  // no presets: the edit at once
            ScriptType(kName, kValueEditId, c.typed);
            if (c.byFocusLoss)
                ScriptClick(kName, kOther);
            else
                ScriptPress(kName, kValueEditId, "return");
            ScriptCall([dlg, &c] {
                EXPECT_EQ(GetDlgItem(dlg, kValueEditId), nullptr);
                EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, kField)));
                EXPECT_EQ(FieldText(dlg), c.shown);
                // After a focus loss the focus belongs to the control that was clicked, so this
                // holds for Enter alone.
                if (!c.byFocusLoss) {
                    EXPECT_EQ(GetFocus(), nullptr);
                }
                EXPECT_EQ(g_log, (std::vector<std::string>{"chosen 120"}));
            });
        });
        // Comparing exactly is fine even for the float, since 21.5 has an exact binary form.
        double stored = c.kind == kValueInteger ? i : c.kind == kValueFloatClock ? f : d;
        EXPECT_EQ(stored, c.stored);
        if (c.kind == kValueFloatClock) {
            EXPECT_EQ(d, -1.0);  // a float variable: nothing written past it
        }
    }
}

TEST_F(ValueChooserTest, EscapeAndBadEntriesLeaveTheVariable) {
    double value = 3.0;
    g_chooser.kind = kValueDouble;
    g_chooser.format = "%g";
    g_chooser.minimum = 1.0;
    g_chooser.maximum = 10.0;
    g_chooser.variable = &value;
    RunTestDialog(kDialog, TestProc, [](HWND dlg) {
        ScriptClick(kName, kField);
        // 5 lies within 1 to 10 and would be accepted, so only Escape can be the reason that it is
        // not stored.
        ScriptType(kName, kValueEditId, "5");
        ScriptPress(kName, kValueEditId, "escape");
        ScriptCall([dlg] {
            EXPECT_EQ(GetDlgItem(dlg, kValueEditId), nullptr);
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, kField)));
            EXPECT_EQ(GetFocus(), nullptr);
        });
        // Below the minimum, unreadable, and longer than an entry is read.
        for (const std::string& typed : std::vector<std::string>{"0.5", "abc", std::string(70, '5')}) {
            ScriptClick(kName, kField);
            ScriptType(kName, kValueEditId, typed);
            ScriptPress(kName, kValueEditId, "return");
            // A rejected entry keeps the edit open; without this Escape the next round's click
            // would meet a disabled field.
            ScriptPress(kName, kValueEditId, "escape");
        }
        ScriptCall([dlg] {
            EXPECT_EQ(FieldText(dlg), "7");
            // One beep for each of the three rejected entries, none for Escape.
            EXPECT_EQ(RecordedBeeps().size(), 3u);
        });
    });
    EXPECT_EQ(value, 3.0);
    EXPECT_TRUE(g_log.empty());  // no 1724, and Escape did not cancel the dialog
}

TEST_F(ValueChooserTest, ClosingTheDialogWithTheEditOpenForgetsIt) {
    int32_t value = 7;
    g_chooser.variable = &value;
    RunTestDialog(kDialog, TestProc, [](HWND dlg) {
        ScriptClick(kName, kField);
        ScriptCall([dlg] {
            ASSERT_NE(GetDlgItem(dlg, kValueEditId), nullptr);
            // Called directly, without a key or a focus change by the user.
            CloseValueEdit();
            EXPECT_EQ(GetDlgItem(dlg, kValueEditId), nullptr);
            // Only the edit goes: the dialog enables its field itself.
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, kField)));
            // A disabled window gets no mouse input, so the next click needs the field enabled
            // first.
            EnableWindow(GetDlgItem(dlg, kField), TRUE);
        });
        // A new chooser opens again.
        ScriptClick(kName, kField);
        // The edit is left open on purpose: the closing step of RunTestDialog then ends the dialog
        // around it.
        ScriptCall([dlg] { EXPECT_NE(GetDlgItem(dlg, kValueEditId), nullptr); });
    });
    // The dialog ended with the edit open: the next chooser still opens.
    RunTestDialog(kDialog, TestProc, [](HWND dlg) {
        ScriptClick(kName, kField);
        // Had the chooser still counted its edit as open, this click would have been refused.
        ScriptCall([dlg] { EXPECT_NE(GetDlgItem(dlg, kValueEditId), nullptr); });
    });
    // Neither CloseValueEdit nor the end of the dialog stores anything.
    EXPECT_EQ(value, 7);
}

}  // namespace
