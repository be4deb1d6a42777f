// The tab control ("SysTabControl32"): one row of tabs over a display area
// where the owner puts its pages (child windows of the control). A click on
// a tab other than the selected one sends TCN_SELCHANGING (nonzero keeps the
// old tab), selects it and sends TCN_SELCHANGE; TCM_SETCURSEL never notifies.
#include <algorithm>
#include <vector>

#include "platform/comctl/tabctrl.h"

#include "platform/comctl/commonctl_inspect.h"
#include "platform/comctl/commonctl_internal.h"

namespace {

using namespace commonctl;

// Lays out, paints and selects among the tabs of one row. Tab rectangles are not stored: ItemRect
// works them out from the texts and the font on each call, and painting, hit testing,
// TCM_GETITEMRECT and InspectTabControl share it. The Tab record holds the state of one window,
// and TabProc hands it to the handlers. Clicks and arrow keys both end in UserSelect, which
// notifies the owner, while TCM_SETCURSEL writes the selection directly. A notice can destroy the
// window or change the tabs, so a handler fetches the record again with State<Tab> before using it
// further.
constexpr int kTabPadding = 6;    // text inset on either side of a tab
constexpr int kTabMinWidth = 40;  // narrowest tab
constexpr int kRowTop = 2;        // tabs start this far below the top
// Two pixels here and in kRowTop leave room for Paint to enlarge a selected first tab by two to
// the left and up, which puts its corner at 0, 0.
constexpr int kFirstLeft = 2;
// A request with a mask bit outside this set is refused whole, before a field is read or written.
constexpr UINT kKnownMask = TCIF_TEXT | TCIF_IMAGE | TCIF_RTLREADING | TCIF_PARAM | TCIF_STATE;

struct Item {
    std::string text;
    int image = -1;
    LPARAM param = 0;
    DWORD state = 0;
};

// The selected and focus fields are positions in items, or -1 for none, so an insert or delete has
// to correct them along with the list.
struct Tab {
    std::vector<Item> items;
    int selected = -1;
    int focus = -1;
    HFONT font = nullptr;
    HIMAGELIST images = nullptr;
};

int TabHeight(HWND hwnd, const Tab* t) { return FontHeight(hwnd, t->font) + 6; }

// Adds up the widths of the tabs before index. Texts 20 and 50 wide give widths max(40, 32) = 40
// and 62, so tab 0 spans 2 to 42 and tab 1 spans 42 to 104. The loop has no end test, so index
// must be valid; callers check it or count up to items.size().
RECT ItemRect(HWND hwnd, const Tab* t, int index) {
    int left = kFirstLeft;
    int height = TabHeight(hwnd, t);
    for (int i = 0;; ++i) {
        const Item& item = t->items[static_cast<std::size_t>(i)];
        int width = std::max(kTabMinWidth,
                             static_cast<int>(MeasureText(hwnd, t->font, item.text).cx) + 2 * kTabPadding);
        if (i == index) return RECT{left, kRowTop, left + width, kRowTop + height};
        left += width;
    }
}

// The display area in client coordinates (below the tabs, inside the frame).
RECT DisplayRect(HWND hwnd, const Tab* t) {
    RECT client{};
    GetClientRect(hwnd, &client);
    // With a font height of 13 a tab is 19 high, so a 200 by 100 client area gives left 4, top 2 +
    // 19 + 2 = 23, right 196 and bottom 96.
    RECT r{client.left + 4, kRowTop + TabHeight(hwnd, t) + 2, client.right - 4, client.bottom - 4};
    // In a window too small for the margins the area becomes empty instead of inverted: a client
    // width of 6 gives left 4 and right 2, and right is raised to 4.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

// Tests the plain rectangles of ItemRect, without the extra pixels Paint gives the selected tab. A
// miss returns -1, which UserSelect ignores.
int HitTest(HWND hwnd, const Tab* t, POINT p) {
    for (int i = 0; i < static_cast<int>(t->items.size()); ++i)
        if (PointIn(ItemRect(hwnd, t, i), p)) return i;
    return -1;
}

// WPARAM is unsigned, so a -1 sent by a caller becomes a huge number and fails here too. With no
// tabs no index is valid.
bool ValidIndex(const Tab* t, WPARAM index) { return index < t->items.size(); }

void ApplyItem(Item& item, const TCITEMA& src) {
    if (src.mask & TCIF_TEXT) item.text = TextArgument(src.pszText);
    if (src.mask & TCIF_IMAGE) item.image = src.iImage;
    if (src.mask & TCIF_PARAM) item.param = src.lParam;
    // Bits outside dwStateMask keep their value: state 0x3 with mask 0x6 and new bits 0x4 gives
    // 0x1 | 0x4 = 0x5.
    if (src.mask & TCIF_STATE) item.state = (item.state & ~src.dwStateMask) | (src.dwState & src.dwStateMask);
}

void Paint(HWND hwnd, Tab* t) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc) return;
    RECT client{};
    GetClientRect(hwnd, &client);
    FillSysColor(hdc, client, COLOR_BTNFACE);
    RECT display = DisplayRect(hwnd, t);
    // The frame's top meets the bottom of the tabs: with 19 high tabs both are at 21, since the
    // display area starts at 23.
    RECT frame{display.left - 2, display.top - 2, display.right + 2, display.bottom + 2};
    DrawEdge(hdc, &frame, EDGE_RAISED, BF_RECT);
    HGDIOBJ oldFont = SelectObject(hdc, EffectiveFont(t->font));
    for (int i = 0; i < static_cast<int>(t->items.size()); ++i) {
        RECT r = ItemRect(hwnd, t, i);
        bool selected = i == t->selected;
        if (selected) {
            r.left -= 2;
            r.right += 2;
            r.top -= 2;
            r.bottom += 1;  // joins the display frame
        }
        // The fill comes after the frame was drawn and before this tab's own edges, so the tab
        // covers what lies under it. BF_BOTTOM is left out below because the frame closes the tab
        // there.
        FillSysColor(hdc, r, COLOR_BTNFACE);
        DrawEdge(hdc, &r, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
        if (selected) {
            // The selected tab opens into the display frame below it.
            RECT join{r.left + 2, frame.top, r.right - 2, frame.top + 2};
            // Wipes the two pixel frame edge under the tab. The strip is inset by two on both
            // sides so that the tab's own left and right edges stay.
            FillSysColor(hdc, join, COLOR_BTNFACE);
        }
        DrawTextIn(hdc, t->items[static_cast<std::size_t>(i)].text, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                   GetSysColor(COLOR_BTNTEXT));
        // With the focus the selected tab shows the focus rectangle inside its edges.
        if (selected && GetFocus() == hwnd) {
            RECT focus{r.left + 3, r.top + 3, r.right - 3, r.bottom - 2};
            DrawFocusRect(hdc, &focus);
        }
    }
    SelectObject(hdc, oldFont);
    EndPaint(hwnd, &ps);
}

// Selects a tab as the user does: TCN_SELCHANGING (nonzero keeps the old
// tab), the change, TCN_SELCHANGE.
LRESULT UserSelect(HWND hwnd, Tab* t, int index) {
    // HitTest's -1 and a step past either end of the row both stop here, so the arrow keys do not
    // wrap around.
    if (index < 0 || index >= static_cast<int>(t->items.size()) || index == t->selected) return 0;
    NMHDR nm{};
    if (Notify(hwnd, &nm, TCN_SELCHANGING)) return 0;
    // The owner's handler may have destroyed the window or removed tabs, so both the record and
    // the index are checked again. The new selection is stored before TCN_SELCHANGE, so a handler
    // that asks for TCM_GETCURSEL gets the new tab.
    t = State<Tab>(hwnd);
    if (!t || !ValidIndex(t, static_cast<WPARAM>(index))) return 0;
    t->selected = index;
    t->focus = index;
    InvalidateRect(hwnd, nullptr, TRUE);
    NMHDR done{};
    Notify(hwnd, &done, TCN_SELCHANGE);
    return 0;
}

LRESULT OnButtonDown(HWND hwnd, Tab* t, POINT p) {
    // SetFocus sends focus messages before it returns, and their handlers can destroy this window.
    // That is why the state is fetched again before the hit test.
    if (GetWindowLongA(hwnd, GWL_STYLE) & TCS_FOCUSONBUTTONDOWN) SetFocus(hwnd);
    t = State<Tab>(hwnd);
    if (!t) return 0;
    return UserSelect(hwnd, t, HitTest(hwnd, t, p));
}

// Left and right move to the neighbouring tab (the control has the focus when
// it was clicked with TCS_FOCUSONBUTTONDOWN, or was given it).
LRESULT OnKeyDown(HWND hwnd, Tab* t, UINT vk) {
    NMTCKEYDOWN nm{};
    nm.wVKey = static_cast<WORD>(vk);
    // Sent for every key, before the control acts on it. The arrow step below then starts from the
    // selection as the handler left it.
    Notify(hwnd, &nm.hdr, TCN_KEYDOWN);
    t = State<Tab>(hwnd);
    if (!t || t->selected < 0) return 0;
    if (vk == VK_LEFT) return UserSelect(hwnd, t, t->selected - 1);
    if (vk == VK_RIGHT) return UserSelect(hwnd, t, t->selected + 1);
    return 0;
}

LRESULT CALLBACK TabProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Tab* t = nullptr;
    LRESULT result = 0;
    // The code below uses t without a null test, so it relies on StateLifecycle answering each
    // message that arrives while the window has no state.
    if (StateLifecycle(hwnd, message, wParam, lParam, t, result)) return result;
    if (FontAndBackgroundMessage(hwnd, t->font, message, wParam, lParam, result)) return result;
    switch (message) {
        case WM_PAINT: Paint(hwnd, t); return 0;
        case WM_LBUTTONDOWN:
        // The class has CS_DBLCLKS, so the second of two quick presses arrives as a double click.
        // Handled as a plain press, it can still select a tab.
        case WM_LBUTTONDBLCLK: return OnButtonDown(hwnd, t, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        // Inside a dialog the arrow keys would otherwise move the focus to another control and not
        // reach OnKeyDown.
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_KEYDOWN: return OnKeyDown(hwnd, t, static_cast<UINT>(wParam));
        case WM_SETFOCUS:
        case WM_KILLFOCUS: InvalidateRect(hwnd, nullptr, TRUE); return 0;
        case TCM_GETITEMCOUNT: return static_cast<LRESULT>(t->items.size());
        case TCM_INSERTITEMA: {
            const TCITEMA* src = reinterpret_cast<const TCITEMA*>(lParam);
            // The sign test refuses -1, while a position past the end is accepted and cut to the
            // end below: 99 with three tabs inserts at 3, and 3 is returned.
            if (!src || (src->mask & ~kKnownMask) || static_cast<intptr_t>(wParam) < 0) return -1;
            Item item;
            ApplyItem(item, *src);
            std::size_t index = std::min(static_cast<std::size_t>(wParam), t->items.size());
            t->items.insert(t->items.begin() + static_cast<std::ptrdiff_t>(index), item);
            // With nothing selected, an insert selects tab 0 without a notice.
            if (t->selected < 0) {
                t->selected = 0;
                t->focus = 0;
            } else if (static_cast<int>(index) <= t->selected) {
                ++t->selected;  // the selected tab keeps its selection
            }
            InvalidateRect(hwnd, nullptr, TRUE);
            return static_cast<LRESULT>(index);
        }
        case TCM_DELETEITEM:
            if (!ValidIndex(t, wParam)) return FALSE;
            t->items.erase(t->items.begin() + static_cast<std::ptrdiff_t>(wParam));
            // Deleting the selected tab leaves none selected and sends no notice. Deleting an
            // earlier one shifts the index, so with tab 2 selected, removing tab 0 makes it 1 and
            // the same tab stays selected.
            if (t->selected == static_cast<int>(wParam))
                t->selected = -1;
            else if (t->selected > static_cast<int>(wParam))
                --t->selected;
            if (t->focus >= static_cast<int>(t->items.size())) t->focus = -1;
            InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        case TCM_DELETEALLITEMS:
            t->items.clear();
            t->selected = -1;
            t->focus = -1;
            InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        case TCM_GETITEMA: {
            TCITEMA* out = reinterpret_cast<TCITEMA*>(lParam);
            if (!out || !ValidIndex(t, wParam) || (out->mask & ~kKnownMask)) return FALSE;
            const Item& item = t->items[wParam];
            if (out->mask & TCIF_TEXT) {
                // Checked before anything is written, so a refused request leaves the caller's
                // record as it was. One character is the least that can hold the terminator.
                if (!out->pszText || out->cchTextMax < 1) return FALSE;
                CopyTextOut(out->pszText, out->cchTextMax, item.text);
            }
            if (out->mask & TCIF_IMAGE) out->iImage = item.image;
            if (out->mask & TCIF_PARAM) out->lParam = item.param;
            if (out->mask & TCIF_STATE) out->dwState = item.state & out->dwStateMask;
            return TRUE;
        }
        case TCM_SETITEMA: {
            const TCITEMA* src = reinterpret_cast<const TCITEMA*>(lParam);
            if (!src || !ValidIndex(t, wParam) || (src->mask & ~kKnownMask)) return FALSE;
            ApplyItem(t->items[wParam], *src);
            InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        }
        case TCM_GETITEMRECT: {
            RECT* out = reinterpret_cast<RECT*>(lParam);
            if (!out || !ValidIndex(t, wParam)) return FALSE;
            *out = ItemRect(hwnd, t, static_cast<int>(wParam));
            return TRUE;
        }
        case TCM_GETCURSEL: return t->selected;
        case TCM_SETCURSEL: {
            // An index out of range, -1 included, leaves the selection alone. The -1 returned at
            // the end instead means that no tab was selected before.
            if (!ValidIndex(t, wParam)) return -1;
            int previous = t->selected;
            t->selected = static_cast<int>(wParam);
            t->focus = t->selected;
            if (previous != t->selected) InvalidateRect(hwnd, nullptr, TRUE);
            return previous;
        }
        case TCM_GETCURFOCUS: return t->focus;
        case TCM_SETCURFOCUS:
            if (ValidIndex(t, wParam)) t->focus = static_cast<int>(wParam);
            return 0;
        case TCM_HITTEST: {
            TCHITTESTINFO* info = reinterpret_cast<TCHITTESTINFO*>(lParam);
            if (!info) return -1;
            int index = HitTest(hwnd, t, info->pt);
            info->flags = index < 0 ? TCHT_NOWHERE : TCHT_ONITEMLABEL;
            return index;
        }
        case TCM_ADJUSTRECT: {
            // wParam FALSE: window rectangle -> display area; TRUE: the reverse.
            RECT* r = reinterpret_cast<RECT*>(lParam);
            if (!r) return 0;
            RECT client{};
            GetClientRect(hwnd, &client);
            RECT display = DisplayRect(hwnd, t);
            // The four margins between client and display area, 4, 23, 4 and 4 in the example at
            // DisplayRect. For wParam FALSE a rectangle 0, 0, 300, 200 becomes 4, 23, 296, 196,
            // and TRUE turns that back.
            int left = display.left - client.left, top = display.top - client.top;
            int right = client.right - display.right, bottom = client.bottom - display.bottom;
            if (wParam) {
                r->left -= left;
                r->top -= top;
                r->right += right;
                r->bottom += bottom;
            } else {
                r->left += left;
                r->top += top;
                r->right -= right;
                r->bottom -= bottom;
            }
            return 0;
        }
        case TCM_GETIMAGELIST: return reinterpret_cast<LRESULT>(t->images);
        case TCM_SETIMAGELIST: {
            // The previous list goes back to the caller; the control does not destroy it here.
            HIMAGELIST old = t->images;
            t->images = reinterpret_cast<HIMAGELIST>(lParam);
            return reinterpret_cast<LRESULT>(old);
        }
        default: return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

}  // namespace

// CS_HREDRAW and CS_VREDRAW repaint the whole control on a resize, which it needs because the
// display frame follows the client size.
void RegisterTabControlClass() {
    RegisterControlClass(WC_TABCONTROLA, TabProc, CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
}

// Returns copies, so the result stays usable after the tabs change. A window without tab control
// state gives a default result.
TabControlInfo InspectTabControl(HWND hwnd) {
    TabControlInfo out;
    Tab* t = StateOfClass<Tab>(hwnd, WC_TABCONTROLA);
    if (!t) return out;
    for (int i = 0; i < static_cast<int>(t->items.size()); ++i) {
        const Item& item = t->items[static_cast<std::size_t>(i)];
        out.tabs.push_back(TabItemInfo{item.text, item.param, ItemRect(hwnd, t, i)});
    }
    out.selected = t->selected;
    out.display = DisplayRect(hwnd, t);
    return out;
}

namespace commonctl {

// Two tabs with the second selected read: tabs: "General" "Advanced"*. An empty control reads:
// tabs: none.
std::string DescribeTabControl(HWND hwnd) {
    Tab* t = StateOfClass<Tab>(hwnd, WC_TABCONTROLA);
    if (!t) return std::string();
    std::string out = "tabs:";
    for (int i = 0; i < static_cast<int>(t->items.size()); ++i) {
        out += " \"" + t->items[static_cast<std::size_t>(i)].text + "\"";
        if (i == t->selected) out += "*";
    }
    if (t->items.empty()) out += " none";
    return out;
}

}  // namespace commonctl
