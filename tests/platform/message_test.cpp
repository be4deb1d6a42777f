// The message loop: posting order, WM_QUIT, painting when the queue is empty,
// key translation, mouse input targets (capture, disabled windows, double clicks).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/script/script.h"
#include "platform/user/window_internal.h"
#include "tests/fixtures/scripted.h"

namespace {

using ferrimo::test::RunMessageLoop;

// EventProc appends to this log and the tests compare it whole, so both the wording and the order
// of entries matter. It outlives a single test, which is why SetUp clears it.
std::vector<std::string> g_events;

// Each entry begins with the window's title, so windows in one test need different titles to be
// told apart.
LRESULT CALLBACK EventProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // GetWindowTextA below asks the window for its title through these messages. They go straight
    // to the default procedure, or reading the title would enter this procedure again without end.
    if (m == WM_GETTEXT || m == WM_GETTEXTLENGTH) return DefWindowProcA(h, m, w, l);
    char text[32] = "";
    GetWindowTextA(h, text, sizeof text);
    std::string who = text;
    switch (m) {
        case WM_USER: g_events.push_back(who + " user " + std::to_string(w)); return 0;
        case WM_PAINT:
            g_events.push_back(who + " paint");
            // Nothing here calls BeginPaint, so the update region has to be cleared by hand;
            // otherwise the same WM_PAINT would keep coming back and the queue would never run
            // empty.
            ValidateRect(h, nullptr);
            return 0;
        case WM_CHAR: g_events.push_back(who + " char " + std::string(1, static_cast<char>(w))); return 0;
        case WM_LBUTTONDOWN:
            g_events.push_back(who + " down " + std::to_string(GET_X_LPARAM(l)) + "," +
                               std::to_string(GET_Y_LPARAM(l)));
            return 0;
        case WM_LBUTTONUP: g_events.push_back(who + " up"); return 0;
        case WM_LBUTTONDBLCLK: g_events.push_back(who + " dblclk"); return 0;
        case WM_DESTROY:
            // Only the window titled "main" ends the loop; destroying a child or a second window
            // posts no quit.
            if (who == "main") PostQuitMessage(3);
            return 0;
        default: return DefWindowProcA(h, m, w, l);
    }
}

class MessageTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_events.clear();
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = EventProc;
        wc.lpszClassName = "Events";
        ASSERT_NE(RegisterClassExA(&wc), 0);
        // The same structure is registered again with one style added. Only windows of this class
        // get WM_LBUTTONDBLCLK; those of "Events" get a second WM_LBUTTONDOWN instead.
        wc.style = CS_DBLCLKS;
        wc.lpszClassName = "EventsDbl";
        ASSERT_NE(RegisterClassExA(&wc), 0);
    }
    // The title serves twice: as the label in the log and as the name by which script steps find
    // the window.
    HWND Main(const char* cls = "Events") {
        return CreateWindowExA(0, cls, "main", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100, nullptr, nullptr, nullptr,
                               nullptr);
    }
    // As a member it is constructed before SetUp runs, so it is in place before the classes are
    // registered and any window is made.
    ferrimo::test::ScriptedUi ui;
};

TEST_F(MessageTest, LoopEndsOnQuitAfterPostedMessagesAndPaintComesLast) {
    HWND h = Main();
    PostMessageA(h, WM_USER, 1, 0);
    PostMessageA(h, WM_USER, 2, 0);
    PostMessageA(h, WM_CLOSE, 0, 0);  // destroys, WM_DESTROY posts the quit with code 3
    EXPECT_EQ(RunMessageLoop(), 3);
    // The window was shown (needs painting), but posted messages come before the paint;
    // once it is destroyed it is never painted.
    EXPECT_EQ(g_events, (std::vector<std::string>{"main user 1", "main user 2"}));
}

TEST_F(MessageTest, PaintArrivesWhenTheQueueIsEmpty) {
    HWND h = Main();
    PostMessageA(h, WM_USER, 1, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
    // Taking WM_PAINT with PM_REMOVE does not clear the update region; dispatching it does,
    // through ValidateRect in EventProc.
    DispatchMessageA(&msg);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));  // validated
    RECT r{10, 10, 20, 20};
    InvalidateRect(h, &r, TRUE);
    RECT update;
    BOOL erase = FALSE;
    EXPECT_TRUE(PeekWindowUpdate(h, &update, &erase));
    EXPECT_EQ(update.left, 10);
    EXPECT_TRUE(erase);
    // No paint has been dispatched since InvalidateRect, so it is the hiding that leaves the next
    // peek empty.
    ShowWindow(h, SW_HIDE);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));  // hidden windows are not painted
}

TEST_F(MessageTest, ShowingAWindowPaintsItsChildrenWhateverItsClipping) {
    HWND dlg = CreateWindowExA(0, "Events", "dlg", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 200, 100, nullptr, nullptr,
                               nullptr, nullptr);
    CreateWindowExA(0, "Events", "ctl", WS_CHILD | WS_VISIBLE, 5, 5, 50, 20, dlg, nullptr, nullptr, nullptr);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));  // hidden: nothing to paint
    ShowWindow(dlg, SW_SHOW);
    ferrimo::test::DispatchQueued();
    EXPECT_EQ(g_events, (std::vector<std::string>{"dlg paint", "ctl paint"}));  // parent first
    g_events.clear();
    InvalidateRect(dlg, nullptr, TRUE);  // clips its children: they keep their pixels
    ferrimo::test::DispatchQueued();
    EXPECT_EQ(g_events, (std::vector<std::string>{"dlg paint"}));
}

TEST_F(MessageTest, TypedTextArrivesAsCharactersWithShift) {
    HWND h = Main();
    // Keys go to the window with the focus, so the typing below relies on this.
    ASSERT_EQ(GetFocus(), h);
    ScriptText("main", "aB:1");
    ScriptMouse("main", 5, 5);  // the next step, so the loop goes on after the text
    PostMessageA(h, WM_USER, 9, 0);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0)) {
        // WM_CHAR is made here from the key messages; without this call the log would hold no
        // characters.
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        // Destroying "main" posts the quit that ends this loop. msg is a local copy, so it can
        // still be read after the dispatch.
        if (msg.message == WM_LBUTTONUP) DestroyWindow(h);
    }
    std::vector<std::string> chars;
    // Paint, user and mouse entries are dropped, leaving only the typed characters.
    for (auto& e : g_events)
        if (e.find("char") != std::string::npos) chars.push_back(e);
    EXPECT_EQ(chars, (std::vector<std::string>{"main char a", "main char B", "main char :", "main char 1"}));
}

TEST_F(MessageTest, MouseTargetsDisabledWindowsCaptureAndDoubleClicks) {
    HWND main = Main("EventsDbl");
    HWND child = CreateWindowExA(0, "Events", "child", WS_CHILD | WS_VISIBLE, 10, 10, 50, 20, main, nullptr, nullptr,
                                 nullptr);
    // The child sits at 10,10 in its parent, so 15,12 reaches it as 5,2.
    ScriptMouse("main", 15, 12);                       // on the child: child coordinates
    ScriptMouse("main", 80, 50, MouseAction::Double);  // the main class takes double clicks
    ScriptMouse("main", 12, 12, MouseAction::Double);  // the child's class does not
    MSG msg;
    int step = 0;
    while (GetMessageA(&msg, nullptr, 0, 0)) {
        DispatchMessageA(&msg);
        // One click gives one button-up and each double click two: 1 + 2 + 2 = 5.
        if (msg.message == WM_LBUTTONUP && ++step == 5) break;
    }
    EXPECT_EQ(g_events, (std::vector<std::string>{"main paint", "child paint", "child down 5,2", "child up",
                                                  "main down 80,50", "main up", "main dblclk", "main up",
                                                  "child down 2,2", "child up", "child down 2,2", "child up"}));
    // A disabled child lets the click through to its parent; with capture the
    // captured window gets it wherever it is.
    g_events.clear();
    EnableWindow(child, FALSE);
    ScriptMouse("main", 15, 12);
    while (GetMessageA(&msg, nullptr, 0, 0)) {
        DispatchMessageA(&msg);
        if (msg.message == WM_LBUTTONUP) break;
    }
    // Enabled again, so that the next click tests the capture alone. The point 100,60 lies outside
    // the 50 by 20 child, which still receives it, as 90,50.
    EnableWindow(child, TRUE);
    SetCapture(child);
    ScriptMouse("main", 100, 60);
    while (GetMessageA(&msg, nullptr, 0, 0)) {
        DispatchMessageA(&msg);
        if (msg.message == WM_LBUTTONUP) break;
    }
    EXPECT_EQ(g_events, (std::vector<std::string>{"main down 15,12", "main up", "child down 90,50", "child up"}));
}

TEST_F(MessageTest, BroadcastReachesEveryTopLevelWindow) {
    HWND a = Main();
    // Created without WS_VISIBLE: the broadcast must reach hidden top-level windows too.
    HWND b = CreateWindowExA(0, "Events", "second", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    (void)a;
    (void)b;
    DWORD_PTR result = 0;
    EXPECT_TRUE(SendMessageTimeoutA(HWND_BROADCAST, WM_USER, 4, 0, SMTO_NORMAL, 1000, &result));
    // No loop runs here, so the pending paint of "main" is not logged and the two entries are the
    // broadcast's.
    EXPECT_EQ(g_events.size(), 2u);
}

}  // namespace
