// The dialog manager, the standard controls and the dialog steps of the
// scripted user, on the sample dialogs of tests/fixtures/sample_dialogs.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/script/dlgscript.h"
#include "platform/script/script.h"
#include "platform/user/clipboard.h"
#include "platform/user/winuser_inspect.h"
#include "platform/win.h"
#include "tests/fixtures/sample_dialogs.h"
#include "tests/fixtures/scripted.h"
#include "tools/writers/testdir.h"

namespace {

// Runs sample dialogs and checks how the dialog manager, the controls and the script engine
// behave. The dialog procedures append a line to g_log for each event of interest, and the tests
// then compare entries, their counts or their order. Most tests queue script steps first and then
// call RunSample, which blocks until a step ends the dialog. Others create a modeless dialog and
// send it messages directly. The log, the owner and the counter are globals because window
// procedures have no access to the fixture.
std::vector<std::string> g_log;
HWND g_owner = nullptr;
int g_counter = 0;

void Log(const std::string& s) { g_log.push_back(s); }

// Matches whole entries only, so counting "change ab" does not pick up "change abc".
int Count(const std::string& entry) {
    int n = 0;
    for (const std::string& s : g_log) n += s == entry;
    return n;
}

// Gives the position of the first matching entry, or -1 when there is none. Callers that compare
// positions must rule out -1 first, since it would sort before every real entry.
int IndexOf(const std::string& entry) {
    for (std::size_t i = 0; i < g_log.size(); ++i)
        if (g_log[i] == entry) return static_cast<int>(i);
    return -1;
}

// Serves every level of the nested child dialog. The OK button ends it with 7 and cancel with 8,
// values that differ from the button ids, so the caller's log shows that the EndDialog value
// itself came back.
INT_PTR CALLBACK ChildProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: Log("child init"); return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case kChildAgain: {
                    // The call blocks in its own modal loop with this dialog as owner, so the
                    // "inner child" entry is written only after the inner dialog has closed, with
                    // the result it ended with.
                    INT_PTR r = DialogBoxParamA(SampleInstance(), "SAMPLECHILD", dlg, ChildProc, 0);
                    Log("inner child " + std::to_string(r));
                    return TRUE;
                }
                case IDOK: {
                    char text[32];
                    // Reads the label before EndDialog, while the control certainly still exists.
                    // At most 31 characters and the terminator fit.
                    GetDlgItemTextA(dlg, kChildLabel, text, sizeof text);
                    Log(std::string("child ok ") + text);
                    EndDialog(dlg, 7);
                    return TRUE;
                }
                case IDCANCEL: EndDialog(dlg, 8); return TRUE;
                default: return FALSE;
            }
        default: (void)lParam; return FALSE;
    }
}

// Handles the messages of the main sample dialog and turns them into log entries. Returning FALSE
// leaves a message to the dialog manager's default handling, while TRUE marks it as handled.
INT_PTR CALLBACK SampleProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETFONT: Log("setfont"); return FALSE;
        // The owner-drawn list asks for its row height while it is being created, so this arrives
        // before WM_INITDIALOG. The 16 set here is what LB_GETITEMHEIGHT later has to report.
        case WM_MEASUREITEM: {
            auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            Log("measure " + std::to_string(mi->CtlID));
            mi->itemHeight = 16;
            return TRUE;
        }
        case WM_INITDIALOG: {
            Log("init");
            // Logs the index LB_ADDSTRING returns, which in a sorted list is where the row landed
            // and not the order of adding. The result is Apple, apple, banana, pear.
            for (const char* s : {"pear", "Apple", "banana", "apple"})
                Log("add " + std::to_string(SendDlgItemMessageA(dlg, kSampleSorted, LB_ADDSTRING, 0,
                                                                reinterpret_cast<LPARAM>(s))));
            for (const char* s : {"one", "two", "three"})
                SendDlgItemMessageA(dlg, kSampleDrawn, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
            for (const char* s : {"Novice", "Some experience", "Intermediate", "Very experienced", "Expert"})
                SendDlgItemMessageA(dlg, kSampleCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
            // Selects row 2, "Intermediate". Setting a selection by message sends no notification,
            // so no "combo 2" entry may appear.
            SendDlgItemMessageA(dlg, kSampleCombo, CB_SETCURSEL, 2, 0);
            if (lParam == 1) {  // long lists, for scrolling
                // Adds twenty rows, "zz 10" to "zz 29". They sort after "pear", and with two
                // digits each their text order equals their number order, so row numbers can be
                // worked out in both lists.
                for (int i = 10; i < 30; ++i) {
                    std::string row = "zz " + std::to_string(i);
                    SendDlgItemMessageA(dlg, kSampleCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
                    SendDlgItemMessageA(dlg, kSampleSorted, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
                }
            }
            // Must come after all rows are added, because the index refers to the finished order:
            // row 1 is "apple".
            SendDlgItemMessageA(dlg, kSampleSorted, LB_SETCURSEL, 1, 0);
            CheckRadioButton(dlg, kSampleSmall, kSampleLarge, kSampleMedium);
            // The counter outlives a dialog, so each new one has to start it at zero again.
            g_counter = 0;
            return TRUE;
        }
        case WM_DRAWITEM: {
            auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
            // Both the button and the list are owner-drawn and share this message, so the control
            // id decides what is painted.
            if (di->CtlID == kSampleOwnerButton) {
                FillRect(di->hDC, &di->rcItem, GetSysColorBrush(COLOR_BTNSHADOW));
                DrawTextA(di->hDC, "Drawn", -1, &di->rcItem, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            } else if (di->itemID != static_cast<UINT>(-1)) {
                char text[64] = "";
                // The draw request carries only the row's index, so the text has to be fetched
                // from the list itself.
                SendMessageA(di->hwndItem, LB_GETTEXT, di->itemID, reinterpret_cast<LPARAM>(text));
                FillRect(di->hDC, &di->rcItem,
                         GetSysColorBrush((di->itemState & ODS_SELECTED) ? COLOR_HIGHLIGHT : COLOR_WINDOW));
                SetBkMode(di->hDC, TRANSPARENT);
                // Indents a copy by 12 pixels, so that only the text moves and the item's own
                // rectangle stays as it was passed in.
                RECT r = di->rcItem;
                r.left += 12;
                DrawTextA(di->hDC, text, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
            }
            return TRUE;
        }
        case WM_CTLCOLORSTATIC:
            // For the colour messages a dialog procedure returns the brush directly instead of
            // TRUE. The brush belongs to the system and must not be deleted. Other static controls
            // get FALSE and so keep the default colours.
            if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == kSampleColoured) {
                SetTextColor(reinterpret_cast<HDC>(wParam), RGB(200, 0, 0));
                SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
                return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
            }
            return FALSE;
        case WM_VSCROLL:
            // For a scroll bar control lParam holds the control's handle, which separates it from
            // the window's own scroll bar. Up raises the counter and down lowers it, so three up
            // and one down end at 2.
            if (reinterpret_cast<HWND>(lParam) == GetDlgItem(dlg, kSampleSpinner)) {
                if (LOWORD(wParam) == SB_LINEUP) ++g_counter;
                if (LOWORD(wParam) == SB_LINEDOWN) --g_counter;
                SetDlgItemInt(dlg, kSampleCounter, static_cast<UINT>(g_counter), TRUE);
            }
            return TRUE;
        case WM_HELP: {
            auto* hi = reinterpret_cast<HELPINFO*>(lParam);
            Log("help " + std::to_string(hi->iCtrlId));
            return TRUE;
        }
        case WM_COMMAND: {
            // Notification codes are unique only within one control class: LBN_SELCHANGE and
            // CBN_SELCHANGE are both 1. The list branches below therefore test the id along with
            // the code.
            int id = LOWORD(wParam), code = HIWORD(wParam);
            if (id == kSampleName && code == EN_CHANGE) {
                char text[64];
                // The name field logs its text, so that every intermediate state can be checked.
                // Other edits log only their id.
                GetDlgItemTextA(dlg, kSampleName, text, sizeof text);
                Log(std::string("change ") + text);
            } else if (code == EN_CHANGE) {
                Log("change " + std::to_string(id));
            } else if ((id == kSampleSorted || id == kSampleDrawn) && code == LBN_SELCHANGE) {
                Log("selchange " + std::to_string(id) + " " +
                    std::to_string(SendDlgItemMessageA(dlg, id, LB_GETCURSEL, 0, 0)));
            } else if (id == kSampleSorted && code == LBN_DBLCLK) {
                Log("dblclk");
            } else if (id == kSampleCombo && code == CBN_SELCHANGE) {
                Log("combo " + std::to_string(SendDlgItemMessageA(dlg, id, CB_GETCURSEL, 0, 0)));
            } else if (code == BN_CLICKED) {
                // BN_CLICKED is 0, the same high word that Enter and Escape produce when the
                // dialog manager turns them into IDOK and IDCANCEL, so keyboard and mouse both end
                // up here. The range check logs the radio buttons and the check box by id.
                if (id >= kSampleSmall && id <= kSampleRemember) Log("clicked " + std::to_string(id));
                if (id == kSampleMore)
                    Log("child " + std::to_string(DialogBoxParamA(SampleInstance(), "SAMPLECHILD", dlg, ChildProc, 0)));
                if (id == IDOK || id == IDCANCEL) {
                    // Logged before EndDialog, while a modal dialog still holds its owner
                    // disabled. Without an owner the entry is plain "ok" or "cancel".
                    Log(std::string(id == IDOK ? "ok" : "cancel") +
                        (g_owner && !IsWindowEnabled(g_owner) ? " owner disabled" : ""));
                    EndDialog(dlg, id);
                }
                if (id == IDHELP) Log("help button");
            }
            return TRUE;
        }
        default: return FALSE;
    }
}

LRESULT CALLBACK OwnerProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// Gives each test an empty log and the helpers to run the sample dialog. Script steps have to be
// queued before RunSample, because that call does not return until the dialog has ended.
class DialogTest : public ::testing::Test {
protected:
    // Clears the globals a previous test may have left behind. The counter is not among them,
    // since WM_INITDIALOG resets it.
    void SetUp() override {
        g_log.clear();
        g_owner = nullptr;
    }
    // Returns the value given to EndDialog, normally the id of the closing button. The parameter
    // arrives as lParam of WM_INITDIALOG, where 1 asks for the long lists.
    INT_PTR RunSample(HWND owner = nullptr, LPARAM param = 0) {
        return DialogBoxParamA(SampleInstance(), "SAMPLEDLG", owner, SampleProc, param);
    }
    // Creates a visible owner and remembers it in g_owner, so that SampleProc can see whether it
    // is disabled. The caller destroys the window. The result of registering the class is not
    // checked, because on later calls the class already exists and the window can be created from
    // it all the same.
    HWND MakeOwner() {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = OwnerProc;
        wc.lpszClassName = "DialogOwner";
        RegisterClassExA(&wc);
        g_owner = CreateWindowExA(0, "DialogOwner", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                  nullptr, nullptr, nullptr);
        return g_owner;
    }
    ferrimo::test::ScriptedUi ui;
};

TEST_F(DialogTest, CreationSendsFontMeasureThenInitAndUsesTheFontsBaseUnits) {
    HWND dlg = CreateDialogParamA(SampleInstance(), "SAMPLEDLG", nullptr, SampleProc, 0);
    ASSERT_NE(dlg, nullptr);
    int font = IndexOf("setfont"), measure = IndexOf("measure 132"), init = IndexOf("init");
    // A missing entry has position -1 and would pass the "less than" checks below, so presence is
    // tested first. "init" needs no such test: at -1 it could not come after the measure entry.
    ASSERT_GE(font, 0);
    ASSERT_GE(measure, 0);
    EXPECT_LT(font, measure);
    EXPECT_LT(measure, init);
    EXPECT_FALSE(IsWindowVisible(dlg));  // the template has no WS_VISIBLE
    // Every control carries the dialog's font; dialog units follow its base units.
    HFONT f = reinterpret_cast<HFONT>(SendMessageA(dlg, WM_GETFONT, 0, 0));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendDlgItemMessageA(dlg, kSampleName, WM_GETFONT, 0, 0)), f);
    // Four horizontal and eight vertical dialog units make exactly one base unit, so after the
    // mapping right and bottom hold the base units themselves. The ranges leave room for small
    // differences in font metrics.
    RECT units{0, 0, 4, 8};
    MapDialogRect(dlg, &units);
    EXPECT_GE(units.right, 5);
    EXPECT_LE(units.right, 7);
    EXPECT_GE(units.bottom, 12);
    EXPECT_LE(units.bottom, 14);
    RECT r;
    GetWindowRect(GetDlgItem(dlg, IDOK), &r);
    // The OK button is 40 by 14 dialog units. With base units of 6 and 13, for example, that is 40
    // * 6 / 4 = 60 pixels wide and 14 * 13 / 8 = 22.75, rounded to 23, pixels high.
    EXPECT_EQ(r.right - r.left, MulDiv(40, units.right, 4));
    EXPECT_EQ(r.bottom - r.top, MulDiv(14, units.bottom, 8));
    EXPECT_EQ(SendDlgItemMessageA(dlg, kSampleDrawn, LB_GETITEMHEIGHT, 0, 0), 16);
    // Static controls without an id carry 65535, as in a classic template.
    EXPECT_NE(GetDlgItem(dlg, 65535), nullptr);
    DestroyWindow(dlg);
    EXPECT_FALSE(IsWindow(dlg));
}

TEST_F(DialogTest, EnterEscapeAndCloseEndTheModalDialog) {
    struct Case {
        const char* name;
        // A function instead of ready steps, so that each case queues its input only when its turn
        // comes. The lambdas capture nothing and therefore convert to plain function pointers.
        void (*steps)();
        INT_PTR result;
        const char* logged;
    };
    const Case cases[] = {
        {"enter in an edit presses the default button", [] { ScriptPress("SAMPLEDLG", kSampleName, "return"); }, IDOK,
         "ok owner disabled"},
        {"enter on a push button presses that button", [] { ScriptPress("SAMPLEDLG", IDCANCEL, "return"); }, IDCANCEL,
         "cancel owner disabled"},
        {"escape is cancel", [] { ScriptPress("SAMPLEDLG", kSampleSorted, "escape"); }, IDCANCEL,
         "cancel owner disabled"},
        {"the close command is cancel", [] { ScriptClose("Sample Controls"); }, IDCANCEL, "cancel owner disabled"},
    };
    for (const Case& c : cases) {
        // The log is emptied for each case, because three of them expect the same "cancel" entry
        // exactly once.
        g_log.clear();
        HWND owner = MakeOwner();
        c.steps();
        EXPECT_EQ(RunSample(owner), c.result) << c.name;
        EXPECT_EQ(Count(c.logged), 1) << c.name;
        EXPECT_TRUE(IsWindowEnabled(owner)) << c.name;  // enabled again afterwards
        EXPECT_EQ(FindScriptDialog("SAMPLEDLG"), nullptr) << c.name;
        DestroyWindow(owner);
    }
}

TEST_F(DialogTest, AutoRadioGroupKeepsOneCheckedByClickAndArrows) {
    ScriptExpect("SAMPLEDLG", kSampleMedium, "checked");
    // Clicking Large must also clear Medium, which WM_INITDIALOG had checked. The dialog procedure
    // does nothing for this, so the automatic radio button has to do it.
    ScriptClick("SAMPLEDLG", kSampleLarge);
    ScriptExpect("SAMPLEDLG", kSampleLarge, "checked");
    ScriptExpect("SAMPLEDLG", kSampleMedium, "unchecked");
    ScriptPress("SAMPLEDLG", kSampleLarge, "down");  // wraps within the group to Small
    ScriptExpect("SAMPLEDLG", kSampleSmall, "focus");
    ScriptCheck("SAMPLEDLG", kSampleRemember);
    // The check step asks for a state and not for a click. A second click would clear the box and
    // add another "clicked 121" entry.
    ScriptCheck("SAMPLEDLG", kSampleRemember);  // already checked: no click
    ScriptClick("SAMPLEDLG", IDOK);
    EXPECT_EQ(RunSample(), IDOK);
    // The dialog ran without an owner, so the entry has no "owner disabled" suffix.
    EXPECT_EQ(g_log.back(), "ok");
    EXPECT_EQ(Count("clicked 113"), 1);
    // Small was never clicked with the mouse: the arrow key that moved the focus to it also counts
    // as a click.
    EXPECT_EQ(Count("clicked 111"), 1);
    EXPECT_EQ(Count("clicked 121"), 1);
}

TEST_F(DialogTest, MnemonicsClickButtonsAndMoveTheFocusPastLabels) {
    ScriptPress("SAMPLEDLG", IDCANCEL, "alt+r");  // the check box is clicked
    ScriptExpect("SAMPLEDLG", kSampleRemember, "checked");
    ScriptPress("SAMPLEDLG", IDCANCEL, "r");  // a button takes no characters: the plain letter works too
    ScriptExpect("SAMPLEDLG", kSampleRemember, "unchecked");
    ScriptPress("SAMPLEDLG", kSampleRemember, "alt+n");  // the label passes the focus to its edit
    ScriptExpect("SAMPLEDLG", kSampleName, "focus");
    ScriptType("SAMPLEDLG", kSampleName, "nr");  // an edit takes the letters as text
    ScriptExpect("SAMPLEDLG", kSampleRemember, "unchecked");
    ScriptClick("SAMPLEDLG", IDOK);
    EXPECT_EQ(RunSample(), IDOK);
    // One click from alt+r and one from the plain r. The r typed into the edit must not add a
    // third.
    EXPECT_EQ(Count("clicked 121"), 2);
}

TEST_F(DialogTest, EditSendsChangeForEveryTypedCharacterAndForProgrammaticText) {
    ScriptType("SAMPLEDLG", kSampleName, "abc");
    ScriptPress("SAMPLEDLG", kSampleName, "back");
    ScriptType("SAMPLEDLG", kSampleValue, "9");  // read-only: nothing changes
    ScriptExpect("SAMPLEDLG", kSampleValue, "text", "42");
    ScriptType("SAMPLEDLG", kSampleNotes, "x\ny");  // want-return: the line end stays in the edit
    ScriptExpect("SAMPLEDLG", kSampleNotes, "text", "x\r\ny");
    ScriptType("SAMPLEDLG", kSampleName, "zz");  // typing replaces the whole text
    ScriptExpect("SAMPLEDLG", kSampleName, "text", "zz");
    ScriptClick("SAMPLEDLG", IDCANCEL);
    EXPECT_EQ(RunSample(), IDCANCEL);
    EXPECT_EQ(Count("change a"), 1);
    EXPECT_EQ(Count("change ab"), 2);  // typed, and again after the backspace
    EXPECT_EQ(Count("change abc"), 1);
    // Typing "zz" over the old text goes through "z" first, which shows that the replaced text
    // went with the first character.
    EXPECT_EQ(Count("change z"), 1);
    EXPECT_EQ(Count("change 103"), 0);
    // One notification each for x, the line end and y. The line end is stored as two characters
    // but counts as a single change.
    EXPECT_EQ(Count("change 102"), 3);

    HWND dlg = CreateDialogParamA(SampleInstance(), "SAMPLEDLG", nullptr, SampleProc, 0);
    // Starts from an empty log, so that the counts below belong to this second, modeless dialog
    // alone.
    g_log.clear();
    SetDlgItemTextA(dlg, kSampleName, "set");
    SendDlgItemMessageA(dlg, kSampleName, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("set"));
    // Both ways of setting the text notify, and so does setting the text that is already there.
    EXPECT_EQ(Count("change set"), 2);
    // Selects the single character "e" of "set". Replacing it with "EE" gives "sEEt" and leaves an
    // empty selection behind the new text, at 1 + 2 = 3.
    SendDlgItemMessageA(dlg, kSampleName, EM_SETSEL, 1, 2);
    SendDlgItemMessageA(dlg, kSampleName, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("EE"));
    EXPECT_EQ(Count("change sEEt"), 1);
    DWORD a = 0, b = 0;
    SendDlgItemMessageA(dlg, kSampleName, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(a, 3u);
    EXPECT_EQ(b, 3u);
    // A limit refuses typed text beyond it, not text set by the program.
    SendDlgItemMessageA(dlg, kSampleName, EM_LIMITTEXT, 4, 0);
    // The text already has four characters, equal to the limit, so the typed x is refused.
    SendDlgItemMessageA(dlg, kSampleName, WM_CHAR, 'x', 0);
    char text[8];
    GetDlgItemTextA(dlg, kSampleName, text, sizeof text);
    EXPECT_STREQ(text, "sEEt");
    SetDlgItemTextA(dlg, kSampleName, "longer than four");
    // The buffer of 8 holds seven characters and the terminator, hence "longer " with its blank.
    GetDlgItemTextA(dlg, kSampleName, text, sizeof text);  // cut to the buffer
    EXPECT_STREQ(text, "longer ");
    // A multi-line edit without horizontal scrolling wraps at blanks.
    std::string words;
    for (int i = 0; i < 40; ++i) words += "word ";
    SetDlgItemTextA(dlg, kSampleNotes, ("first\r\n" + words).c_str());
    LRESULT lines = SendDlgItemMessageA(dlg, kSampleNotes, EM_GETLINECOUNT, 0, 0);
    // The text has just one hard line break, which makes two lines. Anything beyond that comes
    // from wrapping.
    EXPECT_GT(lines, 2);
    for (LRESULT i = 2; i < lines; ++i) {
        LRESULT at = SendDlgItemMessageA(dlg, kSampleNotes, EM_LINEINDEX, static_cast<WPARAM>(i), 0);
        // "first" and its line end take 7 characters, and every word with its blank takes 5, so
        // words begin at 7, 12, 17 and so on. A line starting at 37 passes, since 30 is a multiple
        // of 5, while 39 would lie inside a word.
        EXPECT_EQ((at - 7) % 5, 0) << "line " << i << " starts inside a word";
    }
    DestroyWindow(dlg);
}

TEST_F(DialogTest, EditCutsCopiesAndPastesThroughTheClipboard) {
    ScriptType("SAMPLEDLG", kSampleName, "hello");
    ScriptPress("SAMPLEDLG", kSampleName, "ctrl+a");
    ScriptPress("SAMPLEDLG", kSampleName, "ctrl+x");
    ScriptExpect("SAMPLEDLG", kSampleName, "text", "");
    ScriptPress("SAMPLEDLG", kSampleNotes, "ctrl+v");
    ScriptPress("SAMPLEDLG", kSampleValue, "ctrl+v");  // read-only: refused
    ScriptExpect("SAMPLEDLG", kSampleNotes, "text", "hello");
    ScriptExpect("SAMPLEDLG", kSampleValue, "text", "42");
    ScriptClick("SAMPLEDLG", IDOK);
    EXPECT_EQ(RunSample(), IDOK);
    // Pasting does not use up the clipboard, and the refused paste did not alter it, so the cut
    // text is still there after the dialog has closed.
    EXPECT_EQ(ClipboardText(), "hello");
}

TEST_F(DialogTest, SortedListReturnsSortedIndexesAndOnlyUserSelectionNotifies) {
    ScriptExpect("SAMPLEDLG", kSampleSorted, "row", "apple", 1);
    ScriptExpect("SAMPLEDLG", kSampleSorted, "selection", "", 1);
    ScriptSelectRowText("SAMPLEDLG", kSampleSorted, "pear");
    ScriptSelectRow("SAMPLEDLG", kSampleDrawn, 2);
    ScriptDoubleClickRow("SAMPLEDLG", kSampleSorted, 0);
    ScriptClick("SAMPLEDLG", IDOK);
    EXPECT_EQ(RunSample(), IDOK);
    // pear; Apple before it; banana between; apple after the equal Apple.
    EXPECT_EQ(std::vector<std::string>(g_log.begin() + IndexOf("init") + 1, g_log.begin() + IndexOf("init") + 5),
              (std::vector<std::string>{"add 0", "add 0", "add 1", "add 1"}));
    // "pear" was added first but sorts last, so selecting it by text reports row 3.
    EXPECT_EQ(Count("selchange 131 3"), 1);
    EXPECT_EQ(Count("selchange 132 2"), 1);
    // The double click also moves the selection from row 3 to row 0, so it yields one selection
    // change in addition to "dblclk".
    EXPECT_EQ(Count("selchange 131 0"), 1);
    EXPECT_EQ(Count("dblclk"), 1);
    int selchanges = 0;
    for (const std::string& s : g_log) selchanges += s.rfind("selchange", 0) == 0;
    EXPECT_EQ(selchanges, 3);  // none for LB_SETCURSEL in WM_INITDIALOG
}

TEST_F(DialogTest, ListAndComboMessages) {
    HWND dlg = CreateDialogParamA(SampleInstance(), "SAMPLEDLG", nullptr, SampleProc, 0);
    ASSERT_NE(dlg, nullptr);
    HWND list = GetDlgItem(dlg, kSampleSorted);  // Apple apple banana pear, "apple" selected
    auto send = [](HWND h, UINT m, WPARAM w, const char* text) {
        return SendMessageA(h, m, w, reinterpret_cast<LPARAM>(text));
    };
    // A start of -1 searches from the first row. The comparison ignores case, so "APPLE" matches
    // both row 0 and row 1.
    EXPECT_EQ(send(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), "APPLE"), 0);
    EXPECT_EQ(send(list, LB_FINDSTRINGEXACT, 0, "APPLE"), 1);  // searches after the start row
    EXPECT_EQ(send(list, LB_FINDSTRINGEXACT, 1, "APPLE"), 0);  // and wraps
    EXPECT_EQ(send(list, LB_FINDSTRING, static_cast<WPARAM>(-1), "ba"), 2);
    EXPECT_EQ(send(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), "kiwi"), LB_ERR);
    EXPECT_EQ(send(list, LB_INSERTSTRING, 0, "zebra"), 0);  // inserting does not sort
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 2);   // the selection moved with its row
    // Removes the selected "apple" and returns the number of rows left: zebra, Apple, banana,
    // pear. With its row gone, the selection is gone too.
    EXPECT_EQ(SendMessageA(list, LB_DELETESTRING, 2, 0), 4);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_SETITEMDATA, 1, 99), 0);
    EXPECT_EQ(SendMessageA(list, LB_GETITEMDATA, 1, 0), 99);
    EXPECT_EQ(SendMessageA(list, LB_GETITEMDATA, 9, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_GETTEXTLEN, 0, 0), 5);
    EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, 7, 0), LB_ERR);
    LRESULT h = SendMessageA(list, LB_GETITEMHEIGHT, 0, 0);
    // The low word is the row and the high word tells whether the point lies outside the rows. One
    // pixel below the first row's height is inside row 1.
    EXPECT_EQ(SendMessageA(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, h + 1)), MAKELONG(1, 0));
    EXPECT_EQ(HIWORD(SendMessageA(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 4 * h + 2))), 1);  // below the rows
    for (int i = 0; i < 20; ++i) send(list, LB_ADDSTRING, 0, "row");
    // With 4 + 20 rows the last index is 23. The request is accepted, but the list stops scrolling
    // as soon as its last row is in view, so the top index ends up smaller.
    EXPECT_EQ(SendMessageA(list, LB_SETTOPINDEX, 23, 0), LB_OKAY);
    LRESULT top = SendMessageA(list, LB_GETTOPINDEX, 0, 0);
    EXPECT_LT(top, 23);  // the last page stays full
    EXPECT_GT(top, 0);
    EXPECT_EQ(SendMessageA(list, LB_RESETCONTENT, 0, 0), 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 0);

    HWND combo = GetDlgItem(dlg, kSampleCombo);
    char text[32] = "";
    // The return value is the length without the terminator: 4 + 1 + 11 = 16.
    EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXT, 3, reinterpret_cast<LPARAM>(text)), 16);
    EXPECT_STREQ(text, "Very experienced");
    GetWindowTextA(combo, text, sizeof text);
    EXPECT_STREQ(text, "Intermediate");
    EXPECT_EQ(send(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), "expert"), 4);
    EXPECT_EQ(SendMessageA(combo, CB_SETITEMDATA, 4, 7), 0);
    EXPECT_EQ(SendMessageA(combo, CB_GETITEMDATA, 4, 0), 7);
    // The combo has rows 0 to 4. A row beyond them is refused and the earlier selection stays in
    // place.
    EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 9, 0), CB_ERR);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
    // Returns the four rows that remain. The selected row moves up from 2 to 1, as its text is
    // still the one selected.
    EXPECT_EQ(SendMessageA(combo, CB_DELETESTRING, 0, 0), 4);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);

    HWND value = GetDlgItem(dlg, kSampleValue);
    SendMessageA(value, EM_SETREADONLY, FALSE, 0);
    // From 0 to -1 selects the whole text, so the typed 7 replaces "42" instead of being added to
    // it.
    SendMessageA(value, EM_SETSEL, 0, -1);
    SendMessageA(value, WM_CHAR, '7', 0);
    GetWindowTextA(value, text, sizeof text);
    EXPECT_STREQ(text, "7");
    SendMessageA(value, EM_SETREADONLY, TRUE, 0);
    SendMessageA(value, WM_CHAR, '8', 0);
    GetWindowTextA(value, text, sizeof text);
    EXPECT_STREQ(text, "7");
    DestroyWindow(dlg);
}

TEST_F(DialogTest, ComboSelectionByTheScriptNotifiesAndProgrammaticDoesNot) {
    ScriptExpect("SAMPLEDLG", kSampleCombo, "selected", "Intermediate");
    ScriptSelectRowText("SAMPLEDLG", kSampleCombo, "Expert");
    ScriptExpect("SAMPLEDLG", kSampleCombo, "text", "Expert");
    ScriptSelectRow("SAMPLEDLG", kSampleCombo, 0);
    // In a closed combo the arrow moves the selection from row 0 to row 1 and notifies just as a
    // click does.
    ScriptPress("SAMPLEDLG", kSampleCombo, "down");
    ScriptPress("SAMPLEDLG", kSampleCombo, "f4");  // opens the list; a row is then clicked in it
    ScriptSelectRow("SAMPLEDLG", kSampleCombo, 3);
    ScriptClick("SAMPLEDLG", IDOK);
    EXPECT_EQ(RunSample(), IDOK);
    EXPECT_EQ(Count("combo 4"), 1);
    EXPECT_EQ(Count("combo 0"), 1);
    EXPECT_EQ(Count("combo 1"), 1);
    EXPECT_EQ(Count("combo 3"), 1);
    // Row 2 was selected only by CB_SETCURSEL during initialisation, which must not notify.
    EXPECT_EQ(Count("combo 2"), 0);
}

TEST_F(DialogTest, RowsOutOfViewAreScrolledToBeforeTheClick) {
    ScriptSelectRowText("SAMPLEDLG", kSampleCombo, "zz 27");  // the open list scrolls by its arrows
    ScriptExpect("SAMPLEDLG", kSampleCombo, "selected", "zz 27");
    ScriptSelectRowText("SAMPLEDLG", kSampleCombo, "Expert");  // and back up
    ScriptSelectRowText("SAMPLEDLG", kSampleSorted, "zz 29");  // the list box scrolls first
    ScriptExpect("SAMPLEDLG", kSampleSorted, "selected", "zz 29");
    ScriptScroll("SAMPLEDLG", kSampleSorted, true, 2);
    ScriptClick("SAMPLEDLG", IDOK);
    EXPECT_EQ(RunSample(nullptr, 1), IDOK);
    // The combo holds five rows before the added ones, so "zz 27" is row 5 + 17 = 22. The sorted
    // list holds four, which puts "zz 29" at 4 + 19 = 23.
    EXPECT_EQ(Count("combo 22"), 1);
    EXPECT_EQ(Count("combo 4"), 1);
    EXPECT_EQ(Count("selchange 131 23"), 1);
}

TEST_F(DialogTest, ModalDialogOpenedFromAModalDialogIsDrivenByOneScript) {
    ScriptClick("SAMPLEDLG", kSampleMore);
    ScriptType("SAMPLECHILD", kChildLabel, "first");
    ScriptClick("SAMPLECHILD", kChildAgain);
    // A step can name a dialog by its title as well as by its template. Both child dialogs are
    // open here, and this text has to reach the inner one: the outer is checked below to still
    // read "first".
    ScriptType("More Options", kChildLabel, "second");
    ScriptPress("More Options", kChildLabel, "escape");
    ScriptExpect("SAMPLECHILD", kChildLabel, "text", "first");
    ScriptClick("SAMPLECHILD", IDOK);
    ScriptExpect("SAMPLECHILD", kNoControl, "closed");
    ScriptClick("SAMPLEDLG", IDOK);
    EXPECT_EQ(RunSample(), IDOK);
    // The child's own entry comes directly before its result, because SampleProc logs "child 7" as
    // soon as the modal call returns.
    EXPECT_EQ(g_log[static_cast<std::size_t>(IndexOf("child ok first")) + 1], "child 7");
    EXPECT_EQ(Count("inner child 8"), 1);
    EXPECT_EQ(Count("child init"), 2);
}

TEST_F(DialogTest, SpinnerHelpAndTabOrder) {
    ScriptScroll("SAMPLEDLG", kSampleSpinner, true, 3);
    ScriptScroll("SAMPLEDLG", kSampleSpinner, false);
    ScriptExpect("SAMPLEDLG", kSampleCounter, "text", "2");
    ScriptHelp("SAMPLEDLG", kSampleRemember);  // takes the focus: F1
    ScriptHelp("SAMPLEDLG", kSampleColoured);  // a static: context help
    ScriptPress("SAMPLEDLG", kSampleName, "tab");
    ScriptExpect("SAMPLEDLG", kSampleNotes, "focus");
    ScriptPress("SAMPLEDLG", kSampleNotes, "tab");  // the read-only edit is no tab stop
    ScriptExpect("SAMPLEDLG", kSampleSmall, "focus");
    // Going backwards has to skip the read-only edit as well and land on the notes.
    ScriptPress("SAMPLEDLG", kSampleSmall, "shift+tab");
    ScriptExpect("SAMPLEDLG", kSampleNotes, "focus");
    ScriptClick("SAMPLEDLG", IDOK);
    EXPECT_EQ(RunSample(), IDOK);
    EXPECT_EQ(Count("help 121"), 1);
    EXPECT_EQ(Count("help 153"), 1);
}

// Covers two kinds of bad script. Lines that parse but cannot be carried out must end the running
// dialog with a failure message, and malformed lines must already be refused on loading.
TEST_F(DialogTest, BadStepsFailWithAClearMessageInsteadOfHanging) {
    struct Case {
        const char* line;
        const char* expected;
    };
    // The cases rely on the state WM_INITDIALOG sets up: list 131 has rows 0 to 3, radio button
    // 112 is checked, and button 161 opens the child dialog.
    const Case cases[] = {
        {"click SAMPLEDLG 4242", "has no control 4242"},
        {"click NOSUCHDLG 1", "NOSUCHDLG"},
        {"select SAMPLEDLG 131 9", "has no row 9 (4 rows)"},
        {"select SAMPLEDLG 141 text \"Guru\"", "has no row \"Guru\""},
        {"check SAMPLEDLG 112 off", "a click cannot clear it"},
        {"click SAMPLEDLG 161\nclick SAMPLECHILD 999", "has no control 999"},  // unwinds both dialogs
        {"type SAMPLEDLG 131 \"x\"\nexpect SAMPLEDLG 131 text \"y\"",
         "expected control 131 of \"SAMPLEDLG\" to read \"y\""},
        // What was found, said as it is: the rows a list has, a control without rows.
        {"expect SAMPLEDLG 131 rows 9", "control 131 of \"SAMPLEDLG\" has 4 rows, not 9"},
        {"expect SAMPLEDLG 161 rows 1", "control 161 of \"SAMPLEDLG\" is a Button and holds no list of rows"},
    };
    for (const Case& c : cases) {
        // Starts each case afresh, so that the first failure read below belongs to this line and
        // not to an earlier one.
        ScriptClear();
        ui.ExpectFailures();
        ASSERT_TRUE(ScriptLoadText(c.line, "bad.txt")) << c.line;
        RunSample();
        MSG m;
        // A quit message left in the queue would end the modal loop of the next case before its
        // step could run.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {}  // the quit message the failure left
        ASSERT_FALSE(ScriptFailures().empty()) << c.line;
        EXPECT_NE(ScriptFailures()[0].find(c.expected), std::string::npos) << ScriptFailures()[0];
        EXPECT_EQ(FindScriptDialog("SAMPLEDLG"), nullptr);
        EXPECT_EQ(FindScriptDialog("SAMPLECHILD"), nullptr);
    }
    const char* malformed[] = {"click SAMPLEDLG",          "click SAMPLEDLG one",
                               "select SAMPLEDLG 131 -2",  "scroll SAMPLEDLG 151 sideways",
                               "expect SAMPLEDLG 1 shiny", "press SAMPLEDLG 1 nokey"};
    for (const char* line : malformed) {
        ScriptClear();
        ui.ExpectFailures();
        EXPECT_FALSE(ScriptLoadText(line, "bad.txt")) << line;
        ASSERT_FALSE(ScriptFailures().empty()) << line;
        // The message has to name the file and the line, and every one of these scripts is a
        // single line.
        EXPECT_NE(ScriptFailures()[0].find("bad.txt:1"), std::string::npos) << ScriptFailures()[0];
    }
    ScriptClear();
}

TEST_F(DialogTest, DialogItemNumbersAndButtons) {
    HWND dlg = CreateDialogParamA(SampleInstance(), "SAMPLEDLG", nullptr, SampleProc, 0);
    ASSERT_NE(dlg, nullptr);
    struct Case {
        const char* text;
        BOOL isSigned;
        BOOL translated;
        UINT value;
    };
    // Blanks around the number are accepted, but any other trailing character makes the whole text
    // invalid and the value 0. The limits depend on the sign flag: 4294967295 is the largest
    // unsigned value, and 2147483648 is one more than a signed value can hold.
    const Case cases[] = {
        {"42", FALSE, TRUE, 42},        {" -7 ", TRUE, TRUE, static_cast<UINT>(-7)},
        {"-7", FALSE, FALSE, 0},        {"12a", TRUE, FALSE, 0},
        {"", TRUE, FALSE, 0},           {"4294967295", FALSE, TRUE, 4294967295u},
        {"2147483648", TRUE, FALSE, 0},
    };
    for (const Case& c : cases) {
        SetDlgItemTextA(dlg, kSampleName, c.text);
        // Starts as neither TRUE nor FALSE, so the check below also fails if the call never writes
        // the flag.
        BOOL ok = -1;
        EXPECT_EQ(GetDlgItemInt(dlg, kSampleName, &ok, c.isSigned), c.value) << c.text;
        EXPECT_EQ(ok, c.translated) << c.text;
    }
    SetDlgItemInt(dlg, kSampleName, static_cast<UINT>(-12), TRUE);
    EXPECT_EQ(GetDlgItemInt(dlg, kSampleName, nullptr, TRUE), static_cast<UINT>(-12));
    CheckDlgButton(dlg, kSampleRemember, BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dlg, kSampleRemember), static_cast<UINT>(BST_CHECKED));
    CheckRadioButton(dlg, kSampleSmall, kSampleLarge, kSampleSmall);
    EXPECT_EQ(IsDlgButtonChecked(dlg, kSampleSmall), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dlg, kSampleMedium), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dlg, 4242), 0u);
    EXPECT_EQ(SendDlgItemMessageA(dlg, IDOK, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON, DLGC_DEFPUSHBUTTON);
    // The low word of the answer is the default button's id, and the high word holds a flag that
    // is not compared here.
    EXPECT_EQ(LOWORD(SendMessageA(dlg, DM_GETDEFID, 0, 0)), IDOK);
    // The default look follows the focus among push buttons and comes back to OK.
    auto type = [&](int id) {
        // The button kind takes up only the low bits of the style, so it has to be masked out
        // before comparing.
        return static_cast<DWORD>(GetWindowLongA(GetDlgItem(dlg, id), GWL_STYLE)) & BS_TYPEMASK;
    };
    SetFocus(GetDlgItem(dlg, IDCANCEL));
    EXPECT_EQ(type(IDCANCEL), static_cast<DWORD>(BS_DEFPUSHBUTTON));
    EXPECT_EQ(type(IDOK), static_cast<DWORD>(BS_PUSHBUTTON));
    SetFocus(GetDlgItem(dlg, kSampleMore));
    EXPECT_EQ(type(IDCANCEL), static_cast<DWORD>(BS_PUSHBUTTON));
    EXPECT_EQ(type(kSampleMore), static_cast<DWORD>(BS_DEFPUSHBUTTON));
    // An edit is no push button, so the default look returns to OK, the dialog's own default.
    SetFocus(GetDlgItem(dlg, kSampleName));
    EXPECT_EQ(type(kSampleMore), static_cast<DWORD>(BS_PUSHBUTTON));
    EXPECT_EQ(type(IDOK), static_cast<DWORD>(BS_DEFPUSHBUTTON));
    EXPECT_EQ(LOWORD(SendMessageA(dlg, DM_GETDEFID, 0, 0)), IDOK);
    // A list keeps its own scroll values up to date, as the frame's bar shows them.
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(GetDlgItem(dlg, kSampleSorted), SB_VERT, &si));
    // The range is zero-based, so four rows give a maximum of 3. A page of at least 4 means that
    // all rows fit and nothing is scrolled.
    EXPECT_EQ(si.nMax, 3);
    EXPECT_GE(si.nPage, 4u);
    EXPECT_EQ(si.nPos, 0);
    std::string dump = DumpDialog(dlg);
    EXPECT_NE(dump.find("dialog SAMPLEDLG"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Button 121 \"&Remember\" check checked"), std::string::npos) << dump;
    EXPECT_NE(dump.find("ListBox 131 \"\" rows=4 sel=1"), std::string::npos) << dump;
    DestroyWindow(dlg);
}

// A template backed by a class of the program, without a dialog procedure
// (as the importer's main window is), and the result of WM_NOTIFY.
LRESULT CALLBACK BackedProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // Without a dialog procedure, the dialog manager's messages go straight to the window class's
    // own procedure.
    if (m == WM_INITDIALOG) Log("backed init");
    if (m == WM_COMMAND) Log("backed command " + std::to_string(LOWORD(w)));
    if (m == WM_HELP) Log("backed help " + std::to_string(reinterpret_cast<HELPINFO*>(l)->iCtrlId));
    return DefWindowProcA(h, m, w, l);
}

// Tests the two result channels of a dialog procedure: the message result kept in the window, and
// the value handed to EndDialog.
INT_PTR CALLBACK NotifyProc(HWND dlg, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == 77u) {
        // The return value of a dialog procedure only says whether the message was handled. What
        // SendMessage returns to the sender has to be stored in DWLP_MSGRESULT.
        SetWindowLongPtrA(dlg, DWLP_MSGRESULT, 1234);
        return TRUE;
    }
    if (message == WM_INITDIALOG && lParam == 5) {
        EndDialog(dlg, 55);  // ends before the dialog is ever shown
        return TRUE;
    }
    return FALSE;
}

TEST_F(DialogTest, ClassBackedTemplateAndDialogResults) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = BackedProc;
    // The dialog manager keeps its data in the window's extra bytes, so a class that backs a
    // dialog must reserve this much.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.lpszClassName = "Backed";
    ASSERT_NE(RegisterClassExA(&wc), 0);
    static const DialogItemTemplate items[] = {
        {"Button", IDOK, "Close", BS_PUSHBUTTON | WS_TABSTOP, 10, 10, 40, 14},
        {"Static", 5, "Note", SS_LEFT, 60, 10, 30, 8},
    };
    static const DialogTemplate backed = {"BACKED",
                                          WS_POPUP | WS_CAPTION | WS_VISIBLE,
                                          10,
                                          10,
                                          100,
                                          40,
                                          "Backed window",
                                          "Tahoma",
                                          9,
                                          items,
                                          std::size(items),
                                          "Backed"};
    // The last field of the template names the class to use, which is why the call can do without
    // a dialog procedure.
    HWND h = CreateDialogIndirectParamA(nullptr, &backed, nullptr, nullptr, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(IsWindowVisible(h));
    EXPECT_EQ(Count("backed init"), 1);
    EXPECT_NE(GetDlgItem(h, IDOK), nullptr);
    ScriptClick("Backed window", IDOK);
    // The window has no cancel button, yet Escape still has to send command 2, IDCANCEL.
    ScriptPress("BACKED", IDOK, "escape");
    ScriptHelp("BACKED", 5);
    MSG m;
    // A modeless dialog has no loop of its own, so the test pumps messages until the script runs
    // out of steps. IsDialogMessageA has to see each message first, because it turns keys such as
    // Escape into commands.
    while (ScriptStepsLeft() > 0 && GetMessageA(&m, nullptr, 0, 0))
        if (!IsDialogMessageA(h, &m)) DispatchMessageA(&m);
    // The last steps may have posted messages that are still waiting, so the queue is emptied
    // before the log is checked.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        if (!IsDialogMessageA(h, &m)) DispatchMessageA(&m);
    EXPECT_EQ(Count("backed command 1"), 1);
    EXPECT_EQ(Count("backed command 2"), 1);
    EXPECT_EQ(Count("backed help 5"), 1);
    EXPECT_EQ(Count("backed command 1"), 1);  // the help click pressed nothing
    DestroyWindow(h);

    static const DialogTemplate plain = {"PLAIN", WS_POPUP | WS_CAPTION, 0, 0, 80, 30, "Plain", "MS Sans Serif", 8,
                                         items,   std::size(items)};
    HWND d = CreateDialogIndirectParamA(nullptr, &plain, nullptr, NotifyProc, 0);
    NMHDR nm{GetDlgItem(d, IDOK), IDOK, 77u};
    EXPECT_EQ(SendMessageA(d, WM_NOTIFY, IDOK, reinterpret_cast<LPARAM>(&nm)), 1234);
    // Code 78 is not handled by NotifyProc, so the result must be 0 and not the 1234 of the call
    // before.
    nm.code = 78u;
    EXPECT_EQ(SendMessageA(d, WM_NOTIFY, IDOK, reinterpret_cast<LPARAM>(&nm)), 0);
    DestroyWindow(d);
    // The parameter 5 makes NotifyProc end the dialog during WM_INITDIALOG. The modal call must
    // then return 55 without waiting for input.
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &plain, nullptr, NotifyProc, 5), 55);
    // A missing template is reported as -1 by the modal call and as a null handle by the modeless
    // one.
    EXPECT_EQ(DialogBoxParamA(SampleInstance(), "NOSUCHTEMPLATE", nullptr, NotifyProc, 0), -1);
    EXPECT_EQ(CreateDialogParamA(SampleInstance(), "NOSUCHTEMPLATE", nullptr, NotifyProc, 0), nullptr);
    // One control of an unknown class is enough to make the creation of the whole dialog fail.
    static const DialogItemTemplate badItems[] = {{"NoSuchClass", 5, "", 0, 0, 0, 10, 10}};
    static const DialogTemplate bad = {"BAD", WS_POPUP, 0, 0, 80, 30, "Bad", nullptr, 0, badItems, std::size(badItems)};
    EXPECT_EQ(CreateDialogIndirectParamA(nullptr, &bad, nullptr, NotifyProc, 0), nullptr);
}

TEST_F(DialogTest, SampleDialogRunsEndToEndUnderAScriptFileWithASnapshot) {
    ferrimo::test::TempWorkDir dir;
    std::string script = std::string(FERRIMO_SOURCE_DIR) + "/tests/platform/data/sample_dialog.txt";
    ASSERT_TRUE(ScriptLoadFile(script));
    EXPECT_EQ(RunSample(), IDOK);
    // Ending with OK is not enough: a step left over would mean that the dialog closed before the
    // script was through.
    EXPECT_EQ(ScriptStepsLeft(), 0u);
    EXPECT_TRUE(ScriptFinish());
    EXPECT_EQ(Count("child ok From the script"), 1);
    // The relative name is looked up in the current directory. Binary mode matters, because the
    // signature contains line end characters that text mode could change.
    std::ifstream png("sample.png", std::ios::binary);
    ASSERT_TRUE(png.good());
    // The string starts out filled with zeros, so a file shorter than 8 bytes fails the comparison
    // with the PNG signature.
    std::string head(8, '\0');
    png.read(head.data(), 8);
    EXPECT_EQ(head, std::string("\x89PNG\r\n\x1a\n", 8));
}

}  // namespace
