// The "ListBox", "ComboBox" and "ComboLBox" controls (see listbox.h).
#include "platform/user/listbox.h"

#include <strings.h>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/user/scrollbar.h"
#include "platform/user/window_internal.h"

namespace {

// Pixels between the left edge of a row and its text, as DrawRow lays it out.
constexpr int kTextIndent = 2;
// Added to the item state when the owner draws the closed field, so that it can tell the field
// from a row of the open list; PaintList does not set it.
constexpr UINT kOdsComboBoxEdit = 0x1000;

struct Item {
    std::string text;
    // In a list without strings this is the value given when the row was added. In a list with
    // strings it stays 0 until LB_SETITEMDATA or CB_SETITEMDATA sets it.
    ULONG_PTR data = 0;
};

// The rows of a list box or a combo box.
struct Rows {
    std::vector<Item> items;
    // The selected row, or -1 for none. Insert and Delete shift it, so that it stays on the same
    // item while the rows around it move.
    int sel = -1;
    int itemHeight = 13;
    bool sorted = false;
    bool hasStrings = true;

    int Count() const { return static_cast<int>(items.size()); }
    bool Valid(int i) const { return i >= 0 && i < Count(); }

    // Sorted insertion ignores case and goes after equal texts (stable).
    int Add(const char* text, ULONG_PTR data) {
        Item it;
        // RowMessage passes the same lParam as both arguments, and hasStrings decides which one
        // counts. Without strings the text pointer is not read here, because it is really a plain
        // value.
        if (hasStrings)
            it.text = text ? text : "";
        else
            it.data = data;
        int at = Count();
        if (sorted && hasStrings) {
            at = 0;
            // A linear walk past every text that is less or equal. Adding "b" to "A", "B", "c"
            // passes two rows and inserts at 2, after its equal. Rows placed out of order by an
            // insert message are not moved; the walk stops at the first greater text.
            while (at < Count() && strcasecmp(items[static_cast<std::size_t>(at)].text.c_str(), it.text.c_str()) <= 0)
                ++at;
        }
        return Insert(at, std::move(it));
    }
    // An index out of range appends, which is how the -1 of the insert messages works. The result
    // is the index really used.
    int Insert(int at, Item it) {
        if (at < 0 || at > Count()) at = Count();
        items.insert(items.begin() + at, std::move(it));
        // The row that was selected has moved down by one. With row 2 selected, an insert at 2
        // makes the selection 3, which is the same item. A selection of -1 is below every index
        // and stays.
        if (sel >= at) ++sel;
        return at;
    }
    // Gives the number of rows left, or -1 when there is no such row. Deleting the selected row
    // leaves nothing selected; deleting row 1 while row 4 is selected makes the selection 3.
    int Delete(int i) {
        if (!Valid(i)) return -1;
        items.erase(items.begin() + i);
        if (sel == i)
            sel = -1;
        else if (sel > i)
            --sel;
        return Count();
    }
    // Searches from the row after start, wraps past the end and looks at start last. With 5 rows
    // and a start of 3 the order is 4, 0, 1, 2, 3. A start out of range, such as -1, begins at row
    // 0.
    int Find(int start, const char* text, bool exact) const {
        if (!text || Count() == 0) return -1;
        std::size_t n = std::strlen(text);
        int first = (start < 0 || start >= Count()) ? 0 : start + 1;
        for (int k = 0; k < Count(); ++k) {
            int i = (first + k) % Count();
            const std::string& t = items[static_cast<std::size_t>(i)].text;
            if (!hasStrings) {
                if (items[static_cast<std::size_t>(i)].data == reinterpret_cast<ULONG_PTR>(text)) return i;
                continue;
            }
            // Case is ignored in both forms. The prefix form compares the first n bytes, so an
            // empty text matches the first row looked at.
            if (exact ? strcasecmp(t.c_str(), text) == 0 : strncasecmp(t.c_str(), text, n) == 0) return i;
        }
        return -1;
    }
    // LB_GETTEXT / CB_GETLBTEXT: the whole text and its NUL (the caller sizes
    // the buffer with the length message), or the item data for a list
    // without strings.
    LRESULT CopyText(int i, char* out) const {
        if (!Valid(i)) return -1;
        const Item& it = items[static_cast<std::size_t>(i)];
        if (!hasStrings) {
            // The value is copied as raw bytes, because the caller's buffer need not be aligned
            // for a ULONG_PTR.
            if (out) std::memcpy(out, &it.data, sizeof it.data);
            return sizeof it.data;
        }
        if (out) {
            std::memcpy(out, it.text.data(), it.text.size());
            out[it.text.size()] = 0;
        }
        // The count leaves out the NUL, so it agrees with TextLength and a buffer needs one byte
        // more than either of them says.
        return static_cast<LRESULT>(it.text.size());
    }
    LRESULT TextLength(int i) const {
        if (!Valid(i)) return -1;
        return hasStrings ? static_cast<LRESULT>(items[static_cast<std::size_t>(i)].text.size()) : sizeof(ULONG_PTR);
    }
};

// The state of one list window. When combo is set the window is the open list of that combo box,
// and its rows, selection and row height come from there.
struct ListState {
    // Reach the rows through RowsOf and not directly: an open combo list does not use this member
    // while its combo box exists.
    Rows rows;
    // The first visible row. SetTop keeps it between 0 and MaxTop, and has to be called again
    // after the row count or the page size changes.
    int top = 0;
    int caret = 0;
    bool focused = false;
    // The button went down in this window and has not come up yet. In a plain list box the mouse
    // is captured for that time; in an open combo list it is not.
    bool tracking = false;
    HFONT font = nullptr;
    HWND combo = nullptr;   // for the drop-down list of a combo box
    int extent = 0;         // LB_SETHORIZONTALEXTENT, kept for the caller
    int wheel = 0;          // the wheel's turn not yet scrolled (a part of a notch)
    int askedHeight = -1;   // the window height given, before it was cut to whole rows
    bool sizing = false;    // the list is cutting its own height
    bool wantsBar = false;  // made with WS_VSCROLL: its bar shows while rows are out of sight
};
// An entry lives from WM_NCCREATE to WM_NCDESTROY. A notification can make the parent destroy the
// window, so a ListState pointer held across one may dangle and has to be looked up again before
// further use.
std::map<HWND, std::unique_ptr<ListState>> g_lists;

// The state of one combo box. It owns the rows that its open list shows, so they outlive that
// list, which is created at each opening and destroyed at each closing.
struct ComboState {
    Rows rows;
    bool focused = false;
    // Set together with dropDown when the list opens and cleared together with it in CloseDropDown
    // and in WM_DESTROY.
    bool dropped = false;
    HWND dropDown = nullptr;
    // The height there is for the rows of the open list, taken from the height the control was
    // created with. DropGeometry turns it into a number of whole rows.
    int droppedHeight = 100;
    HFONT font = nullptr;
    int hover = -1;   // highlighted row of the open list
    int dropTop = 0;  // first visible row of the open list
};
std::map<HWND, std::unique_ptr<ComboState>> g_combos;

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }

// The style a list box or combo box is being created with (WM_NCCREATE's
// CREATESTRUCTA), and what it says about the rows: sorted, and whether the
// rows keep strings (always unless owner drawn without the has-strings style).
DWORD CreationStyle(LPARAM lParam, Rows& rows, DWORD sortStyle, DWORD ownerDrawStyles, DWORD hasStringsStyle) {
    const CREATESTRUCTA* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    DWORD style = cs ? static_cast<DWORD>(cs->style) : 0;
    // A combo box keeps this answer from its creation. ListBoxProc reads the style again before it
    // handles a row message.
    rows.sorted = (style & sortStyle) != 0;
    rows.hasStrings = !(style & ownerDrawStyles) || (style & hasStringsStyle);
    return style;
}

RECT Client(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    return r;
}

// ---------------------------------------------------------------------------
// List box geometry.

Rows& RowsOf(ListState* s) {
    // An open combo list works on the rows of its combo box, so a change made through either
    // window shows in both. Once the combo box has no state, the list falls back to its own rows.
    if (s->combo)
        if (ComboState* c = StateOf(g_combos, s->combo)) return c->rows;
    return s->rows;
}

// Counts whole rows: a client height of 100 with rows of 13 gives 7, though part of an eighth is
// painted. The result is at least 1, and the row height is raised to 1 so that the division is
// defined.
int VisibleRows(HWND hwnd, ListState* s) {
    int h = std::max(1, RowsOf(s).itemHeight);
    return std::max(1, static_cast<int>(Client(hwnd).bottom) / h);
}

// The one right edge that painting, hit testing and the row rectangles share, so that they agree.
int ItemsRight(HWND hwnd, ListState* s) {
    (void)s;
    return Client(hwnd).right;
}

// Without LBS_NOINTEGRALHEIGHT a list is as high as its whole rows: its
// client height is cut down to a multiple of the row height (at least one
// row), from the height the list was last given.
void KeepIntegralHeight(HWND hwnd, ListState* s) {
    // The SetWindowPos below sends WM_SIZE, which comes back here. Without the flag, the cut
    // height would be recorded as the height asked for.
    if (s->sizing || s->combo) return;
    RECT wr;
    GetWindowRect(hwnd, &wr);
    const int height = wr.bottom - wr.top;
    // Noted before the cut, so that a later change of row height can start from the full height
    // again instead of shrinking an already cut one.
    s->askedHeight = height;
    const DWORD style = StyleOf(hwnd);
    if (style & (LBS_NOINTEGRALHEIGHT | LBS_OWNERDRAWVARIABLE)) return;
    const int rowHeight = std::max(1, RowsOf(s).itemHeight);
    const int client = Client(hwnd).bottom;
    const int frame = height - client;
    // With a client height of 100 and rows of 13 this is 7 * 13 = 91, and a frame of 4 makes the
    // window 95 high.
    const int whole = std::max(rowHeight, client / rowHeight * rowHeight);
    // The height is cut but not raised: a client area lower than one row gives a whole height
    // above its own and is left as it is.
    if (whole >= client || client <= 0) return;
    s->sizing = true;
    SetWindowPos(hwnd, nullptr, 0, 0, wr.right - wr.left, frame + whole, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    s->sizing = false;
}

// The row height changed (a font, LB_SETITEMHEIGHT): the height is cut anew
// from the one given.
void RowHeightChanged(HWND hwnd, ListState* s) {
    // Nothing to cut anew before the first WM_SIZE has recorded a height. The open list of a combo
    // box gets its size from DropGeometry.
    if (s->askedHeight < 0 || s->combo) return;
    RECT wr;
    GetWindowRect(hwnd, &wr);
    // Going back to the asked height brings a WM_SIZE, and its handler does the cut. If the window
    // already has that height no size change would be sent, so the cut is made directly. Asked for
    // 104 with a frame of 4, rows of 13 give 95 and rows of 16 then give 100.
    if (wr.bottom - wr.top != s->askedHeight)
        SetWindowPos(hwnd, nullptr, 0, 0, wr.right - wr.left, s->askedHeight,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    else
        KeepIntegralHeight(hwnd, s);
}

// The highest first row that still fills the page: 20 rows with 7 visible give 13. It is 0 when
// every row fits.
int MaxTop(HWND hwnd, ListState* s) { return std::max(0, RowsOf(s).Count() - VisibleRows(hwnd, s)); }

// Keeps the window's own scroll values (what the frame's bar shows and what
// GetScrollInfo reads) in step with the rows. As the platform's lists do, the
// bar shows only while some rows are out of sight; a list made with
// LBS_DISABLENOSCROLL keeps it, drawn disabled, while every row fits.
void UpdateBar(HWND hwnd, ListState* s) {
    if (!s->wantsBar) return;
    const int count = RowsOf(s).Count();
    const int page = VisibleRows(hwnd, s);
    if (StyleOf(hwnd) & LBS_DISABLENOSCROLL) {
        // The range ends at the last row's index because a scroll bar counts its page inclusively.
        // For 20 rows and a page of 7 the range is 0 to 19 and the largest position is 19 - 7 + 1
        // = 13, the same as MaxTop.
        SCROLLINFO si{sizeof si, SIF_ALL, 0, std::max(0, count - 1), static_cast<UINT>(page), s->top, 0};
        SetScrollInfo(hwnd, SB_VERT, &si, FALSE);
        return;
    }
    // On a true result the frame is computed again, because a bar that comes or goes changes the
    // client area.
    if (KeepOwnScrollBar(hwnd, SB_VERT, count, page, s->top))
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// Takes any value and clamps it. Callers pass the current top after a change of rows or row height
// to bring it back into range: with 20 rows, 7 visible and a top of 13, deleting one row makes the
// top 12.
void SetTop(HWND hwnd, ListState* s, int top) {
    top = std::clamp(top, 0, MaxTop(hwnd, s));
    if (top != s->top) {
        s->top = top;
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    // Done even when the top stays the same, since the row count or the page may have changed.
    UpdateBar(hwnd, s);
}

// Scrolls as little as needed. With a top of 0 and 7 visible rows, row 9 makes the top 3, so rows
// 3 to 9 show. A row of -1 scrolls nothing.
void EnsureVisible(HWND hwnd, ListState* s, int row) {
    if (row < 0) return;
    int visible = VisibleRows(hwnd, s);
    if (row < s->top)
        SetTop(hwnd, s, row);
    else if (row >= s->top + visible)
        SetTop(hwnd, s, row - visible + 1);
}

// The row under a client point, or -1. With a top of 3 and rows of 13, a y of 30 gives 3 + 2 = 5.
// The bottom edge is not tested: while the mouse is captured, a point below the window gives a row
// further down, and selecting it scrolls the list.
int RowAt(HWND hwnd, ListState* s, POINT p) {
    int h = std::max(1, RowsOf(s).itemHeight);
    if (p.y < 0 || p.x < 0 || p.x >= ItemsRight(hwnd, s)) return -1;
    int row = s->top + static_cast<int>(p.y) / h;
    return RowsOf(s).Valid(row) ? row : -1;
}

// The open list of a combo box is created without LBS_NOTIFY, so its codes stop here; the combo
// box does its own notifying.
void Notify(HWND hwnd, WORD code) {
    if (StyleOf(hwnd) & LBS_NOTIFY) NotifyParent(hwnd, code);
}

// Selects a row, or clears the selection with -1, and brings the row into view. It tells the
// parent nothing, so handlers of user input call Notify themselves while messages such as
// LB_SETCURSEL stay silent. Clearing leaves the caret where it was.
void SetSelection(HWND hwnd, ListState* s, int row) {
    Rows& rows = RowsOf(s);
    if (rows.sel != row) {
        rows.sel = row;
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    if (row >= 0) s->caret = row;
    EnsureVisible(hwnd, s, row);
}

void Scroll(HWND hwnd, ListState* s, int code, int pos) {
    // This code marks the end of a scroll action and asks for no movement.
    if (code == SB_ENDSCROLL) return;
    SetTop(hwnd, s, ScrolledPosition(code, pos, s->top, VisibleRows(hwnd, s), RowsOf(s).Count()));
}

int DefaultItemHeight(HWND hwnd, HFONT font) {
    (void)hwnd;
    return FontHeight(font);
}

// Owner-drawn rows ask their parent for their height while they are created.
int MeasureRows(HWND hwnd, UINT ctlType, int fallback) {
    MEASUREITEMSTRUCT mi{};
    mi.CtlType = ctlType;
    mi.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    mi.itemID = 0;
    mi.itemWidth = static_cast<UINT>(Client(hwnd).right);
    // The font's height goes in first, so a parent that ignores the message leaves a usable value.
    mi.itemHeight = static_cast<UINT>(fallback);
    HWND parent = GetParent(hwnd);
    // This runs inside WM_CREATE, before the creating call has returned the control's handle. The
    // parent has to recognise the control by its ID.
    if (parent) SendMessageA(parent, WM_MEASUREITEM, mi.CtlID, reinterpret_cast<LPARAM>(&mi));
    return mi.itemHeight > 0 ? static_cast<int>(mi.itemHeight) : fallback;
}

// The font a new control starts with, until WM_SETFONT names another. It may be null, in which
// case drawing falls back to SystemFont.
HFONT ParentFont(HWND hwnd) {
    HWND parent = GetParent(hwnd);
    return parent ? reinterpret_cast<HFONT>(SendMessageA(parent, WM_GETFONT, 0, 0)) : nullptr;
}

// ---------------------------------------------------------------------------
// Combo box helpers (the drop-down list calls back into its combo box).

void CloseDropDown(HWND combo, bool chosen);
void ChooseFromDropDown(HWND combo, int row);

// The row must be valid, as the index is used unchecked. PaintList stays within the count and
// PaintCombo tests the selection first.
void DrawRow(HDC dc, const Rows& rows, int row, RECT rc, bool selected, bool focusRow, HFONT font) {
    if (selected) {
        FillRect(dc, &rc, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    }
    const std::string& text = rows.items[static_cast<std::size_t>(row)].text;
    HGDIOBJ old = SelectObject(dc, font ? font : SystemFont());
    RECT t{rc.left + kTextIndent, rc.top, rc.right, rc.bottom};
    // DT_NOPREFIX draws an ampersand in the text as it is instead of underlining the next letter.
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    if (selected) SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    if (focusRow) DrawFocusRect(dc, &rc);
}

void PaintList(HWND hwnd, ListState* s) {
    // Before BeginPaint, because a bar that appears or goes changes the client area that is
    // measured and painted below.
    UpdateBar(hwnd, s);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r = Client(hwnd);
    Rows& rows = RowsOf(s);
    DWORD style = StyleOf(hwnd);
    // For an open combo list the combo box is the control that its parent knows, so the colours
    // are asked for and the rows are drawn in its name.
    HWND owner = s->combo ? s->combo : hwnd;
    HBRUSH bg = ControlColors(owner, dc, WM_CTLCOLORLISTBOX);
    // Covers the whole client area, which nothing else clears: WM_ERASEBKGND is answered without
    // erasing.
    if (bg) FillRect(dc, &r, bg);
    SetBkMode(dc, TRANSPARENT);
    if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    int right = ItemsRight(hwnd, s);
    int h = std::max(1, rows.itemHeight);
    int highlighted = rows.sel;
    // The open list highlights the hovered row, so moving the mouse or the arrow keys over it
    // leaves the selection alone until a row is chosen.
    if (s->combo)
        if (ComboState* c = StateOf(g_combos, s->combo)) highlighted = c->hover;
    // The owner-draw styles are read from the combo box, since its open list is created without
    // them.
    bool ownerDraw = s->combo ? (StyleOf(s->combo) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0
                              : (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
    // The last row may reach below the client area and is then drawn cut off, although VisibleRows
    // does not count it.
    for (int row = s->top, y = 0; row < rows.Count() && y < r.bottom; ++row, y += h) {
        RECT rc{0, y, right, y + h};
        bool selected = row == highlighted;
        bool focusRow = !s->combo && s->focused && row == s->caret;
        if (ownerDraw) {
            // The parent draws with whatever font the DC holds, so the control's font is selected
            // for it and the former one is put back after.
            HGDIOBJ oldFont = SelectObject(dc, s->font ? s->font : SystemFont());
            DRAWITEMSTRUCT di{};
            di.CtlType = s->combo ? ODT_COMBOBOX : ODT_LISTBOX;
            di.CtlID = static_cast<UINT>(GetDlgCtrlID(owner));
            di.itemID = static_cast<UINT>(row);
            di.itemAction = ODA_DRAWENTIRE;
            di.itemState = (selected ? ODS_SELECTED : 0) | (focusRow ? ODS_FOCUS : 0) |
                           (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
            di.hwndItem = owner;
            di.hDC = dc;
            di.rcItem = rc;
            di.itemData = rows.items[static_cast<std::size_t>(row)].data;
            SendMessageA(GetParent(owner), WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
            SelectObject(dc, oldFont);
        } else {
            DrawRow(dc, rows, row, rc, selected, focusRow, s->font);
        }
    }
    // An empty list that has the focus shows it where the first row would be.
    if (rows.Count() == 0 && s->focused && !s->combo) {
        RECT rc{0, 0, right, h};
        DrawFocusRect(dc, &rc);
    }
    EndPaint(hwnd, &ps);
}

// Keys that move the selection of a list: the new row, or -1 when the key does not move it.
int RowForKey(int current, int count, int visible, WPARAM vk) {
    // Below here there is at least one row, so count - 1 is a valid index.
    if (count == 0) return -1;
    // With nothing selected, current is -1: End goes to the last row and the other movement keys
    // to row 0.
    switch (vk) {
        case VK_UP: return std::max(0, current - 1);
        case VK_DOWN: return current < 0 ? 0 : std::min(count - 1, current + 1);
        case VK_HOME: return 0;
        case VK_END: return count - 1;
        // A page moves one row less than is visible, so one row of the old page stays in sight:
        // from row 10 with 7 visible it goes to row 4.
        case VK_PRIOR: return std::max(0, current - (visible - 1));
        case VK_NEXT: return current < 0 ? 0 : std::min(count - 1, current + (visible - 1));
        default: return -1;
    }
}

// Finds the next row that begins with the typed letter, ignoring case. The search starts after the
// current row and reaches that row last, so typing a letter again steps through its rows and wraps
// round.
int RowForChar(const Rows& rows, int current, char c) {
    if (!rows.hasStrings || rows.Count() == 0) return -1;
    for (int k = 1; k <= rows.Count(); ++k) {
        // Adding the count changes nothing after the modulo. With 5 rows and row 4 current, the
        // first try is (4 + 1 + 5) % 5 = 0; with nothing current it is (-1 + 1 + 5) % 5 = 0.
        int i = (std::max(current, -1) + k + rows.Count()) % rows.Count();
        const std::string& t = rows.items[static_cast<std::size_t>(i)].text;
        // The casts keep bytes above 127 from reaching tolower as negative numbers, for which it
        // is undefined.
        if (!t.empty() && std::tolower(static_cast<unsigned char>(t[0])) == std::tolower(static_cast<unsigned char>(c)))
            return i;
    }
    return -1;
}

// The messages that the list box and the combo box share (LB_ or CB_ family).
bool RowMessage(Rows& rows, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result, bool* changed) {
    // Cast through a signed type so that a wParam of -1 arrives as -1.
    int index = static_cast<int>(static_cast<INT_PTR>(wParam));
    // The two families number the same operation differently, so each case lists both values. A
    // set changed flag asks the caller to repaint; a false return sends the message on to the
    // default procedure.
    switch (message) {
        case LB_ADDSTRING:
        case CB_ADDSTRING:
            *result = rows.Add(reinterpret_cast<const char*>(lParam), static_cast<ULONG_PTR>(lParam));
            *changed = true;
            return true;
        case LB_INSERTSTRING:
        case CB_INSERTSTRING: {
            // An index equal to the count passes and appends, and so does -1 by way of Insert. The
            // row goes where it is asked for, even in a sorted list.
            if (index > rows.Count()) {
                *result = -1;
                return true;
            }
            Item it;
            if (rows.hasStrings)
                it.text = lParam ? reinterpret_cast<const char*>(lParam) : "";
            else
                it.data = static_cast<ULONG_PTR>(lParam);
            *result = rows.Insert(index, std::move(it));
            *changed = true;
            return true;
        }
        case LB_DELETESTRING:
        case CB_DELETESTRING:
            *result = rows.Delete(index);
            *changed = true;
            return true;
        case LB_RESETCONTENT:
        case CB_RESETCONTENT:
            rows.items.clear();
            rows.sel = -1;
            *result = 0;
            *changed = true;
            return true;
        case LB_GETCOUNT:
        case CB_GETCOUNT: *result = rows.Count(); return true;
        // The -1 that stands for no selection is also the value of LB_ERR and CB_ERR, so it can be
        // returned as it is.
        case LB_GETCURSEL:
        case CB_GETCURSEL: *result = rows.sel; return true;
        case LB_GETTEXT:
        case CB_GETLBTEXT: *result = rows.CopyText(index, reinterpret_cast<char*>(lParam)); return true;
        case LB_GETTEXTLEN:
        case CB_GETLBTEXTLEN: *result = rows.TextLength(index); return true;
        case LB_GETITEMDATA:
        case CB_GETITEMDATA:
            *result = rows.Valid(index) ? static_cast<LRESULT>(rows.items[static_cast<std::size_t>(index)].data) : -1;
            return true;
        case LB_SETITEMDATA:
        case CB_SETITEMDATA:
            // An index of -1 gives the value to every row, and succeeds on an empty list too.
            if (index == -1) {
                for (Item& it : rows.items) it.data = static_cast<ULONG_PTR>(lParam);
                *result = 0;
            } else if (rows.Valid(index)) {
                rows.items[static_cast<std::size_t>(index)].data = static_cast<ULONG_PTR>(lParam);
                *result = 0;
            } else {
                *result = -1;
            }
            return true;
        case LB_FINDSTRING:
        case CB_FINDSTRING: *result = rows.Find(index, reinterpret_cast<const char*>(lParam), false); return true;
        case LB_FINDSTRINGEXACT:
        case CB_FINDSTRINGEXACT: *result = rows.Find(index, reinterpret_cast<const char*>(lParam), true); return true;
        default: return false;
    }
}

// ---------------------------------------------------------------------------
// The list box procedure (also the drop-down list of a combo box).

LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ListState* s = StateOf(g_lists, hwnd);
    // Some messages, such as WM_GETMINMAXINFO, arrive before WM_NCCREATE has made the state, and
    // others may come after WM_NCDESTROY has erased it.
    if (!s && message != WM_NCCREATE) return DefWindowProcA(hwnd, message, wParam, lParam);
    switch (message) {
        case WM_NCCREATE: {
            auto st = std::make_unique<ListState>();
            CreationStyle(lParam, st->rows, LBS_SORT, LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE, LBS_HASSTRINGS);
            g_lists[hwnd] = std::move(st);
            return DefWindowProcA(hwnd, message, wParam, lParam);
        }
        case WM_CREATE: {
            DWORD style = StyleOf(hwnd);
            // (The open list of a combo box, a popup, is made with its bar
            // only when it needs one, and keeps it.)
            s->wantsBar = (style & WS_VSCROLL) != 0 && !(style & WS_POPUP);
            s->font = ParentFont(hwnd);
            s->rows.itemHeight = DefaultItemHeight(hwnd, s->font);
            if (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE))
                s->rows.itemHeight = MeasureRows(hwnd, ODT_LISTBOX, s->rows.itemHeight);
            return 0;
        }
        case WM_NCDESTROY: g_lists.erase(hwnd); return DefWindowProcA(hwnd, message, wParam, lParam);
        // Asks a dialog to leave the arrow keys and typed letters to the list, which moves its
        // selection with them, instead of using them to move between controls.
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFONT:
            s->font = reinterpret_cast<HFONT>(wParam);
            // Owner-drawn rows keep the height their parent gave. For an open combo list the row
            // height belongs to the combo box.
            if (!(StyleOf(hwnd) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) && !s->combo) {
                s->rows.itemHeight = DefaultItemHeight(hwnd, s->font);
                RowHeightChanged(hwnd, s);
            }
            if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
        // A click must not activate the open list: the combo box would lose the focus, and its
        // WM_KILLFOCUS closes the list. A plain list box takes the focus itself when the button
        // goes down.
        case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
        case WM_ACTIVATE: return 0;  // the drop-down list never takes the focus
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            // The SHORT casts keep the sign: with the mouse captured, a point above or left of the
            // window has negative coordinates.
            POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
            // A press in the open list is just noted; the row is chosen when the button comes up.
            if (s->combo) {
                s->tracking = true;
                return 0;
            }
            if (GetFocus() != hwnd) SetFocus(hwnd);
            // SetFocus lets the parent run its LBN_SETFOCUS handler, which may destroy this
            // window, so the state is looked up again.
            if (!(s = StateOf(g_lists, hwnd))) return 0;
            int row = RowAt(hwnd, s, p);
            if (row >= 0 && !(StyleOf(hwnd) & LBS_NOSEL)) {
                SetSelection(hwnd, s, row);
                // A double click starts no drag, so its release sends no further LBN_SELCHANGE.
                s->tracking = message == WM_LBUTTONDOWN;
                // The capture keeps moves and the release coming here when the mouse leaves the
                // window.
                if (s->tracking) SetCapture(hwnd);
            }
            if (message == WM_LBUTTONDBLCLK && row >= 0) Notify(hwnd, LBN_DBLCLK);
            return 0;
        }
        case WM_MOUSEMOVE: {
            POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
            if (s->combo) {
                if (ComboState* c = StateOf(g_combos, s->combo)) {
                    int row = RowAt(hwnd, s, p);
                    if (row >= 0 && row != c->hover) {
                        c->hover = row;
                        InvalidateRect(hwnd, nullptr, TRUE);
                    }
                }
                return 0;
            }
            // While dragging, the selection follows the mouse but the parent is not told until the
            // button comes up.
            if (s->tracking) {
                int row = RowAt(hwnd, s, p);
                if (row >= 0) SetSelection(hwnd, s, row);
            }
            return 0;
        }
        case WM_LBUTTONUP: {
            // A release without a press in this window does nothing. This is the case when the
            // button goes down on the combo box field, which opens the list, and comes up over the
            // list.
            if (!s->tracking) return 0;
            // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED. That handler would
            // otherwise notify the parent as well, and LBN_SELCHANGE would go out twice.
            s->tracking = false;
            if (s->combo) {
                POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
                int row = RowAt(hwnd, s, p);
                // Choosing a row closes the list and so destroys this window. The state is gone
                // afterwards and must not be touched.
                if (row >= 0) ChooseFromDropDown(s->combo, row);
                return 0;
            }
            if (GetCapture() == hwnd) ReleaseCapture();
            Notify(hwnd, LBN_SELCHANGE);
            return 0;
        }
        case WM_CAPTURECHANGED:
        case WM_CANCELMODE:
            // The capture was taken away in mid-drag: the drag ends and the row reached so far is
            // reported as the selection.
            if (s->tracking && !s->combo) {
                s->tracking = false;
                Notify(hwnd, LBN_SELCHANGE);
            }
            return 0;
        case WM_KEYDOWN: {
            Rows& rows = RowsOf(s);
            int row = RowForKey(rows.sel, rows.Count(), VisibleRows(hwnd, s), wParam);
            if (row >= 0 && !(StyleOf(hwnd) & LBS_NOSEL)) {
                SetSelection(hwnd, s, row);
                Notify(hwnd, LBN_SELCHANGE);
            }
            return 0;
        }
        case WM_CHAR: {
            int row = RowForChar(RowsOf(s), RowsOf(s).sel, static_cast<char>(wParam));
            if (row >= 0 && !(StyleOf(hwnd) & LBS_NOSEL)) {
                SetSelection(hwnd, s, row);
                Notify(hwnd, LBN_SELCHANGE);
            }
            return 0;
        }
        case WM_VSCROLL: Scroll(hwnd, s, LOWORD(wParam), static_cast<SHORT>(HIWORD(wParam))); return 0;
        case WM_MOUSEWHEEL: {
            const int lines = WheelLines(wParam, &s->wheel);
            // A small turn of the wheel may not amount to a line yet; it is kept in the state and
            // counts towards the next message.
            if (lines) SetTop(hwnd, s, s->top + lines);
            return 0;
        }
        case WM_SIZE:
            // The height is settled first, so that the bar's page is counted from the final client
            // area.
            KeepIntegralHeight(hwnd, s);
            UpdateBar(hwnd, s);
            return 0;
        case WM_SETFOCUS:
            s->focused = true;
            InvalidateRect(hwnd, nullptr, TRUE);
            Notify(hwnd, LBN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            s->focused = false;
            InvalidateRect(hwnd, nullptr, TRUE);
            Notify(hwnd, LBN_KILLFOCUS);
            return 0;
        case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
        case LB_SETCURSEL: {
            int row = static_cast<int>(static_cast<INT_PTR>(wParam));
            if (!RowsOf(s).Valid(row)) {
                // Clearing the selection with -1 works and still answers LB_ERR, as the platform's
                // list boxes do.
                if (row == -1) SetSelection(hwnd, s, -1);
                return LB_ERR;
            }
            SetSelection(hwnd, s, row);
            return row;
        }
        case LB_GETSEL: {
            int row = static_cast<int>(static_cast<INT_PTR>(wParam));
            if (!RowsOf(s).Valid(row)) return LB_ERR;
            return row == RowsOf(s).sel ? 1 : 0;
        }
        case LB_SETSEL: return LB_ERR;  // single-selection lists only
        case LB_SELECTSTRING: {
            int row = RowsOf(s).Find(static_cast<int>(static_cast<INT_PTR>(wParam)),
                                     reinterpret_cast<const char*>(lParam), false);
            if (row >= 0) SetSelection(hwnd, s, row);
            return row;
        }
        case LB_GETTOPINDEX: return s->top;
        case LB_SETTOPINDEX: {
            int row = static_cast<int>(static_cast<INT_PTR>(wParam));
            // Row 0 is accepted even when the list is empty; SetTop clamps the request.
            if (!RowsOf(s).Valid(row) && row != 0) return LB_ERR;
            SetTop(hwnd, s, row);
            return LB_OKAY;
        }
        case LB_SETTABSTOPS: return TRUE;
        case LB_SETHORIZONTALEXTENT: s->extent = static_cast<int>(wParam); return 0;
        case LB_GETHORIZONTALEXTENT: return s->extent;
        case LB_GETCARETINDEX: return s->caret;
        case LB_SETCARETINDEX:
            if (!RowsOf(s).Valid(static_cast<int>(wParam))) return LB_ERR;
            s->caret = static_cast<int>(wParam);
            EnsureVisible(hwnd, s, s->caret);
            return LB_OKAY;
        case LB_GETITEMHEIGHT: return RowsOf(s).itemHeight;
        case LB_SETITEMHEIGHT: {
            int h = static_cast<int>(LOWORD(lParam));
            // Heights from 1 to 255 are taken. The row given in wParam is not looked at, since one
            // height holds for the whole list.
            if (h <= 0 || h > 255) return LB_ERR;
            RowsOf(s).itemHeight = h;
            // The window is cut to the new height first; SetTop then clamps with the number of
            // rows that fit the final size.
            RowHeightChanged(hwnd, s);
            SetTop(hwnd, s, s->top);
            InvalidateRect(hwnd, nullptr, TRUE);
            return LB_OKAY;
        }
        case LB_GETITEMRECT: {
            RECT* out = reinterpret_cast<RECT*>(lParam);
            int row = static_cast<int>(wParam);
            if (!out || !RowsOf(s).Valid(row)) return LB_ERR;
            // Rows out of sight get a rectangle too: with a top of 3 and rows of 13, row 1 spans
            // -26 to -13.
            int h = RowsOf(s).itemHeight;
            *out = RECT{0, (row - s->top) * h, ItemsRight(hwnd, s), (row - s->top + 1) * h};
            return LB_OKAY;
        }
        case LB_ITEMFROMPOINT: {
            POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
            Rows& rows = RowsOf(s);
            int h = std::max(1, rows.itemHeight);
            RECT c = Client(hwnd);
            bool outside = p.x < 0 || p.y < 0 || p.x >= c.right || p.y >= c.bottom;
            // The answer is the nearest row, with a high word of 1 when the point is not on one.
            // With 5 rows of 13 and a top of 0, a y of 100 gives 7, which is cut to row 4 and
            // marked outside. An empty list gives row 0, marked outside.
            int row = s->top + (p.y < 0 ? 0 : static_cast<int>(p.y) / h);
            if (row >= rows.Count()) {
                row = std::max(0, rows.Count() - 1);
                outside = true;
            }
            return MAKELONG(row, outside ? 1 : 0);
        }
        case WM_PAINT: PaintList(hwnd, s); return 0;
        // Claims the erasing as done, because painting fills the background itself; erasing here
        // as well would flicker.
        case WM_ERASEBKGND: return 1;
        default: {
            LRESULT result = 0;
            bool changed = false;
            // The sort style is read at every addition, so a style set after
            // creation takes effect for the rows added from then on.
            if (!s->combo) s->rows.sorted = (StyleOf(hwnd) & LBS_SORT) != 0;
            if (RowMessage(RowsOf(s), message, wParam, lParam, &result, &changed)) {
                if (changed) {
                    // Fewer rows may leave the top past its limit, and the bar has to follow the
                    // new count.
                    SetTop(hwnd, s, s->top);
                    InvalidateRect(hwnd, nullptr, TRUE);
                }
                return result;
            }
            return DefWindowProcA(hwnd, message, wParam, lParam);
        }
    }
}

// ---------------------------------------------------------------------------
// Combo box.

int FieldHeight(ComboState* c) { return c->rows.itemHeight + 8; }

void ComboNotify(HWND combo, WORD code) { NotifyParent(combo, code); }

// Works out where the open list goes, its first row and its number of rows, without opening it. It
// fails when the combo box's window rectangle cannot be read.
bool DropGeometry(HWND combo, ComboState* c, RECT* screen, int* top, int* rows) {
    RECT wr;
    if (!GetWindowRect(combo, &wr)) return false;
    int h = std::max(1, c->rows.itemHeight);
    int count = c->rows.Count();
    int fit = std::max(1, c->droppedHeight / h);
    // An empty list still opens one row high.
    int n = std::max(1, std::min(count, fit));
    // The 2 is for the border, one pixel above and one below. With 100 available, rows of 13 and
    // 20 rows, 7 fit and the window is 7 * 13 + 2 = 93 high.
    int height = n * h + 2;
    RECT r{wr.left, wr.bottom, wr.right, wr.bottom + height};
    // The list opens above the field when it would pass the bottom of the screen and there is room
    // for all of it above; otherwise it stays below.
    if (r.bottom > ScreenHeight() && wr.top - height >= 0) r = RECT{wr.left, wr.top - height, wr.right, wr.top};
    int t = 0;
    // A selection beyond the first page is put at the top as far as the end of the list allows.
    // With 20 rows and 7 shown, selection 10 gives a top of 10 and selection 18 gives 13; below 7
    // the top is 0.
    if (c->rows.sel >= n) t = std::min(c->rows.sel, std::max(0, count - n));
    *screen = r;
    *top = t;
    *rows = n;
    return true;
}

void OpenDropDown(HWND combo, ComboState* c) {
    if (c->dropped) return;
    // Sent before the rows are counted, so a parent that fills the list on this notification gets
    // a list of the right size.
    ComboNotify(combo, CBN_DROPDOWN);
    // The parent's handler may have destroyed the combo box or opened the list itself.
    if (!(c = StateOf(g_combos, combo)) || c->dropped) return;
    RECT r;
    int top = 0, rows = 1;
    if (!DropGeometry(combo, c, &r, &top, &rows)) return;
    DWORD style = WS_POPUP | WS_BORDER | LBS_NOINTEGRALHEIGHT;  // made as high as its rows
    if (c->rows.Count() > rows) style |= WS_VSCROLL;
    HWND owner = GetAncestor(combo, GA_ROOT);
    HWND list = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "ComboLBox", "", style, r.left, r.top,
                                r.right - r.left, r.bottom - r.top, owner, nullptr, nullptr, nullptr);
    // Creating a window sends messages too, so the state is looked up once more. If the combo box
    // is gone, nobody would own the new list, and it is destroyed here.
    if (!(c = StateOf(g_combos, combo))) {
        if (list) DestroyWindow(list);
        return;
    }
    if (!list) return;
    ListState* ls = StateOf(g_lists, list);
    if (!ls) {
        DestroyWindow(list);
        return;
    }
    // The window is still hidden at this point. It has to be tied to its combo box before it
    // shows, or it would paint its own empty rows.
    ls->combo = combo;
    ls->font = c->font;
    ls->top = top;
    c->dropped = true;
    c->dropDown = list;
    c->hover = c->rows.sel;
    c->dropTop = top;
    // Shown without being activated, so the keyboard stays with the combo box, which passes key
    // movements on to the list.
    SetWindowPos(list, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // The field gives up its highlight while the list is open.
    InvalidateRect(combo, nullptr, TRUE);
}

// Closes the list and reports CBN_SELENDOK or CBN_SELENDCANCEL, then CBN_CLOSEUP. It does nothing
// when no list is open, so callers need not check.
void CloseDropDown(HWND combo, bool chosen) {
    ComboState* c = StateOf(g_combos, combo);
    if (!c || !c->dropped) return;
    HWND list = c->dropDown;
    // The state is cleared before the window is destroyed, so a nested call finds the list closed
    // and returns at once.
    c->dropped = false;
    c->dropDown = nullptr;
    c->hover = -1;
    if (list) DestroyWindow(list);
    if (!IsWindow(combo)) return;
    InvalidateRect(combo, nullptr, TRUE);
    ComboNotify(combo, chosen ? CBN_SELENDOK : CBN_SELENDCANCEL);
    // The handler of the previous notification may have destroyed the combo box.
    if (IsWindow(combo)) ComboNotify(combo, CBN_CLOSEUP);
}

void ChooseFromDropDown(HWND combo, int row) {
    ComboState* c = StateOf(g_combos, combo);
    if (!c || !c->rows.Valid(row)) return;
    // Kept in a local because the state may no longer exist after CloseDropDown.
    bool changed = c->rows.sel != row;
    // Set before closing, so that a parent handling CBN_SELENDOK already reads the new row.
    // CBN_SELCHANGE follows after CBN_CLOSEUP, and not when the same row was chosen again.
    c->rows.sel = row;
    CloseDropDown(combo, true);
    if (changed && IsWindow(combo)) ComboNotify(combo, CBN_SELCHANGE);
}

// A row of -1, meaning that the key or letter led nowhere, and the row already selected both leave
// everything as it is and send no notification.
void ComboSelectByKey(HWND combo, ComboState* c, int row) {
    if (row < 0 || row == c->rows.sel) return;
    c->rows.sel = row;
    InvalidateRect(combo, nullptr, TRUE);
    ComboNotify(combo, CBN_SELCHANGE);
}

void PaintCombo(HWND hwnd, ComboState* c) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r = Client(hwnd);
    bool enabled = IsWindowEnabled(hwnd) != FALSE;
    HBRUSH bg = ControlColors(hwnd, dc, WM_CTLCOLORLISTBOX);
    if (bg) FillRect(dc, &r, bg);
    DrawFrame(dc, r, true);
    int arrow = GetSystemMetrics(SM_CXVSCROLL);
    // The arrow box sits inside a border of 2, and the field ends one pixel before it. For a width
    // of 120 and an arrow of 16 the box spans 102 to 118 and the field 3 to 101.
    RECT button{r.right - 2 - arrow, r.top + 2, r.right - 2, r.bottom - 2};
    DrawArrowBox(dc, button, false, enabled);
    RECT field{r.left + 3, r.top + 3, button.left - 1, r.bottom - 3};
    // While the list is open, the highlight belongs to its hovered row.
    bool highlight = c->focused && !c->dropped;
    SetBkMode(dc, TRANSPARENT);
    if (StyleOf(hwnd) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
        HGDIOBJ oldFont = SelectObject(dc, c->font ? c->font : SystemFont());
        DRAWITEMSTRUCT di{};
        di.CtlType = ODT_COMBOBOX;
        di.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
        // With nothing selected this is -1 as an unsigned number, and the item data below is 0.
        // The owner is asked to draw all the same, because the empty field is its job too.
        di.itemID = static_cast<UINT>(c->rows.sel);
        di.itemAction = ODA_DRAWENTIRE;
        di.itemState = kOdsComboBoxEdit | (highlight ? ODS_SELECTED | ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
        di.hwndItem = hwnd;
        di.hDC = dc;
        di.rcItem = field;
        di.itemData = c->rows.Valid(c->rows.sel) ? c->rows.items[static_cast<std::size_t>(c->rows.sel)].data : 0;
        SendMessageA(GetParent(hwnd), WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
        SelectObject(dc, oldFont);
    } else if (c->rows.Valid(c->rows.sel)) {
        if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        DrawRow(dc, c->rows, c->rows.sel, field, highlight, highlight, c->font);
    } else if (highlight) {
        DrawFocusRect(dc, &field);
    }
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK ComboBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ComboState* c = StateOf(g_combos, hwnd);
    if (!c && message != WM_NCCREATE) return DefWindowProcA(hwnd, message, wParam, lParam);
    switch (message) {
        case WM_NCCREATE: {
            auto st = std::make_unique<ComboState>();
            DWORD style = CreationStyle(lParam, st->rows, CBS_SORT, CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE,
                                        CBS_HASSTRINGS);
            g_combos[hwnd] = std::move(st);
            // The scroll styles belong to the open list, not to the field.
            if (style & (WS_VSCROLL | WS_HSCROLL))
                SetWindowLongA(hwnd, GWL_STYLE,
                               static_cast<LONG>(StyleOf(hwnd) & ~static_cast<DWORD>(WS_VSCROLL | WS_HSCROLL)));
            return DefWindowProcA(hwnd, message, wParam, lParam);
        }
        case WM_CREATE: {
            // The height given is that of the open list; the window itself is
            // as high as its selection field.
            const CREATESTRUCTA* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
            c->font = ParentFont(hwnd);
            c->rows.itemHeight = FontHeight(c->font);
            if (StyleOf(hwnd) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE))
                c->rows.itemHeight = MeasureRows(hwnd, ODT_COMBOBOX, c->rows.itemHeight);
            int total = cs ? cs->cy : 0;
            // A creation height of 121 with rows of 13 leaves 121 - 21 = 100 for the list. A
            // control created too low still gets room for one row.
            c->droppedHeight = std::max(c->rows.itemHeight, total - FieldHeight(c));
            RECT wr;
            GetWindowRect(hwnd, &wr);
            SetWindowPos(hwnd, nullptr, 0, 0, wr.right - wr.left, FieldHeight(c),
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_NCDESTROY: {
            // The handle is copied first, because erasing the entry frees the state that holds it.
            HWND list = c->dropDown;
            g_combos.erase(hwnd);
            if (list && IsWindow(list)) DestroyWindow(list);
            return DefWindowProcA(hwnd, message, wParam, lParam);
        }
        case WM_DESTROY:
            // The list goes without the notifications that CloseDropDown would send. The members
            // are cleared first, so that nothing reached from DestroyWindow takes the list for
            // open.
            if (c->dropDown) {
                HWND list = c->dropDown;
                c->dropDown = nullptr;
                c->dropped = false;
                DestroyWindow(list);
            }
            return 0;
        case WM_GETDLGCODE: {
            LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
            const MSG* m = reinterpret_cast<const MSG*>(lParam);
            // With the list open, Enter and Escape must reach the combo box to accept or cancel. A
            // dialog would otherwise use them for its default and cancel buttons.
            if (c->dropped && m && m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE))
                code |= DLGC_WANTALLKEYS;
            return code;
        }
        case WM_SETFONT:
            c->font = reinterpret_cast<HFONT>(wParam);
            if (!(StyleOf(hwnd) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE))) {
                c->rows.itemHeight = FontHeight(c->font);
                RECT wr;
                GetWindowRect(hwnd, &wr);
                SetWindowPos(hwnd, nullptr, 0, 0, wr.right - wr.left, FieldHeight(c),
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
            if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(c->font);
        case WM_GETTEXT: {
            char* out = reinterpret_cast<char*>(lParam);
            if (!out || wParam == 0) return 0;
            std::string t = c->rows.Valid(c->rows.sel) ? c->rows.items[static_cast<std::size_t>(c->rows.sel)].text : "";
            // One byte of the buffer is for the NUL: "Monday" with a size of 4 gives "Mon" and a
            // result of 3. A size of 0 has returned above, since subtracting 1 from it would wrap.
            std::size_t n = std::min(t.size(), static_cast<std::size_t>(wParam) - 1);
            t.copy(out, n);
            out[n] = 0;
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH:
            return c->rows.Valid(c->rows.sel)
                       ? static_cast<LRESULT>(c->rows.items[static_cast<std::size_t>(c->rows.sel)].text.size())
                       : 0;
        case WM_SETTEXT: {
            // The control has no text of its own, so setting it selects the row with the same
            // text, ignoring case. Without such a row the selection stays and the answer is
            // CB_ERR.
            int row = c->rows.Find(-1, reinterpret_cast<const char*>(lParam), true);
            if (row < 0) return CB_ERR;
            c->rows.sel = row;
            InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (GetFocus() != hwnd) SetFocus(hwnd);
            // Taking the focus notifies the parent, whose handler may destroy the combo box.
            if (!(c = StateOf(g_combos, hwnd))) return 0;
            if (c->dropped)
                CloseDropDown(hwnd, false);
            else
                OpenDropDown(hwnd, c);
            return 0;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: {
            bool alt = message == WM_SYSKEYDOWN;
            if ((!alt && wParam == VK_F4) || (alt && (wParam == VK_DOWN || wParam == VK_UP))) {
                if (c->dropped)
                    ChooseFromDropDown(hwnd, c->hover >= 0 ? c->hover : c->rows.sel);
                else
                    OpenDropDown(hwnd, c);
                return 0;
            }
            // Other Alt combinations go to the default procedure, which turns them into menu
            // commands.
            if (alt) return DefWindowProcA(hwnd, message, wParam, lParam);
            if (c->dropped) {
                if (wParam == VK_RETURN) {
                    if (c->hover >= 0)
                        ChooseFromDropDown(hwnd, c->hover);
                    else
                        CloseDropDown(hwnd, false);
                } else if (wParam == VK_ESCAPE) {
                    CloseDropDown(hwnd, false);
                } else {
                    // The page is taken as 8 rows whatever the list shows, so Page Down moves the
                    // hover by 7, from row 2 to row 9.
                    int row = RowForKey(c->hover, c->rows.Count(), 8, wParam);
                    if (row >= 0 && c->dropDown) {
                        // With the list open the keys move the hover alone; Escape can therefore
                        // close the list with the selection untouched.
                        c->hover = row;
                        if (ListState* ls = StateOf(g_lists, c->dropDown)) EnsureVisible(c->dropDown, ls, row);
                        InvalidateRect(c->dropDown, nullptr, TRUE);
                    }
                }
                return 0;
            }
            // With the list closed a movement key changes the selection at once and notifies the
            // parent.
            ComboSelectByKey(hwnd, c, RowForKey(c->rows.sel, c->rows.Count(), 8, wParam));
            return 0;
        }
        case WM_CHAR:
            if (!c->dropped) ComboSelectByKey(hwnd, c, RowForChar(c->rows, c->rows.sel, static_cast<char>(wParam)));
            return 0;
        case WM_MOUSEWHEEL:
            // The open list scrolls; a closed field leaves the wheel to its parent.
            if (c->dropped && c->dropDown) return SendMessageA(c->dropDown, message, wParam, lParam);
            return DefWindowProcA(hwnd, message, wParam, lParam);
        case WM_SETFOCUS:
            c->focused = true;
            InvalidateRect(hwnd, nullptr, TRUE);
            ComboNotify(hwnd, CBN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            c->focused = false;
            CloseDropDown(hwnd, false);
            // The closing notifications may have destroyed the combo box, in which case no
            // CBN_KILLFOCUS is sent.
            if (!IsWindow(hwnd)) return 0;
            InvalidateRect(hwnd, nullptr, TRUE);
            ComboNotify(hwnd, CBN_KILLFOCUS);
            return 0;
        case WM_ENABLE:
            if (!wParam) CloseDropDown(hwnd, false);
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case CB_SETCURSEL: {
            int row = static_cast<int>(static_cast<INT_PTR>(wParam));
            if (!c->rows.Valid(row)) {
                // As with LB_SETCURSEL, -1 clears the selection and still answers CB_ERR. No
                // notification goes out for a selection made by message.
                if (row == -1) {
                    c->rows.sel = -1;
                    InvalidateRect(hwnd, nullptr, TRUE);
                }
                return CB_ERR;
            }
            c->rows.sel = row;
            InvalidateRect(hwnd, nullptr, TRUE);
            return row;
        }
        case CB_SELECTSTRING: {
            int row = c->rows.Find(static_cast<int>(static_cast<INT_PTR>(wParam)),
                                   reinterpret_cast<const char*>(lParam), false);
            if (row >= 0) {
                c->rows.sel = row;
                InvalidateRect(hwnd, nullptr, TRUE);
            }
            return row;
        }
        case CB_SHOWDROPDOWN:
            if (wParam)
                OpenDropDown(hwnd, c);
            else
                CloseDropDown(hwnd, false);
            return TRUE;
        case CB_GETDROPPEDSTATE: return c->dropped ? TRUE : FALSE;
        case CB_GETDROPPEDCONTROLRECT: {
            RECT* out = reinterpret_cast<RECT*>(lParam);
            if (!out) return CB_ERR;
            GetWindowRect(hwnd, out);
            // Extends the field by the full height set aside for the list, open or not. The list
            // itself may be lower, as it is sized to its rows.
            out->bottom += c->droppedHeight;
            return CB_OKAY;
        }
        case CB_GETITEMHEIGHT:
            // An index of -1 asks for the height of the field, other values for the height of a
            // row.
            return static_cast<int>(static_cast<INT_PTR>(wParam)) == -1 ? FieldHeight(c) : c->rows.itemHeight;
        case CB_SETITEMHEIGHT: {
            int h = static_cast<int>(LOWORD(lParam));
            if (h <= 0 || h > 255) return CB_ERR;
            if (static_cast<int>(static_cast<INT_PTR>(wParam)) != -1) c->rows.itemHeight = h;
            return CB_OKAY;
        }
        case CB_LIMITTEXT: return TRUE;
        case CB_GETEDITSEL: return 0;
        case CB_SETEDITSEL: return CB_ERR;
        case WM_PAINT: PaintCombo(hwnd, c); return 0;
        case WM_ERASEBKGND: return 1;
        default: {
            LRESULT result = 0;
            bool changed = false;
            if (RowMessage(c->rows, message, wParam, lParam, &result, &changed)) {
                if (changed) {
                    InvalidateRect(hwnd, nullptr, TRUE);
                    // The open list shows these same rows and has to be repainted along with the
                    // field.
                    if (c->dropDown) InvalidateRect(c->dropDown, nullptr, TRUE);
                }
                return result;
            }
            return DefWindowProcA(hwnd, message, wParam, lParam);
        }
    }
}

void Register(const char* name, WNDPROC proc, UINT extraStyle) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    // Without CS_DBLCLKS the WM_LBUTTONDBLCLK that both procedures handle would not be sent.
    // CS_GLOBALCLASS lets every module of the process create the controls by name.
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS | extraStyle;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = 8;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    RegisterClassExA(&wc);
}

}  // namespace

// Also drops the state of all existing lists and combo boxes, so pointers to it are invalid
// afterwards and windows still open fall back to the default procedure.
void RegisterListClasses() {
    g_lists.clear();
    g_combos.clear();
    Register("ListBox", ListBoxProc, CS_PARENTDC);
    Register("ComboBox", ComboBoxProc, CS_PARENTDC);
    // The open list has a class of its own but shares the list box procedure; OpenDropDown sets
    // the combo member that makes it behave differently.
    Register("ComboLBox", ListBoxProc, CS_SAVEBITS);
}

// Reads a row through the control's own messages, so it serves both kinds of control. A row that
// does not exist gives an empty string.
std::string ListRowText(HWND h, int row) {
    bool combo = ControlClassLower(h) == "combobox";
    LRESULT n = SendMessageA(h, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
    if (n < 0) return std::string();
    // Room for the text and its NUL, with a further ULONG_PTR to spare for a list without strings,
    // which writes its item data instead.
    std::string s(static_cast<std::size_t>(n) + sizeof(ULONG_PTR) + 1, '\0');
    LRESULT got = SendMessageA(h, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(row),
                               reinterpret_cast<LPARAM>(s.data()));
    // Cut to the text without the NUL and the spare bytes. A failed read gives -1, which becomes
    // an empty string.
    s.resize(static_cast<std::size_t>(std::max<LRESULT>(0, std::min<LRESULT>(got, n))));
    return s;
}

// Tells where a row would be once it is scrolled into view, without scrolling. With a top of 0, 7
// visible rows of 13 and row 9, the top becomes 3 and the row spans 78 to 91. The top used is
// returned when asked for.
bool ListRowRect(HWND list, int row, RECT* rect, int* top) {
    ListState* s = StateOf(g_lists, list);
    if (!s || !RowsOf(s).Valid(row)) return false;
    int visible = VisibleRows(list, s);
    int t = s->top;
    if (row < t)
        t = row;
    else if (row >= t + visible)
        t = row - visible + 1;
    t = std::clamp(t, 0, MaxTop(list, s));
    int h = RowsOf(s).itemHeight;
    *rect = RECT{0, (row - t) * h, ItemsRight(list, s), (row - t + 1) * h};
    if (top) *top = t;
    return true;
}

HWND ComboDropDown(HWND combo) {
    ComboState* c = StateOf(g_combos, combo);
    return c && c->dropped ? c->dropDown : nullptr;
}

// Gives the place the list has or would have, open or closed. The pointers must not be null, and
// rowHeight is filled in even when the geometry cannot be found.
bool ComboDropGeometry(HWND combo, RECT* screen, int* top, int* rowHeight, int* rows) {
    ComboState* c = StateOf(g_combos, combo);
    if (!c) return false;
    *rowHeight = c->rows.itemHeight;
    return DropGeometry(combo, c, screen, top, rows);
}

// A short summary of the state in words. A window that is neither a list nor a combo box known
// here gives an empty string.
std::string DescribeList(HWND hwnd) {
    char text[96];
    if (ListState* s = StateOf(g_lists, hwnd)) {
        if (s->combo) return "drop-down list";
        std::snprintf(text, sizeof text, "rows=%d sel=%d top=%d", RowsOf(s).Count(), RowsOf(s).sel, s->top);
        return text;
    }
    if (ComboState* c = StateOf(g_combos, hwnd)) {
        std::snprintf(text, sizeof text, "rows=%d sel=%d%s", c->rows.Count(), c->rows.sel,
                      c->dropped ? " dropped" : "");
        return text;
    }
    return std::string();
}
