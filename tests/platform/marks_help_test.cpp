// What shows where the keyboard is and what Return does, and help that
// cannot be shown: the default frame marks the button Return presses (the
// focused push button, else the dialog's default one or OK), the focused tab
// control shows its focus rectangle round the selected tab, and a help
// request for a help file that is missing tells the user so (a line of the
// scripted user headless, the help engine's box live).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/comctl/commonctl.h"
#include "platform/liveuser.h"
#include "platform/script/dlgscript.h"
#include "platform/script/script.h"
#include "platform/user/winuser_inspect.h"
#include "tests/fixtures/scripted.h"

namespace {

constexpr int kEditId = 1001, kBrowseId = 1002;

// A dialog like the path dialog: an edit, and push buttons none of which is
// the template's default.
const DialogItemTemplate kItems[] = {
    {"Edit", kEditId, "C:\\Noctivue", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 40, 10, 150, 12},
    {"Button", kBrowseId, "Browse", BS_PUSHBUTTON | WS_TABSTOP, 7, 9, 29, 14},
    {"Button", IDOK, "OK", BS_PUSHBUTTON | WS_TABSTOP, 100, 40, 40, 14},
    {"Button", IDCANCEL, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 150, 40, 40, 14},
};
const DialogTemplate kDialog{"MARKSDLG",
                             WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_SETFONT,
                             20,
                             20,
                             200,
                             60,
                             "Marks",
                             "MS Sans Serif",
                             8,
                             kItems,
                             std::size(kItems)};

std::vector<int> g_commands;

// The buttons pressed (the edit's notices aside).
INT_PTR CALLBACK MarksProc(HWND, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) != kEditId)
        g_commands.push_back(LOWORD(wParam));
    return message == WM_INITDIALOG;
}

bool ShowsDefault(HWND button) {
    return (static_cast<DWORD>(GetWindowLongA(button, GWL_STYLE)) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
}

TEST(DefaultFrame, MarksTheButtonReturnPresses) {
    ferrimo::test::ScriptedUi ui;
    g_commands.clear();
    HWND dialog = CreateDialogIndirectParamA(nullptr, &kDialog, nullptr, MarksProc, 0);
    ASSERT_TRUE(dialog);
    HWND edit = GetDlgItem(dialog, kEditId), browse = GetDlgItem(dialog, kBrowseId), ok = GetDlgItem(dialog, IDOK),
         cancel = GetDlgItem(dialog, IDCANCEL);
    // The focus in the edit: OK, which Return presses, shows the frame.
    SetFocus(edit);
    EXPECT_TRUE(ShowsDefault(ok));
    EXPECT_FALSE(ShowsDefault(browse));
    UpdateWindow(ok);
    EXPECT_EQ(WindowPixel(ok, 0, 0), RGB(0, 0, 0));
    // A push button with the focus takes the frame and Return presses it.
    SetFocus(browse);
    EXPECT_TRUE(ShowsDefault(browse));
    EXPECT_FALSE(ShowsDefault(ok));
    ScriptPostKey(VK_RETURN, true);
    ScriptPostKey(VK_RETURN, false);
    ferrimo::test::DispatchQueued(dialog);
    EXPECT_EQ(g_commands, std::vector<int>{kBrowseId});
    // Back in the edit, OK shows it again and Return presses it.
    SetFocus(edit);
    EXPECT_TRUE(ShowsDefault(ok));
    EXPECT_FALSE(ShowsDefault(browse) || ShowsDefault(cancel));
    ScriptPostKey(VK_RETURN, true);
    ScriptPostKey(VK_RETURN, false);
    ferrimo::test::DispatchQueued(dialog);
    EXPECT_EQ(g_commands, (std::vector<int>{kBrowseId, IDOK}));
    // A default the dialog names goes with the frame.
    SendMessageA(dialog, DM_SETDEFID, IDCANCEL, 0);
    EXPECT_TRUE(ShowsDefault(cancel));
    EXPECT_FALSE(ShowsDefault(ok));
    SetFocus(browse);
    SetFocus(edit);
    EXPECT_TRUE(ShowsDefault(cancel));
    EXPECT_FALSE(ShowsDefault(ok) || ShowsDefault(browse));
    DestroyWindow(dialog);
}

TEST(DefaultFrame, AWindowOfTheProgramsClassWithTheFocusItselfShowsItOnOk) {
    // The importer's main window: a class of its own behind a template, whose
    // procedure leaves the focus on the window itself; Return presses OK.
    ferrimo::test::ScriptedUi ui;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.lpszClassName = "MarksMain";
    ASSERT_TRUE(RegisterClassExA(&wc));
    DialogTemplate main = kDialog;
    main.name = "MARKSMAIN";
    main.className = "MarksMain";
    HWND window = CreateDialogIndirectParamA(nullptr, &main, nullptr, nullptr, 0);
    ASSERT_TRUE(window);
    SetFocus(GetDlgItem(window, kBrowseId));
    EXPECT_FALSE(ShowsDefault(GetDlgItem(window, IDOK)));
    SetFocus(window);
    EXPECT_EQ(GetFocus(), window);
    EXPECT_TRUE(ShowsDefault(GetDlgItem(window, IDOK)));
    EXPECT_FALSE(ShowsDefault(GetDlgItem(window, kBrowseId)));
    DestroyWindow(window);
}

TEST(TabFocus, TheFocusedTabControlShowsItsFocusRectangleOnTheSelectedTab) {
    ferrimo::test::ScriptedUi ui;
    HWND frame = CreateWindowExA(0, "#32770", "Tabs", WS_POPUP | WS_VISIBLE, 10, 10, 300, 200, nullptr, nullptr,
                                 nullptr, nullptr);
    HWND tabs = CreateWindowExA(0, WC_TABCONTROLA, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 5, 280, 180, frame,
                                reinterpret_cast<HMENU>(5), nullptr, nullptr);
    for (const char* name : {"Locations", "Instruments"}) {
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<char*>(name);
        SendMessageA(tabs, TCM_INSERTITEMA, static_cast<WPARAM>(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0)),
                     reinterpret_cast<LPARAM>(&item));
    }
    SendMessageA(tabs, TCM_SETCURSEL, 0, 0);
    // The pixels along the line where the selected tab's focus rectangle runs
    // (its top, inside the tab's edges).
    auto line = [&](int tab) {
        UpdateWindow(tabs);
        RECT r{};
        SendMessageA(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(tab), reinterpret_cast<LPARAM>(&r));
        std::vector<COLORREF> px;
        for (int x = r.left + 2; x < r.right - 2; ++x) px.push_back(WindowPixel(tabs, x, r.top + 1));
        return px;
    };
    const std::vector<COLORREF> plain = line(0);
    SetFocus(tabs);
    EXPECT_NE(line(0), plain);
    // Right switches the tab, and the rectangle goes with it.
    SendMessageA(tabs, WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 1);
    const std::vector<COLORREF> focused = line(1);
    SetFocus(nullptr);
    EXPECT_NE(line(1), focused);
    DestroyWindow(frame);
}

TEST(Help, AMissingHelpFileIsALineOfTheScriptedUser) {
    ferrimo::test::ScriptedUi ui;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(WinHelpA(nullptr, "C:\\prog\\ferrimo.hlp", HELP_CONTEXT, 100));
    EXPECT_TRUE(WinHelpA(nullptr, "/no/such/folder/noctivue2.hlp", HELP_CONTENTS, 0));
    EXPECT_TRUE(WinHelpA(nullptr, "C:\\prog\\ferrimo.hlp", HELP_QUIT, 0));  // nothing to show
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[help] Cannot find the ferrimo.hlp file.\n[help] Cannot find the noctivue2.hlp file.\n");
    EXPECT_EQ(RecordedHelpCalls().size(), 3u);
    EXPECT_TRUE(RecordedMessageBoxes().empty());
}

TEST(Help, TheLiveBoxSaysSoOverTheWindowThatAsked) {
    ferrimo::test::ScriptedUi ui;
    HWND owner = CreateWindowExA(0, "#32770", "Asker", WS_POPUP | WS_CAPTION | WS_VISIBLE, 40, 60, 300, 200, nullptr,
                                 nullptr, nullptr, nullptr);
    ScriptExpect("LIVEBOX", kLiveBoxText, "text", "Cannot find the ferrimo.hlp file.");
    ScriptExpect("LIVEBOX", kNoControl, "caption", "Help");
    class Centred : public ScriptStep {
    public:
        explicit Centred(HWND owner) : owner_(owner) { text = "centred"; }
        bool Perform(std::string* error) override {
            HWND box = FindScriptDialog("LIVEBOX");
            RECT b{}, o{};
            GetWindowRect(box, &b);
            GetWindowRect(owner_, &o);
            if (std::abs((b.left + b.right) - (o.left + o.right)) > 1 ||
                std::abs((b.top + b.bottom) - (o.top + o.bottom)) > 1) {
                *error = "the box is not centred on its owner";
                return false;
            }
            return true;
        }

    private:
        HWND owner_;
    };
    ScriptAdd(std::make_unique<Centred>(owner));
    ScriptClick("LIVEBOX", IDOK);
    ShowHelpBoxLive(owner, "Cannot find the ferrimo.hlp file.");
    EXPECT_TRUE(RecordedMessageBoxes().empty());  // the help engine's, not the program's
    DestroyWindow(owner);
}

}  // namespace
