// Window classes and windows: registration, creation and destruction, window
// longs, text, geometry with the simple non-client frame, visibility,
// enabling, focus, activation and capture, the default window procedure, the
// painting schedule, and the window dump used in failure messages.
#include "platform/user/winstate_internal.h"

#include <strings.h>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/kernel/interaction.h"
#include "platform/kernel/layerinit.h"
#include "platform/kernel/textcopy.h"
#include "platform/user/scrollbar.h"
#include "platform/user/winuser_inspect.h"

namespace winstate {
namespace {

// The desktop has this fixed id and is kept in g_desktop, outside g_windows and g_topLevel. Find
// and FindShared treat the id specially; loops over the window table don't meet the desktop.
constexpr uint32_t kDesktopId = 0x01000000u;
uint32_t g_nextWindowId = kDesktopId + 1;  // never reused, not even after a reset
ATOM g_nextAtom = 0xC000;

// A window holds its class by shared pointer as well, so a class dropped from this list lives on
// until its last window goes.
std::vector<std::shared_ptr<WindowClass>> g_classes;
// This map owns the windows. Parents, children, owners, focus and capture are all kept as handles
// and looked up through Find, so a destroyed window shows up as a failed lookup and not as a
// dangling pointer.
std::map<uint32_t, WindowPtr> g_windows;
// In z-order, the front entry topmost: creation and activation put a window at the front, and hit
// tests take the first match.
std::vector<HWND> g_topLevel;
WindowPtr g_desktop;

HWND g_focus = nullptr;
HWND g_active = nullptr;
HWND g_capture = nullptr;

// `calls` is a mask of the kFailRegisterClass... flags, so a failure can be limited to one of the
// two registration functions.
struct RegistrationFailure {
    std::string className;
    unsigned calls;
};
std::vector<RegistrationFailure> g_registrationFailures;
// An entry stops a creation when it equals the class name in any case or the window name exactly.
std::vector<std::string> g_creationFailures;

// Hooks set by other parts. A member may be null, so callers test it before the call.
PaintHooks g_paintHooks{};
DialogHooks g_dialogHooks{};

bool EqualNoCase(const std::string& a, const char* b) { return b && strcasecmp(a.c_str(), b) == 0; }

RECT EmptyRect() { return RECT{0, 0, 0, 0}; }
bool RectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
// Rectangles that don't meet give crossed edges, which are turned into 0,0,0,0: (0,0)-(10,10) with
// (20,0)-(30,10) yields left 20 and right 10, hence empty.
RECT Intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    return RectEmpty(r) ? EmptyRect() : r;
}
// The smallest rectangle around both. An empty one is left out; otherwise the 0,0,0,0 of a window
// with nothing to repaint would stretch the result to the origin: adding (50,50)-(60,60) must give
// just that.
RECT Union(const RECT& a, const RECT& b) {
    if (RectEmpty(a)) return b;
    if (RectEmpty(b)) return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}
RECT Offset(RECT r, int dx, int dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

void SetError(DWORD e) { SetLastError(e); }

// An atom finds its class whatever the instance. A name is tried first among the instance's own
// classes and then among the CS_GLOBALCLASS ones of any instance, so a module's private class is
// preferred to a global one of the same name.
std::shared_ptr<WindowClass> FindClass(LPCSTR name, HINSTANCE instance) {
    if (!name) return nullptr;
    if (IS_INTRESOURCE(name)) {
        ATOM atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
        for (auto& c : g_classes)
            if (c->atom == atom) return c;
        return nullptr;
    }
    for (auto& c : g_classes)
        if (EqualNoCase(c->name, name) && c->instance == instance && !(c->style & CS_GLOBALCLASS)) return c;
    for (auto& c : g_classes)
        if (EqualNoCase(c->name, name) && (c->style & CS_GLOBALCLASS)) return c;
    return nullptr;
}

bool RegistrationFails(const char* name, unsigned call) {
    for (auto& f : g_registrationFailures)
        if ((f.calls & call) && EqualNoCase(f.className, name)) return true;
    return false;
}

// Shared by both registration functions; `call` tells which one, for RegistrationFails. The class
// name must be real text: null, empty or an atom is refused, as are extra sizes outside 0 to
// 40000.
ATOM AddClass(const WNDCLASSEXA& wc, unsigned call) {
    EnsurePlatformInitialised();
    if (!wc.lpszClassName || (!IS_INTRESOURCE(wc.lpszClassName) && !*wc.lpszClassName) ||
        IS_INTRESOURCE(wc.lpszClassName) || wc.cbClsExtra < 0 || wc.cbWndExtra < 0 || wc.cbClsExtra > 40000 ||
        wc.cbWndExtra > 40000) {
        SetError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (RegistrationFails(wc.lpszClassName, call)) {
        SetError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    // Two modules may use the same class name as long as neither class is global. A global class
    // on either side clashes with every instance, because FindClass could not tell them apart for
    // the others.
    for (auto& c : g_classes) {
        if (EqualNoCase(c->name, wc.lpszClassName) &&
            (c->instance == wc.hInstance || (c->style & CS_GLOBALCLASS) || (wc.style & CS_GLOBALCLASS))) {
            SetError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    }
    auto c = std::make_shared<WindowClass>();
    c->name = wc.lpszClassName;
    c->atom = g_nextAtom++;
    c->style = wc.style;
    c->proc = wc.lpfnWndProc;
    c->clsExtraBytes = wc.cbClsExtra;
    c->wndExtraBytes = wc.cbWndExtra;
    c->instance = wc.hInstance;
    c->icon = wc.hIcon;
    c->iconSmall = wc.hIconSm;
    c->cursor = wc.hCursor;
    c->brush = wc.hbrBackground;
    if (wc.lpszMenuName && !IS_INTRESOURCE(wc.lpszMenuName)) c->menuName = wc.lpszMenuName;
    // One slot for each whole 4 bytes, the way GetClassLongPtrA indexes them. With 6 bytes there
    // is one slot, and index 4 is refused there since 4 + 4 is more than 6.
    c->extra.assign(static_cast<std::size_t>(wc.cbClsExtra / 4), 0);
    g_classes.push_back(c);
    return c->atom;
}

// Makes the desktop at first need and refreshes its size on later calls. ResetWindows leaves it
// alone.
void EnsureDesktop() {
    if (g_desktop) {
        g_desktop->rect = RECT{0, 0, ScreenWidth(), ScreenHeight()};  // a live display may have set the size
        return;
    }
    auto d = std::make_shared<Window>();
    d->id = kDesktopId;
    // This class is not added to g_classes, so a program can't find it by name or create windows
    // of it.
    auto c = std::make_shared<WindowClass>();
    c->name = "#32769";
    c->proc = DefWindowProcA;
    d->cls = c;
    d->proc = DefWindowProcA;
    d->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
    d->rect = RECT{0, 0, ScreenWidth(), ScreenHeight()};
    g_desktop = d;
}

// Follows parents, not owners: the root of an owned dialog is the dialog itself. Null gives null.
Window* Root(Window* w) {
    while (w && w->parent) w = Find(w->parent);
    return w;
}

// The root counts as part of its own tree, so callers need no separate test for the window itself.
bool IsInTree(HWND root, HWND h) {
    for (Window* w = Find(h); w; w = Find(w->parent))
        if (Handle(w) == root) return true;
    return false;
}

// The right and bottom edges are outside, so a point on the border between two adjoining windows
// belongs to one of them.
bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Invalidates a rectangle of the client area (client coordinates; null = all)
// and, when the window does not clip its children, the visible children under it.
void InvalidateTree(Window* w, const RECT* rect, bool erase) {
    // A window that is hidden, itself or through an ancestor, collects no update area. It loses
    // nothing by this: showing it goes through InvalidateAll.
    if (!w || !ShownOnScreen(w)) return;
    RECT client = ClientRectOf(w);
    RECT r = rect ? Intersect(*rect, client) : client;
    if (RectEmpty(r)) return;
    w->update = Union(w->update, r);
    if (erase) w->updateErase = true;
    // With WS_CLIPCHILDREN the parent doesn't paint over its children, so what they show is still
    // good. Without it the parent's painting covers them and they must paint again after it.
    if (w->style & WS_CLIPCHILDREN) return;
    for (HWND ch : w->children) {
        Window* c = Find(ch);
        if (!c || !(c->style & WS_VISIBLE)) continue;
        // A child's rectangle includes its frame and is relative to the parent's client area. The
        // insets take the frame off, because update areas are kept in client coordinates.
        RECT insets = FrameInsets(c->style, c->exStyle);
        // The child's client area in the parent's client coordinates.
        RECT childClient{c->rect.left + insets.left, c->rect.top + insets.top, c->rect.right - insets.right,
                         c->rect.bottom - insets.bottom};
        RECT hit = Intersect(r, childClient);
        if (RectEmpty(hit)) continue;
        // From the parent's coordinates to the child's own: a frameless child at (10,20)-(110,70)
        // hit by (0,0)-(50,50) has the common part (10,20)-(50,50), which is (0,0)-(40,30) for the
        // child.
        RECT local = Offset(hit, -childClient.left, -childClient.top);
        InvalidateTree(c, &local, erase);
    }
}

// Invalidates the whole window and every visible descendant (a window that is
// shown, moved or resized is exposed entirely, whatever its clipping styles).
void InvalidateAll(Window* w) {
    if (!w || !ShownOnScreen(w)) return;
    // Assigned and not joined to the old area, since the full client area contains whatever was
    // waiting.
    w->update = ClientRectOf(w);
    w->updateErase = true;
    if (RectEmpty(w->update)) w->update = EmptyRect();
    // Hidden children need no test here; the check at the top turns them away with all their
    // descendants.
    for (HWND ch : w->children) InvalidateAll(Find(ch));
}

// Repaints where a window is or was: the parent's area (client coordinates of
// the parent) for a child; nothing for a top-level window (each top-level
// window has its own picture).
void InvalidateParentArea(Window* w, const RECT& area) {
    if (!w->parent) return;
    Window* p = Find(w->parent);
    if (!p) return;
    // With erase, so that the parent's background replaces what the window left behind.
    InvalidateTree(p, &area, true);
}

void ActivateNext(HWND leaving);

// The focus leaves a window that goes away: the focus window hears of it
// (WM_KILLFOCUS with no successor) and nothing has the focus afterwards.
void DropFocusIn(HWND root) {
    if (!g_focus || !IsInTree(root, g_focus)) return;
    HWND old = g_focus;
    // Cleared before the message, so that GetFocus inside the handler already reports no focus.
    g_focus = nullptr;
    SendMessageA(old, WM_KILLFOCUS, 0, 0);
}

// First pass of a destruction: WM_DESTROY from the window down to its descendants, while all of
// them can still be looked up. The child list is copied because handlers may change it. The flag
// makes a DestroyWindow call from a handler return at once, so no window goes through this twice.
void SendDestroyTree(const WindowPtr& w) {
    HWND h = Handle(w.get());
    SendMessageA(h, WM_DESTROY, 0, 0);
    std::vector<HWND> children = w->children;
    for (HWND ch : children) {
        WindowPtr c = FindShared(ch);
        if (!c || c->destroying) continue;
        c->destroying = true;
        SendDestroyTree(c);
    }
}

// Second pass, after SendDestroyTree: children first, then the window. It gets WM_NCDESTROY as its
// last message, the paint hook lets go of what it holds for it, and then the handle is removed
// from focus, capture, its sibling list and the table.
void FinishTree(const WindowPtr& w) {
    std::vector<HWND> children = w->children;
    for (HWND ch : children) {
        WindowPtr c = FindShared(ch);
        if (c) FinishTree(c);
    }
    HWND h = Handle(w.get());
    SendMessageA(h, WM_NCDESTROY, 0, 0);
    if (g_paintHooks.windowDestroyed) g_paintHooks.windowDestroyed(h);
    if (g_focus == h) g_focus = nullptr;
    if (g_capture == h) g_capture = nullptr;
    if (w->parent) {
        // The parent is still in the table, as it is finished after its children.
        if (Window* p = Find(w->parent)) {
            auto& list = p->children;
            list.erase(std::remove(list.begin(), list.end(), h), list.end());
        }
    } else {
        g_topLevel.erase(std::remove(g_topLevel.begin(), g_topLevel.end(), h), g_topLevel.end());
    }
    // After this Find fails for the handle. The object itself lives until the callers, CallProc
    // among them, let go of their WindowPtr.
    g_windows.erase(w->id);
}

// Reports the geometry the window has now. SWP_NOMOVE and SWP_NOSIZE are added when the position
// or size equals the old one, and DefWindowProcA derives WM_MOVE and WM_SIZE from them: after a
// pure move SWP_NOSIZE is set and just WM_MOVE follows.
void SendWindowPosChanged(HWND h, const RECT& oldRect, UINT flags) {
    Window* w = Find(h);
    if (!w) return;
    WINDOWPOS wp{};
    wp.hwnd = h;
    wp.x = w->rect.left;
    wp.y = w->rect.top;
    wp.cx = w->rect.right - w->rect.left;
    wp.cy = w->rect.bottom - w->rect.top;
    wp.flags = flags;
    if (oldRect.left == w->rect.left && oldRect.top == w->rect.top) wp.flags |= SWP_NOMOVE;
    if (oldRect.right - oldRect.left == wp.cx && oldRect.bottom - oldRect.top == wp.cy) wp.flags |= SWP_NOSIZE;
    SendMessageA(h, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
}

void SendSizeAndMove(HWND h, bool size, bool move) {
    Window* w = Find(h);
    if (!w) return;
    RECT c = ClientRectOf(w);
    if (size) {
        // Minimised is tested first because both flags can be set: minimising a maximised window
        // keeps its maximized flag.
        WPARAM kind = w->minimized ? SIZE_MINIMIZED : w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
        SendMessageA(h, WM_SIZE, kind, MAKELPARAM(c.right, c.bottom));
    }
    // The WM_SIZE handler may have destroyed the window, so the pointer is looked up again before
    // it is used.
    w = Find(h);
    if (move && w) {
        RECT insets = FrameInsets(w->style, w->exStyle);
        // The position reported is that of the client area, in the parent's coordinates or on the
        // screen for a top-level window, so the frame's insets are added.
        SendMessageA(h, WM_MOVE, 0, MAKELPARAM(w->rect.left + insets.left, w->rect.top + insets.top));
    }
}

// Switches WS_VISIBLE with its consequences. Nothing is sent when the state is already the wanted
// one, so ShowWindow on a visible window gives no second WM_SHOWWINDOW.
void DoShow(Window* w, bool show) {
    HWND h = Handle(w);
    bool visible = (w->style & WS_VISIBLE) != 0;
    if (show == visible) return;
    SendMessageA(h, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    w = Find(h);
    if (!w) return;
    if (show) {
        // The bit must be set before InvalidateAll, which ignores a window that is not shown.
        w->style |= WS_VISIBLE;
        InvalidateAll(w);
        InvalidateParentArea(w, w->rect);
    } else {
        InvalidateParentArea(w, w->rect);
        w->style &= ~static_cast<DWORD>(WS_VISIBLE);
        // Marking the parent's area has just reached this window too, as it still had WS_VISIBLE;
        // a hidden window should keep nothing to paint.
        w->update = EmptyRect();
        if (g_capture && IsInTree(h, g_capture)) ReleaseCapture();
        // An active top-level window passes the activation on, and the focus follows it. In other
        // cases a focus inside the hidden tree goes to the parent, or to nothing without one.
        if (!w->parent && g_active == h) {
            ActivateNext(h);
        } else if (g_focus && IsInTree(h, g_focus)) {
            SetFocus(w->parent ? w->parent : nullptr);
        }
    }
}

// Finds a successor for a window that is hidden or destroyed: its owner if that can be used, else
// the first usable top-level window in z-order. Usable means visible, enabled, not being
// destroyed, and not owned by the window that leaves, since an owned window goes with its owner.
void ActivateNext(HWND leaving) {
    Window* w = Find(leaving);
    HWND next = nullptr;
    auto usable = [&](HWND cand) {
        Window* c = Find(cand);
        return c && cand != leaving && !c->destroying && (c->style & WS_VISIBLE) && !(c->style & WS_DISABLED) &&
               c->owner != leaving;
    };
    if (w && w->owner && usable(w->owner)) next = w->owner;
    if (!next)
        for (HWND cand : g_topLevel)
            if (usable(cand)) {
                next = cand;
                break;
            }
    if (next) {
        // SetActiveWindow also tells the leaving window that it is no longer active.
        SetActiveWindow(next);
    } else {
        // No successor: nothing is active from here on. The leaving window gets no message about
        // it, and a focus inside it is dropped silently.
        HWND old = g_active;
        g_active = nullptr;
        if (old && Find(old) && old != leaving) SendMessageA(old, WM_ACTIVATE, WA_INACTIVE, 0);
        if (g_focus && IsInTree(leaving, g_focus)) g_focus = nullptr;
    }
}

// One line for a window, then its children two spaces further in. The text is cut at 80 characters
// and the line at the buffer's 511; the control id is given for child windows, 0 for the others.
void DumpWindow(std::string& out, HWND h, int depth) {
    Window* w = Find(h);
    if (!w) return;
    char line[512];
    RECT r;
    GetWindowRect(h, &r);
    std::snprintf(line, sizeof line, "%*s0x%08x %s id=%ld \"%.80s\"%s%s (%ld,%ld)-(%ld,%ld)%s%s%s%s", depth * 2, "",
                  w->id, w->cls->name.c_str(), static_cast<long>(w->parent ? w->ctrlId : 0), w->text.c_str(),
                  w->templateName.empty() ? "" : " template=", w->templateName.c_str(), static_cast<long>(r.left),
                  static_cast<long>(r.top), static_cast<long>(r.right), static_cast<long>(r.bottom),
                  (w->style & WS_VISIBLE) ? " visible" : " hidden", (w->style & WS_DISABLED) ? " disabled" : "",
                  g_active == h ? " active" : "", g_focus == h ? " focus" : "");
    out += line;
    // The hook adds what a control knows about its own state; an empty description adds nothing.
    if (g_dialogHooks.describeWindow) {
        std::string extra = g_dialogHooks.describeWindow(h);
        if (!extra.empty()) out += " " + extra;
    }
    out += "\n";
    std::vector<HWND> children = w->children;
    for (HWND c : children) DumpWindow(out, c, depth + 1);
}

// A window dragged by its caption.
struct Move {
    HWND hwnd = nullptr;
    POINT grab{};  // the pointer when the drag began
    RECT start{};  // the window then
};
// The one drag in progress; a null hwnd means there is none.
Move g_move;

}  // namespace

// Starts a caption drag for DefWindowProcA's SC_MOVE. Child windows, minimised or maximised ones,
// and those hidden or disabled don't move this way.
void BeginWindowMove(HWND hwnd, POINT screen) {
    Window* w = Find(hwnd);
    if (!w || w->parent || w->minimized || w->maximized || !ShownOnScreen(w) || !EnabledForInput(w)) return;
    if (!KeyDown(VK_LBUTTON)) return;  // a drag of the mouse only
    // When this call takes the move over, no drag is tracked here.
    if (PlayerMovesWindow(hwnd, screen)) return;
    // Both starting points are kept so that later positions are computed from them and not step by
    // step. A pointer stopped at the screen's edge then brings no drift.
    g_move = Move{hwnd, screen, w->rect};
}

// Also forgets a drag whose window has been destroyed, so that after true the handle can be looked
// up.
bool WindowMoveActive() {
    if (g_move.hwnd && !Find(g_move.hwnd)) g_move = Move{};
    return g_move.hwnd != nullptr;
}

// Feeds input to the drag: moves and the release place the window, Return ends the drag where it
// is, Escape puts it back at its starting position. Other messages are ignored.
void TrackWindowMoveInput(UINT message, POINT screen, UINT vk) {
    if (!WindowMoveActive()) return;
    Window* w = Find(g_move.hwnd);
    // A window disabled, minimised or maximised during the drag stays where it is and the drag
    // ends.
    if (!EnabledForInput(w) || w->minimized || w->maximized) {
        g_move = Move{};
        return;
    }
    const HWND hwnd = g_move.hwnd;
    if (message == WM_KEYDOWN && (vk == VK_ESCAPE || vk == VK_RETURN)) {
        const RECT back = g_move.start;
        // Cleared before SetWindowPos, whose messages run window procedures that may ask whether a
        // drag is on.
        g_move = Move{};
        if (vk == VK_ESCAPE)
            SetWindowPos(hwnd, nullptr, back.left, back.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    if (message != WM_MOUSEMOVE && message != WM_LBUTTONUP) return;
    // The pointer stays on the screen, and with it the part of the caption it
    // holds: the window is always reachable.
    const POINT p{std::clamp<LONG>(screen.x, 0, ScreenWidth() - 1), std::clamp<LONG>(screen.y, 0, ScreenHeight() - 1)};
    // The window moves by as much as the pointer has since the grab. With the window at (100,50),
    // the grab at (120,60) and the pointer at (150,55), it goes to (130,45).
    const int x = g_move.start.left + (p.x - g_move.grab.x), y = g_move.start.top + (p.y - g_move.grab.y);
    // The release still places the window below; x and y are already computed, so the drag can be
    // closed before the messages of the move.
    if (message == WM_LBUTTONUP) g_move = Move{};
    if (x != w->rect.left || y != w->rect.top)
        SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The pointer is good until the window is destroyed, and any message sent can do that. Code that
// sends one must look the window up again before touching it, which is why this file calls Find so
// often. The desktop's id resolves to g_desktop with its size refreshed.
Window* Find(HWND hwnd) {
    uint32_t id = IdFromHandle(hwnd);
    if (id == kDesktopId) {
        EnsureDesktop();
        return g_desktop.get();
    }
    auto it = g_windows.find(id);
    return it == g_windows.end() ? nullptr : it->second.get();
}

// As Find, but the result keeps the object alive. Use it where a window must outlast messages that
// may destroy it.
WindowPtr FindShared(HWND hwnd) {
    uint32_t id = IdFromHandle(hwnd);
    if (id == kDesktopId) {
        EnsureDesktop();
        return g_desktop;
    }
    auto it = g_windows.find(id);
    return it == g_windows.end() ? nullptr : it->second;
}

// Texts for the modal loops now open; DumpWindows prints them after the windows as "open:" lines.
std::vector<std::string>& OpenModals() {
    static std::vector<std::string> modals;
    return modals;
}

HWND Handle(const Window* w) { return w ? HandleFromId<HWND>(w->id) : nullptr; }
HWND Desktop() { return HandleFromId<HWND>(kDesktopId); }
bool IsDesktop(HWND hwnd) { return IdFromHandle(hwnd) == kDesktopId; }
const std::vector<HWND>& TopLevel() { return g_topLevel; }

// Changes the z-order and nothing else: no message and no repainting. A handle that isn't
// top-level is ignored.
void RaiseTopLevel(HWND hwnd) {
    auto it = std::find(g_topLevel.begin(), g_topLevel.end(), hwnd);
    if (it == g_topLevel.end()) return;
    g_topLevel.erase(it);
    g_topLevel.insert(g_topLevel.begin(), hwnd);
}

LRESULT CallProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!proc) return 0;
    WindowPtr keep = FindShared(hwnd);  // a window destroyed inside the call is freed after it
    return proc(hwnd, message, wParam, lParam);
}

// The client area in its own coordinates, so left and top are 0. A window smaller than its frame
// gets a size of 0 and not a negative one: a height of 20 with insets of 22 and 4 would otherwise
// give -6.
RECT ClientRectOf(const Window* w) {
    RECT in = FrameInsets(w->style, w->exStyle);
    LONG width = (w->rect.right - w->rect.left) - in.left - in.right;
    LONG height = (w->rect.bottom - w->rect.top) - in.top - in.bottom;
    return RECT{0, 0, std::max<LONG>(0, width), std::max<LONG>(0, height)};
}

// The client area's top left on the screen: the window's offset and frame, plus the same for each
// parent up to the top. A top-level window at (100,100) with insets of 4 and 23, and in it a
// frameless child at (10,10), gives (114,133).
POINT ClientOrigin(const Window* w) {
    RECT in = FrameInsets(w->style, w->exStyle);
    POINT p{w->rect.left + in.left, w->rect.top + in.top};
    if (w->parent) {
        if (Window* parent = Find(w->parent)) {
            POINT o = ClientOrigin(parent);
            p.x += o.x;
            p.y += o.y;
        }
    }
    return p;
}

// True when the window and all its ancestors have WS_VISIBLE. Owners don't count, nor does being
// covered or off the screen. Null gives false.
bool ShownOnScreen(const Window* w) {
    for (const Window* x = w; x; x = Find(x->parent)) {
        if (!(x->style & WS_VISIBLE)) return false;
        if (!x->parent) break;
    }
    return w != nullptr;
}

// As ShownOnScreen, for WS_DISABLED: one disabled ancestor is enough to block the window.
// IsWindowEnabled, in contrast, looks at the window's own bit.
bool EnabledForInput(const Window* w) {
    for (const Window* x = w; x; x = Find(x->parent)) {
        if (x->style & WS_DISABLED) return false;
        if (!x->parent) break;
    }
    return w != nullptr;
}

HWND NextWindowToPaint() {
    // Parents before children, top-level windows in z-order.
    std::vector<HWND> stack(g_topLevel.rbegin(), g_topLevel.rend());
    // A walk through the trees with a stack. A hidden window is dropped with its whole branch, and
    // the first window that has an update area is the answer. The caller must see that the area
    // gets emptied, or the same window comes back next time.
    while (!stack.empty()) {
        HWND h = stack.back();
        stack.pop_back();
        Window* w = Find(h);
        if (!w || !(w->style & WS_VISIBLE)) continue;
        if (!RectEmpty(w->update)) return h;
        // Pushed from last to first, so that the first child is taken off the stack next.
        for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) stack.push_back(*it);
    }
    return nullptr;
}

void ResetWindows() {
    // The windows go through a normal destruction first, with their messages and with the hooks
    // still set, so that other parts can release what they keep for them. The list is copied
    // because DestroyWindow changes it.
    std::vector<HWND> tops = g_topLevel;
    for (HWND h : tops) DestroyWindow(h);
    // Anything left (a window re-created during the teardown) goes without messages.
    g_windows.clear();
    g_topLevel.clear();
    g_classes.clear();
    g_focus = g_active = g_capture = nullptr;
    g_registrationFailures.clear();
    g_creationFailures.clear();
    g_paintHooks = PaintHooks{};
    g_dialogHooks = DialogHooks{};
}

}  // namespace winstate

using namespace winstate;

// ---------------------------------------------------------------------------
// Internal interface for the other parts.

bool GetWindowFrameInsets(HWND hwnd, RECT* insets) {
    Window* w = Find(hwnd);
    if (!w || !insets) return false;
    *insets = IsDesktop(hwnd) ? RECT{0, 0, 0, 0} : FrameInsets(w->style, w->exStyle);
    return true;
}

bool IsWindowShown(HWND hwnd) { return ShownOnScreen(Find(hwnd)); }

// Reports the update area and leaves it in place; true when there is something to paint. Either
// output may be null.
bool PeekWindowUpdate(HWND hwnd, RECT* update, BOOL* erase) {
    Window* w = Find(hwnd);
    if (!w) return false;
    if (update) *update = w->update;
    if (erase) *erase = w->updateErase ? TRUE : FALSE;
    return !RectEmpty(w->update);
}

// As PeekWindowUpdate, but empties the area too, so that NextWindowToPaint goes on to another
// window.
bool TakeWindowUpdate(HWND hwnd, RECT* update, BOOL* erase) {
    Window* w = Find(hwnd);
    if (!w) return false;
    bool any = PeekWindowUpdate(hwnd, update, erase);
    w->update = RECT{0, 0, 0, 0};
    w->updateErase = false;
    return any;
}

HBRUSH WindowClassBrush(HWND hwnd) {
    Window* w = Find(hwnd);
    return w ? w->cls->brush : nullptr;
}

UINT WindowClassStyle(HWND hwnd) {
    Window* w = Find(hwnd);
    return w ? w->cls->style : 0;
}

void SetPaintHooks(const PaintHooks& hooks) { g_paintHooks = hooks; }
const PaintHooks& GetPaintHooks() { return g_paintHooks; }
void SetDialogHooks(const DialogHooks& hooks) { g_dialogHooks = hooks; }

void SetWindowTemplateName(HWND hwnd, const char* name) {
    if (Window* w = Find(hwnd)) w->templateName = name ? name : "";
}

// The stored text without WM_GETTEXT, so the window's own procedure is not run and can't answer
// otherwise.
std::string GetStoredWindowText(HWND hwnd) {
    Window* w = Find(hwnd);
    return w ? w->text : std::string();
}

std::string GetWindowTemplateName(HWND hwnd) {
    Window* w = Find(hwnd);
    return w ? w->templateName : std::string();
}

std::string DumpWindows() {
    std::string out;
    for (HWND h : std::vector<HWND>(g_topLevel)) DumpWindow(out, h, 1);
    if (out.empty()) out = "  (no windows)\n";
    for (const std::string& m : OpenModals()) out += "  open: " + m + "\n";
    return out;
}

// The entry holds for every later creation it matches, until ResetWindows.
void FailWindowCreation(const char* classOrText) {
    if (classOrText) g_creationFailures.push_back(classOrText);
}

// `calls` picks the registration functions that are to fail for this class; it holds until
// ResetWindows.
void FailClassRegistration(const char* className, unsigned calls) {
    if (className) g_registrationFailures.push_back({className, calls});
}

// ---------------------------------------------------------------------------
// Classes.

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc) {
    // The size field must be exactly that of the structure; a caller who forgot to set it is
    // refused before anything else is read.
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return AddClass(*wc, kFailRegisterClassEx);
}

ATOM WINAPI RegisterClassA(const WNDCLASSA* wc) {
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The older structure is widened to the newer one; what it lacks, the small icon, stays null.
    // Its own flag lets a failure be set for this call alone.
    WNDCLASSEXA ex{};
    ex.cbSize = sizeof ex;
    ex.style = wc->style;
    ex.lpfnWndProc = wc->lpfnWndProc;
    ex.cbClsExtra = wc->cbClsExtra;
    ex.cbWndExtra = wc->cbWndExtra;
    ex.hInstance = wc->hInstance;
    ex.hIcon = wc->hIcon;
    ex.hCursor = wc->hCursor;
    ex.hbrBackground = wc->hbrBackground;
    ex.lpszMenuName = wc->lpszMenuName;
    ex.lpszClassName = wc->lpszClassName;
    return AddClass(ex, kFailRegisterClass);
}

BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance) {
    auto c = FindClass(className, instance);
    if (!c) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // A class in use can't go: its windows still read brush, cursor and style through it.
    for (auto& [id, w] : g_windows)
        if (w->cls == c) {
            SetLastError(ERROR_CLASS_HAS_WINDOWS);
            return FALSE;
        }
    g_classes.erase(std::remove(g_classes.begin(), g_classes.end(), c), g_classes.end());
    return TRUE;
}

BOOL WINAPI GetClassInfoExA(HINSTANCE instance, LPCSTR className, LPWNDCLASSEXA out) {
    EnsurePlatformInitialised();
    auto c = FindClass(className, instance);
    if (!c || !out) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // The caller's size is saved across the clearing, as the structure belongs to the caller.
    UINT size = out->cbSize;
    *out = WNDCLASSEXA{};
    out->cbSize = size;
    out->style = c->style;
    out->lpfnWndProc = c->proc;
    out->cbClsExtra = c->clsExtraBytes;
    out->cbWndExtra = c->wndExtraBytes;
    out->hInstance = c->instance;
    out->hIcon = c->icon;
    out->hIconSm = c->iconSmall;
    out->hCursor = c->cursor;
    out->hbrBackground = c->brush;
    // The name pointers lead into the class object and are not copies, so they are good while the
    // class exists.
    out->lpszMenuName = c->menuName.empty() ? nullptr : c->menuName.c_str();
    out->lpszClassName = c->name.c_str();
    // The atom serves as the TRUE result and lets the caller address the class by number.
    return c->atom;
}

BOOL WINAPI GetClassInfoA(HINSTANCE instance, LPCSTR className, LPWNDCLASSA out) {
    WNDCLASSEXA ex{};
    ex.cbSize = sizeof ex;
    BOOL ok = GetClassInfoExA(instance, className, &ex);
    // The query above has already reported an unknown class; a null `out` is refused without an
    // error code.
    if (!ok || !out) return FALSE;
    out->style = ex.style;
    out->lpfnWndProc = ex.lpfnWndProc;
    out->cbClsExtra = ex.cbClsExtra;
    out->cbWndExtra = ex.cbWndExtra;
    out->hInstance = ex.hInstance;
    out->hIcon = ex.hIcon;
    out->hCursor = ex.hCursor;
    out->hbrBackground = ex.hbrBackground;
    out->lpszMenuName = ex.lpszMenuName;
    out->lpszClassName = ex.lpszClassName;
    return ok;
}

int WINAPI GetClassNameA(HWND hwnd, LPSTR out, int size) {
    Window* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (!out || size <= 0) return 0;
    return static_cast<int>(CopyTextOut(out, size, w->cls->name));
}

ULONG_PTR WINAPI GetClassLongPtrA(HWND hwnd, int index) {
    Window* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    WindowClass& c = *w->cls;
    switch (index) {
        case GCL_STYLE: return c.style;
        case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c.brush);
        case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c.cursor);
        case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c.icon);
        case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(c.iconSmall);
        case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.proc);
        case GCLP_HMODULE: return reinterpret_cast<ULONG_PTR>(c.instance);
        case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(c.wndExtraBytes);
        case GCL_CBCLSEXTRA: return static_cast<ULONG_PTR>(c.clsExtraBytes);
        case GCW_ATOM: return c.atom;
        default: break;
    }
    // An index from 0 up is a byte offset into the extra bytes and must be a multiple of 4 that
    // lies wholly inside. With 8 bytes, 0 and 4 are slots 0 and 1, while 8 is refused.
    if (index >= 0 && index % 4 == 0 && index + 4 <= c.clsExtraBytes) return static_cast<ULONG_PTR>(c.extra[index / 4]);
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

ULONG_PTR WINAPI SetClassLongPtrA(HWND hwnd, int index, LONG_PTR value) {
    Window* w = Find(hwnd);
    if (!w || IsDesktop(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    ULONG_PTR old = GetClassLongPtrA(hwnd, index);
    WindowClass& c = *w->cls;
    // The class is shared, so a new brush, cursor or style counts for its existing windows at
    // once. A new procedure doesn't: each window took its own copy at creation, so just windows
    // created later get it.
    switch (index) {
        case GCL_STYLE: c.style = static_cast<UINT>(value); return old;
        case GCLP_HBRBACKGROUND: c.brush = reinterpret_cast<HBRUSH>(value); return old;
        case GCLP_HCURSOR: c.cursor = reinterpret_cast<HCURSOR>(value); return old;
        case GCLP_HICON: c.icon = reinterpret_cast<HICON>(value); return old;
        case GCLP_HICONSM: c.iconSmall = reinterpret_cast<HICON>(value); return old;
        case GCLP_WNDPROC: c.proc = reinterpret_cast<WNDPROC>(value); return old;
        default: break;
    }
    if (index >= 0 && index % 4 == 0 && index + 4 <= c.clsExtraBytes) {
        c.extra[index / 4] = value;
        return old;
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

// The 32-bit forms keep the low half of the value; a pointer that needs more bits must go through
// the Ptr forms.
DWORD WINAPI GetClassLongA(HWND hwnd, int index) { return static_cast<DWORD>(GetClassLongPtrA(hwnd, index)); }
DWORD WINAPI SetClassLongA(HWND hwnd, int index, LONG value) {
    return static_cast<DWORD>(SetClassLongPtrA(hwnd, index, value));
}

// ---------------------------------------------------------------------------
// Creation and destruction.

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                            int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    // Creation in order: checks, building the window and entering it in the table and lists,
    // WM_NCCREATE, WM_CREATE, WM_SIZE and WM_MOVE, then showing it. Any of these messages may
    // destroy the window, so its handle is looked up after each and null is returned if it is
    // gone.
    EnsurePlatformInitialised();
    EnsureDesktop();
    auto cls = FindClass(className, instance);
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    for (const std::string& f : g_creationFailures) {
        if (EqualNoCase(cls->name, f.c_str()) || (windowName && !IS_INTRESOURCE(windowName) && f == windowName)) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }
    // The desktop as parent means no parent, since top-level windows are kept with a null one.
    if (parent && IsDesktop(parent)) parent = nullptr;
    if (parent && !Find(parent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    bool child = (style & WS_CHILD) != 0;
    if (child && !parent) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }
    auto w = std::make_shared<Window>();
    w->id = g_nextWindowId++;
    w->cls = cls;
    w->proc = cls->proc;
    // WS_VISIBLE is held back until the end, so that ShowWindow finds a hidden window and does its
    // full work: WM_SHOWWINDOW, the update area, the activation. The CREATESTRUCT below carries
    // the style as the caller gave it.
    w->style = style & ~static_cast<DWORD>(WS_VISIBLE);
    w->exStyle = exStyle;
    w->instance = instance;
    if (child) {
        w->parent = parent;
        // For a child the menu argument is its control id, which GetDlgCtrlID returns.
        w->ctrlId = reinterpret_cast<LONG_PTR>(menu);
    } else {
        if (parent) {
            // The owner must be top-level, so a child passed as the parent stands for its root.
            Window* p = Root(Find(parent));
            w->owner = Handle(p);
        }
        w->ctrlId = reinterpret_cast<LONG_PTR>(menu);
        if (!(style & WS_POPUP)) w->style |= WS_CLIPSIBLINGS;
    }
    // The default in x sets y as well, whatever the caller passed for it, and the default width
    // sets the height too. A top-level window with both defaults lies at (40,40)-(680,520); a
    // child gets 0 for each.
    if (x == CW_USEDEFAULT) x = y = child ? 0 : 40;
    if (width == CW_USEDEFAULT) {
        width = child ? 0 : 640;
        height = child ? 0 : 480;
    }
    // Negative sizes count as 0, so right and bottom don't come before left and top.
    w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
    w->normalRect = w->rect;
    if (windowName && !IS_INTRESOURCE(windowName)) w->text = windowName;  // stored before WM_CREATE
    // Rounded up, so that the words of a class with 2 or 6 extra bytes have a slot.
    w->extra.assign(static_cast<std::size_t>((cls->wndExtraBytes + 3) / 4), 0);
    // The window is entered in the table before the first message, since its procedure will call
    // functions that look up the handle.
    HWND h = Handle(w.get());
    g_windows[w->id] = w;
    // A new child goes behind its siblings, which keeps children in creation order; a new
    // top-level window goes in front of the others.
    if (child)
        Find(parent)->children.push_back(h);
    else
        g_topLevel.insert(g_topLevel.begin(), h);

    // Position and size are passed with the defaults already replaced by real numbers.
    CREATESTRUCTA cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.cx = width;
    cs.cy = height;
    cs.x = x;
    cs.y = y;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    WindowPtr keep = w;
    // A refusal here comes before the window counts as created, so it is taken out without
    // WM_DESTROY; FinishTree sends WM_NCDESTROY. The procedure may have destroyed it already,
    // hence the lookup.
    if (!SendMessageA(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        if (Find(h)) {
            w->destroying = true;
            FinishTree(w);
        }
        return nullptr;
    }
    if (!Find(h)) return nullptr;
    // From here on a failure is an ordinary destruction, with WM_DESTROY.
    if (SendMessageA(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(h);
        return nullptr;
    }
    if (!Find(h)) return nullptr;
    SendSizeAndMove(h, true, true);
    if (!Find(h)) return nullptr;
    if (style & WS_VISIBLE) ShowWindow(h, SW_SHOW);
    return Find(h) ? h : nullptr;
}

BOOL WINAPI DestroyWindow(HWND hwnd) {
    WindowPtr w = FindShared(hwnd);
    if (!w || IsDesktop(hwnd)) {
        SetLastError(w ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // A second call while the first is running, for example from a WM_DESTROY handler, succeeds
    // and does nothing.
    if (w->destroying) return TRUE;
    // Set before anything is sent. It also keeps ActivateNext from choosing this window when one
    // of its owned windows goes away below.
    w->destroying = true;
    // Owned windows go first, entirely.
    if (!w->parent) {
        // The handles are gathered first because each DestroyWindow changes g_topLevel.
        std::vector<HWND> owned;
        for (HWND t : g_topLevel)
            if (Window* o = Find(t); o && o->owner == hwnd) owned.push_back(t);
        for (HWND o : owned) DestroyWindow(o);
    }
    bool wasActive = (g_active == hwnd);
    if (w->style & WS_VISIBLE) {
        InvalidateParentArea(w.get(), w->rect);
        // Hidden by the bit alone, with no WM_SHOWWINDOW.
        w->style &= ~static_cast<DWORD>(WS_VISIBLE);
    }
    // Capture, focus and activation leave while the tree is still whole, so the handlers of those
    // messages can use its windows. WM_DESTROY comes after.
    if (g_capture && IsInTree(hwnd, g_capture)) ReleaseCapture();
    DropFocusIn(hwnd);
    if (wasActive) {
        ActivateNext(hwnd);
        // In case the successor could not be activated.
        if (g_active == hwnd) g_active = nullptr;
    }
    SendDestroyTree(w);
    FinishTree(w);
    return TRUE;
}

BOOL WINAPI IsWindow(HWND hwnd) { return Find(hwnd) != nullptr; }

BOOL WINAPI IsChild(HWND parent, HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w || !Find(parent)) return FALSE;
    // Begins at the parent, so a window is not its own child; deeper descendants do count.
    for (Window* p = Find(w->parent); p; p = Find(p->parent))
        if (Handle(p) == parent) return TRUE;
    return FALSE;
}

// ---------------------------------------------------------------------------
// Window longs.

LONG_PTR WINAPI GetWindowLongPtrA(HWND hwnd, int index) {
    Window* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
        case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
        case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
        // A child has a parent and no owner, a top-level window the reverse, so one index serves
        // both.
        case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
        case GWLP_ID: return w->ctrlId;
        // Widened through the signed 32-bit type, so a style with the top bit (WS_POPUP) comes
        // back negative, as callers of the LONG form expect.
        case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
        case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->exStyle));
        case GWLP_USERDATA: return w->userData;
        default: break;
    }
    // Byte offsets as in GetClassLongPtrA: multiples of 4, wholly inside the class's window bytes.
    if (index >= 0 && index % 4 == 0 && index + 4 <= w->cls->wndExtraBytes) return w->extra[index / 4];
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

LONG_PTR WINAPI SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
    Window* w = Find(hwnd);
    if (!w || IsDesktop(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LONG_PTR old = GetWindowLongPtrA(hwnd, index);
    switch (index) {
        // Subclassing: the caller keeps the returned procedure and passes messages on to it with
        // CallWindowProcA.
        case GWLP_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(value); return old;
        case GWLP_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(value); return old;
        case GWLP_HWNDPARENT:
            // A child's parent is not changed here, that is SetParent's work; for a top-level
            // window this sets the owner.
            if (!w->parent) w->owner = reinterpret_cast<HWND>(value);
            return old;
        case GWLP_ID: w->ctrlId = value; return old;
        case GWL_STYLE:
        case GWL_EXSTYLE: {
            // The WM_STYLECHANGING handler gets a pointer to this structure and may edit styleNew;
            // what it leaves there is stored. Storing a style repaints nothing and sends no
            // WM_SHOWWINDOW, even when WS_VISIBLE changes.
            STYLESTRUCT ss{static_cast<DWORD>(old), static_cast<DWORD>(value)};
            SendMessageA(hwnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
            w = Find(hwnd);
            if (!w) return old;
            if (index == GWL_STYLE)
                w->style = ss.styleNew;
            else
                w->exStyle = ss.styleNew;
            SendMessageA(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
            return old;
        }
        case GWLP_USERDATA: w->userData = value; return old;
        default: break;
    }
    if (index >= 0 && index % 4 == 0 && index + 4 <= w->cls->wndExtraBytes) {
        w->extra[index / 4] = value;
        return old;
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

LONG WINAPI GetWindowLongA(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtrA(hwnd, index)); }
LONG WINAPI SetWindowLongA(HWND hwnd, int index, LONG value) {
    return static_cast<LONG>(SetWindowLongPtrA(hwnd, index, value));
}

// Words of the extra bytes: the word at index i is bits 16 * (i % 4 / 2) of
// slot i / 4, so that a long written at 4k reads back as its two words.
WORD WINAPI GetWindowWord(HWND hwnd, int index) {
    Window* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // A word needs 2 bytes inside the extra area. With 6 bytes index 4 is good and lies in slot 1,
    // which exists because creation rounds the number of slots up.
    if (index < 0 || index % 2 != 0 || index + 2 > w->cls->wndExtraBytes) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    // Index 6 is slot 1 with a shift of 16, the high word of the long at 4.
    int shift = (index % 4) * 8;
    return static_cast<WORD>((static_cast<ULONG_PTR>(w->extra[index / 4]) >> shift) & 0xffff);
}

WORD WINAPI SetWindowWord(HWND hwnd, int index, WORD value) {
    Window* w = Find(hwnd);
    if (!w || IsDesktop(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (index < 0 || index % 2 != 0 || index + 2 > w->cls->wndExtraBytes) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    WORD old = GetWindowWord(hwnd, index);
    int shift = (index % 4) * 8;
    ULONG_PTR slot = static_cast<ULONG_PTR>(w->extra[index / 4]);
    // Clears the 16 bits of this word and puts the new ones in; the other word stays. Slot
    // 0x11112222 with 0xABCD at an index of 2 becomes 0xABCD2222.
    slot = (slot & ~(static_cast<ULONG_PTR>(0xffff) << shift)) | (static_cast<ULONG_PTR>(value) << shift);
    w->extra[index / 4] = static_cast<LONG_PTR>(slot);
    return old;
}

LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return CallProc(proc, hwnd, message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// Default processing.

namespace {

// The system menu of a window with WS_SYSMENU, opened under its icon: restore
// (when minimised or maximised), minimise and maximise (as the style has
// them), close. The choice comes back as WM_SYSCOMMAND.
void TrackSystemMenu(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w || !(w->style & WS_SYSMENU)) return;
    // Copied now because the menu runs a loop of its own, in which the window can change or go
    // away.
    const bool iconic = w->minimized, zoomed = w->maximized;
    const DWORD style = w->style, exStyle = w->exStyle;
    const RECT wr = w->rect;
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    AppendMenuA(menu, MF_STRING | (iconic || zoomed ? 0 : MF_GRAYED), SC_RESTORE, "&Restore");
    if (style & WS_MINIMIZEBOX) AppendMenuA(menu, MF_STRING | (iconic ? MF_GRAYED : 0), SC_MINIMIZE, "Mi&nimize");
    if (style & WS_MAXIMIZEBOX) AppendMenuA(menu, MF_STRING | (zoomed ? MF_GRAYED : 0), SC_MAXIMIZE, "Ma&ximize");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, SC_CLOSE, "&Close");
    // The icon's place is relative to the window, and the menu's corner goes to its bottom left.
    const RECT icon = LayoutCaption(style, exStyle, wr.right - wr.left).sysMenu;
    POINT at{icon.left, icon.bottom};
    // A child's rectangle is relative to its parent's client area, while the menu needs a point on
    // the screen.
    if (Window* parent = w->parent ? Find(w->parent) : nullptr) {
        POINT o = ClientOrigin(parent);
        at.x += o.x;
        at.y += o.y;
    }
    // With TPM_RETURNCMD the choice is the return value, 0 when the menu was closed without one,
    // so it can be sent below after the menu is destroyed.
    UINT command = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, wr.left + at.x, wr.top + at.y, 0, hwnd, nullptr));
    DestroyMenu(menu);
    if (command && Find(hwnd)) SendMessageA(hwnd, WM_SYSCOMMAND, command, 0);
}

}  // namespace

LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    switch (message) {
        // CreateWindowExA takes 0 as a refusal, so a procedure that doesn't pass WM_NCCREATE on
        // must return nonzero itself.
        case WM_NCCREATE: return TRUE;
        case WM_SETTEXT: {
            const char* text = reinterpret_cast<const char*>(lParam);
            w->text = text ? text : "";
            return TRUE;
        }
        case WM_GETTEXT: {
            char* out = reinterpret_cast<char*>(lParam);
            if (!out || wParam == 0) return 0;
            // One byte is kept for the terminator: "hello" into a buffer of 4 gives "hel" and
            // returns 3.
            std::size_t n = std::min<std::size_t>(w->text.size(), wParam - 1);
            std::memcpy(out, w->text.data(), n);
            out[n] = 0;
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
        case WM_CLOSE: DestroyWindow(hwnd); return 0;
        case WM_SETREDRAW:
            // Redrawing off: the window counts as not visible (nothing is drawn
            // or hidden); on again: visible, and the caller invalidates.
            if (wParam)
                w->style |= WS_VISIBLE;
            else
                w->style &= ~static_cast<DWORD>(WS_VISIBLE);
            return 0;
        // The update area has to be emptied even when nothing is drawn, or the window would be
        // picked for painting again and again. Without a hook it is simply validated.
        case WM_PAINT:
            if (g_paintHooks.defaultPaint)
                g_paintHooks.defaultPaint(hwnd);
            else
                ValidateRect(hwnd, nullptr);
            return 0;
        case WM_ERASEBKGND:
            return g_paintHooks.eraseBackground ? g_paintHooks.eraseBackground(hwnd, reinterpret_cast<HDC>(wParam)) : 0;
        case WM_HELP: {
            // Help requests climb from a control to its dialog and from there to the owner, until
            // a procedure handles them.
            HWND target = w->parent ? w->parent : w->owner;
            return target ? SendMessageA(target, WM_HELP, wParam, lParam) : 0;
        }
        case WM_CONTEXTMENU: return w->parent ? SendMessageA(w->parent, WM_CONTEXTMENU, wParam, lParam) : 0;
        // The right button's release becomes a WM_CONTEXTMENU to the same window. The point
        // arrives in client coordinates and goes out in those of the screen.
        case WM_RBUTTONUP: {
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ClientToScreen(hwnd, &p);
            SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(p.x, p.y));
            return 0;
        }
        case WM_SETCURSOR: {
            // The parent is asked first: a nonzero answer means that it has set the cursor, and
            // the class cursor is left aside.
            if (w->parent && SendMessageA(w->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
            w = Find(hwnd);
            if (w && static_cast<SHORT>(LOWORD(lParam)) == HTCLIENT && w->cls->cursor) {
                SetCursor(w->cls->cursor);
                return TRUE;
            }
            return FALSE;
        }
        case WM_MOUSEACTIVATE:
            // The parent may decide whether the click activates; 0 means it has no opinion.
            if (w->parent) {
                LRESULT r = SendMessageA(w->parent, WM_MOUSEACTIVATE, wParam, lParam);
                if (r) return r;
            }
            return MA_ACTIVATE;
        case WM_ACTIVATE:
            // This is how activation brings the focus: SetActiveWindow sends WM_ACTIVATE and the
            // window takes the focus itself. A procedure that wants it on a control handles the
            // message.
            if (LOWORD(wParam) != WA_INACTIVE && !w->minimized) SetFocus(hwnd);
            return 0;
        case WM_WINDOWPOSCHANGED: {
            const WINDOWPOS* wp = reinterpret_cast<const WINDOWPOS*>(lParam);
            // WM_SIZE and WM_MOVE after SetWindowPos come from here, so a procedure that keeps
            // WM_WINDOWPOSCHANGED to itself gets neither.
            if (wp) SendSizeAndMove(hwnd, !(wp->flags & SWP_NOSIZE), !(wp->flags & SWP_NOMOVE));
            return 0;
        }
        case WM_NCHITTEST: {
            RECT wr;
            GetWindowRect(hwnd, &wr);
            // From the screen to the window's own corner, the coordinates of FrameHitTest.
            POINT p{GET_X_LPARAM(lParam) - wr.left, GET_Y_LPARAM(lParam) - wr.top};
            return FrameHitTest(w->style, w->exStyle, wr.right - wr.left, wr.bottom - wr.top, p);
        }
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONDBLCLK: {
            // The system-menu icon opens the menu at once; a caption box acts
            // when the button comes up over it; the caption drags the window
            // (a double click on it of a window that can be maximised
            // maximises or restores it); a scroll bar follows the press.
            const POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            if (wParam == HTSYSMENU) {
                TrackSystemMenu(hwnd);
                return 0;
            }
            if (wParam == HTVSCROLL || wParam == HTHSCROLL) {
                BeginScrollBarPress(hwnd, wParam == HTVSCROLL ? SB_VERT : SB_HORZ, screen);
                return 0;
            }
            if (wParam == HTCAPTION) {
                // A drag is asked for as SC_MOVE with the hit code in its low four bits;
                // WM_SYSCOMMAND masks those off. Without WS_MAXIMIZEBOX a double click starts a
                // drag like a single one.
                if (message == WM_NCLBUTTONDBLCLK && (w->style & WS_MAXIMIZEBOX))
                    SendMessageA(hwnd, WM_SYSCOMMAND, w->maximized ? SC_RESTORE : SC_MAXIMIZE, lParam);
                else
                    SendMessageA(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
                return 0;
            }
            // A hit code without a caption command stores 0, so a press elsewhere on the frame
            // also forgets an older one.
            w->pressedCaptionButton = CaptionButtonCommand(static_cast<LRESULT>(wParam), false)
                                          ? static_cast<LRESULT>(wParam)
                                          : 0;
            return 0;
        }
        case WM_CANCELMODE: CancelScrollBarPress(hwnd); return 0;
        case WM_NCLBUTTONUP: {
            // Read and cleared before the command is sent, since the command may destroy the
            // window. It is sent when the release is over the same box as the press, so sliding
            // off the box cancels it.
            LRESULT pressed = w->pressedCaptionButton;
            w->pressedCaptionButton = 0;
            if (pressed != 0 && pressed == static_cast<LRESULT>(wParam))
                SendMessageA(hwnd, WM_SYSCOMMAND, CaptionButtonCommand(pressed, w->maximized), lParam);
            return 0;
        }
        case WM_SYSCOMMAND:
            // The low four bits carry extra information and are masked off: 0xF012 is SC_MOVE
            // (0xF010) begun on the caption.
            switch (wParam & 0xFFF0) {
                case SC_MOVE: BeginWindowMove(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); break;
                case SC_CLOSE: SendMessageA(hwnd, WM_CLOSE, 0, 0); break;
                case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
                case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); break;
                case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
                default: break;
            }
            return 0;
        case WM_SYSKEYDOWN:
            // Bit 29 says that Alt is held. Alt+F4 in any control closes its top-level window, and
            // the command is posted so that the key's processing ends before the window may go.
            if (wParam == VK_F4 && (lParam & (1 << 29))) {
                Window* root = Root(w);
                PostMessageA(Handle(root), WM_SYSCOMMAND, SC_CLOSE, 0);
            }
            return 0;
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
            // The hook chooses the brush for the control; 0 means no brush.
            return g_paintHooks.defaultCtlColor
                       ? g_paintHooks.defaultCtlColor(hwnd, message, reinterpret_cast<HDC>(wParam))
                       : 0;
        default: return 0;
    }
}

// ---------------------------------------------------------------------------
// Text.

BOOL WINAPI SetWindowTextA(HWND hwnd, LPCSTR text) {
    if (!Find(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Goes through the window procedure, so that a control can take the text itself;
    // DefWindowProcA stores it otherwise.
    return SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int WINAPI GetWindowTextA(HWND hwnd, LPSTR out, int size) {
    // Emptied first, so that the buffer is a valid string even when the handle is bad.
    if (out && size > 0) out[0] = 0;
    if (!Find(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (!out || size <= 0) return 0;
    return static_cast<int>(SendMessageA(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(out)));
}

int WINAPI GetWindowTextLengthA(HWND hwnd) {
    if (!Find(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// ---------------------------------------------------------------------------
// Relations.

HWND WINAPI GetParent(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // The style decides: a child gives its parent, a popup its owner, and an overlapped window
    // null even when it has an owner.
    if (w->style & WS_CHILD) return w->parent;
    if (w->style & WS_POPUP) return w->owner;
    return nullptr;
}

HWND WINAPI SetParent(HWND child, HWND newParent) {
    Window* w = Find(child);
    if (!w || IsDesktop(child)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (newParent && IsDesktop(newParent)) newParent = nullptr;
    // A window can't go under itself or one of its descendants: the parent chain would form a ring
    // and the loops that climb it would not end.
    if (newParent && (!Find(newParent) || IsInTree(child, newParent))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A window that had no parent reports the desktop, so null is left to mean failure.
    HWND old = w->parent ? w->parent : Desktop();
    if (w->parent) {
        auto& list = Find(w->parent)->children;
        list.erase(std::remove(list.begin(), list.end(), child), list.end());
    } else {
        g_topLevel.erase(std::remove(g_topLevel.begin(), g_topLevel.end(), child), g_topLevel.end());
    }
    w->parent = newParent;
    if (newParent) {
        // The window comes in front of its new siblings. Its rectangle is not converted, so the
        // same numbers now count from the new parent, and WS_CHILD is not touched.
        Find(newParent)->children.insert(Find(newParent)->children.begin(), child);
        w->owner = nullptr;
    } else {
        g_topLevel.insert(g_topLevel.begin(), child);
    }
    if (w->style & WS_VISIBLE) InvalidateAll(w);
    return old;
}

HWND WINAPI GetAncestor(HWND hwnd, UINT flags) {
    Window* w = Find(hwnd);
    if (!w || IsDesktop(hwnd)) return nullptr;
    switch (flags) {
        case GA_PARENT: return w->parent ? w->parent : Desktop();
        case GA_ROOT: return Handle(Root(w));
        // Climbs to the root, then to that window's owner and the owner's root, until a root has
        // no living owner: from a button in a dialog to the main window that owns the dialog.
        case GA_ROOTOWNER: {
            Window* r = Root(w);
            while (r && r->owner && Find(r->owner)) r = Root(Find(r->owner));
            return Handle(r);
        }
        default: return nullptr;
    }
}

HWND WINAPI GetWindow(HWND hwnd, UINT relation) {
    Window* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (relation == GW_CHILD) {
        // The top-level windows are the desktop's children in this view, though they don't appear
        // in its child list.
        const std::vector<HWND>& list = IsDesktop(hwnd) ? g_topLevel : w->children;
        return list.empty() ? nullptr : list.front();
    }
    if (relation == GW_OWNER) return w->owner;
    if (IsDesktop(hwnd)) return nullptr;
    // Siblings are in z-order, so next means behind and previous means in front.
    const std::vector<HWND>& siblings = w->parent ? Find(w->parent)->children : g_topLevel;
    auto it = std::find(siblings.begin(), siblings.end(), hwnd);
    if (it == siblings.end()) return nullptr;
    switch (relation) {
        case GW_HWNDFIRST: return siblings.front();
        case GW_HWNDLAST: return siblings.back();
        case GW_HWNDNEXT: return (it + 1) == siblings.end() ? nullptr : *(it + 1);
        case GW_HWNDPREV: return it == siblings.begin() ? nullptr : *(it - 1);
        case GW_ENABLEDPOPUP:
            for (HWND t : g_topLevel)
                if (Window* o = Find(t); o && o->owner == hwnd && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED))
                    return t;
            return nullptr;
        default: return nullptr;
    }
}

HWND WINAPI GetTopWindow(HWND hwnd) { return GetWindow(hwnd ? hwnd : GetDesktopWindow(), GW_CHILD); }

HWND WINAPI GetDesktopWindow() {
    EnsureDesktop();
    return Desktop();
}

int WINAPI GetDlgCtrlID(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // For a top-level window the same field holds the menu handle, so 0 is returned instead.
    return w->parent ? static_cast<int>(w->ctrlId) : 0;
}

namespace {
// Calls back for a window and then for its descendants, before its next sibling. The list is
// copied and the window looked up again after the call, since the callback may destroy windows.
// False means that the callback stopped the walk, and it ends all levels.
bool EnumTree(const std::vector<HWND>& list, WNDENUMPROC proc, LPARAM lParam) {
    std::vector<HWND> copy = list;
    for (HWND h : copy) {
        Window* w = Find(h);
        if (!w) continue;
        if (!proc(h, lParam)) return false;
        w = Find(h);
        if (w && !EnumTree(w->children, proc, lParam)) return false;
    }
    return true;
}
}  // namespace

BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
    if (!proc) return FALSE;
    Window* w = parent ? Find(parent) : nullptr;
    if (parent && !w) return FALSE;
    // With no parent or with the desktop the walk covers all the windows. The result is TRUE even
    // when the callback stopped it early; EnumWindows returns FALSE then.
    EnumTree(w && !IsDesktop(parent) ? w->children : g_topLevel, proc, lParam);
    return TRUE;
}

BOOL WINAPI EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
    if (!proc) return FALSE;
    std::vector<HWND> copy = g_topLevel;
    for (HWND h : copy)
        if (Find(h) && !proc(h, lParam)) return FALSE;
    return TRUE;
}

// The first match in z-order. A null argument matches everything; the class may be given by name
// in any case or by atom, while the title must be exactly equal.
HWND WINAPI FindWindowA(LPCSTR className, LPCSTR windowName) {
    for (HWND h : g_topLevel) {
        Window* w = Find(h);
        if (!w) continue;
        if (className &&
            !(IS_INTRESOURCE(className) ? w->cls->atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(className))
                                        : EqualNoCase(w->cls->name, className)))
            continue;
        if (windowName && w->text != windowName) continue;
        return h;
    }
    return nullptr;
}

namespace {
// Goes down from a window that contains the point to the innermost child under it, front children
// first. Hidden and disabled children are passed over, so a click on a disabled control goes to
// its parent. The window itself is the answer when no child fits.
HWND DeepestChildAt(Window* w, POINT screen) {
    POINT origin = ClientOrigin(w);
    POINT local{screen.x - origin.x, screen.y - origin.y};
    for (HWND ch : w->children) {
        Window* c = Find(ch);
        if (!c || !(c->style & WS_VISIBLE) || (c->style & WS_DISABLED)) continue;
        if (!Contains(c->rect, local)) continue;
        // A child that is transparent to the mouse (a group box, a plain
        // static) lets the point through to the windows below it.
        if (SendMessageA(ch, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)) == HTTRANSPARENT) continue;
        // The hit test ran the child's procedure, so it is looked up again; if it is gone, the
        // search goes on with the next one.
        if (Window* hit = Find(ch)) return DeepestChildAt(hit, screen);
    }
    return Handle(w);
}
}  // namespace

HWND WINAPI WindowFromPoint(POINT pt) {
    for (HWND h : g_topLevel) {
        Window* w = Find(h);
        if (!w || !(w->style & WS_VISIBLE) || (w->style & WS_DISABLED)) continue;
        if (Contains(w->rect, pt)) return DeepestChildAt(w, pt);
    }
    // A point over no usable window belongs to the desktop, so the result is not null.
    return GetDesktopWindow();
}

HWND WINAPI ChildWindowFromPoint(HWND parent, POINT pt) {
    Window* w = Find(parent);
    if (!w) return nullptr;
    if (!Contains(ClientRectOf(w), pt)) return nullptr;
    // Unlike WindowFromPoint this looks at direct children alone and takes hidden, disabled and
    // transparent ones too. The point is in client coordinates: outside the client area gives
    // null, and the parent means no child is there.
    const std::vector<HWND>& list = IsDesktop(parent) ? g_topLevel : w->children;
    for (HWND ch : list) {
        Window* c = Find(ch);
        if (c && Contains(c->rect, pt)) return ch;
    }
    return parent;
}

// ---------------------------------------------------------------------------
// State and geometry.

BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable) {
    Window* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The result is the state before the call, TRUE for disabled, and not a sign of success.
    // Messages are sent on a real change.
    bool wasDisabled = (w->style & WS_DISABLED) != 0;
    if (enable && wasDisabled) {
        w->style &= ~static_cast<DWORD>(WS_DISABLED);
        SendMessageA(hwnd, WM_ENABLE, TRUE, 0);
    } else if (!enable && !wasDisabled) {
        // Sent while the window is still enabled, so that a scroll-bar press or another mode ends
        // properly first.
        SendMessageA(hwnd, WM_CANCELMODE, 0, 0);
        w = Find(hwnd);
        if (!w) return FALSE;
        w->style |= WS_DISABLED;
        // The window itself gives up the focus; a control inside keeps it, so
        // that a dialog disabled under a modal box gets it back afterwards.
        if (g_focus == hwnd) SetFocus(nullptr);
        if (g_capture && IsInTree(hwnd, g_capture)) ReleaseCapture();
        SendMessageA(hwnd, WM_ENABLE, FALSE, 0);
    }
    return wasDisabled ? TRUE : FALSE;
}

BOOL WINAPI IsWindowEnabled(HWND hwnd) {
    Window* w = Find(hwnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL WINAPI ShowWindow(HWND hwnd, int command) {
    Window* w = Find(hwnd);
    if (!w || IsDesktop(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The result says whether the window's own visible bit was set before, not whether the call
    // worked.
    BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    if (command == SW_HIDE) {
        DoShow(w, false);
        return wasVisible;
    }
    bool topLevel = !w->parent;
    bool sizeChanged = false;
    switch (command) {
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
        case SW_SHOWMINNOACTIVE:
            if (!w->minimized) {
                // Minimising sets the flag and leaves the rectangle and the maximized flag as they
                // are.
                w->minimized = true;
                sizeChanged = true;
            }
            break;
        case SW_MAXIMIZE:
            if (!w->maximized || w->minimized) {
                // The normal place is saved when the window isn't maximised yet. Maximising one
                // that was minimised from that state must not save the full-screen rectangle as
                // the place to return to.
                if (!w->maximized) w->normalRect = w->rect;
                w->minimized = false;
                w->maximized = true;
                // A maximised child gets the flag but keeps its rectangle.
                if (topLevel) w->rect = RECT{0, 0, ScreenWidth(), ScreenHeight()};
                sizeChanged = true;
            }
            break;
        case SW_RESTORE:
        case SW_SHOWNORMAL:
        case SW_SHOWDEFAULT:
            if (w->minimized || w->maximized) {
                w->minimized = false;
                // Restoring leaves both states at once and returns to the rectangle saved when the
                // window was maximised.
                if (w->maximized) {
                    w->maximized = false;
                    w->rect = w->normalRect;
                }
                sizeChanged = true;
            }
            break;
        default: break;
    }
    // Every command that reaches this point shows the window, the minimising ones too. For one
    // already visible this does nothing, so the repaint for a new size is asked for below.
    DoShow(w, true);
    w = Find(hwnd);
    if (!w) return wasVisible;
    if (sizeChanged) {
        InvalidateAll(w);
        SendSizeAndMove(hwnd, true, false);
    }
    bool activate = topLevel && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE && command != SW_SHOWMINNOACTIVE &&
                    command != SW_MINIMIZE;
    // The commands made to show without activating, and minimising, leave the active window as it
    // is.
    if (activate && Find(hwnd)) SetActiveWindow(hwnd);
    return wasVisible;
}

BOOL WINAPI IsWindowVisible(HWND hwnd) { return ShownOnScreen(Find(hwnd)) ? TRUE : FALSE; }
BOOL WINAPI IsIconic(HWND hwnd) {
    Window* w = Find(hwnd);
    return w && w->minimized ? TRUE : FALSE;
}
BOOL WINAPI IsZoomed(HWND hwnd) {
    Window* w = Find(hwnd);
    return w && w->maximized ? TRUE : FALSE;
}

BOOL WINAPI SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    Window* w = Find(hwnd);
    if (!w || IsDesktop(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    RECT oldRect = w->rect;
    RECT r = w->rect;
    // Moving shifts the whole rectangle and keeps its size; the size is then set from the new
    // corner.
    if (!(flags & SWP_NOMOVE)) r = Offset(r, x - r.left, y - r.top);
    if (!(flags & SWP_NOSIZE)) {
        r.right = r.left + std::max(0, width);
        r.bottom = r.top + std::max(0, height);
    }
    // The WM_WINDOWPOSCHANGING handler may edit position and size in this structure. They are read
    // back below, and the flags of the call still decide which of them count.
    WINDOWPOS wp{hwnd, insertAfter, r.left, r.top, r.right - r.left, r.bottom - r.top, flags};
    SendMessageA(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    w = Find(hwnd);
    if (!w) return FALSE;
    if (!(flags & SWP_NOMOVE)) r = Offset(r, wp.x - r.left, wp.y - r.top);
    if (!(flags & SWP_NOSIZE)) {
        r.right = r.left + std::max(0, wp.cx);
        r.bottom = r.top + std::max(0, wp.cy);
    }
    bool changed = r.left != oldRect.left || r.top != oldRect.top || r.right != oldRect.right ||
                   r.bottom != oldRect.bottom;
    bool redraw = !(flags & SWP_NOREDRAW) && (w->style & WS_VISIBLE);
    // Two places need repainting in the parent: where the window was, here, and where it now is,
    // after the rectangle has changed.
    if (changed && redraw) InvalidateParentArea(w, oldRect);
    w->rect = r;
    // The normal place follows moves while the window is neither minimised nor maximised.
    if (!w->maximized && !w->minimized) w->normalRect = r;
    if (!(flags & SWP_NOZORDER)) {
        std::vector<HWND>& siblings = w->parent ? Find(w->parent)->children : g_topLevel;
        auto it = std::find(siblings.begin(), siblings.end(), hwnd);
        if (it != siblings.end()) {
            // Taken out before the new place is looked for, so that the positions found are those
            // among the other siblings.
            siblings.erase(it);
            if (insertAfter == HWND_BOTTOM) {
                siblings.push_back(hwnd);
            } else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
                siblings.insert(siblings.begin(), hwnd);
            } else {
                auto after = std::find(siblings.begin(), siblings.end(), insertAfter);
                // Placed right behind insertAfter: C after A in A, B, C gives A, C, B. A handle
                // that isn't a sibling puts the window in front.
                siblings.insert(after == siblings.end() ? siblings.begin() : after + 1, hwnd);
            }
        }
    }
    if (changed && redraw) {
        InvalidateAll(w);
        InvalidateParentArea(w, w->rect);
    }
    if (flags & SWP_SHOWWINDOW) DoShow(w, true);
    if (flags & SWP_HIDEWINDOW) DoShow(w, false);
    if (!Find(hwnd)) return TRUE;
    // Sent when something changed or the caller asks for the frame to be recomputed;
    // DefWindowProcA turns it into WM_SIZE and WM_MOVE.
    if (changed || (flags & SWP_FRAMECHANGED)) SendWindowPosChanged(hwnd, oldRect, flags);
    // Activation comes with showing a top-level window. A change of z-order or position alone
    // doesn't activate.
    if ((flags & SWP_SHOWWINDOW) && !(flags & SWP_NOACTIVATE) && Find(hwnd) && !Find(hwnd)->parent)
        SetActiveWindow(hwnd);
    return TRUE;
}

BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : static_cast<UINT>(SWP_NOREDRAW)));
}

BOOL WINAPI BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

BOOL WINAPI GetClientRect(HWND hwnd, LPRECT out) {
    Window* w = Find(hwnd);
    if (!w || !out) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *out = IsDesktop(hwnd) ? w->rect : ClientRectOf(w);
    return TRUE;
}

BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT out) {
    Window* w = Find(hwnd);
    if (!w || !out) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    RECT r = w->rect;
    if (w->parent) {
        if (Window* p = Find(w->parent)) {
            // A child's rectangle counts from its parent's client area; the parent's origin brings
            // it to the screen.
            POINT o = ClientOrigin(p);
            r = Offset(r, o.x, o.y);
        }
    }
    *out = r;
    return TRUE;
}

BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL /*menu*/, DWORD exStyle) {
    if (!rect) return FALSE;
    // The reverse of ClientRectOf: the frame is added around a wanted client area. A client area
    // beginning at 0 gets a negative left edge when the frame has a left inset, so callers use the
    // difference of the edges as the size.
    RECT in = FrameInsets(style, exStyle);
    rect->left -= in.left;
    rect->top -= in.top;
    rect->right += in.right;
    rect->bottom += in.bottom;
    return TRUE;
}

BOOL WINAPI AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT pt) {
    Window* w = Find(hwnd);
    if (!w || !pt) return FALSE;
    // The desktop's client area begins at the screen's origin, so nothing changes.
    if (IsDesktop(hwnd)) return TRUE;
    POINT o = ClientOrigin(w);
    pt->x += o.x;
    pt->y += o.y;
    return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT pt) {
    Window* w = Find(hwnd);
    if (!w || !pt) return FALSE;
    if (IsDesktop(hwnd)) return TRUE;
    POINT o = ClientOrigin(w);
    pt->x -= o.x;
    pt->y -= o.y;
    return TRUE;
}

int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    // A null window stands for the screen, with the offset 0.
    POINT a{0, 0}, b{0, 0};
    if (from && !ClientToScreen(from, &a)) return 0;
    if (to && !ClientToScreen(to, &b)) return 0;
    // From one client area to the other by the distance of their origins: with `from` at (100,100)
    // and `to` at (40,30) the offset is (60,70), and the point (5,5) becomes (65,75).
    LONG dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // The offset packed in two words. It is 0 both for a bad handle and for two windows with the
    // same origin.
    return MAKELONG(static_cast<WORD>(static_cast<SHORT>(dx)), static_cast<WORD>(static_cast<SHORT>(dy)));
}

BOOL WINAPI GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* out) {
    Window* w = Find(hwnd);
    if (!w || !out) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    out->length = sizeof(WINDOWPLACEMENT);
    out->flags = 0;
    out->showCmd = w->minimized ? SW_SHOWMINIMIZED : w->maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    // No separate positions are kept for the minimised and maximised states.
    out->ptMinPosition = POINT{-1, -1};
    out->ptMaxPosition = POINT{-1, -1};
    out->rcNormalPosition = w->normalRect;
    return TRUE;
}

BOOL WINAPI SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement) {
    Window* w = Find(hwnd);
    if (!w || !placement) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    const RECT& r = placement->rcNormalPosition;
    // Stored even while the window is minimised or maximised, so that a later restore from
    // maximised uses it. A window in its normal state is moved at once.
    w->normalRect = r;
    if (!w->maximized && !w->minimized)
        SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(hwnd, static_cast<int>(placement->showCmd));
    return TRUE;
}

int WINAPI GetSystemMetrics(int index) {
    // Fixed measures of the simulated screen and frame, built from the same constants that the
    // frame's layout uses where there is one. An unknown index gives 0.
    switch (index) {
        case SM_CXSCREEN:
        case SM_CXFULLSCREEN:
        case SM_CXMAXIMIZED: return ScreenWidth();
        case SM_CYSCREEN:
        case SM_CYMAXIMIZED: return ScreenHeight();
        case SM_CYFULLSCREEN: return ScreenHeight() - kCaptionHeight;
        case SM_CXVSCROLL:
        case SM_CYHSCROLL:
        case SM_CYVSCROLL:
        case SM_CXHSCROLL:
        case SM_CYVTHUMB:
        case SM_CXHTHUMB: return kScrollBarWidth;
        case SM_CYCAPTION: return kCaptionHeight;
        case SM_CXBORDER:
        case SM_CYBORDER: return 1;
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME:
        case SM_CXFRAME:
        case SM_CYFRAME: return kFrameBorder;
        case SM_CXEDGE:
        case SM_CYEDGE: return 2;
        case SM_CXICON:
        case SM_CYICON:
        case SM_CXCURSOR:
        case SM_CYCURSOR: return 32;
        case SM_CXSMICON:
        case SM_CYSMICON: return 16;
        case SM_CYMENU: return 19;
        case SM_CXDOUBLECLK:
        case SM_CYDOUBLECLK: return 4;
        default: return 0;
    }
}

// ---------------------------------------------------------------------------
// Focus, activation, capture.

HWND WINAPI SetFocus(HWND hwnd) {
    HWND old = g_focus;
    if (!hwnd) {
        if (old) {
            // Cleared before WM_KILLFOCUS, so the handler sees that nothing has the focus.
            g_focus = nullptr;
            if (Find(old)) SendMessageA(old, WM_KILLFOCUS, 0, 0);
        }
        return old;
    }
    Window* w = Find(hwnd);
    if (!w || IsDesktop(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    Window* root = Root(w);
    // A window under a disabled or minimised top-level window can't take the focus, and the
    // present one keeps it.
    if ((root->style & WS_DISABLED) || root->minimized) return nullptr;
    if (hwnd == old) return old;
    // The focus belongs in the active window, so the root is activated first. Its WM_ACTIVATE
    // normally sets the focus on the root, through this same function; g_focus is therefore read
    // again, and the handle checked, before going on.
    if (g_active != Handle(root)) {
        SetActiveWindow(Handle(root));
        old = g_focus;
        if (!Find(hwnd)) return nullptr;
        if (old == hwnd) return old;
    }
    // The losing window hears first and is told its successor. It still has the focus during this
    // message, and its handler may destroy the new window.
    if (old && Find(old)) SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (!Find(hwnd)) return old;
    g_focus = hwnd;
    // The previous window is passed if it still exists, else null.
    SendMessageA(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old && Find(old) ? old : nullptr), 0);
    // Told after WM_SETFOCUS, and just when the window kept the focus: its handler may have sent
    // it elsewhere, and that call has reported for itself.
    if (g_dialogHooks.focusChanged && g_focus == hwnd && Find(hwnd)) g_dialogHooks.focusChanged(hwnd);
    return old;
}

HWND WINAPI GetFocus() { return Find(g_focus) ? g_focus : nullptr; }

HWND WINAPI SetActiveWindow(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w || IsDesktop(hwnd)) return nullptr;
    // Activation belongs to top-level windows, so a child stands for its root.
    w = Root(w);
    hwnd = Handle(w);
    if (w->style & WS_DISABLED || w->destroying) return nullptr;
    HWND old = g_active;
    // Raised even when it is already active, which brings it in front of windows put above it
    // since.
    RaiseTopLevel(hwnd);
    if (old == hwnd) return old;
    // Set before the messages, so that a SetFocus or SetActiveWindow call from their handlers
    // finds the new state and does not start over.
    g_active = hwnd;
    if (old && Find(old)) {
        SendMessageA(old, WM_NCACTIVATE, FALSE, 0);
        SendMessageA(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hwnd));
    }
    // The old window's handlers may have activated another window or destroyed this one; the new
    // window is then not told.
    if (g_active == hwnd && Find(hwnd)) {
        SendMessageA(hwnd, WM_NCACTIVATE, TRUE, 0);
        SendMessageA(hwnd, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old && Find(old) ? old : nullptr));
    }
    return old && Find(old) ? old : nullptr;
}

HWND WINAPI GetActiveWindow() { return Find(g_active) ? g_active : nullptr; }
BOOL WINAPI SetForegroundWindow(HWND hwnd) {
    // SetActiveWindow returns null also when no window was active before, so success is checked by
    // the result: the root is the active window.
    return SetActiveWindow(hwnd) || GetActiveWindow() == GetAncestor(hwnd, GA_ROOT);
}
HWND WINAPI GetForegroundWindow() { return GetActiveWindow(); }

HWND WINAPI SetCapture(HWND hwnd) {
    HWND old = Find(g_capture) ? g_capture : nullptr;
    if (!Find(hwnd)) return old;
    g_capture = hwnd;
    // The old window is told after the change, and not when it captures again for itself.
    if (old && old != hwnd) SendMessageA(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

BOOL WINAPI ReleaseCapture() {
    HWND old = g_capture;
    // Cleared before the message, so that a handler of WM_CAPTURECHANGED sees no capture and may
    // take it anew.
    g_capture = nullptr;
    if (old && Find(old)) SendMessageA(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND WINAPI GetCapture() { return Find(g_capture) ? g_capture : nullptr; }

BOOL WINAPI GetCursorPos(LPPOINT out) {
    if (!out) return FALSE;
    *out = CursorPos();
    return TRUE;
}

BOOL WINAPI SetCursorPos(int x, int y) {
    // Kept on the screen; the last valid column is the width less 1. Just the stored position
    // changes, and no mouse message is sent from here.
    CursorPos() = POINT{std::clamp(x, 0, ScreenWidth() - 1), std::clamp(y, 0, ScreenHeight() - 1)};
    return TRUE;
}

// ---------------------------------------------------------------------------
// Painting schedule.

BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    if (!hwnd) {
        // No window means all top-level windows in full; the rectangle is not used. The list is
        // copied for the loop.
        for (HWND h : std::vector<HWND>(g_topLevel)) InvalidateTree(Find(h), nullptr, erase != FALSE);
        return TRUE;
    }
    Window* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    InvalidateTree(w, rect, erase != FALSE);
    return TRUE;
}

BOOL WINAPI ValidateRect(HWND hwnd, const RECT* rect) {
    Window* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!rect) {
        w->update = RECT{0, 0, 0, 0};
        w->updateErase = false;
        return TRUE;
    }
    // The update area is kept as one rectangle: it shrinks only where the
    // validated rectangle covers it across its whole width or height.
    RECT& u = w->update;
    RECT v = *rect;
    // An update area of (0,0)-(100,50) validated with (0,0)-(100,20) shrinks to (0,20)-(100,50).
    // Validated with (10,0)-(50,20) it stays whole, because the rest would not be one rectangle;
    // painting too much is harmless, too little is not.
    if (v.left <= u.left && v.right >= u.right) {
        if (v.top <= u.top && v.bottom >= u.bottom)
            u = RECT{0, 0, 0, 0};
        else if (v.top <= u.top && v.bottom > u.top)
            u.top = v.bottom;
        else if (v.bottom >= u.bottom && v.top < u.bottom)
            u.bottom = v.top;
    } else if (v.top <= u.top && v.bottom >= u.bottom) {
        if (v.left <= u.left && v.right > u.left)
            u.left = v.right;
        else if (v.right >= u.right && v.left < u.right)
            u.right = v.left;
    }
    // Validating everything also drops the pending erase, or the next small update would erase
    // needlessly.
    if (RectEmpty(u)) {
        u = RECT{0, 0, 0, 0};
        w->updateErase = false;
    }
    return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND hwnd, LPRECT out, BOOL erase) {
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    if (out) *out = w->update;
    (void)erase;  // erasing needs a device context: the drawing part erases in BeginPaint
    return RectEmpty(w->update) ? FALSE : TRUE;
}

BOOL WINAPI UpdateWindow(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // WM_PAINT is sent straight to the procedure, ahead of the queue, and not at all when the
    // window is hidden or has nothing to paint.
    if (ShownOnScreen(w) && !RectEmpty(w->update)) SendMessageA(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL WINAPI RedrawWindow(HWND hwnd, const RECT* rect, HRGN /*region*/, UINT flags) {
    Window* w = hwnd ? Find(hwnd) : nullptr;
    if (hwnd && !w) return FALSE;
    if (flags & RDW_INVALIDATE) {
        if (w) {
            // The flags about children are carried out by changing WS_CLIPCHILDREN for the time of
            // the call, since InvalidateTree goes by that bit. It affects this window's own level;
            // a child with the bit still shields its children. The style is put back right after.
            DWORD saved = w->style;
            if (flags & RDW_ALLCHILDREN) w->style &= ~static_cast<DWORD>(WS_CLIPCHILDREN);
            if (flags & RDW_NOCHILDREN) w->style |= WS_CLIPCHILDREN;
            InvalidateTree(w, rect, (flags & RDW_ERASE) != 0);
            if (Find(hwnd)) Find(hwnd)->style = saved;
        } else {
            InvalidateRect(nullptr, rect, (flags & RDW_ERASE) != 0);
        }
    }
    if ((flags & RDW_VALIDATE) && w) ValidateRect(hwnd, rect);
    // Painting at once comes after invalidating and validating, so it sees the final area. The
    // window paints before its direct children, so that it doesn't draw over them; their list is
    // copied since a paint handler may change it.
    if ((flags & (RDW_UPDATENOW | RDW_ERASENOW)) && w) {
        UpdateWindow(hwnd);
        if (!(flags & RDW_NOCHILDREN) && Find(hwnd)) {
            for (HWND ch : std::vector<HWND>(Find(hwnd)->children))
                if (Find(ch)) UpdateWindow(ch);
        }
    }
    return TRUE;
}
