// Windows and classes: registration, creation order, destruction, window longs,
// subclassing, geometry, focus and the default procedure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/gdi_internal.h"
#include "platform/script/script.h"
#include "platform/user/dialog.h"
#include "platform/user/window_internal.h"
#include "platform/user/winuser_inspect.h"
#include "tests/fixtures/scripted.h"

namespace {

// The messages in the order they arrived. Tests clear it after setting up their windows, so that
// the creation entries do not get in the way.
std::vector<std::string> g_log;

// Reads the title by way of the window's own procedure. The buffer starts empty, so a handle that
// no longer works gives an empty name.
std::string Name(HWND h) {
    char text[64] = "";
    GetWindowTextA(h, text, sizeof text);
    return text;
}

LRESULT CALLBACK LoggingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // Name asks for the text from inside the handlers below, so these messages come back to this
    // procedure. They go straight on and leave no entry.
    if (m == WM_GETTEXT || m == WM_GETTEXTLENGTH) return DefWindowProcA(h, m, w, l);
    switch (m) {
        case WM_CREATE: {
            // The text is already there, without WM_SETTEXT.
            g_log.push_back("create " + Name(h));
            auto* cs = reinterpret_cast<CREATESTRUCTA*>(l);
            // The creation parameter is taken for a C string, so tests that use this class may
            // pass only text or null.
            if (cs->lpCreateParams) g_log.push_back(static_cast<const char*>(cs->lpCreateParams));
            break;
        }
        case WM_SETTEXT: g_log.push_back("settext"); break;
        case WM_DESTROY: g_log.push_back("destroy " + Name(h)); break;
        case WM_NCDESTROY: g_log.push_back("ncdestroy " + Name(h)); break;
        case WM_SETFOCUS: g_log.push_back("setfocus " + Name(h)); break;
        case WM_KILLFOCUS: g_log.push_back("killfocus " + Name(h)); break;
        case WM_HELP: g_log.push_back("help " + Name(h)); break;
        default: break;
    }
    // Each message still reaches the default procedure after it is logged. Closing, focus on
    // activation and passing help to the parent depend on that.
    return DefWindowProcA(h, m, w, l);
}

// Describes a class without registering it. The name is kept as a pointer, so the text must last
// until the registration.
WNDCLASSEXA ClassOf(const char* name, WNDPROC proc, int extra = 0) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = extra;
    wc.lpszClassName = name;
    // A system colour can stand in for a brush as its index plus one, because index 0 would
    // otherwise look like no brush at all.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(5 + 1));
    return wc;
}

class WindowTest : public ::testing::Test {
protected:
    // The class is registered anew for each test, which works only because the classes of the test
    // before are gone by then. Its 8 extra bytes serve the window-long tests.
    void SetUp() override {
        g_log.clear();
        WNDCLASSEXA wc = ClassOf("Logger", LoggingProc, 8);
        ASSERT_NE(RegisterClassExA(&wc), 0);
    }
    // The parent argument means the owner here, since the styles used are not WS_CHILD.
    HWND Top(const char* text, DWORD style = WS_OVERLAPPEDWINDOW, HWND owner = nullptr) {
        return CreateWindowExA(0, "Logger", text, style, 10, 20, 300, 200, owner, nullptr, nullptr, nullptr);
    }
    HWND Child(HWND parent, const char* text, int id, int x = 0, int y = 0, int w = 50, int h = 20) {
        // For a child window the menu argument carries the control's number, hence the cast of an
        // integer to a menu handle.
        return CreateWindowExA(0, "Logger", text, WS_CHILD | WS_VISIBLE, x, y, w, h, parent,
                               reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    }
    ferrimo::test::ScriptedUi ui;
};

TEST_F(WindowTest, RegistrationFailsOnRequestAndOnDuplicates) {
    WNDCLASSEXA wc = ClassOf("Ferrimo", LoggingProc);
    // The name is given in lower case and still stops "Ferrimo", as class names ignore case. The
    // flag covers the extended call only.
    FailClassRegistration("ferrimo", kFailRegisterClassEx);
    EXPECT_EQ(RegisterClassExA(&wc), 0);
    WNDCLASSA plain{};
    plain.lpfnWndProc = LoggingProc;
    plain.lpszClassName = "Ferrimo";
    EXPECT_NE(RegisterClassA(&plain), 0);  // the older call still works
    EXPECT_EQ(RegisterClassA(&plain), 0);  // but not twice
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));

    // With both calls blocked the class never exists, so the window creation at the end fails for
    // want of a class.
    FailClassRegistration("Other", kFailRegisterClassEx | kFailRegisterClass);
    WNDCLASSEXA other = ClassOf("Other", LoggingProc);
    EXPECT_EQ(RegisterClassExA(&other), 0);
    plain.lpszClassName = "Other";
    EXPECT_EQ(RegisterClassA(&plain), 0);
    EXPECT_EQ(CreateWindowExA(0, "Other", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(WindowTest, CreationCanBeMadeToFail) {
    FailWindowCreation("Path dialog");
    EXPECT_EQ(Top("Path dialog"), nullptr);
    // An empty log shows that the refusal comes before WM_CREATE, so a procedure has nothing to
    // clean up.
    EXPECT_TRUE(g_log.empty());  // no message reached the procedure
    EXPECT_NE(Top("Main"), nullptr);
    // The same title worked just above. This time the request matches the class, so the title no
    // longer matters.
    FailWindowCreation("logger");  // by class, ignoring case
    EXPECT_EQ(Top("Main"), nullptr);
}

TEST_F(WindowTest, TextIsStoredBeforeCreateAndCreationParameterArrives) {
    char param[] = "param";
    HWND h = CreateWindowExA(0, "Logger", "Main", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, nullptr, param);
    ASSERT_NE(h, nullptr);
    // A title sent by WM_SETTEXT would have left a "settext" entry before or between these two.
    EXPECT_EQ(g_log, (std::vector<std::string>{"create Main", "param"}));
    EXPECT_TRUE(SetWindowTextA(h, "Renamed"));
    EXPECT_EQ(Name(h), "Renamed");
    char small[4];
    // Four bytes hold 3 characters and the terminator, and the result counts the characters only.
    EXPECT_EQ(GetWindowTextA(h, small, sizeof small), 3);  // cut to the caller's size
    EXPECT_STREQ(small, "Ren");
}

TEST_F(WindowTest, DestroySendsDestroyParentFirstAndNcDestroyChildrenFirst) {
    HWND owner = Top("owner");
    // Owned, not a child: it lives outside the owner's area but has to go when the owner goes.
    HWND owned = Top("owned", WS_POPUP, owner);
    HWND child = Child(owner, "child", 5);
    Child(child, "grandchild", 6);
    g_log.clear();
    ASSERT_TRUE(DestroyWindow(owner));
    // The owned window is finished completely before the owner hears anything. Then WM_DESTROY
    // runs down the tree, while the children still exist, and WM_NCDESTROY runs back up, so a
    // parent is the last to go. The names are still readable in the final message.
    EXPECT_EQ(g_log, (std::vector<std::string>{"destroy owned", "ncdestroy owned", "destroy owner", "destroy child",
                                               "destroy grandchild", "ncdestroy grandchild", "ncdestroy child",
                                               "ncdestroy owner"}));
    for (HWND h : {owner, owned, child}) EXPECT_FALSE(IsWindow(h));
}

// A window that destroys itself in its own handler and then goes on using its
// state: the window stays allocated until the handler returns, and the stale
// handle fails every later call.
struct SelfState {
    int destroyed = 0;
};
LRESULT CALLBACK SelfDestroyProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // The state belongs to the window: it is made on creation, kept in slot 0 and deleted in
    // WM_DESTROY.
    if (m == WM_CREATE) SetWindowLongPtrA(h, 0, reinterpret_cast<LONG_PTR>(new SelfState));
    if (m == WM_DESTROY) {
        auto* s = reinterpret_cast<SelfState*>(GetWindowLongPtrA(h, 0));
        delete s;
        // The slot is emptied together with the delete, so no later message can find a pointer to
        // freed memory.
        SetWindowLongPtrA(h, 0, 0);
    }
    if (m == WM_USER) {
        // Destruction is not put off: WM_DESTROY runs inside this call, and the state is already
        // deleted when the next line starts.
        DestroyWindow(h);
        // After its own destruction the handler may still ask; the answers are failures.
        EXPECT_FALSE(IsWindow(h));
        EXPECT_EQ(GetWindowLongPtrA(h, 0), 0);
        EXPECT_FALSE(SetWindowTextA(h, "x"));
        // The message does not come back into this procedure. A send to a dead handle just gives
        // 0.
        EXPECT_EQ(SendMessageA(h, WM_USER + 1, 0, 0), 0);
        // The sender must still receive this value, although the window has gone in the meantime.
        return 7;
    }
    return DefWindowProcA(h, m, w, l);
}

TEST_F(WindowTest, WindowDestroyingItselfInItsHandlerIsSafe) {
    WNDCLASSEXA wc = ClassOf("SelfDestroy", SelfDestroyProc, 4);  // 4 bytes hold a pointer here too
    ASSERT_NE(RegisterClassExA(&wc), 0);
    HWND h = CreateWindowExA(0, "SelfDestroy", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(SendMessageA(h, WM_USER, 0, 0), 7);
    EXPECT_FALSE(IsWindow(h));
    // A new window never gets the old handle.
    HWND again = CreateWindowExA(0, "SelfDestroy", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(again, h);
    // A post to the old handle is refused at once instead of waiting in the queue for a window
    // that is gone.
    EXPECT_FALSE(PostMessageA(h, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(WindowTest, WindowLongsAndExtraSlots) {
    HWND h = Top("t");
    HWND c = Child(h, "c", 1234);
    EXPECT_EQ(GetDlgCtrlID(c), 1234);
    EXPECT_EQ(GetWindowLongA(c, GWL_ID), 1234);
    EXPECT_EQ(GetParent(c), h);
    // The value needs more than 32 bits, yet offset 4 must keep all of it. Offsets here name slots
    // and are not byte positions, or the write would run past the 8 extra bytes and the slot at 0
    // could not stay separate.
    SetWindowLongPtrA(h, 4, static_cast<LONG_PTR>(0x123456789AB));
    EXPECT_EQ(GetWindowLongPtrA(h, 4), static_cast<LONG_PTR>(0x123456789AB));
    EXPECT_EQ(GetWindowLongPtrA(h, 0), 0);  // slots are independent
    EXPECT_EQ(GetWindowLongPtrA(h, 8), 0);  // past the 8 extra bytes
    // Zero is also what an unused slot gives, so only the last error tells a bad offset from an
    // empty slot.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
    SetWindowLongPtrA(h, GWLP_USERDATA, 99);
    EXPECT_EQ(GetWindowLongPtrA(h, GWLP_USERDATA), 99);
    EXPECT_TRUE(GetWindowLongA(c, GWL_STYLE) & WS_CHILD);
}

std::vector<std::string> g_keys;
WNDPROC g_oldProc = nullptr;
// Stands in front of the window's own procedure: it sees a key first and decides whether the old
// procedure gets it.
LRESULT CALLBACK KeySubclass(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_KEYDOWN) {
        g_keys.push_back("subclass " + std::to_string(w));
        if (w == VK_RETURN) {  // swallowed; it closes the window
            // Posted, not sent: the window is closed by a later turn of the message loop, after
            // this handler has returned.
            PostMessageA(h, WM_CLOSE, 0, 0);
            return 0;
        }
    }
    // The saved procedure must be set before a message arrives here. The test stores it in the
    // same statement that installs this one and pumps messages only afterwards.
    return CallWindowProcA(g_oldProc, h, m, w, l);
}
LRESULT CALLBACK KeyOwnProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_KEYDOWN) g_keys.push_back("own " + std::to_string(w));
    return DefWindowProcA(h, m, w, l);
}

TEST_F(WindowTest, SubclassedWindowSeesItsKeysFirst) {
    WNDCLASSEXA wc = ClassOf("KeyWin", KeyOwnProc);
    ASSERT_NE(RegisterClassExA(&wc), 0);
    HWND h = CreateWindowExA(0, "KeyWin", "Keys", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                             nullptr, nullptr);
    g_oldProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(KeySubclass)));
    EXPECT_EQ(g_oldProc, KeyOwnProc);
    EXPECT_EQ(GetFocus(), h);  // showing activated it, and activation focused it
    // Drops anything logged while the window was created and shown, so only the scripted keys
    // count.
    g_keys.clear();
    ScriptKey("Keys", "a");
    ScriptKey("Keys", "return");
    MSG msg;
    // IsWindow comes first because closing this window posts no quit message. Once it is gone,
    // GetMessageA has nothing more to wait for.
    while (IsWindow(h) && GetMessageA(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // The letter passes through both procedures as 65, the code of the A key. Return, 13, stops in
    // the subclass and has no "own" entry.
    EXPECT_EQ(g_keys, (std::vector<std::string>{"subclass 65", "own 65", "subclass 13"}));
}

TEST_F(WindowTest, FrameAndCoordinates) {
    HWND h = CreateWindowExA(0, "Logger", "Frame", WS_CAPTION | WS_SYSMENU, 100, 50, 300, 200, nullptr, nullptr,
                             nullptr, nullptr);
    RECT w, c;
    GetWindowRect(h, &w);
    GetClientRect(h, &c);
    // The frame is what the window has beyond its client area. Left and right share the extra
    // width equally, and the extra height less one bottom border is the top.
    int side = ((w.right - w.left) - c.right) / 2;
    int top = ((w.bottom - w.top) - c.bottom) - side;
    EXPECT_EQ(side, kFrameBorder);  // equal side and bottom borders, caption on top
    EXPECT_EQ(top, kFrameBorder + kCaptionHeight);
    HWND child = Child(h, "c", 1, 10, 20, 40, 30);
    RECT cr;
    GetWindowRect(child, &cr);
    // A child's position counts from the parent's client corner, so the frame lies between: 100 +
    // side + 10 across and 50 + top + 20 down.
    EXPECT_EQ(cr.left, 100 + side + 10);
    EXPECT_EQ(cr.top, 50 + top + 20);
    POINT p{0, 0};
    // The child's own corner goes to the screen and back into the parent's client area, which must
    // give the position it was created with.
    ClientToScreen(child, &p);
    ScreenToClient(h, &p);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 20);
    MoveWindow(child, 5, 6, 70, 80, TRUE);
    GetClientRect(child, &cr);
    // The child has no frame, so its client area is the full size it was moved to.
    EXPECT_EQ(cr.right, 70);
    EXPECT_EQ(cr.bottom, 80);
    WINDOWPLACEMENT wp{};
    ShowWindow(h, SW_MAXIMIZE);
    GetWindowPlacement(h, &wp);
    // 3 is the show state for maximized, and 2, further down, the one for minimized.
    EXPECT_EQ(wp.showCmd, 3u);
    ShowWindow(h, SW_MINIMIZE);
    GetWindowPlacement(h, &wp);
    EXPECT_EQ(wp.showCmd, 2u);
}

TEST_F(WindowTest, FocusMessagesAndDisabledWindows) {
    // Visible from the start, so it is activated and has the focus when a takes it. That is where
    // "killfocus top" comes from.
    HWND h = Top("top", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND a = Child(h, "a", 1);
    HWND b = Child(h, "b", 2);
    g_log.clear();
    SetFocus(a);
    SetFocus(b);
    // The window that loses the focus is told before the one that gets it.
    EXPECT_EQ(g_log, (std::vector<std::string>{"killfocus top", "setfocus a", "killfocus a", "setfocus b"}));
    HWND c = Child(h, "c", 3);
    SetFocus(c);
    g_log.clear();
    DestroyWindow(c);  // the focus window hears that it loses the focus
    EXPECT_EQ(g_log, (std::vector<std::string>{"killfocus c", "destroy c", "ncdestroy c"}));
    // The focus goes nowhere after the window is destroyed. It is not handed to a sibling or to
    // the parent.
    EXPECT_EQ(GetFocus(), nullptr);
    SetFocus(b);
    // The result tells whether the window was disabled before the call, not whether the call
    // worked: FALSE the first time, TRUE when it is enabled again.
    EXPECT_EQ(EnableWindow(b, FALSE), FALSE);  // was enabled
    EXPECT_EQ(GetFocus(), nullptr);            // a disabled window loses the focus
    EXPECT_FALSE(IsWindowEnabled(b));
    EXPECT_EQ(EnableWindow(b, TRUE), TRUE);
    // The top-level window disabled: nothing in it can take the focus.
    EnableWindow(h, FALSE);
    // The child itself is enabled. It is refused because the window above it is not.
    EXPECT_EQ(SetFocus(a), nullptr);
    EXPECT_NE(GetFocus(), a);
}

TEST_F(WindowTest, HelpGoesToTheParentAndThenTheOwner) {
    HWND owner = Top("owner");
    HWND dialog = Top("dialog", WS_POPUP, owner);
    HWND control = Child(dialog, "control", 7);
    // Names the control as the origin and its number 7. The same structure travels with the
    // message to each receiver.
    HELPINFO info{sizeof info, HELPINFO_WINDOW, 7, control, 0, POINT{0, 0}};
    g_log.clear();
    SendMessageA(control, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    // No window answers, so the default procedure passes the message on: from the control to its
    // parent, and from the dialog, which has no parent, to its owner.
    EXPECT_EQ(g_log, (std::vector<std::string>{"help control", "help dialog", "help owner"}));
}

BOOL CALLBACK CollectNames(HWND h, LPARAM l) {
    reinterpret_cast<std::vector<std::string>*>(l)->push_back(Name(h));
    // Returning TRUE keeps the enumeration going; FALSE would end it after the first name.
    return TRUE;
}

TEST_F(WindowTest, RelationsAndZOrder) {
    HWND top = Top("top");
    HWND a = Child(top, "a", 1);
    HWND b = Child(top, "b", 2);
    HWND c = Child(b, "c", 3);
    EXPECT_EQ(GetWindow(top, GW_CHILD), a);  // creation order is the tab order
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), nullptr);
    EXPECT_EQ(GetAncestor(c, GA_ROOT), top);
    // A top-level window has the desktop as its parent for this query, where GetParent would give
    // an owner or null.
    EXPECT_EQ(GetAncestor(top, GA_PARENT), GetDesktopWindow());
    EXPECT_TRUE(IsChild(top, c));
    std::vector<std::string> names;
    EnumChildWindows(top, CollectNames, reinterpret_cast<LPARAM>(&names));
    // The enumeration goes through all levels, not just direct children: c belongs to b and comes
    // right after it.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
    SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(top, GW_CHILD), b);
    // The second argument is the window to stand behind, so the order is a, b again after b had
    // been brought to the front.
    SetWindowPos(b, a, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);  // after a
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    // The topmost window under a point; the point in the overlap hits the first in z-order.
    MoveWindow(a, 0, 0, 100, 100, TRUE);
    // The two children cover 0 to 100 and 50 to 150, so the point 60, 60 lies in both and the
    // order decides.
    MoveWindow(b, 50, 50, 100, 100, TRUE);
    // A hidden window cannot be hit by a point, so the parent is shown first. SW_SHOWNA does this
    // without activating it.
    ShowWindow(top, SW_SHOWNA);
    POINT p{60, 60};
    ClientToScreen(top, &p);
    EXPECT_EQ(WindowFromPoint(p), a);
    EXPECT_EQ(FindWindowA("logger", "top"), top);
    EXPECT_EQ(FindWindowA(nullptr, "a"), nullptr);  // children are not top-level windows
}

TEST_F(WindowTest, CloseDestroysThroughTheDefaultProcedure) {
    HWND h = Top("closing");
    // LoggingProc has no case for WM_CLOSE, so the destruction is the work of the default
    // procedure alone.
    SendMessageA(h, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(h));
}

// A live display gives its screen's size: the desktop, the metrics and the
// centring of dialogs follow; sizes beyond the bitmap limits are brought in.
TEST(Screen, TheDesktopTakesTheSizeALiveDisplayGives) {
    ferrimo::test::ScriptedUi ui;
    struct Restore {
        // The screen size is shared by the whole process. A destructor puts it back even when an
        // assertion leaves the test early.
        ~Restore() { SetScreenSize(kScreenWidth, kScreenHeight); }
    } restore;
    SetScreenSize(1280, 1024);
    RECT desk;
    GetWindowRect(GetDesktopWindow(), &desk);
    EXPECT_EQ(desk.right, 1280);
    EXPECT_EQ(desk.bottom, 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1024);
    // The template places the dialog at 0, 0; DS_CENTER must override that. Its size is in dialog
    // units, so the test looks at the middle and not at the edges.
    static const DialogTemplate centred = {
        "CENTRED", WS_POPUP | WS_CAPTION | DS_CENTER | WS_VISIBLE, 0, 0, 100, 50, "Centred", nullptr, 0, nullptr, 0};
    HWND dialog = CreateDialogIndirectParamA(nullptr, &centred, nullptr, nullptr, 0);
    ASSERT_NE(dialog, nullptr);
    RECT r;
    GetWindowRect(dialog, &r);
    // Half of 1280 is 640 and half of 1024 is 512. The margin of 1 allows for a size or a
    // remainder that does not halve evenly.
    EXPECT_NEAR((r.left + r.right) / 2, 640, 1);
    EXPECT_NEAR((r.top + r.bottom) / 2, 512, 1);
    int w = 0, h = 0;
    // The picture of the screen must change its size together with the metrics, or drawing and
    // measuring would disagree.
    ScreenSnapshotPixels(&w, &h);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 1024);
    // Each side is limited by itself: 0 is raised to 1, so the screen is never empty, and 1048576
    // is brought down to the largest side allowed.
    SetScreenSize(0, 1 << 20);
    EXPECT_EQ(ScreenWidth(), 1);
    EXPECT_EQ(ScreenHeight(), kMaxScreenSide);
}

}  // namespace
