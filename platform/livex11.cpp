#include "platform/livex11.h"

#include <poll.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "platform/gdi/gdi_internal.h"
#include "platform/kernel/interaction.h"
#include "platform/kernel/textcopy.h"
#include "platform/liveuser.h"
#include "platform/user/stdctl_internal.h"
#include "platform/user/windowdc.h"
#include "platform/user/winstate_internal.h"

// Xlib last: its macros (None, Bool, Status, ...) must not reach the layer's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

constexpr long kEventMask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                            KeyReleaseMask | StructureNotifyMask | FocusChangeMask;
constexpr auto kPollPresentInterval = std::chrono::milliseconds(20);

// The X window of one top-level window of ours.
struct LiveWindow {
    ::Window id = 0;
    RECT rect{};  // screen position and size as last given to X
    std::string title;
    bool overrideRedirect = false;
    bool mapped = false;      // asked to be shown
    bool viewable = false;    // shown (MapNotify seen)
    bool iconified = false;   // minimised: iconified by the window manager, or unmapped with a bar of ours
    bool reparented = false;  // a window manager put it into its frame
    HWND bar = nullptr;       // the minimised bar shown for it without a window manager
    RECT exposed{};           // window coordinates to send again
};

struct Channel {
    int shift = 0;
    int bits = 8;
};

struct Live {
    Display* display = nullptr;
    int screen = 0;
    ::Window root = 0;
    Visual* visual = nullptr;
    int depth = 0;
    Colormap colormap = 0;
    GC gc = nullptr;
    Atom wmProtocols = 0;
    Atom wmDelete = 0;
    Atom wmSelection = 0;  // WM_S<screen>, owned by a window manager that follows the ICCCM
    Atom netSupported = 0;
    Atom netMoveResize = 0;
    bool reparentingSeen = false;  // a window of ours was put into a window manager's frame
    Channel red, green, blue;
    std::map<HWND, LiveWindow> windows;
    std::map<::Window, HWND> byId;
    std::vector<::Window> stacking;  // the order last given to X, top first
    HWND focused = nullptr;          // the window X focus was last given to
    bool grabbing = false;
    bool lost = false;
    bool quitPosted = false;
    ClickCounter clicks;
    std::set<int> savedJobs;
    std::chrono::steady_clock::time_point lastPollPresent{};
};

Live g;

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT Union(const RECT& a, const RECT& b) {
    if (Empty(a)) return b;
    if (Empty(b)) return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// --- Connection faults ---------------------------------------------------

// A request the server refused (a window that went meanwhile) changes nothing.
int OnXError(Display*, XErrorEvent*) { return 0; }
// The connection is gone: the handlers return, Xlib leaves the display
// unusable, and the layer ends the run through its own shutdown.
int OnIoError(Display*) {
    g.lost = true;
    return 0;
}
void OnIoExit(Display*, void*) { g.lost = true; }

// After a loss: the first wait or poll posts the quit message (exit code 1).
bool PostQuitAfterLoss() {
    if (g.quitPosted) return false;
    g.quitPosted = true;
    PostQuitMessage(1);
    return true;
}

// --- Windows -------------------------------------------------------------

bool WantsOverrideRedirect(HWND hwnd) {
    DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
    DWORD ex = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_EXSTYLE));
    return (style & WS_CAPTION) != WS_CAPTION || (ex & WS_EX_TOOLWINDOW);
}

// The window rectangle with each side capped as the framebuffer is.
RECT PresentedRect(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    LONG w = std::clamp<LONG>(r.right - r.left, 1, gdi::kMaxBitmapSide);
    LONG h = std::clamp<LONG>(r.bottom - r.top, 1, gdi::kMaxBitmapSide);
    return RECT{r.left, r.top, r.left + w, r.top + h};
}

void SetSizeHints(const LiveWindow& lw) {
    XSizeHints* hints = XAllocSizeHints();
    if (!hints) return;
    const int w = lw.rect.right - lw.rect.left, h = lw.rect.bottom - lw.rect.top;
    // Static gravity: the position given is the window's own, inside any
    // frame a window manager adds, as the layer's window rectangle is.
    hints->flags = USPosition | PPosition | PSize | PMinSize | PMaxSize | PWinGravity;
    hints->win_gravity = StaticGravity;
    hints->x = lw.rect.left;
    hints->y = lw.rect.top;
    hints->width = hints->min_width = hints->max_width = w;
    hints->height = hints->min_height = hints->max_height = h;
    XSetWMNormalHints(g.display, lw.id, hints);
    XFree(hints);
}

LiveWindow* Created(HWND hwnd) {
    LiveWindow lw;
    lw.rect = PresentedRect(hwnd);
    lw.overrideRedirect = WantsOverrideRedirect(hwnd);
    XSetWindowAttributes a{};
    a.override_redirect = lw.overrideRedirect ? True : False;
    a.colormap = g.colormap;
    a.border_pixel = 0;
    a.background_pixmap = None;  // the framebuffer draws everything
    a.event_mask = kEventMask;
    lw.id = XCreateWindow(g.display, g.root, lw.rect.left, lw.rect.top,
                          static_cast<unsigned>(lw.rect.right - lw.rect.left),
                          static_cast<unsigned>(lw.rect.bottom - lw.rect.top), 0, g.depth, InputOutput, g.visual,
                          CWOverrideRedirect | CWColormap | CWBorderPixel | CWBackPixmap | CWEventMask, &a);
    if (!lw.id) return nullptr;
    XSetWMProtocols(g.display, lw.id, &g.wmDelete, 1);
    SetSizeHints(lw);
    lw.title = WindowTextOf(hwnd);
    XStoreName(g.display, lw.id, lw.title.c_str());
    // The window class names the X window's class ("#32770" for a dialog, "ComboLBox", ...).
    char className[128] = "";
    GetClassNameA(hwnd, className, sizeof className);
    XClassHint classHint{className, className};
    XSetClassHint(g.display, lw.id, &classHint);
    HWND owner = GetWindow(hwnd, GW_OWNER);
    auto ownerIt = owner ? g.windows.find(owner) : g.windows.end();
    if (ownerIt != g.windows.end()) XSetTransientForHint(g.display, lw.id, ownerIt->second.id);
    g.byId[lw.id] = hwnd;
    return &(g.windows[hwnd] = lw);
}

void Destroyed(std::map<HWND, LiveWindow>::iterator it) {
    if (g.focused == it->first) g.focused = nullptr;
    if (it->second.bar && IsWindow(it->second.bar)) DestroyWindow(it->second.bar);
    g.byId.erase(it->second.id);
    XDestroyWindow(g.display, it->second.id);
    g.windows.erase(it);
}

// Whether a window manager runs: one that owns the ICCCM's selection, or one
// that put a window of ours into its frame.
bool WindowManagerRuns() {
    return g.reparentingSeen || (g.wmSelection && XGetSelectionOwner(g.display, g.wmSelection) != 0);
}

// Whether the window manager announces the EWMH request that moves a window
// with the pointer (_NET_WM_MOVERESIZE).
bool ManagerMovesWindows() {
    if (!g.netSupported || !g.netMoveResize || !WindowManagerRuns()) return false;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(g.display, g.root, g.netSupported, 0, 4096, False, XA_ATOM, &type, &format, &count, &after,
                           &data) == Success &&
        data && format == 32) {
        const Atom* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count && !found; ++i) found = atoms[i] == g.netMoveResize;
    }
    if (data) XFree(data);
    return found;
}

// A minimised window leaves the screen: a window manager iconifies it; without
// one it is unmapped and the layer's minimised bar stands for it. A window
// restored comes back.
void FollowMinimised(HWND hwnd, LiveWindow& lw) {
    const bool iconic = IsIconic(hwnd) != FALSE;
    if (iconic && !lw.iconified) {
        lw.iconified = true;
        if (WindowManagerRuns()) {
            XIconifyWindow(g.display, lw.id, g.screen);
        } else {
            XUnmapWindow(g.display, lw.id);
            lw.mapped = lw.viewable = false;
            int slot = 0;
            for (const auto& [other, w] : g.windows)
                if (w.bar && IsWindow(w.bar)) ++slot;
            lw.bar = OpenMinimizedBar(hwnd, slot);
        }
    } else if (!iconic && lw.iconified) {
        lw.iconified = false;
        if (lw.bar && IsWindow(lw.bar)) DestroyWindow(lw.bar);
        lw.bar = nullptr;
        if (lw.mapped) XMapWindow(g.display, lw.id);  // the window manager's icon goes
    }
}

// Makes the X windows follow the layer's top-level windows: shown ones
// mapped at their place and size with their caption, hidden ones unmapped,
// gone ones destroyed, and the stacking order the layer's.
void SyncWindows() {
    std::vector<::Window> order;
    std::set<HWND> present;
    for (HWND hwnd : std::vector<HWND>(winstate::TopLevel())) {
        if (!IsWindow(hwnd)) continue;
        present.insert(hwnd);
        auto it = g.windows.find(hwnd);
        if (!IsWindowVisible(hwnd)) {
            if (it != g.windows.end() && it->second.mapped) {
                XUnmapWindow(g.display, it->second.id);
                it->second.mapped = it->second.viewable = false;
            }
            continue;
        }
        LiveWindow* lw = it != g.windows.end() ? &it->second : Created(hwnd);
        if (!lw) continue;
        FollowMinimised(hwnd, *lw);
        if (!IsWindow(hwnd)) continue;
        RECT r = PresentedRect(hwnd);
        const bool moved = r.left != lw->rect.left || r.top != lw->rect.top;
        const bool resized = r.right - r.left != lw->rect.right - lw->rect.left ||
                             r.bottom - r.top != lw->rect.bottom - lw->rect.top;
        if (moved || resized) {
            lw->rect = r;
            XMoveResizeWindow(g.display, lw->id, r.left, r.top, static_cast<unsigned>(r.right - r.left),
                              static_cast<unsigned>(r.bottom - r.top));
            SetSizeHints(*lw);
            if (resized) lw->exposed = RECT{0, 0, r.right - r.left, r.bottom - r.top};
        }
        std::string title = WindowTextOf(hwnd);
        if (title != lw->title) {
            lw->title = title;
            XStoreName(g.display, lw->id, title.c_str());
        }
        if (!lw->mapped && !(lw->iconified && lw->bar)) {
            XMapWindow(g.display, lw->id);
            lw->mapped = true;
            lw->exposed = RECT{0, 0, r.right - r.left, r.bottom - r.top};
        }
        if (lw->mapped) order.push_back(lw->id);
    }
    for (auto it = g.windows.begin(); it != g.windows.end();) {
        auto next = std::next(it);
        if (!present.count(it->first)) Destroyed(it);
        it = next;
    }
    if (order != g.stacking && !order.empty()) {
        XRestackWindows(g.display, order.data(), static_cast<int>(order.size()));
        g.stacking = order;
    }
}

// --- Presenting ----------------------------------------------------------

uint32_t PixelOf(COLORREF c) {
    auto channel = [](unsigned v, const Channel& ch) -> uint32_t {
        uint32_t scaled = ch.bits >= 8 ? v << (ch.bits - 8) : v >> (8 - ch.bits);
        return scaled << ch.shift;
    };
    return channel(c & 0xFF, g.red) | channel((c >> 8) & 0xFF, g.green) | channel((c >> 16) & 0xFF, g.blue);
}

// Sends a rectangle of the framebuffer (window coordinates) to the X window.
void Put(const LiveWindow& lw, const gdi::Bitmap& surface, RECT r) {
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>({r.right, surface.width, lw.rect.right - lw.rect.left});
    r.bottom = std::min<LONG>({r.bottom, surface.height, lw.rect.bottom - lw.rect.top});
    if (Empty(r)) return;
    const int w = r.right - r.left, h = r.bottom - r.top;
    XImage* image = XCreateImage(g.display, g.visual, static_cast<unsigned>(g.depth), ZPixmap, 0, nullptr,
                                 static_cast<unsigned>(w), static_cast<unsigned>(h), 32, 0);
    if (!image) return;
    std::vector<char> data(static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(h));
    image->data = data.data();
    const uint16_t probe = 1;
    const bool hostLsb = *reinterpret_cast<const uint8_t*>(&probe) == 1;
    const bool direct = image->bits_per_pixel == 32 && (image->byte_order == LSBFirst) == hostLsb;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data.data() + static_cast<std::size_t>(image->bytes_per_line) * y);
        for (int x = 0; x < w; ++x) {
            uint32_t pixel = PixelOf(surface.get(r.left + x, r.top + y));
            if (direct)
                row[x] = pixel;
            else
                XPutPixel(image, x, y, pixel);
        }
    }
    XPutImage(g.display, lw.id, g.gc, image, 0, 0, r.left, r.top, static_cast<unsigned>(w), static_cast<unsigned>(h));
    image->data = nullptr;  // the vector owns the pixels
    XDestroyImage(image);
}

// X focus goes with the layer's active window; the pointer is grabbed while
// a popup of ours (a menu, a drop-down list) holds the capture, so that a
// click anywhere reaches it.
void FollowFocusAndCapture() {
    HWND active = GetActiveWindow();
    auto it = active ? g.windows.find(active) : g.windows.end();
    if (active != g.focused && it != g.windows.end() && it->second.viewable && !it->second.overrideRedirect) {
        XSetInputFocus(g.display, it->second.id, RevertToParent, CurrentTime);
        g.focused = active;
    }
    HWND capture = GetCapture();
    HWND top = capture ? GetAncestor(capture, GA_ROOT) : nullptr;
    auto cap = top ? g.windows.find(top) : g.windows.end();
    bool want = cap != g.windows.end() && cap->second.viewable && cap->second.overrideRedirect;
    if (want && !g.grabbing) {
        g.grabbing = XGrabPointer(g.display, cap->second.id, True,
                                  ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync, GrabModeAsync,
                                  None, None, CurrentTime) == GrabSuccess;
    } else if (!want && g.grabbing) {
        XUngrabPointer(g.display, CurrentTime);
        g.grabbing = false;
    }
}

// Shows what changed: the paints pending are flushed as a snapshot flushes
// them, and each window's changed and exposed rectangles are sent.
void Present() {
    if (g.lost) return;
    SyncWindows();
    std::vector<HWND> shown;
    for (const auto& [hwnd, lw] : g.windows)
        if (lw.mapped) shown.push_back(hwnd);
    for (HWND hwnd : shown) {
        RECT changed{};
        const gdi::Bitmap* surface = PresentWindowSurface(hwnd, &changed);
        auto it = g.windows.find(hwnd);
        if (!surface || it == g.windows.end() || !IsWindow(hwnd)) continue;
        Put(it->second, *surface, Union(changed, it->second.exposed));
        it->second.exposed = RECT{};
    }
    FollowFocusAndCapture();
    XFlush(g.display);
}

// --- Input ---------------------------------------------------------------

void QueueMouse(UINT message, int x, int y) { winstate::QueueInput(message, POINT{x, y}, 0); }

void QueueKey(UINT vk, bool down) { winstate::QueueInput(down ? WM_KEYDOWN : WM_KEYUP, winstate::CursorPos(), vk); }

// Returns true when input was queued.
bool Button(const XButtonEvent& e, bool press, LiveWindow& lw) {
    UINT down = 0, up = 0;
    switch (e.button) {
        case Button1:
            down = WM_LBUTTONDOWN;
            up = WM_LBUTTONUP;
            break;
        case Button2:
            down = WM_MBUTTONDOWN;
            up = WM_MBUTTONUP;
            break;
        case Button3:
            down = WM_RBUTTONDOWN;
            up = WM_RBUTTONUP;
            break;
        case Button4:  // the wheel: a notch away from the user, or towards (its release says nothing)
        case Button5:
            if (!press) return false;
            winstate::QueueInput(WM_MOUSEWHEEL, POINT{e.x_root, e.y_root},
                                 static_cast<UINT>(e.button == Button4 ? WHEEL_DELTA : -WHEEL_DELTA));
            return true;
        default: return false;  // further buttons
    }
    if (press) {
        if (g.clicks.Press(e.button, e.time, e.x_root, e.y_root)) winstate::MarkNextDownAsSecondClick();
        if (!lw.overrideRedirect && lw.viewable) XSetInputFocus(g.display, lw.id, RevertToParent, e.time);
    }
    QueueMouse(press ? down : up, e.x_root, e.y_root);
    return true;
}

bool Key(XKeyEvent& e, bool press) {
    unsigned long base = XLookupKeysym(&e, 0);
    char text[8];
    KeySym typed = NoSymbol;
    XLookupString(&e, text, sizeof text, &typed, nullptr);
    LiveKey key;
    if (!LiveKeyOf(base, typed, &key)) return false;
    if (!key.packet.empty()) {
        // One press a byte, on the key's press (its release types nothing).
        if (!press) return false;
        for (char c : key.packet) {
            QueueKey(winstate::PacketKey(static_cast<unsigned char>(c)), true);
            QueueKey(winstate::PacketKey(static_cast<unsigned char>(c)), false);
        }
        return true;
    }
    const bool shiftDown = winstate::KeyDown(VK_SHIFT);
    if (press && key.byCharacter && key.shift != shiftDown) {
        // The character needs another Shift than is held here: the whole press, with it.
        QueueKey(VK_SHIFT, key.shift);
        QueueKey(key.vk, true);
        QueueKey(key.vk, false);
        QueueKey(VK_SHIFT, shiftDown);
        return true;
    }
    QueueKey(key.vk, press);
    return true;
}

// The keyboard comes back to a window of ours: a modifier released while it
// was elsewhere (Alt held to switch windows) is released here too.
bool ReleaseModifiersUpElsewhere() {
    char keys[32];
    XQueryKeymap(g.display, keys);
    auto held = [&](KeySym a, KeySym b) {
        for (KeySym sym : {a, b}) {
            KeyCode code = XKeysymToKeycode(g.display, sym);
            if (code && (keys[code / 8] & (1 << (code % 8)))) return true;
        }
        return false;
    };
    bool queued = false;
    const struct {
        UINT vk;
        KeySym left, right;
    } modifiers[] = {
        {VK_SHIFT, XK_Shift_L, XK_Shift_R}, {VK_CONTROL, XK_Control_L, XK_Control_R}, {VK_MENU, XK_Alt_L, XK_Alt_R}};
    for (const auto& m : modifiers)
        if (winstate::KeyDown(m.vk) && !held(m.left, m.right)) {
            QueueKey(m.vk, false);
            queued = true;
        }
    return queued;
}

// The X window is somewhere else than the layer's window (a window manager
// placed it, moved it or framed it, another client moved it): ours moves to
// the same place (its size stays the layer's), so that what the layer
// centres on its windows or places beside them lands where they are.
void FollowXPosition(HWND hwnd, LiveWindow& lw, int x, int y) {
    if (x == lw.rect.left && y == lw.rect.top) return;
    const LONG w = lw.rect.right - lw.rect.left, h = lw.rect.bottom - lw.rect.top;
    lw.rect = RECT{x, y, x + w, y + h};
    SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The window's place on the screen as X has it.
void ReadXPosition(HWND hwnd, LiveWindow& lw) {
    int x = 0, y = 0;
    ::Window child;
    if (XTranslateCoordinates(g.display, lw.id, g.root, 0, 0, &x, &y, &child)) FollowXPosition(hwnd, lw, x, y);
}

void MovedByManager(HWND hwnd, LiveWindow& lw, const XConfigureEvent& e) {
    // A window manager's own notice gives the place on the screen; the
    // server's gives it in the parent (a frame), so it is asked for.
    if (e.send_event)
        FollowXPosition(hwnd, lw, e.x, e.y);
    else
        ReadXPosition(hwnd, lw);
}

// Takes every event the connection holds without waiting. Returns true when
// input or a message was queued; *any tells whether any event came.
bool DrainEvents(bool* any) {
    bool queued = false;
    while (!g.lost && XPending(g.display) > 0) {
        XEvent e;
        XNextEvent(g.display, &e);
        if (any) *any = true;
        auto hit = g.byId.find(e.xany.window);
        if (hit == g.byId.end()) continue;
        HWND hwnd = hit->second;
        auto it = g.windows.find(hwnd);
        // Events for a window of ours that is gone are dropped.
        if (it == g.windows.end() || !IsWindow(hwnd)) continue;
        LiveWindow& lw = it->second;
        switch (e.type) {
            case Expose:
                lw.exposed = Union(lw.exposed, RECT{e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width,
                                                    e.xexpose.y + e.xexpose.height});
                break;
            case MapNotify:
                lw.viewable = true;
                if (!lw.overrideRedirect) ReadXPosition(hwnd, lw);
                // The window manager gave back a window minimised there: it is restored.
                if (lw.iconified && !lw.bar && IsIconic(hwnd)) {
                    lw.iconified = false;
                    PostMessageA(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
                    queued = true;
                }
                break;
            case ReparentNotify:
                lw.reparented = e.xreparent.parent != g.root;
                if (lw.reparented) g.reparentingSeen = true;
                if (!lw.overrideRedirect) ReadXPosition(hwnd, lw);
                break;
            case DestroyNotify:
                // Another client destroyed the X window: the next present makes a new one.
                if (g.focused == hwnd) g.focused = nullptr;
                g.byId.erase(lw.id);
                g.windows.erase(it);
                g.stacking.clear();
                break;
            case UnmapNotify:
                lw.viewable = false;
                if (g.focused == hwnd) g.focused = nullptr;
                break;
            case ConfigureNotify:
                if (!lw.overrideRedirect) MovedByManager(hwnd, lw, e.xconfigure);
                break;
            case ClientMessage:
                // The close box of the window manager's frame, unless a modal dialog disables the window.
                if (e.xclient.message_type == g.wmProtocols && static_cast<Atom>(e.xclient.data.l[0]) == g.wmDelete &&
                    IsWindowEnabled(hwnd)) {
                    PostMessageA(hwnd, WM_CLOSE, 0, 0);
                    queued = true;
                }
                break;
            case ButtonPress:
            case ButtonRelease: queued = Button(e.xbutton, e.type == ButtonPress, lw) || queued; break;
            case MotionNotify: {
                // Only the last of a run of motions counts.
                XEvent next;
                if (XPending(g.display) > 0 && (XPeekEvent(g.display, &next), next.type == MotionNotify)) break;
                QueueMouse(WM_MOUSEMOVE, e.xmotion.x_root, e.xmotion.y_root);
                queued = true;
                break;
            }
            case KeyPress:
            case KeyRelease: queued = Key(e.xkey, e.type == KeyPress) || queued; break;
            case FocusIn: queued = ReleaseModifiersUpElsewhere() || queued; break;
            default: break;
        }
    }
    return queued;
}

// --- The live user's hooks -----------------------------------------------

bool Wait() {
    for (;;) {
        if (g.lost) return PostQuitAfterLoss();
        Present();
        bool any = false;
        if (DrainEvents(&any)) return true;
        if (g.lost) continue;
        if (any) continue;  // exposures, mapping: present again before waiting
        // Until input comes or the next timer is due.
        const long timer = winstate::MillisecondsToNextTimer();
        if (timer == 0) return true;
        pollfd p{ConnectionNumber(g.display), POLLIN, 0};
        int r = poll(&p, 1, timer < 0 ? -1 : static_cast<int>(std::min(timer, 60000L)));
        if (r < 0 && errno != EINTR) g.lost = true;
        if (r > 0 && (p.revents & (POLLERR | POLLNVAL))) g.lost = true;
        if (r == 0 && timer >= 0) return true;
    }
}

bool Poll() {
    if (g.lost) return PostQuitAfterLoss();
    auto now = std::chrono::steady_clock::now();
    if (now - g.lastPollPresent >= kPollPresentInterval) {
        g.lastPollPresent = now;
        Present();
    }
    bool queued = DrainEvents(nullptr);
    if (g.lost) return PostQuitAfterLoss();
    return queued;
}

bool Answer(const ModalRequest& request, ModalAnswer* answer) {
    if (g.lost) return false;
    return AnswerModalLive(request, answer);
}

void Refused(const std::string& why) {
    MessageBeep(MB_ICONEXCLAMATION);
    std::fprintf(stderr, "live window: the choice was not taken: %s\n", why.c_str());
}

void JobEnded() { SaveEndedPrintJobs("printed", &g.savedJobs); }

void Fault(const std::string& message) { std::fprintf(stderr, "platform: %s\n", message.c_str()); }

// A drag of a caption: a window manager that moves windows with the pointer
// is asked to (the layer's grab of the button is given up for it); without
// one the layer moves the window itself, and its X window follows.
bool MoveWindowLive(HWND hwnd, POINT screen) {
    if (g.lost) return false;
    auto it = g.windows.find(hwnd);
    if (it == g.windows.end() || !it->second.viewable || !ManagerMovesWindows()) return false;
    constexpr long kMoveByPointer = 8;  // _NET_WM_MOVERESIZE_MOVE
    XUngrabPointer(g.display, CurrentTime);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = it->second.id;
    e.xclient.message_type = g.netMoveResize;
    e.xclient.format = 32;
    e.xclient.data.l[0] = screen.x;
    e.xclient.data.l[1] = screen.y;
    e.xclient.data.l[2] = kMoveByPointer;
    e.xclient.data.l[3] = Button1;
    e.xclient.data.l[4] = 1;  // a normal application
    XSendEvent(g.display, g.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(g.display);
    // The window manager takes the button from here: its release does not come to us.
    QueueMouse(WM_LBUTTONUP, screen.x, screen.y);
    return true;
}

// The help engine's box, over the window that asked.
void HelpUnavailable(HWND owner, const std::string& text) {
    if (!g.lost) ShowHelpBoxLive(owner, text);
}

// What the program tells its user: a box of its own; after the display was
// lost, a line on standard error.
void TellUserLive(HWND owner, const std::string& title, const std::string& text) {
    if (g.lost)
        std::fprintf(stderr, "%s: %s\n", EscapeControlBytes(title).c_str(), EscapeControlBytes(text).c_str());
    else
        ShowNoticeBoxLive(owner, title, text);
}

Channel ChannelOf(unsigned long mask) {
    Channel c;
    c.shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++c.shift;
    }
    c.bits = 0;
    while (mask & 1) {
        mask >>= 1;
        ++c.bits;
    }
    return c;
}

// A true-colour visual of 24 or 32 bits: the screen's default one when it is
// such (its windows then share the default colour map), else the first other.
bool ChooseVisual(Display* display, int screen, XVisualInfo* out, bool* isDefault) {
    XVisualInfo want{};
    want.visualid = XVisualIDFromVisual(DefaultVisual(display, screen));
    want.screen = screen;
    int count = 0;
    XVisualInfo* found = XGetVisualInfo(display, VisualIDMask | VisualScreenMask, &want, &count);
    bool usable = found && count > 0 && found[0].c_class == TrueColor && (found[0].depth == 24 || found[0].depth == 32);
    if (usable) *out = found[0];
    if (found) XFree(found);
    *isDefault = usable;
    if (usable) return true;
    for (int depth : {24, 32})
        if (XMatchVisualInfo(display, screen, depth, TrueColor, out)) return true;
    return false;
}

}  // namespace

bool StartLiveDisplay(std::string* why) {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) {
        if (why) *why = "set DISPLAY";
        return false;
    }
    Display* display = XOpenDisplay(name);
    if (!display) {
        if (why) *why = std::string("cannot open display \"") + name + "\"";
        return false;
    }
    int screen = DefaultScreen(display);
    XVisualInfo info{};
    bool defaultVisual = false;
    if (!ChooseVisual(display, screen, &info, &defaultVisual)) {
        XCloseDisplay(display);
        if (why) *why = "the display offers no true-colour visual of 24 or 32 bits";
        return false;
    }
    // A write to a connection the server closed must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    XSetErrorHandler(OnXError);
    XSetIOErrorHandler(OnIoError);
    XSetIOErrorExitHandler(display, OnIoExit, nullptr);
    g = Live{};
    g.display = display;
    g.screen = screen;
    g.root = RootWindow(display, screen);
    g.visual = info.visual;
    g.depth = info.depth;
    g.red = ChannelOf(info.red_mask);
    g.green = ChannelOf(info.green_mask);
    g.blue = ChannelOf(info.blue_mask);
    g.colormap = defaultVisual ? DefaultColormap(display, screen)
                               : XCreateColormap(display, g.root, g.visual, AllocNone);
    Pixmap probe = XCreatePixmap(display, g.root, 1, 1, static_cast<unsigned>(g.depth));
    g.gc = XCreateGC(display, probe, 0, nullptr);
    XFreePixmap(display, probe);
    g.wmProtocols = XInternAtom(display, "WM_PROTOCOLS", False);
    g.wmDelete = XInternAtom(display, "WM_DELETE_WINDOW", False);
    char selection[32];
    std::snprintf(selection, sizeof selection, "WM_S%d", screen);
    g.wmSelection = XInternAtom(display, selection, False);
    g.netSupported = XInternAtom(display, "_NET_SUPPORTED", False);
    g.netMoveResize = XInternAtom(display, "_NET_WM_MOVERESIZE", False);
    SetScreenSize(DisplayWidth(display, screen), DisplayHeight(display, screen));

    InteractionHooks hooks;
    hooks.answerModal = Answer;
    hooks.answerRefused = Refused;
    hooks.waitForInput = Wait;
    hooks.pollInput = Poll;
    hooks.printJobEnded = JobEnded;
    hooks.reportFault = Fault;
    hooks.helpUnavailable = HelpUnavailable;
    hooks.tellUser = TellUserLive;
    hooks.moveWindow = MoveWindowLive;
    SetInteractionHooks(hooks);
    return true;
}

bool LiveDisplayLost() { return g.lost; }

bool LiveKeyOf(unsigned long base, unsigned long typed, LiveKey* key) {
    *key = LiveKey{};
    if (base >= XK_a && base <= XK_z) {
        key->vk = static_cast<UINT>('A' + (base - XK_a));
        return true;
    }
    if ((base >= XK_A && base <= XK_Z) || (base >= XK_0 && base <= XK_9)) {
        key->vk = static_cast<UINT>(base);
        return true;
    }
    if (base >= XK_F1 && base <= XK_F12) {
        key->vk = static_cast<UINT>(VK_F1 + (base - XK_F1));
        return true;
    }
    static const std::map<unsigned long, UINT> kNamed = {
        {XK_Tab, VK_TAB},           {XK_ISO_Left_Tab, VK_TAB},
        {XK_Return, VK_RETURN},     {XK_KP_Enter, VK_RETURN},
        {XK_Escape, VK_ESCAPE},     {XK_BackSpace, VK_BACK},
        {XK_Delete, VK_DELETE},     {XK_Left, VK_LEFT},
        {XK_Right, VK_RIGHT},       {XK_Up, VK_UP},
        {XK_Down, VK_DOWN},         {XK_Home, VK_HOME},
        {XK_End, VK_END},           {XK_Prior, VK_PRIOR},
        {XK_Next, VK_NEXT},         {XK_space, VK_SPACE},
        {XK_Shift_L, VK_SHIFT},     {XK_Shift_R, VK_SHIFT},
        {XK_Control_L, VK_CONTROL}, {XK_Control_R, VK_CONTROL},
        {XK_Alt_L, VK_MENU},        {XK_Alt_R, VK_MENU},
    };
    auto it = kNamed.find(base);
    if (it != kNamed.end()) {
        key->vk = it->second;
        return true;
    }
    // A character beyond ASCII: a Latin-1 keysym is its code point, a Unicode
    // keysym carries it; typed as its UTF-8 bytes.
    unsigned long code = typed >= 0xA0 && typed <= 0xFF           ? typed
                         : (typed & 0xFF000000ul) == 0x01000000ul ? typed & 0x00FFFFFFul
                                                                  : 0;
    if (code >= 0xA0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
        std::string bytes;
        if (code < 0x800) {
            bytes += static_cast<char>(0xC0 | (code >> 6));
        } else if (code < 0x10000) {
            bytes += static_cast<char>(0xE0 | (code >> 12));
            bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        } else {
            bytes += static_cast<char>(0xF0 | (code >> 18));
            bytes += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        }
        bytes += static_cast<char>(0x80 | (code & 0x3F));
        key->vk = VK_PACKET;
        key->byCharacter = true;
        key->packet = bytes;
        return true;
    }
    // Another printable ASCII character: the key of ours that types it.
    if (typed >= 0x21 && typed < 0x7F) {
        UINT vk = 0;
        bool shift = false;
        if (!winstate::CharToKey(static_cast<char>(typed), &vk, &shift)) return false;
        key->vk = vk;
        key->byCharacter = true;
        key->shift = shift;
        return true;
    }
    return false;
}

bool ClickCounter::Press(unsigned button, unsigned long time, int x, int y) {
    const unsigned long elapsed = (time - time_) & 0xFFFFFFFFul;  // the server's clock wraps at 32 bits
    const bool second = armed_ && button == button_ && elapsed <= 500 && std::abs(x - x_) <= 4 && std::abs(y - y_) <= 4;
    button_ = button;
    time_ = time;
    x_ = x;
    y_ = y;
    armed_ = !second;
    return second;
}
