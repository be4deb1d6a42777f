// The header control ("SysHeader32"): a row of column items with dividers.
// A click on an item sends HDN_ITEMCLICKA; dragging a divider sends
// HDN_BEGINTRACKA, HDN_TRACKA while moving and HDN_ENDTRACKA with the new
// width, after which the item takes the width (HDN_ITEMCHANGINGA/CHANGEDA).
// The second press of a double click first sends HDN_ITEMDBLCLICKA (or
// HDN_DIVIDERDBLCLICKA on a divider).
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/comctl/header.h"

#include "platform/comctl/commonctl_inspect.h"
#include "platform/comctl/commonctl_internal.h"

namespace {

using namespace commonctl;

constexpr int kDividerHalf = 4;  // a divider takes this many pixels either side of an item's right edge
// An insert, get or set whose mask has a bit outside this set is turned down whole, before any
// field is read or written.
constexpr UINT kKnownMask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT | HDI_LPARAM | HDI_BITMAP | HDI_IMAGE | HDI_DI_SETITEM |
                            HDI_ORDER;

struct Item {
    std::string text;
    int width = 0;
    int format = HDF_LEFT;
    LPARAM param = 0;
    HBITMAP bitmap = nullptr;
    int image = 0;
};

// A mouse gesture runs from button down to button up: None when idle, Pressing while an item is
// held, Tracking while a divider is dragged. Losing the capture also ends it.
enum class Mode { None, Pressing, Tracking };

// State of one header window. active and trackLeft have meaning only while mode is not None, and
// pressedIn only while it is Pressing. Any notice to the parent can end in this block being
// deleted or items being erased, so code that goes on after a notice fetches the block and checks
// the index again.
struct Header {
    std::vector<Item> items;
    HFONT font = nullptr;
    Mode mode = Mode::None;
    int active = -1;    // the item pressed or tracked
    int trackLeft = 0;  // left edge of the tracked item
    bool pressedIn = false;
};

// Positions are not stored: the left edge is the sum of the widths before the item, so with widths
// 100, 50 and 80 item 2 spans 150 to 230. The index must be valid, as nothing here checks it.
RECT ItemRect(HWND hwnd, const Header* h, int index) {
    RECT client{};
    GetClientRect(hwnd, &client);
    int left = 0;
    for (int i = 0; i < index; ++i) left += h->items[static_cast<std::size_t>(i)].width;
    return RECT{left, 0, left + h->items[static_cast<std::size_t>(index)].width, client.bottom};
}

// The item under a point and whether the point is on its divider.
int HitTest(HWND hwnd, const Header* h, POINT p, bool* onDivider) {
    *onDivider = false;
    RECT client{};
    GetClientRect(hwnd, &client);
    // Only the vertical range is tested, because x may lie outside the window while the mouse is
    // captured.
    if (p.y < 0 || p.y >= client.bottom) return -1;
    int count = static_cast<int>(h->items.size());
    // Dividers first, the last one that covers the point (so a column dragged
    // to width 0 can be pulled out again).
    int left = 0;
    int divider = -1;
    for (int i = 0; i < count; ++i) {
        int right = left + h->items[static_cast<std::size_t>(i)].width;
        // The range is half open, so an edge at 100 takes x from 96 to 103. With widths 100, 0 and
        // 50 the edges of items 0 and 1 are both at 100. At x = 97 both match and the later one,
        // item 1, is kept, which is the hidden column.
        if (p.x >= right - kDividerHalf && p.x < right + kDividerHalf) divider = i;
        left = right;
    }
    if (divider >= 0) {
        *onDivider = true;
        return divider;
    }
    left = 0;
    for (int i = 0; i < count; ++i) {
        int right = left + h->items[static_cast<std::size_t>(i)].width;
        // A zero-width item can never match here, since its left and right are equal; only its
        // divider can be hit.
        if (p.x >= left && p.x < right) return i;
        left = right;
    }
    return -1;
}

// The unsigned type does half the work: a negative int cast to WPARAM becomes huge and fails, and
// an empty header has no valid index.
bool ValidIndex(const Header* h, WPARAM index) { return index < h->items.size(); }

// Applies the fields of an HDITEMA to an item.
void ApplyItem(Item& item, const HDITEMA& src) {
    // A negative width is stored as 0, so the running sums in ItemRect and HitTest never step
    // backwards.
    if (src.mask & HDI_WIDTH) item.width = std::max(0, src.cxy);
    if (src.mask & HDI_TEXT) item.text = TextArgument(src.pszText);
    if (src.mask & HDI_FORMAT) item.format = src.fmt;
    if (src.mask & HDI_LPARAM) item.param = src.lParam;
    if (src.mask & HDI_BITMAP) item.bitmap = src.hbm;
    if (src.mask & HDI_IMAGE) item.image = src.iImage;
}

// Writes only the fields the caller's mask asks for and leaves the rest as they were. The text
// buffer must have been checked before, as HDM_GETITEMA does. The order reported is the item's own
// index.
void FillItem(const Item& item, HDITEMA* out, int index) {
    if (out->mask & HDI_WIDTH) out->cxy = item.width;
    if (out->mask & HDI_TEXT) CopyTextOut(out->pszText, out->cchTextMax, item.text);
    if (out->mask & HDI_FORMAT) out->fmt = item.format;
    if (out->mask & HDI_LPARAM) out->lParam = item.param;
    if (out->mask & HDI_BITMAP) out->hbm = item.bitmap;
    if (out->mask & HDI_IMAGE) out->iImage = item.image;
    if (out->mask & HDI_ORDER) out->iOrder = index;
}

// Sets an item through the change notices, as HDM_SETITEMA does. The item is
// found again after each notice: a handler may have deleted it.
BOOL ChangeItem(HWND hwnd, int index, const HDITEMA& change) {
    NMHEADERA nm{};
    // The handler gets a pointer to this copy, so what it writes there does not alter the change
    // applied below. The second notice gets a fresh copy for the same reason.
    HDITEMA copy = change;
    nm.iItem = index;
    nm.pitem = &copy;
    // A nonzero answer refuses the change: nothing is stored, no second notice is sent, and
    // HDM_SETITEMA returns FALSE.
    if (Notify(hwnd, &nm.hdr, HDN_ITEMCHANGINGA)) return FALSE;
    Header* h = State<Header>(hwnd);
    if (!h || !ValidIndex(h, static_cast<WPARAM>(index))) return FALSE;
    ApplyItem(h->items[static_cast<std::size_t>(index)], change);
    InvalidateRect(hwnd, nullptr, TRUE);
    NMHEADERA done{};
    HDITEMA copy2 = change;
    done.iItem = index;
    done.pitem = &copy2;
    Notify(hwnd, &done.hdr, HDN_ITEMCHANGEDA);
    return TRUE;
}

void Paint(HWND hwnd, Header* h) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc) return;
    RECT client{};
    GetClientRect(hwnd, &client);
    // WM_ERASEBKGND is answered without drawing, so this fill has to cover the whole client area,
    // including the strip to the right of the last item.
    FillSysColor(hdc, client, COLOR_BTNFACE);
    HGDIOBJ oldFont = SelectObject(hdc, EffectiveFont(h->font));
    for (int i = 0; i < static_cast<int>(h->items.size()); ++i) {
        RECT r = ItemRect(hwnd, h, i);
        // A column of width 0 gets neither box nor text.
        if (r.right <= r.left) continue;
        const Item& item = h->items[static_cast<std::size_t>(i)];
        // The item looks sunken only while the pointer is over it; dragging off it raises it again
        // although the press goes on.
        if (h->mode == Mode::Pressing && h->active == i && h->pressedIn) {
            FillSysColor(hdc, r, COLOR_BTNFACE);
            DrawSunkenBox(hdc, r);
        } else {
            DrawRaisedBox(hdc, r);
        }
        RECT text{r.left + 4, r.top, r.right - 4, r.bottom};
        UINT align = (item.format & HDF_JUSTIFYMASK) == HDF_CENTER  ? DT_CENTER
                     : (item.format & HDF_JUSTIFYMASK) == HDF_RIGHT ? DT_RIGHT
                                                                    : DT_LEFT;
        DrawTextIn(hdc, item.text, text, align | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS,
                   GetSysColor(COLOR_BTNTEXT));
    }
    SelectObject(hdc, oldFont);
    EndPaint(hwnd, &ps);
}

// Starts a gesture. A press outside the items and dividers does nothing, and a double click is
// announced before it goes on as an ordinary press, so it can also end in a click or a drag.
LRESULT OnButtonDown(HWND hwnd, Header* h, POINT p, bool doubleClick) {
    bool onDivider = false;
    int index = HitTest(hwnd, h, p, &onDivider);
    if (index < 0) return 0;
    if (doubleClick) {
        // The second press of a double click is announced, then acts as a press.
        NMHEADERA nm{};
        nm.iItem = index;
        Notify(hwnd, &nm.hdr, onDivider ? HDN_DIVIDERDBLCLICKA : HDN_ITEMDBLCLICKA);
        // The handler may have destroyed the window or deleted items, which would leave the old
        // pointer or index dangling.
        h = State<Header>(hwnd);
        if (!h || !ValidIndex(h, static_cast<WPARAM>(index))) return 0;
    }
    if (onDivider) {
        NMHEADERA nm{};
        HDITEMA item{};
        item.mask = HDI_WIDTH;
        item.cxy = h->items[static_cast<std::size_t>(index)].width;
        nm.iItem = index;
        nm.pitem = &item;
        // A nonzero answer forbids the drag. The return comes before mode is set and the capture
        // taken, so there is nothing to undo.
        if (Notify(hwnd, &nm.hdr, HDN_BEGINTRACKA)) return 0;
        h = State<Header>(hwnd);
        if (!h || !ValidIndex(h, static_cast<WPARAM>(index))) return 0;
        h->mode = Mode::Tracking;
        h->active = index;
        // Kept so that the width during the drag is simply the pointer's x minus this edge.
        h->trackLeft = ItemRect(hwnd, h, index).left;
    } else {
        h->mode = Mode::Pressing;
        h->active = index;
        h->pressedIn = true;
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    // With the capture, moves and the button release still arrive here when the pointer leaves the
    // window. The mode is set first, so the gesture is already on record when the capture changes.
    SetCapture(hwnd);
    return 0;
}

LRESULT OnMouseMove(HWND hwnd, Header* h, POINT p) {
    if (h->mode == Mode::Tracking) {
        NMHEADERA nm{};
        HDITEMA item{};
        item.mask = HDI_WIDTH;
        // With the left edge at 120, a pointer at x = 200 gives width 80, and one at x = 100 gives
        // 0 rather than -20. The item itself is not resized during the drag; the parent only hears
        // the proposed width.
        item.cxy = std::max(0, static_cast<int>(p.x) - h->trackLeft);
        nm.iItem = h->active;
        nm.pitem = &item;
        Notify(hwnd, &nm.hdr, HDN_TRACKA);
    } else if (h->mode == Mode::Pressing) {
        bool onDivider = false;
        bool in = HitTest(hwnd, h, p, &onDivider) == h->active && !onDivider;
        // Repaints only when the pointer crosses the item's border, not on every move.
        if (in != h->pressedIn) {
            h->pressedIn = in;
            InvalidateRect(hwnd, nullptr, TRUE);
        }
    }
    return 0;
}

// Ends a gesture: a drag commits its width through ChangeItem, and a press becomes a click only if
// released over the same item and off its divider. A release with no gesture under way sends
// nothing.
LRESULT OnButtonUp(HWND hwnd, Header* h, POINT p) {
    // Copied out first because the fields are reset before the capture is released. ReleaseCapture
    // sends WM_CAPTURECHANGED to this procedure at once, and with mode already None that handler
    // does not treat the normal end as a cancelled gesture.
    Mode mode = h->mode;
    int index = h->active;
    int trackLeft = h->trackLeft;
    h->mode = Mode::None;
    h->active = -1;
    if (GetCapture() == hwnd) ReleaseCapture();
    if (mode == Mode::Tracking) {
        int width = std::max(0, static_cast<int>(p.x) - trackLeft);
        NMHEADERA nm{};
        HDITEMA item{};
        item.mask = HDI_WIDTH;
        item.cxy = width;
        nm.iItem = index;
        nm.pitem = &item;
        // The item keeps its old width while the parent reads the notice; the
        // answer is not used (HDN_ITEMCHANGINGA is the one that can refuse).
        Notify(hwnd, &nm.hdr, HDN_ENDTRACKA);
        h = State<Header>(hwnd);
        if (!h || !ValidIndex(h, static_cast<WPARAM>(index))) return 0;
        HDITEMA change{};
        change.mask = HDI_WIDTH;
        change.cxy = width;
        // The parent can still refuse the new width here through HDN_ITEMCHANGINGA, in which case
        // the old one stays.
        ChangeItem(hwnd, index, change);
    } else if (mode == Mode::Pressing) {
        InvalidateRect(hwnd, nullptr, TRUE);
        bool onDivider = false;
        if (HitTest(hwnd, h, p, &onDivider) == index && !onDivider) {
            NMHEADERA nm{};
            nm.iItem = index;
            nm.iButton = 0;
            Notify(hwnd, &nm.hdr, HDN_ITEMCLICKA);
        }
    }
    return 0;
}

// StateLifecycle must run first: it creates and frees the block and answers for windows without
// one, so h is not null in anything below it.
LRESULT CALLBACK HeaderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Header* h = nullptr;
    LRESULT result = 0;
    if (StateLifecycle(hwnd, message, wParam, lParam, h, result)) return result;
    if (FontAndBackgroundMessage(hwnd, h->font, message, wParam, lParam, result)) return result;
    switch (message) {
        case WM_PAINT: Paint(hwnd, h); return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            return OnButtonDown(hwnd, h, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)},
                                message == WM_LBUTTONDBLCLK);
        case WM_MOUSEMOVE: return OnMouseMove(hwnd, h, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        case WM_LBUTTONUP: return OnButtonUp(hwnd, h, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        case WM_CAPTURECHANGED:
            // Another window has taken the capture, so the gesture is dropped with no click and no
            // end-of-drag notice. The test against hwnd keeps a gesture alive when the capture
            // passes from this window to itself.
            if (h->mode != Mode::None && reinterpret_cast<HWND>(lParam) != hwnd) {
                h->mode = Mode::None;
                h->active = -1;
                InvalidateRect(hwnd, nullptr, TRUE);
            }
            return 0;
        case HDM_GETITEMCOUNT: return static_cast<LRESULT>(h->items.size());
        case HDM_INSERTITEMA: {
            const HDITEMA* src = reinterpret_cast<const HDITEMA*>(lParam);
            // The cast catches negative positions, which as unsigned values would otherwise be
            // clamped to the end and accepted.
            if (!src || (src->mask & ~kKnownMask) || static_cast<intptr_t>(wParam) < 0) return -1;
            Item item;
            ApplyItem(item, *src);
            // A position past the end appends: with 3 items, position 10 inserts at 3, and 3 is
            // returned. Fields missing from the mask keep the defaults of Item, so an item
            // inserted without HDI_WIDTH has width 0.
            std::size_t index = std::min(static_cast<std::size_t>(wParam), h->items.size());
            h->items.insert(h->items.begin() + static_cast<std::ptrdiff_t>(index), item);
            InvalidateRect(hwnd, nullptr, TRUE);
            return static_cast<LRESULT>(index);
        }
        case HDM_DELETEITEM:
            if (!ValidIndex(h, wParam)) return FALSE;
            h->items.erase(h->items.begin() + static_cast<std::ptrdiff_t>(wParam));
            InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        case HDM_GETITEMA: {
            HDITEMA* out = reinterpret_cast<HDITEMA*>(lParam);
            if (!out || !ValidIndex(h, wParam) || (out->mask & ~kKnownMask)) return FALSE;
            // A request for text needs a buffer with room for at least the terminating null;
            // without one the whole call fails and no field is filled.
            if ((out->mask & HDI_TEXT) && (!out->pszText || out->cchTextMax < 1)) return FALSE;
            FillItem(h->items[wParam], out, static_cast<int>(wParam));
            return TRUE;
        }
        case HDM_SETITEMA: {
            const HDITEMA* src = reinterpret_cast<const HDITEMA*>(lParam);
            if (!src || !ValidIndex(h, wParam) || (src->mask & ~kKnownMask)) return FALSE;
            return ChangeItem(hwnd, static_cast<int>(wParam), *src);
        }
        case HDM_GETITEMRECT: {
            RECT* out = reinterpret_cast<RECT*>(lParam);
            if (!out || !ValidIndex(h, wParam)) return FALSE;
            *out = ItemRect(hwnd, h, static_cast<int>(wParam));
            return TRUE;
        }
        case HDM_HITTEST: {
            HDHITTESTINFO* info = reinterpret_cast<HDHITTESTINFO*>(lParam);
            if (!info) return -1;
            bool onDivider = false;
            int index = HitTest(hwnd, h, info->pt, &onDivider);
            info->iItem = index;
            info->flags = index < 0 ? HHT_NOWHERE : onDivider ? HHT_ONDIVIDER : HHT_ONHEADER;
            return index;
        }
        // Works out where the header goes without moving it: the caller applies the WINDOWPOS. The
        // header takes the full width at the top of the rectangle, one font height plus 10 pixels
        // high, and the rectangle's top is moved down to leave the rest for the content. A font
        // height of 13 gives 23.
        case HDM_LAYOUT: {
            HDLAYOUT* layout = reinterpret_cast<HDLAYOUT*>(lParam);
            if (!layout || !layout->prc || !layout->pwpos) return FALSE;
            int height = FontHeight(hwnd, h->font) + 10;
            RECT* r = layout->prc;
            *layout->pwpos = WINDOWPOS{hwnd, nullptr, r->left, r->top, r->right - r->left, height, 0};
            r->top += height;
            return TRUE;
        }
        default: return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

}  // namespace

// CS_DBLCLKS is what makes the system send WM_LBUTTONDBLCLK; without it the double-click notices
// would never go out.
void RegisterHeaderClass() { RegisterControlClass(WC_HEADERA, HeaderProc, CS_GLOBALCLASS | CS_DBLCLKS); }

std::vector<HeaderItemInfo> InspectHeader(HWND hwnd) {
    std::vector<HeaderItemInfo> out;
    // The class name is checked before the window slot is read, because another class may keep
    // something else there.
    Header* h = StateOfClass<Header>(hwnd, WC_HEADERA);
    if (!h) return out;
    for (int i = 0; i < static_cast<int>(h->items.size()); ++i) {
        const Item& item = h->items[static_cast<std::size_t>(i)];
        out.push_back(HeaderItemInfo{item.text, item.width, item.format, item.param, ItemRect(hwnd, h, i)});
    }
    return out;
}

namespace commonctl {

// Gives one line such as: header: 2 items ["Name" 120 left] ["Size" 60 right]. Any justification
// other than centre or right is shown as left, matching how Paint aligns the text.
std::string DescribeHeader(HWND hwnd) {
    Header* h = StateOfClass<Header>(hwnd, WC_HEADERA);
    if (!h) return std::string();
    std::string out = "header: " + std::to_string(h->items.size()) + " items";
    for (const Item& item : h->items) {
        const char* align = (item.format & HDF_JUSTIFYMASK) == HDF_CENTER  ? "centre"
                            : (item.format & HDF_JUSTIFYMASK) == HDF_RIGHT ? "right"
                                                                           : "left";
        out += " [\"" + item.text + "\" " + std::to_string(item.width) + " " + align + "]";
    }
    return out;
}

}  // namespace commonctl
