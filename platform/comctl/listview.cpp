// The list view ("SysListView32"), laid out in list mode whatever its view
// style: rows of a small picture and a label, top to bottom, then in further
// columns to the right. A press selects the row under the point (or clears
// the selection on empty space) with LVN_ITEMCHANGING/CHANGED, and the
// release sends NM_CLICK; the second press of a double click sends NM_DBLCLK
// and its release nothing. Both come also when the point is on no row.
// Hit-testing finds a row only on its picture or its label text.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/comctl/listview.h"

#include "platform/comctl/commonctl_inspect.h"
#include "platform/comctl/commonctl_internal.h"
#include "platform/user/scrollbar.h"

namespace {

using namespace commonctl;

// Runs the control as one window procedure over a List record kept for each window. Messages
// change the record and invalidate the window. Positions are not stored: Geometry works them out
// from the index, the client size, the font and the small image list, and painting, hit-testing
// and rectangle queries share it. State changes of existing rows go through SetState, which asks
// the parent and then tells it. A parent's handler may delete rows or destroy the window, so code
// that needs the record after a notice fetches it again with GetList.
constexpr int kColumnGap = 12;  // space between the widest label and the next column
// The item fields the control accepts; a request with another mask bit is refused whole.
// LVIF_INDENT is accepted but not stored, and reads back as 0.
constexpr UINT kKnownMask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_STATE | LVIF_INDENT;

struct Item {
    std::string text;
    // Set when the text was given as LPSTR_TEXTCALLBACKA; LabelWidth then measures an empty label.
    bool textCallback = false;
    LPARAM param = 0;
    // A row inserted without LVIF_IMAGE shows picture 0; a negative value shows none.
    int image = 0;
    UINT state = 0;
};

struct List {
    std::vector<Item> items;
    HFONT font = nullptr;
    HIMAGELIST normal = nullptr;
    // Only this list is measured and drawn; the other two are stored and handed back. The control
    // destroys none of the three.
    HIMAGELIST smallImages = nullptr;
    HIMAGELIST stateImages = nullptr;
    int firstColumn = 0;  // horizontal scroll, in columns
    int wheel = 0;        // the wheel's turn not yet scrolled (a part of a notch)
    // True from a press until its release. A double click or the loss of the capture clears it,
    // and the release then sends no NM_CLICK.
    bool pendingClick = false;
    int clickItem = -1;
    POINT clickPoint{};
};

List* GetList(HWND hwnd) { return State<List>(hwnd); }

// The index is signed and pointer-wide, so a WPARAM of -1 arrives as negative and is refused.
bool ValidIndex(const List* l, intptr_t index) { return index >= 0 && index < static_cast<intptr_t>(l->items.size()); }

void IconSize(const List* l, int* w, int* h) {
    *w = *h = 0;
    // The call writes only on success, so a stale handle leaves the size at zero, which the layout
    // treats as having no pictures.
    if (l->smallImages) ImageList_GetIconSize(l->smallImages, w, h);
}

int RowHeight(HWND hwnd, const List* l) {
    int iw = 0, ih = 0;
    IconSize(l, &iw, &ih);
    // A font height of 13 with 16 pixel pictures gives max(17, 18) = 18. The result is at least 2,
    // so it can be divided by.
    return std::max(FontHeight(hwnd, l->font) + 4, ih + 2);
}

int RowsPerColumn(HWND hwnd, const List* l) {
    RECT c{};
    GetClientRect(hwnd, &c);
    // A control lower than one row still counts one, which keeps the divisions by this value
    // valid.
    return std::max(1, static_cast<int>(c.bottom) / RowHeight(hwnd, l));
}

int LabelWidth(HWND hwnd, const List* l, const Item& item) {
    // The 4 extra pixels make room for the 2 pixel inset that Paint gives the text.
    return static_cast<int>(MeasureText(hwnd, l->font, item.textCallback ? std::string() : item.text).cx) + 4;
}

int ColumnWidth(HWND hwnd, const List* l) {
    int iw = 0, ih = 0;
    IconSize(l, &iw, &ih);
    int widest = 0;
    // All columns share the width of the widest label, and finding it measures every item, so
    // Paint computes it once and passes it on. Pictures of 16 and a widest label of 60 give 16 + 2
    // + 60 + 12 = 90.
    for (const Item& item : l->items) widest = std::max(widest, LabelWidth(hwnd, l, item));
    return (iw ? iw + 2 : 0) + widest + kColumnGap;
}

struct ItemGeometry {
    RECT icon{};
    RECT label{};
    RECT bounds{};
};

ItemGeometry Geometry(HWND hwnd, const List* l, int index, int columnWidth, int perColumn, int rowHeight) {
    ItemGeometry g;
    int iw = 0, ih = 0;
    IconSize(l, &iw, &ih);
    // Index 23 at 10 rows per column with firstColumn 1 is column 2 - 1 = 1, row 3; with columns
    // of 90 and rows of 18 it starts at (90, 54). Rows scrolled off to the left get a negative x.
    int column = index / perColumn - l->firstColumn, row = index % perColumn;
    int x = column * columnWidth, y = row * rowHeight;
    g.icon = RECT{x, y, x + iw, y + rowHeight};
    int lx = x + (iw ? iw + 2 : 0);
    g.label = RECT{lx, y, lx + LabelWidth(hwnd, l, l->items[static_cast<std::size_t>(index)]), y + rowHeight};
    g.bounds = RECT{x, y, g.label.right, y + rowHeight};
    return g;
}

ItemGeometry Geometry(HWND hwnd, const List* l, int index) {
    return Geometry(hwnd, l, index, ColumnWidth(hwnd, l), RowsPerColumn(hwnd, l), RowHeight(hwnd, l));
}

int HitTest(HWND hwnd, const List* l, POINT p, UINT* flags) {
    *flags = LVHT_NOWHERE;
    RECT c{};
    GetClientRect(hwnd, &c);
    if (p.x < 0 || p.y < 0 || p.x >= c.right || p.y >= c.bottom) return -1;
    int columnWidth = ColumnWidth(hwnd, l), perColumn = RowsPerColumn(hwnd, l), rowHeight = RowHeight(hwnd, l);
    // The reverse of Geometry: with the same numbers, point (100, 60) gives column 100 / 90 + 1 =
    // 2 and row 60 / 18 = 3, so index 2 * 10 + 3 = 23.
    int column = static_cast<int>(p.x) / std::max(1, columnWidth) + l->firstColumn;
    int row = static_cast<int>(p.y) / rowHeight;
    // The strip below the last full row would otherwise count as the top of the next column: row
    // 10 of column 2 would be index 30.
    if (row >= perColumn) return -1;
    int index = column * perColumn + row;
    if (!ValidIndex(l, index)) return -1;
    ItemGeometry g = Geometry(hwnd, l, index, columnWidth, perColumn, rowHeight);
    // The 2 pixels between picture and label, and the space to the right of a short label, belong
    // to no row.
    if (PointIn(g.label, p))
        *flags = LVHT_ONITEMLABEL;
    else if (PointIn(g.icon, p))
        *flags = LVHT_ONITEMICON;
    else
        return -1;
    return index;
}

// Changes the state bits of one item with the changing/changed notices.
bool SetState(HWND hwnd, int index, UINT state, UINT mask) {
    List* l = GetList(hwnd);
    if (!l || !ValidIndex(l, index)) return false;
    Item& item = l->items[static_cast<std::size_t>(index)];
    // Bits outside the mask are kept: a row with only LVIS_FOCUSED (1), given state 2 with mask 3,
    // ends as 2, but with mask 2 as 3.
    UINT next = (item.state & ~mask) | (state & mask);
    // No change counts as success and sends no notice, so clicking the row that is already
    // selected does not report it again.
    if (next == item.state) return true;
    NMLISTVIEW nm{};
    nm.iItem = index;
    nm.uChanged = LVIF_STATE;
    nm.uOldState = item.state;
    nm.uNewState = next;
    nm.lParam = item.param;
    // A nonzero answer from the parent forbids the change.
    if (Notify(hwnd, &nm.hdr, LVN_ITEMCHANGING)) return false;
    l = GetList(hwnd);
    if (!l || !ValidIndex(l, index)) return false;
    Item& now = l->items[static_cast<std::size_t>(index)];
    UINT old = now.state;
    // Worked out afresh from the present state, because the handler may have changed other bits
    // meanwhile and storing next would undo that.
    now.state = (now.state & ~mask) | (state & mask);
    InvalidateRect(hwnd, nullptr, TRUE);
    NMLISTVIEW done{};
    done.iItem = index;
    done.uChanged = LVIF_STATE;
    done.uOldState = old;
    done.uNewState = now.state;
    done.lParam = now.param;
    Notify(hwnd, &done.hdr, LVN_ITEMCHANGED);
    return true;
}

// The click's selection: only the row under the point, or none.
void SelectOnly(HWND hwnd, int index) {
    // The other rows are cleared before the new one is set, so the parent hears of the deselection
    // first. Record and size are read anew in each round, because SetState may run the parent's
    // code.
    for (int i = 0;; ++i) {
        List* l = GetList(hwnd);
        if (!l || i >= static_cast<int>(l->items.size())) break;
        if (i != index && (l->items[static_cast<std::size_t>(i)].state & (LVIS_SELECTED | LVIS_FOCUSED)))
            SetState(hwnd, i, 0, LVIS_SELECTED | LVIS_FOCUSED);
    }
    if (index >= 0) SetState(hwnd, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

LRESULT SendActivate(HWND hwnd, UINT code, int index, POINT p) {
    NMITEMACTIVATE nm{};
    nm.iItem = index;
    nm.iSubItem = 0;
    nm.ptAction = p;
    List* l = GetList(hwnd);
    // For a point on no row the index is -1 and lParam stays 0.
    if (l && ValidIndex(l, index)) nm.lParam = l->items[static_cast<std::size_t>(index)].param;
    return Notify(hwnd, &nm.hdr, code);
}

void ButtonDown(HWND hwnd, POINT p, bool doubleClick) {
    SetFocus(hwnd);
    // Fetched only after SetFocus, which sends its messages at once and so may run code that
    // destroys the window.
    List* l = GetList(hwnd);
    if (!l) return;
    UINT flags = 0;
    int index = HitTest(hwnd, l, p, &flags);
    SelectOnly(hwnd, index);
    l = GetList(hwnd);
    if (!l) return;
    if (doubleClick) {
        // Dropping the pending click here keeps the second release silent.
        l->pendingClick = false;
        SendActivate(hwnd, NM_DBLCLK, index, p);
        return;
    }
    l->pendingClick = true;
    l->clickItem = index;
    l->clickPoint = p;
    // With the capture, the release arrives here even when the pointer has left the window;
    // ButtonUp then reports the row and point of the press.
    SetCapture(hwnd);
}

void ButtonUp(HWND hwnd) {
    List* l = GetList(hwnd);
    if (!l) return;
    // Copied before ReleaseCapture, which sends WM_CAPTURECHANGED straight away, and the handler
    // of that message drops pendingClick.
    bool click = l->pendingClick;
    l->pendingClick = false;
    if (GetCapture() == hwnd) ReleaseCapture();
    if (click) SendActivate(hwnd, NM_CLICK, l->clickItem, l->clickPoint);
}

// Columns of the list mode: how many there are and how many fit.
int ColumnCount(HWND hwnd, const List* l) {
    const int perColumn = RowsPerColumn(hwnd, l);
    // Rounds up: 23 items at 10 per column give 32 / 10 = 3 columns.
    return (static_cast<int>(l->items.size()) + perColumn - 1) / perColumn;
}

int ShownColumns(HWND hwnd, const List* l) {
    RECT c{};
    GetClientRect(hwnd, &c);
    // Only columns that fit whole are counted, but at least one: a client width of 250 with
    // columns of 90 gives 2.
    return std::max(1, static_cast<int>(c.right) / std::max(1, ColumnWidth(hwnd, l)));
}

void ScrollToColumn(HWND hwnd, List* l, int column) {
    // Scrolling stops when the last column is in view: 3 columns with 2 shown allow only positions
    // 0 and 1.
    column = std::clamp(column, 0, std::max(0, ColumnCount(hwnd, l) - ShownColumns(hwnd, l)));
    if (column == l->firstColumn) return;
    l->firstColumn = column;
    InvalidateRect(hwnd, nullptr, TRUE);
}

// The horizontal bar shows while there are more columns than fit (it takes
// height from the rows, so the columns are counted again once it came or went).
void KeepBar(HWND hwnd, List* l) {
    // Two passes at most, so a bar whose coming and going changes the count each time cannot keep
    // the loop running.
    for (int pass = 0; pass < 2; ++pass) {
        // Deleted rows or a larger window can leave firstColumn past the new end, so it is clamped
        // before the bar gets it.
        l->firstColumn = std::clamp(l->firstColumn, 0, std::max(0, ColumnCount(hwnd, l) - ShownColumns(hwnd, l)));
        if (!KeepOwnScrollBar(hwnd, SB_HORZ, ColumnCount(hwnd, l), ShownColumns(hwnd, l), l->firstColumn)) break;
    }
}

void Paint(HWND hwnd, List* l) {
    // Comes before the client size is read, since the bar takes part of that area. Inserting and
    // deleting only invalidate, so this is where the bar catches up with them.
    KeepBar(hwnd, l);
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc) return;
    RECT c{};
    GetClientRect(hwnd, &c);
    FillSysColor(hdc, c, COLOR_WINDOW);
    HGDIOBJ oldFont = SelectObject(hdc, EffectiveFont(l->font));
    // Without LVS_SHOWSELALWAYS the selection is kept but not drawn while the focus is elsewhere.
    bool showSelection = (GetWindowLongA(hwnd, GWL_STYLE) & LVS_SHOWSELALWAYS) || GetFocus() == hwnd;
    int columnWidth = ColumnWidth(hwnd, l), perColumn = RowsPerColumn(hwnd, l), rowHeight = RowHeight(hwnd, l);
    for (int i = l->firstColumn * perColumn; i < static_cast<int>(l->items.size()); ++i) {
        ItemGeometry g = Geometry(hwnd, l, i, columnWidth, perColumn, rowHeight);
        // Columns run to the right as the index grows, so the remaining rows lie outside as well.
        if (g.bounds.left >= c.right) break;
        const Item& item = l->items[static_cast<std::size_t>(i)];
        if (l->smallImages && item.image >= 0) {
            int iw = 0, ih = 0;
            IconSize(l, &iw, &ih);
            // Centred in the row: a 16 pixel picture in a row of 22 starts 3 pixels down.
            // ILD_TRANSPARENT keeps a background colour set on the list from being painted.
            ImageList_Draw(l->smallImages, item.image, hdc, g.icon.left, g.icon.top + (rowHeight - ih) / 2,
                           ILD_TRANSPARENT);
        }
        COLORREF color = GetSysColor(COLOR_WINDOWTEXT);
        if ((item.state & LVIS_SELECTED) && showSelection) {
            FillSysColor(hdc, g.label, COLOR_HIGHLIGHT);
            color = GetSysColor(COLOR_HIGHLIGHTTEXT);
        }
        RECT tr{g.label.left + 2, g.label.top, g.label.right, g.label.bottom};
        DrawTextIn(hdc, item.text, tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE, color);
    }
    SelectObject(hdc, oldFont);
    EndPaint(hwnd, &ps);
}

BOOL GetItem(List* l, LVITEMA* out) {
    if (!out || (out->mask & ~kKnownMask) || out->iSubItem != 0 || !ValidIndex(l, out->iItem)) return FALSE;
    const Item& item = l->items[static_cast<std::size_t>(out->iItem)];
    if (out->mask & LVIF_TEXT) {
        // A text request without a usable buffer fails before any other field is filled in.
        if (!out->pszText || out->cchTextMax < 1) return FALSE;
        CopyTextOut(out->pszText, out->cchTextMax, item.text);
    }
    if (out->mask & LVIF_PARAM) out->lParam = item.param;
    if (out->mask & LVIF_IMAGE) out->iImage = item.image;
    // Only the bits named in stateMask come back, so a stateMask of 0 reads as 0.
    if (out->mask & LVIF_STATE) out->state = item.state & out->stateMask;
    if (out->mask & LVIF_INDENT) out->iIndent = 0;
    return TRUE;
}

void DeleteAt(HWND hwnd, int index) {
    List* l = GetList(hwnd);
    if (!l || !ValidIndex(l, index)) return;
    NMLISTVIEW nm{};
    nm.iItem = index;
    nm.lParam = l->items[static_cast<std::size_t>(index)].param;
    // Sent while the item is still in the list, so the parent can still query it by index. The
    // handler may itself delete rows, hence the second check before the erase.
    Notify(hwnd, &nm.hdr, LVN_DELETEITEM);
    l = GetList(hwnd);
    if (!l || !ValidIndex(l, index)) return;
    l->items.erase(l->items.begin() + index);
    InvalidateRect(hwnd, nullptr, TRUE);
}

// The keyboard: up and down move to the row above or below, left and right
// to the next column, home and end to the first and last row; the row moved
// to becomes the only selected one.
void KeyDown(HWND hwnd, UINT vk) {
    NMLVKEYDOWN nm{};
    nm.wVKey = static_cast<WORD>(vk);
    // Sent for every key, also when the list is empty; the answer is not used.
    Notify(hwnd, &nm.hdr, LVN_KEYDOWN);
    List* l = GetList(hwnd);
    if (!l || l->items.empty()) return;
    int count = static_cast<int>(l->items.size());
    int current = -1;
    for (int i = 0; i < count; ++i)
        if (l->items[static_cast<std::size_t>(i)].state & LVIS_FOCUSED) current = i;
    int perColumn = RowsPerColumn(hwnd, l);
    int next = current;
    switch (vk) {
        case VK_UP: next = current - 1; break;
        case VK_DOWN: next = current + 1; break;
        // Neighbours in the same row are perColumn indexes apart.
        case VK_LEFT: next = current - perColumn; break;
        case VK_RIGHT: next = current + perColumn; break;
        case VK_HOME: next = 0; break;
        case VK_END: next = count - 1; break;
        default: return;
    }
    // With no focused row, all six keys go to row 0, End included.
    if (current < 0) next = 0;
    // At the edges the move stops at the first or last item: with 23 items at 10 per column, right
    // from 15 gives 25 and then 22, and left from 5 gives -5 and then 0.
    next = std::clamp(next, 0, count - 1);
    SelectOnly(hwnd, next);
    if ((l = GetList(hwnd)) && ValidIndex(l, next))
        SendMessageA(hwnd, LVM_ENSUREVISIBLE, static_cast<WPARAM>(next), FALSE);
}

LRESULT CALLBACK ListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    List* l = nullptr;
    LRESULT result = 0;
    // Fills in l for the messages that go on; the cases below use it without a null check.
    if (StateLifecycle(hwnd, message, wParam, lParam, l, result)) return result;
    if (FontAndBackgroundMessage(hwnd, l->font, message, wParam, lParam, result)) return result;
    switch (message) {
        case WM_PAINT: Paint(hwnd, l); return 0;
        case WM_HSCROLL:
            // SB_ENDSCROLL only marks the end of a scroll and carries no movement.
            if (LOWORD(wParam) != SB_ENDSCROLL)
                ScrollToColumn(hwnd, l,
                               ScrolledPosition(LOWORD(wParam), static_cast<SHORT>(HIWORD(wParam)), l->firstColumn,
                                                ShownColumns(hwnd, l), ColumnCount(hwnd, l)));
            return 0;
        case WM_MOUSEWHEEL: {
            // A view of columns: a notch scrolls one column.
            const int lines = WheelLines(wParam, &l->wheel);
            if (lines) ScrollToColumn(hwnd, l, l->firstColumn + lines / kWheelScrollLines);
            return 0;
        }
        case WM_SETFOCUS:
        // The highlight depends on the focus, so the rows are drawn again when it comes or goes.
        case WM_KILLFOCUS: InvalidateRect(hwnd, nullptr, TRUE); return 0;
        case WM_LBUTTONDOWN: ButtonDown(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, false); return 0;
        case WM_LBUTTONDBLCLK: ButtonDown(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, true); return 0;
        case WM_LBUTTONUP: ButtonUp(hwnd); return 0;
        case WM_CAPTURECHANGED:
            // lParam is the window that gets the capture. When another window takes it the click
            // is lost; when this window merely captures again it stays pending.
            if (reinterpret_cast<HWND>(lParam) != hwnd) l->pendingClick = false;
            return 0;
        // Makes a dialog leave arrow keys and characters to the list instead of using them to move
        // the focus.
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_KEYDOWN: KeyDown(hwnd, static_cast<UINT>(wParam)); return 0;
        case WM_RBUTTONDOWN: {
            // A right press selects the row under it, as a left one does; the
            // release sends NM_RCLICK and, unless the parent takes it, the
            // context menu request.
            SetFocus(hwnd);
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            UINT flags = 0;
            if ((l = GetList(hwnd))) SelectOnly(hwnd, HitTest(hwnd, l, p, &flags));
            return 0;
        }
        case WM_RBUTTONUP: {
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            UINT flags = 0;
            // The row is looked up at the point of the release, not of the press. IsWindow guards
            // against a handler that destroyed the window; DefWindowProcA is what turns the
            // release into WM_CONTEXTMENU.
            if (SendActivate(hwnd, NM_RCLICK, HitTest(hwnd, l, p, &flags), p) || !IsWindow(hwnd)) return 0;
            return DefWindowProcA(hwnd, message, wParam, lParam);
        }
        case LVM_GETITEMCOUNT: return static_cast<LRESULT>(l->items.size());
        case LVM_INSERTITEMA: {
            const LVITEMA* src = reinterpret_cast<const LVITEMA*>(lParam);
            if (!src || (src->mask & ~kKnownMask) || src->iItem < 0 || src->iSubItem != 0) return -1;
            Item item;
            if (src->mask & LVIF_TEXT) {
                item.textCallback = src->pszText == LPSTR_TEXTCALLBACKA;
                item.text = TextArgument(src->pszText);
            }
            if (src->mask & LVIF_PARAM) item.param = src->lParam;
            if (src->mask & LVIF_IMAGE) item.image = src->iImage;
            if (src->mask & LVIF_STATE) item.state = src->state & src->stateMask;
            // An index past the end appends: 100 in a list of 3 inserts at 3, and the caller gets
            // 3 back.
            int index = std::min(src->iItem, static_cast<int>(l->items.size()));
            l->items.insert(l->items.begin() + index, item);
            InvalidateRect(hwnd, nullptr, TRUE);
            NMLISTVIEW nm{};
            nm.iItem = index;
            // Taken from the local copy. The state given at insertion is stored directly, without
            // the changing and changed notices.
            nm.lParam = item.param;
            Notify(hwnd, &nm.hdr, LVN_INSERTITEM);
            return index;
        }
        case LVM_DELETEITEM:
            if (!ValidIndex(l, static_cast<intptr_t>(wParam))) return FALSE;
            DeleteAt(hwnd, static_cast<int>(wParam));
            return TRUE;
        case LVM_DELETEALLITEMS: {
            if (l->items.empty()) return TRUE;
            NMLISTVIEW nm{};
            nm.iItem = -1;
            // A nonzero answer means: no LVN_DELETEITEM for each item.
            bool quiet = Notify(hwnd, &nm.hdr, LVN_DELETEALLITEMS) != 0;
            // Runs until the list is empty, reading the size anew each time since handlers may
            // change it. Deleting from the end leaves the indexes of the remaining rows unchanged.
            for (;;) {
                l = GetList(hwnd);
                if (!l || l->items.empty()) break;
                if (quiet) {
                    l->items.clear();
                    break;
                }
                DeleteAt(hwnd, static_cast<int>(l->items.size()) - 1);
            }
            if ((l = GetList(hwnd))) l->firstColumn = 0;
            InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        }
        case LVM_GETITEMA: return GetItem(l, reinterpret_cast<LVITEMA*>(lParam));
        case LVM_SETITEMA: {
            const LVITEMA* src = reinterpret_cast<const LVITEMA*>(lParam);
            if (!src || (src->mask & ~kKnownMask) || src->iSubItem != 0 || !ValidIndex(l, src->iItem)) return FALSE;
            Item& item = l->items[static_cast<std::size_t>(src->iItem)];
            if (src->mask & LVIF_TEXT) {
                item.textCallback = src->pszText == LPSTR_TEXTCALLBACKA;
                item.text = TextArgument(src->pszText);
            }
            if (src->mask & LVIF_PARAM) item.param = src->lParam;
            if (src->mask & LVIF_IMAGE) item.image = src->iImage;
            InvalidateRect(hwnd, nullptr, TRUE);
            // Last, because SetState notifies the parent and item may no longer be valid
            // afterwards. If the parent forbids the state change the answer is FALSE, though the
            // other fields are already stored.
            if (src->mask & LVIF_STATE) return SetState(hwnd, src->iItem, src->state, src->stateMask) ? TRUE : FALSE;
            return TRUE;
        }
        case LVM_GETITEMTEXTA: {
            LVITEMA* out = reinterpret_cast<LVITEMA*>(lParam);
            if (!out || !ValidIndex(l, static_cast<intptr_t>(wParam)) || out->iSubItem != 0 || !out->pszText ||
                out->cchTextMax < 1)
                return 0;
            CopyTextOut(out->pszText, out->cchTextMax, l->items[wParam].text);
            // The length of what was copied, which is less than the item's text when the buffer is
            // too small.
            return static_cast<LRESULT>(std::strlen(out->pszText));
        }
        case LVM_SETITEMSTATE: {
            const LVITEMA* src = reinterpret_cast<const LVITEMA*>(lParam);
            if (!src) return FALSE;
            intptr_t index = static_cast<intptr_t>(wParam);
            // Index -1 addresses all items. Each one is asked for separately, and the answer is
            // TRUE even if the parent forbids some of the changes.
            if (index == -1) {
                for (int i = 0;; ++i) {
                    List* now = GetList(hwnd);
                    if (!now || i >= static_cast<int>(now->items.size())) break;
                    SetState(hwnd, i, src->state, src->stateMask);
                }
                return TRUE;
            }
            if (!ValidIndex(l, index)) return FALSE;
            return SetState(hwnd, static_cast<int>(index), src->state, src->stateMask) ? TRUE : FALSE;
        }
        case LVM_GETITEMSTATE:
            if (!ValidIndex(l, static_cast<intptr_t>(wParam))) return 0;
            return static_cast<LRESULT>(l->items[wParam].state & static_cast<UINT>(lParam));
        case LVM_GETSELECTEDCOUNT: {
            int n = 0;
            for (const Item& item : l->items)
                if (item.state & LVIS_SELECTED) ++n;
            return n;
        }
        case LVM_GETNEXTITEM: {
            intptr_t start = static_cast<intptr_t>(wParam);
            UINT want = static_cast<UINT>(lParam) & (LVNI_SELECTED | LVNI_FOCUSED);
            // The search starts after the given row, or at 0 for -1, so feeding each answer back
            // in walks through all matches. LVNI_FOCUSED and LVNI_SELECTED have the same values as
            // the LVIS bits, so they compare directly with the state; with neither set, the next
            // row matches.
            for (intptr_t i = start < 0 ? 0 : start + 1; i < static_cast<intptr_t>(l->items.size()); ++i)
                if ((l->items[static_cast<std::size_t>(i)].state & want) == want) return static_cast<LRESULT>(i);
            return -1;
        }
        case LVM_GETITEMRECT: {
            RECT* r = reinterpret_cast<RECT*>(lParam);
            if (!r || !ValidIndex(l, static_cast<intptr_t>(wParam))) return FALSE;
            // On entry the left field holds the code of the wanted part, so it is read before the
            // rectangle is overwritten.
            int code = r->left;
            ItemGeometry g = Geometry(hwnd, l, static_cast<int>(wParam));
            if (code == LVIR_ICON)
                *r = g.icon;
            else if (code == LVIR_LABEL)
                *r = g.label;
            else if (code == LVIR_BOUNDS || code == LVIR_SELECTBOUNDS)
                *r = g.bounds;
            else
                return FALSE;
            return TRUE;
        }
        case LVM_HITTEST: {
            LVHITTESTINFO* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
            if (!info) return -1;
            info->iItem = HitTest(hwnd, l, info->pt, &info->flags);
            info->iSubItem = 0;
            return info->iItem;
        }
        case LVM_ENSUREVISIBLE: {
            if (!ValidIndex(l, static_cast<intptr_t>(wParam))) return FALSE;
            RECT c{};
            GetClientRect(hwnd, &c);
            int columnWidth = std::max(1, ColumnWidth(hwnd, l));
            int shown = std::max(1, static_cast<int>(c.right) / columnWidth);
            int column = static_cast<int>(wParam) / RowsPerColumn(hwnd, l);
            // Scrolls no further than needed: with firstColumn 0, 2 columns shown and column 3
            // wanted, it becomes 3 - 2 + 1 = 2, which shows columns 2 and 3.
            if (column < l->firstColumn)
                l->firstColumn = column;
            else if (column >= l->firstColumn + shown)
                l->firstColumn = column - shown + 1;
            InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        }
        // The first row of the leftmost column shown, for example 2 * 10 = 20; rows leave the view
        // by whole columns.
        case LVM_GETTOPINDEX: return l->firstColumn * RowsPerColumn(hwnd, l);
        case LVM_GETIMAGELIST:
            if (wParam == LVSIL_NORMAL) return reinterpret_cast<LRESULT>(l->normal);
            if (wParam == LVSIL_SMALL) return reinterpret_cast<LRESULT>(l->smallImages);
            if (wParam == LVSIL_STATE) return reinterpret_cast<LRESULT>(l->stateImages);
            return 0;
        case LVM_SETIMAGELIST: {
            // In the swaps below, old = list yields old itself, so the slot receives the new list
            // and old the previous one, which is returned. The caller stays responsible for
            // destroying it.
            HIMAGELIST list = reinterpret_cast<HIMAGELIST>(lParam), old = nullptr;
            if (wParam == LVSIL_NORMAL)
                std::swap(old = list, l->normal);
            else if (wParam == LVSIL_SMALL)
                std::swap(old = list, l->smallImages);
            else if (wParam == LVSIL_STATE)
                std::swap(old = list, l->stateImages);
            else
                return 0;
            InvalidateRect(hwnd, nullptr, TRUE);
            return reinterpret_cast<LRESULT>(old);
        }
        default: return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

// The class is checked first, so the record of another kind of control is not read as a List.
bool IsList(HWND hwnd) { return StateOfClass<List>(hwnd, WC_LISTVIEWA) != nullptr; }

}  // namespace

// CS_DBLCLKS is needed for WM_LBUTTONDBLCLK; without it the second press would come as a plain one
// and its release would send another NM_CLICK.
void RegisterListViewClass() { RegisterControlClass(WC_LISTVIEWA, ListProc, CS_GLOBALCLASS | CS_DBLCLKS); }

std::vector<ListViewRowInfo> InspectListView(HWND hwnd) {
    std::vector<ListViewRowInfo> out;
    if (!IsList(hwnd)) return out;
    List* l = GetList(hwnd);
    for (int i = 0; i < static_cast<int>(l->items.size()); ++i) {
        const Item& item = l->items[static_cast<std::size_t>(i)];
        // The label rectangle is in client coordinates and is also given for rows scrolled out of
        // view.
        out.push_back(
            ListViewRowInfo{item.text, item.param, (item.state & LVIS_SELECTED) != 0, Geometry(hwnd, l, i).label});
    }
    return out;
}

namespace commonctl {

std::string DescribeListView(HWND hwnd) {
    if (!IsList(hwnd)) return std::string();
    List* l = GetList(hwnd);
    std::string out = "list view: " + std::to_string(l->items.size()) + " rows";
    for (const Item& item : l->items) {
        // Two rows a and b with the first selected read: list view: 2 rows "a"* "b". Quotes inside
        // a text are not escaped.
        out += " \"" + item.text + "\"";
        if (item.state & LVIS_SELECTED) out += "*";
    }
    return out;
}

}  // namespace commonctl
