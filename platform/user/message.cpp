// The message queue and loop: sent and posted messages, the input the player
// queues (its target decided when it is retrieved, as the hardware queue
// does), the quit flag, WM_PAINT when nothing else waits, then WM_TIMER of
// the timers that are due, keyboard state and translation of keys to
// characters. With nothing to do, the loop asks the interaction hooks to wait
// for input.
#include <algorithm>
#include <cstdio>
#include <deque>

#include "platform/kernel/interaction.h"
#include "platform/kernel/layerinit.h"
#include "platform/user/scrollbar.h"
#include "platform/user/winstate_internal.h"

namespace winstate {
namespace {

// Holds the state behind the message loop: posted messages, raw input events, the quit flag,
// timers, and the held and toggled keys. QueueInput stores events without a target; GetMessageA
// and PeekMessageA call Retrieve, which turns the front event into a message through ResolveInput
// and updates keys, cursor and activation on the way. TranslateMessage posts characters back into
// the same queue, and DispatchMessageA hands a message to its window. SendMessageA bypasses the
// queues and calls the window procedure at once, so window code can run, and destroy windows, in
// the middle of a retrieval.
struct InputEvent {
    UINT message;  // WM_MOUSEMOVE, WM_LBUTTONDOWN, ..., WM_MOUSEWHEEL, WM_KEYDOWN, WM_KEYUP
    POINT pt;
    UINT vk;  // the key; for WM_MOUSEWHEEL the wheel's turn (a signed multiple of WHEEL_DELTA)
    bool secondClick;
};

// A timer is identified by hwnd and id together, so two windows can use the same id. WM_TIMER is
// never stored; Retrieve makes it from this record when the timer is due.
struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT elapse;
    TIMERPROC proc;
    DWORD due;  // on the timer clock
};

std::deque<MSG> g_posted;
std::deque<InputEvent> g_input;
// Kept apart from g_posted so that messages already posted are delivered before WM_QUIT.
bool g_quit = false;
int g_exitCode = 0;
// Message time is a counter of its own that Stamp advances, separate from the clock that timers
// use.
DWORD g_time = 1000;
// Where the cursor was when the last message was retrieved, for GetMessagePos; g_cursor follows
// the input itself.
POINT g_lastPos{kScreenWidth / 2, kScreenHeight / 2};
POINT g_cursor{kScreenWidth / 2, kScreenHeight / 2};
// Indexed by virtual key, with the mouse buttons under VK_LBUTTON, VK_RBUTTON and VK_MBUTTON.
bool g_keys[256] = {};
bool g_toggled[256] = {};
HWND g_lastClickWindow = nullptr;
UINT g_lastClickButton = 0;
// Set by MarkNextDownAsSecondClick and used up by the next button press that QueueInput receives.
bool g_nextDownIsSecond = false;
HWND g_lastPaint = nullptr;
int g_paintRepeats = 0;
// Counts passes of GetMessageA since the queue last ran dry; kRunawayLimit bounds it.
unsigned long g_sinceIdle = 0;
constexpr unsigned long kRunawayLimit = 2000000;
constexpr int kPaintRepeatLimit = 200;
std::vector<Timer> g_timers;
UINT_PTR g_nextThreadTimerId = 1;
DWORD (*g_timerClock)() = nullptr;  // a test's clock; GetTickCount when null

DWORD Now() { return g_timerClock ? g_timerClock() : GetTickCount(); }

// Signed milliseconds from the clock's now to `at` (the clock wraps at 32 bits).
long Until(DWORD at, DWORD now) { return static_cast<long>(static_cast<int32_t>(at - now)); }

// A filter of -1 takes only messages without a window, another non-null filter takes that window
// and its children, and null takes everything. A message range of 0 to 0 means no limit.
bool MatchesFilter(HWND target, UINT message, HWND filter, UINT first, UINT last) {
    if (filter == reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) {
        if (target) return false;
    } else if (filter) {
        if (!target || (target != filter && !IsChild(filter, target))) return false;
    }
    if (first == 0 && last == 0) return true;
    return message >= first && message <= last;
}

// Timers of windows that are gone go with them.
void DropTimersOfGoneWindows() {
    g_timers.erase(
        std::remove_if(g_timers.begin(), g_timers.end(), [](const Timer& t) { return t.hwnd && !Find(t.hwnd); }),
        g_timers.end());
}

// The first due timer the filter takes, or nullptr.
Timer* DueTimer(HWND filter, UINT first, UINT last) {
    // Must come first, so that a timer whose window was destroyed cannot produce a message for it.
    DropTimersOfGoneWindows();
    const DWORD now = Now();
    // Timers are tried in the order they were added, not by how late they are. The pointer
    // returned is good only until g_timers changes.
    for (Timer& t : g_timers)
        if (Until(t.due, now) <= 0 && MatchesFilter(t.hwnd, WM_TIMER, filter, first, last)) return &t;
    return nullptr;
}

bool IsMouseMessage(UINT m) { return m >= WM_MOUSEFIRST && m <= WM_MOUSELAST; }

// Reads g_keys after ResolveInput has recorded the button, so a left press carries MK_LBUTTON and
// its release does not.
WPARAM MouseKeyFlags() {
    WPARAM f = 0;
    if (g_keys[VK_LBUTTON]) f |= MK_LBUTTON;
    if (g_keys[VK_RBUTTON]) f |= MK_RBUTTON;
    if (g_keys[VK_MBUTTON]) f |= MK_MBUTTON;
    if (g_keys[VK_SHIFT]) f |= MK_SHIFT;
    if (g_keys[VK_CONTROL]) f |= MK_CONTROL;
    return f;
}

// Because 7 is odd, the 256 keys get 256 different codes. For 'A', 65 * 7 + 3 is 458, which leaves
// 0xCA in the low byte.
UINT ScanCode(UINT vk) { return (vk * 7 + 3) & 0xFF; }  // a stable stand-in per key

// Turns an input event into a message for its target; false when it is dropped
// (no window under the point, or the window is disabled).
bool ResolveInput(const InputEvent& e, MSG* out, bool effects = true) {
    // Handled before the general mouse branch, since the wheel goes by focus and not by what lies
    // under the cursor.
    if (e.message == WM_MOUSEWHEEL) {
        // The wheel turns for the window with the keyboard focus.
        g_cursor = e.pt;
        HWND focus = GetFocus();
        HWND target = focus ? focus : GetActiveWindow();
        Window* w = Find(target);
        if (!w || !EnabledForInput(w)) return false;
        out->hwnd = target;
        out->message = WM_MOUSEWHEEL;
        // The turn sits in the high word as a signed 16-bit value: -120 is stored as 0xFF88.
        out->wParam = MAKEWPARAM(static_cast<WORD>(MouseKeyFlags()),
                                 static_cast<WORD>(static_cast<SHORT>(static_cast<int>(e.vk))));
        // The wheel reports screen coordinates, unlike the client coordinates of the other mouse
        // messages below.
        out->lParam = MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(e.pt.x)),
                                 static_cast<WORD>(static_cast<SHORT>(e.pt.y)));
        return true;
    }
    if (IsMouseMessage(e.message)) {
        g_cursor = e.pt;
        UINT message = e.message;
        bool down = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
        bool up = message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP;
        UINT buttonKey = (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP)   ? VK_LBUTTON
                         : (message == WM_RBUTTONDOWN || message == WM_RBUTTONUP) ? VK_RBUTTON
                         : (message == WM_MBUTTONDOWN || message == WM_MBUTTONUP) ? VK_MBUTTON
                                                                                  : 0;
        // Recorded before a target is looked for, so a button released over no window does not
        // remain held.
        if (buttonKey) g_keys[buttonKey] = down;
        HWND capture = GetCapture();
        // A window that has captured the mouse receives it wherever the cursor is. It also skips
        // the enabled check, activation, WM_SETCURSOR and the non-client test below.
        HWND target = capture ? capture : WindowFromPoint(e.pt);
        Window* w = Find(target);
        if (!w || IsDesktop(target)) return false;
        if (!capture && !EnabledForInput(w)) return false;
        // effects is false for a peek that leaves the event queued; activation, click tracking and
        // WM_SETCURSOR then wait until the event is really taken.
        if (down && !capture && effects) {
            HWND root = GetAncestor(target, GA_ROOT);
            if (root && root != GetActiveWindow()) SetActiveWindow(root);
            // Activation can run window code that destroys the target, so the pointer is looked up
            // afresh. The same is done after each message sent below.
            w = Find(target);
            if (!w) return false;
        }
        if (down && effects) {
            // A double click needs the mark from the queue, the same window and button as the last
            // press, and a class with CS_DBLCLKS. Without that style the second press arrives as
            // an ordinary one.
            if (e.secondClick && target == g_lastClickWindow && buttonKey == g_lastClickButton &&
                (WindowClassStyle(target) & CS_DBLCLKS))
                message += 2;  // WM_xBUTTONDOWN -> WM_xBUTTONDBLCLK
            g_lastClickWindow = target;
            g_lastClickButton = buttonKey;
        }
        if (!capture && effects) {
            SendMessageA(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(HTCLIENT, message));
            w = Find(target);
            if (!w) return false;
        }
        (void)up;
        if (!capture && (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP || message == WM_LBUTTONDBLCLK)) {
            // The caption with its buttons and the frame's scroll bars take
            // the left button as non-client input.
            const LPARAM screen = MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(e.pt.x)),
                                             static_cast<WORD>(static_cast<SHORT>(e.pt.y)));
            LRESULT hit = SendMessageA(target, WM_NCHITTEST, 0, screen);
            if (hit == HTSYSMENU || hit == HTMINBUTTON || hit == HTMAXBUTTON || hit == HTCLOSE || hit == HTCAPTION ||
                hit == HTVSCROLL || hit == HTHSCROLL) {
                out->hwnd = target;
                // The non-client messages have the same order as the client ones, so the offset
                // carries over: WM_LBUTTONUP, one above the press, becomes WM_NCLBUTTONUP.
                out->message = message - WM_LBUTTONDOWN + WM_NCLBUTTONDOWN;
                out->wParam = static_cast<WPARAM>(hit);
                out->lParam = screen;
                return true;
            }
            w = Find(target);
            if (!w) return false;
        }
        POINT origin = ClientOrigin(w);
        out->hwnd = target;
        out->message = message;
        out->wParam = MouseKeyFlags();
        // Made relative to the client area: a point at (150,90) with the client origin at (100,60)
        // gives (50,30). Under capture the result can be negative, hence the signed 16-bit step.
        out->lParam = MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(e.pt.x - origin.x)),
                                 static_cast<WORD>(static_cast<SHORT>(e.pt.y - origin.y)));
        return true;
    }
    bool down = e.message == WM_KEYDOWN;
    // Keeps the index within the 256 entries and strips the character that a VK_PACKET event
    // carries in bits 8 to 15.
    UINT vk = e.vk & 0xFF;
    // Only a fresh press flips the toggle; repeated downs while the key is held leave it alone.
    if (down && !g_keys[vk]) g_toggled[vk] = !g_toggled[vk];
    g_keys[vk] = down;
    // Left and right keys also set the general key, which is the one that MouseKeyFlags and
    // TranslateMessage read.
    if (vk == VK_LSHIFT || vk == VK_RSHIFT) g_keys[VK_SHIFT] = down;
    if (vk == VK_LCONTROL || vk == VK_RCONTROL) g_keys[VK_CONTROL] = down;
    if (vk == VK_LMENU || vk == VK_RMENU) g_keys[VK_MENU] = down;
    HWND focus = GetFocus();
    HWND target = focus ? focus : GetActiveWindow();
    Window* w = Find(target);
    if (!w || !EnabledForInput(w)) return false;
    bool alt = g_keys[VK_MENU];
    // A key counts as a system key with Alt held, or when no window has the focus and it falls to
    // the active window.
    bool sys = alt || !focus;
    out->hwnd = target;
    out->message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    out->wParam = vk;
    // A packet's character stands where the scan code would.
    const UINT scan = vk == VK_PACKET ? (e.vk >> 8) & 0xFF : ScanCode(vk);
    // Repeat count 1 in the low word and the scan code from bit 16: pressing 'A' gives 0x00CA0001.
    // Bit 29 marks Alt, and a release sets bits 30 and 31, which makes it 0xC0CA0001.
    LPARAM lp = 1 | (static_cast<LPARAM>(scan) << 16);
    if (alt) lp |= (1 << 29);
    if (!down) lp |= (static_cast<LPARAM>(1) << 30) | (static_cast<LPARAM>(1) << 31);
    out->lParam = lp;
    return true;
}

// While a press that the layer follows itself lasts (a scroll bar's, a
// window dragged by its caption), the mouse and, for a drag, the keys go to
// it and to no window.
bool TakenByPress(const InputEvent& e) {
    // Retrieve asks this before resolving each event; true means that the event is used up and
    // must not reach a window.
    const bool bar = ScrollBarPressActive(), move = WindowMoveActive();
    if (!bar && !move) return false;
    if (IsMouseMessage(e.message)) {
        g_cursor = e.pt;
        // Button state is still recorded, since ResolveInput will not see this event and
        // GetKeyState would otherwise report a stale button.
        if (e.message == WM_LBUTTONDOWN || e.message == WM_LBUTTONUP) g_keys[VK_LBUTTON] = e.message == WM_LBUTTONDOWN;
        if (e.message == WM_RBUTTONDOWN || e.message == WM_RBUTTONUP) g_keys[VK_RBUTTON] = e.message == WM_RBUTTONDOWN;
        if (e.message == WM_MBUTTONDOWN || e.message == WM_MBUTTONUP) g_keys[VK_MBUTTON] = e.message == WM_MBUTTONDOWN;
        if (bar)
            TrackScrollBarInput(e.message, e.pt);
        else
            TrackWindowMoveInput(e.message, e.pt, 0);
        return true;
    }
    // Keys are taken only during a window move. During a scroll bar press they go on to the
    // focused window as usual.
    if (move && (e.message == WM_KEYDOWN || e.message == WM_KEYUP)) {
        const UINT vk = e.vk & 0xFF;
        g_keys[vk] = e.message == WM_KEYDOWN;
        TrackWindowMoveInput(e.message, g_cursor, vk);
        return true;
    }
    return false;
}

void Stamp(MSG* msg) {
    // Each retrieval moves message time on by 10, so successive messages have rising times however
    // quickly they are taken.
    g_time += 10;
    msg->time = g_time;
    msg->pt = g_cursor;
    g_lastPos = g_cursor;
}

// One retrieval without waiting: posted, quit, input, paint. Returns 1 for a
// message, 0 for WM_QUIT, -1 for nothing.
int Retrieve(MSG* msg, HWND filter, UINT first, UINT last, bool remove) {
    // Messages for windows that are gone are dropped.
    g_posted.erase(
        std::remove_if(g_posted.begin(), g_posted.end(), [](const MSG& m) { return m.hwnd && !Find(m.hwnd); }),
        g_posted.end());
    // The oldest match is taken; messages that the filter rejects are passed over and keep their
    // place.
    for (auto it = g_posted.begin(); it != g_posted.end(); ++it) {
        if (!MatchesFilter(it->hwnd, it->message, filter, first, last)) continue;
        *msg = *it;
        if (remove) g_posted.erase(it);
        Stamp(msg);
        return 1;
    }
    // The quit flag ignores the filter, so a loop restricted to one window still ends. A peek
    // without removal leaves it set.
    if (g_quit) {
        *msg = MSG{};
        msg->message = WM_QUIT;
        msg->wParam = static_cast<WPARAM>(g_exitCode);
        if (remove) g_quit = false;
        Stamp(msg);
        return 0;
    }
    while (!g_input.empty()) {
        InputEvent e = g_input.front();
        if (TakenByPress(e)) {
            g_input.pop_front();
            continue;
        }
        if (!remove) {
            // Peeking input without removing it: report it as it would resolve now.
            MSG m{};
            // ResolveInput writes the held keys and the cursor even for a peek, so both are saved
            // and put back afterwards.
            bool savedKeys[256];
            std::copy(std::begin(g_keys), std::end(g_keys), savedKeys);
            POINT savedCursor = g_cursor;
            bool ok = ResolveInput(e, &m, false);
            std::copy(std::begin(savedKeys), std::end(savedKeys), g_keys);
            g_cursor = savedCursor;
            if (!ok) {
                // An event that has no target is discarded even when peeking; left at the front,
                // it would hide the input behind it.
                g_input.pop_front();
                continue;
            }
            // Later events are not examined: input is delivered strictly in order, so one unwanted
            // event holds back the rest.
            if (!MatchesFilter(m.hwnd, m.message, filter, first, last)) break;
            *msg = m;
            Stamp(msg);
            return 1;
        }
        // Removed before it is resolved, because resolving sends messages, and a handler that
        // pumps the queue itself would otherwise take the same event again.
        g_input.pop_front();
        MSG m{};
        if (!ResolveInput(e, &m)) continue;
        if (!MatchesFilter(m.hwnd, m.message, filter, first, last)) {
            // The filter does not want it: it goes back, and the caller waits.
            g_input.push_front(e);
            break;
        }
        *msg = m;
        Stamp(msg);
        return 1;
    }
    HWND paint = NextWindowToPaint();
    if (paint && MatchesFilter(paint, WM_PAINT, filter, first, last)) {
        // Counts WM_PAINT messages for one window with none for another window between them. More
        // than kPaintRepeatLimit repeats is reported as a fault, and ValidateRect then ends the
        // demand so that the loop can go on.
        if (paint == g_lastPaint) {
            if (++g_paintRepeats > kPaintRepeatLimit) {
                char text[160];
                std::snprintf(text, sizeof text,
                              "window 0x%08x keeps asking to be painted (its WM_PAINT does not validate)",
                              IdFromHandle(paint));
                ReportPlatformFault(text);
                ValidateRect(paint, nullptr);
                g_paintRepeats = 0;
                return -1;
            }
        } else {
            g_lastPaint = paint;
            g_paintRepeats = 0;
        }
        *msg = MSG{};
        msg->hwnd = paint;
        msg->message = WM_PAINT;
        Stamp(msg);
        return 1;
    }
    if (Timer* t = DueTimer(filter, first, last)) {
        *msg = MSG{};
        msg->hwnd = t->hwnd;
        msg->message = WM_TIMER;
        msg->wParam = t->id;
        msg->lParam = reinterpret_cast<LPARAM>(t->proc);
        // Counted from now and not from the old due time, so missed ticks are not made up: a 100
        // ms timer due at 1000 but taken at 1350 is next due at 1450. A peek without removal
        // leaves it due.
        if (remove) t->due = Now() + t->elapse;
        Stamp(msg);
        return 1;
    }
    return -1;
}

// Returns 0 for a key that makes no character, which callers must test for. Ctrl with a letter
// gives its control code, so Ctrl+C is 3.
char CharFromKey(UINT vk, bool shift, bool ctrl) {
    if (vk >= 'A' && vk <= 'Z') {
        if (ctrl) return static_cast<char>(vk - 'A' + 1);
        return static_cast<char>(shift ? vk : vk - 'A' + 'a');
    }
    if (ctrl) {
        if (vk == VK_RETURN) return '\n';
        if (vk == VK_BACK) return 127;
        return 0;
    }
    // The digit is the index into the shifted row, so Shift+2 picks '@'.
    if (vk >= '0' && vk <= '9') return shift ? ")!@#$%^&*("[vk - '0'] : static_cast<char>(vk);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return static_cast<char>('0' + (vk - VK_NUMPAD0));
    switch (vk) {
        case VK_SPACE: return ' ';
        case VK_RETURN: return '\r';
        case VK_BACK: return '\b';
        case VK_TAB: return '\t';
        case VK_ESCAPE: return 27;
        case VK_MULTIPLY: return '*';
        case VK_ADD: return '+';
        case VK_SUBTRACT: return '-';
        case VK_DECIMAL: return '.';
        case VK_DIVIDE: return '/';
        case VK_OEM_1: return shift ? ':' : ';';
        case VK_OEM_PLUS: return shift ? '+' : '=';
        case VK_OEM_COMMA: return shift ? '<' : ',';
        case VK_OEM_MINUS: return shift ? '_' : '-';
        case VK_OEM_PERIOD: return shift ? '>' : '.';
        case VK_OEM_2: return shift ? '?' : '/';
        case VK_OEM_3: return shift ? '~' : '`';
        case VK_OEM_4: return shift ? '{' : '[';
        case VK_OEM_5: return shift ? '|' : '\\';
        case VK_OEM_6: return shift ? '}' : ']';
        case VK_OEM_7: return shift ? '"' : '\'';
        default: return 0;
    }
}

}  // namespace

void SetKeyDown(UINT vk, bool down) { g_keys[vk & 0xFF] = down; }
bool KeyDown(UINT vk) { return g_keys[vk & 0xFF]; }
// Returns a reference to the live position, so a caller can move the cursor through it without
// queuing any input.
POINT& CursorPos() { return g_cursor; }

// Drops what is waiting to be delivered but leaves key state and timers alone; ResetMessages
// clears those too.
void ClearQueue() {
    g_posted.clear();
    g_input.clear();
    g_quit = false;
    g_exitCode = 0;
}

// Checks the same sources as Retrieve, without a filter, and takes nothing from them.
bool QueueIdle() {
    return g_posted.empty() && g_input.empty() && !g_quit && !NextWindowToPaint() && !DueTimer(nullptr, 0, 0);
}

// Returns -1 without timers and 0 when one is already due or overdue, so a waiting caller must not
// treat every small value alike.
long MillisecondsToNextTimer() {
    DropTimersOfGoneWindows();
    if (g_timers.empty()) return -1;
    const DWORD now = Now();
    long soonest = Until(g_timers.front().due, now);
    // Until takes a signed difference, so the order survives the wrap of the clock: with now at
    // 0xFFFFFFFB, a due time of 5 is 10 ms ahead.
    for (const Timer& t : g_timers) soonest = std::min(soonest, Until(t.due, now));
    return std::max(0L, soonest);
}

void ResetMessages() {
    ClearQueue();
    std::fill(std::begin(g_keys), std::end(g_keys), false);
    std::fill(std::begin(g_toggled), std::end(g_toggled), false);
    g_cursor = POINT{ScreenWidth() / 2, ScreenHeight() / 2};
    g_lastClickWindow = nullptr;
    g_lastClickButton = 0;
    g_nextDownIsSecond = false;
    g_lastPaint = nullptr;
    g_paintRepeats = 0;
    g_sinceIdle = 0;
    g_timers.clear();
    g_nextThreadTimerId = 1;
    g_timerClock = nullptr;
}

// The target is left open here because earlier events may still move the focus, the capture or the
// windows before this one is retrieved.
void QueueInput(UINT message, POINT pt, UINT vk) {
    bool second = false;
    // Only presses use up the second-click mark; moves and releases queued in between leave it for
    // the next press.
    if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN) {
        second = g_nextDownIsSecond;
        g_nextDownIsSecond = false;
    }
    g_input.push_back(InputEvent{message, pt, vk, second});
}

void MarkNextDownAsSecondClick() { g_nextDownIsSecond = true; }

// The reverse of CharFromKey without Ctrl, by trying keys in ascending order, unshifted first.
// With the numeric pad skipped, '*' gives the '8' key with shift. False means that no key makes
// the character.
bool CharToKey(char c, UINT* vk, bool* shift) {
    for (UINT v = 0; v < 256; ++v) {
        if (v >= VK_NUMPAD0 && v <= VK_DIVIDE) continue;  // prefer the main keys
        for (int s = 0; s < 2; ++s) {
            if (CharFromKey(v, s != 0, false) == c) {
                *vk = v;
                *shift = s != 0;
                return true;
            }
        }
    }
    return false;
}

}  // namespace winstate

using namespace winstate;

// ---------------------------------------------------------------------------

LRESULT WINAPI SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd == HWND_BROADCAST) {
        // Loops over a copy because a window procedure may create or destroy windows during the
        // broadcast; Find then skips those already gone.
        for (HWND h : std::vector<HWND>(TopLevel()))
            if (Window* w = Find(h)) CallProc(w->proc, h, message, wParam, lParam);
        return 0;
    }
    Window* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return CallProc(w->proc, hwnd, message, wParam, lParam);
}

// The call is made directly, so flags and timeout have no effect and it returns only when the
// window procedure does. For a broadcast, the result is that of the last window called.
LRESULT WINAPI SendMessageTimeoutA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT /*flags*/,
                                   UINT /*timeout*/, PDWORD_PTR result) {
    if (hwnd == HWND_BROADCAST) {
        LRESULT last = 0;
        for (HWND h : std::vector<HWND>(TopLevel()))
            if (Window* w = Find(h)) last = CallProc(w->proc, h, message, wParam, lParam);
        if (result) *result = static_cast<DWORD_PTR>(last);
        return TRUE;
    }
    Window* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LRESULT r = CallProc(w->proc, hwnd, message, wParam, lParam);
    if (result) *result = static_cast<DWORD_PTR>(r);
    return TRUE;
}

BOOL WINAPI PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd == HWND_BROADCAST) {
        // No copy is needed here, since posting runs no window code. Each top-level window gets a
        // message of its own.
        for (HWND h : TopLevel()) g_posted.push_back(MSG{h, message, wParam, lParam, 0, POINT{0, 0}});
        return TRUE;
    }
    // A null window is accepted and posts a message that belongs to no window.
    if (hwnd && !Find(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    g_posted.push_back(MSG{hwnd, message, wParam, lParam, 0, POINT{0, 0}});
    return TRUE;
}

// Only sets the flag, so calling it again before WM_QUIT is retrieved merely replaces the exit
// code.
void WINAPI PostQuitMessage(int exitCode) {
    g_quit = true;
    g_exitCode = exitCode;
}

BOOL WINAPI GetMessageA(LPMSG msg, HWND hwnd, UINT first, UINT last) {
    EnsurePlatformInitialised();
    MSG local{};
    if (!msg) msg = &local;
    for (;;) {
        // Catches a program that keeps creating work for itself, for instance by posting a message
        // from every handler. The count starts again whenever Retrieve finds nothing.
        if (++g_sinceIdle > kRunawayLimit) {
            g_sinceIdle = 0;
            ReportPlatformFault("the message loop runs away: messages keep coming without the program ever waiting");
            *msg = MSG{};
            msg->message = WM_QUIT;
            return FALSE;
        }
        int r = Retrieve(msg, hwnd, first, last, true);
        if (r == 1) return TRUE;
        if (r == 0) return FALSE;
        g_sinceIdle = 0;
        // A false result means that no input will come, so the loop is ended with a WM_QUIT whose
        // exit code is 0.
        if (!WaitForInput()) {
            *msg = MSG{};
            msg->message = WM_QUIT;
            Stamp(msg);
            return FALSE;
        }
    }
}

BOOL WINAPI PeekMessageA(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT remove) {
    EnsurePlatformInitialised();
    MSG local{};
    if (!msg) msg = &local;
    int r = Retrieve(msg, hwnd, first, last, (remove & PM_REMOVE) != 0);
    // Nothing queued: the player may queue input now, without waiting (while
    // a print job runs, its abort procedure pumps with PeekMessageA).
    if (r < 0 && PollInput()) r = Retrieve(msg, hwnd, first, last, (remove & PM_REMOVE) != 0);
    // WM_QUIT also counts as a message here, so unlike with GetMessageA the caller has to look for
    // it in msg.
    return r >= 0 ? TRUE : FALSE;
}

BOOL WINAPI WaitMessage() {
    if (!QueueIdle()) return TRUE;
    return WaitForInput() ? TRUE : FALSE;
}

BOOL WINAPI TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    UINT vk = static_cast<UINT>(msg->wParam) & 0xFF;
    // Ctrl together with Alt is not treated as Ctrl, so that combination yields the ordinary
    // character and not a control code.
    char c = vk == VK_PACKET ? static_cast<char>((msg->lParam >> 16) & 0xFF)
                             : CharFromKey(vk, g_keys[VK_SHIFT], g_keys[VK_CONTROL] && !g_keys[VK_MENU]);
    if (!c) return FALSE;
    UINT charMessage = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    // Retrieve looks at posted messages before input, so the character arrives before the next key
    // event. The unsigned step keeps a character such as 0xE9 from being sign-extended in wParam.
    g_posted.push_back(
        MSG{msg->hwnd, charMessage, static_cast<WPARAM>(static_cast<unsigned char>(c)), msg->lParam, 0, POINT{0, 0}});
    return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
    if (!msg || !msg->hwnd) return 0;
    Window* w = Find(msg->hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // A nonzero lParam is the callback given to SetTimer; it is called in place of the window
    // procedure.
    if (msg->message == WM_TIMER && msg->lParam) {
        TIMERPROC proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    return CallProc(w->proc, msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    if (hwnd && !Find(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Raises very short periods, including 0, to the minimum; a timer with period 0 would be due
    // again at once.
    elapse = std::max(elapse, USER_TIMER_MINIMUM);
    if (!hwnd) {
        // A timer without a window: a new id, unless the id names one of them.
        auto it = std::find_if(g_timers.begin(), g_timers.end(), [&](const Timer& t) { return !t.hwnd && t.id == id; });
        // Without a window the caller's id only serves to replace an existing timer. Any other
        // value is ignored, and the caller must keep the returned id for KillTimer.
        if (id == 0 || it == g_timers.end()) id = g_nextThreadTimerId++;
    }
    const DWORD due = Now() + elapse;
    for (Timer& t : g_timers)
        if (t.hwnd == hwnd && t.id == id) {
            // Setting an existing timer again replaces its period and callback and restarts the
            // wait, without adding a second entry.
            t = Timer{hwnd, id, elapse, proc, due};
            return hwnd ? 1 : id;
        }
    g_timers.push_back(Timer{hwnd, id, elapse, proc, due});
    // For a window's timer the result only signals success, since its id may itself be 0.
    return hwnd ? 1 : id;
}

// Since WM_TIMER is made only on retrieval, a timer that was due but not yet taken leaves no
// message behind.
BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id) {
    auto it = std::find_if(g_timers.begin(), g_timers.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == g_timers.end()) return FALSE;
    g_timers.erase(it);
    return TRUE;
}

void SetTimerClockForTest(DWORD (*clock)()) { g_timerClock = clock; }

DWORD WINAPI GetMessageTime() { return g_time; }
// Packs x into the low word and y into the high word, as they were at the last retrieval, even if
// the cursor has moved since.
DWORD WINAPI GetMessagePos() {
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(static_cast<SHORT>(g_lastPos.x)),
                                       static_cast<WORD>(static_cast<SHORT>(g_lastPos.y))));
}

SHORT WINAPI GetKeyState(int vk) {
    unsigned v = static_cast<unsigned>(vk) & 0xFF;
    // The top bit makes the returned SHORT negative while the key is held, and bit 0 is the toggle
    // state.
    int state = (g_keys[v] ? 0x8000 : 0) | (g_toggled[v] ? 1 : 0);
    return static_cast<SHORT>(static_cast<uint16_t>(state));
}

// Reads the same state as GetKeyState, so a key still waiting in g_input does not show as pressed
// yet.
SHORT WINAPI GetAsyncKeyState(int vk) { return GetKeyState(vk); }
