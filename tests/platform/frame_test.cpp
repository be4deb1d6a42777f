// The non-client frame: the caption shows the system-menu icon and the boxes
// the style asks for, the hit test finds them where they are drawn, and
// clicks on them do what the platform does (the boxes send their system
// commands, the system menu offers restore, minimise and close).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/script/script.h"
#include "platform/user/window_internal.h"
#include "platform/user/winuser_inspect.h"
#include "tests/fixtures/program_run.h"
#include "tests/fixtures/scripted.h"

namespace {

using ferrimo::test::RunMessageLoop;

std::vector<std::string> g_trace;

LRESULT CALLBACK TracingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    switch (m) {
        case WM_SYSCOMMAND: g_trace.push_back("syscommand " + std::to_string(w & 0xFFF0)); break;
        case WM_CLOSE: g_trace.push_back("close"); break;
        case WM_DESTROY: PostQuitMessage(0); return 0;
        default: break;
    }
    return DefWindowProcA(h, m, w, l);
}

class FrameTest : public ::testing::Test {
protected:
    FrameTest() {
        g_trace.clear();
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = TracingProc;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
        wc.lpszClassName = "Framed";
        RegisterClassExA(&wc);
    }
    static HWND Make(DWORD style, const char* caption = "Framed window") {
        return CreateWindowExA(0, "Framed", caption, style | WS_VISIBLE, 100, 100, 300, 200, nullptr, nullptr, nullptr,
                               nullptr);
    }
    // A point of the frame in window coordinates, as the client coordinates a script step takes.
    static POINT ClientPoint(HWND h, POINT inWindow) {
        RECT wr;
        GetWindowRect(h, &wr);
        POINT p{wr.left + inWindow.x, wr.top + inWindow.y};
        ScreenToClient(h, &p);
        return p;
    }
    ferrimo::test::ScriptedUi ui;
};

// Points of a 300-pixel-wide window's caption: where the icon, the minimise,
// maximise and close boxes sit, and the middle of the caption.
constexpr POINT kIcon{10, 11}, kMinimize{256, 11}, kMaximize{272, 11}, kClose{288, 11}, kMiddle{150, 11};

TEST_F(FrameTest, TheCaptionShowsTheBoxesItsStyleAsksForWhereTheHitTestFindsThem) {
    struct Part {
        POINT at;
        LRESULT hit;  // HTCAPTION: the caption's own colour shows there
    };
    struct Case {
        const char* what;
        DWORD style;
        std::vector<Part> parts;
    };
    const Case cases[] = {
        // The boxes close up to the right: without a maximise box the minimise
        // box takes its place.
        {"system menu and minimise box (the main window)",
         WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
         {{kIcon, HTSYSMENU},
          {kMinimize, HTCAPTION},
          {kMaximize, HTMINBUTTON},
          {kClose, HTCLOSE},
          {kMiddle, HTCAPTION}}},
        {"every box",
         WS_OVERLAPPEDWINDOW,
         {{kIcon, HTSYSMENU}, {kMinimize, HTMINBUTTON}, {kMaximize, HTMAXBUTTON}, {kClose, HTCLOSE}}},
        {"a caption without system menu (the path dialog)",
         WS_POPUP | WS_CAPTION | WS_MINIMIZEBOX,
         {{kIcon, HTCAPTION}, {kMaximize, HTCAPTION}, {kClose, HTCAPTION}, {kMiddle, HTCAPTION}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND h = Make(c.style, "");
        RECT wr;
        GetWindowRect(h, &wr);
        int width = 0, height = 0;
        std::vector<COLORREF> px = WindowSnapshotPixels(h, &width, &height);
        ASSERT_EQ(width, 300);
        auto hit = [&](int x, int y) { return SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(wr.left + x, wr.top + y)); };
        for (const Part& part : c.parts) {
            SCOPED_TRACE("x " + std::to_string(part.at.x));
            EXPECT_EQ(hit(part.at.x, part.at.y), part.hit);
            COLORREF shown = px[static_cast<size_t>(part.at.y) * width + part.at.x];
            if (part.hit == HTCAPTION)
                EXPECT_EQ(shown, GetSysColor(COLOR_ACTIVECAPTION));
            else
                EXPECT_NE(shown, GetSysColor(COLOR_ACTIVECAPTION));
        }
        EXPECT_EQ(hit(150, 100), HTCLIENT);
        EXPECT_EQ(hit(1, 100), HTBORDER);
        EXPECT_EQ(hit(-5, 100), HTNOWHERE);
        DestroyWindow(h);
    }
}

TEST_F(FrameTest, CaptionBoxesAndTheSystemMenuSendTheirCommands) {
    HWND h = Make(WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
    const POINT icon = ClientPoint(h, kIcon), minimize = ClientPoint(h, kMaximize), close = ClientPoint(h, kClose);
    const std::string minimized = "syscommand " + std::to_string(SC_MINIMIZE);
    const std::string restored = "syscommand " + std::to_string(SC_RESTORE);
    const std::string closed = "syscommand " + std::to_string(SC_CLOSE);
    // The minimise box; the system menu's Restore and Close.
    ScriptMouse("Framed window", minimize.x, minimize.y);
    ferrimo::test::ScriptCall([h] { EXPECT_TRUE(IsIconic(h)); });
    ScriptMouse("Framed window", icon.x, icon.y);
    ScriptChooseMenuText("Restore");
    ferrimo::test::ScriptCall([h] { EXPECT_FALSE(IsIconic(h)); });
    ScriptMouse("Framed window", icon.x, icon.y);
    ScriptChooseMenuText("Close");
    EXPECT_EQ(RunMessageLoop(), 0);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(g_trace, (std::vector<std::string>{minimized, restored, closed, "close"}));
    EXPECT_TRUE(ScriptFinish());

    // The close box.
    g_trace.clear();
    h = Make(WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
    ScriptMouse("Framed window", close.x, close.y);
    EXPECT_EQ(RunMessageLoop(), 0);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(g_trace, (std::vector<std::string>{closed, "close"}));

    // Only a minimised window can be restored.
    h = Make(WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
    ui.ExpectFailures();
    ScriptMouse("Framed window", icon.x, icon.y);
    ScriptChooseMenuText("Restore");
    RunMessageLoop();
    ASSERT_EQ(ui.Failures().size(), 1u);
    EXPECT_NE(ui.Failures()[0].find("disabled"), std::string::npos) << ui.Failures()[0];
}

}  // namespace
