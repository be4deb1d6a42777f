// The "Table" control: header (id 101) over an owner-drawn list box (id 100),
// with the check array, column widths and optional caller sort kept in a
// state block behind window long 0.
#include "controls/table.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "controls/apppalette.h"
#include "controls/dib.h"
#include "platform/comctl/commonctl.h"
#include "platform/user/controls.h"

namespace {

// Shows tab-separated texts as rows of columns, with an optional column of check marks in front.
// The outer window passes row messages on to the list box, while clicks in the list arrive through
// its replaced window procedure and header drags and clicks through WM_NOTIFY. Header layout and
// row painting draw on the same width table. Titles come from the window text, and laying out the
// header recounts the columns. The class must be registered before a table is created, and the
// state block lives from WM_CREATE to WM_DESTROY.
constexpr int kHeaderHeight = 23;
constexpr int kListTop = 19;  // the list overlaps the header by 4 pixels
constexpr int kCheckColumnWidth = 15;
// Width used when there is no title column to share the header among, which also avoids a division
// by zero.
constexpr int kNoColumnsWidth = 32;
// Pixels of this colour in the check bitmap are left out when it is drawn, on selected and
// unselected rows alike.
constexpr COLORREF kCheckKeyColour = 0x00FF00;
constexpr int kMaxTitleText = 511;

// Made in CreateTable and freed in DestroyTable. It owns the child windows, the check bitmap and
// the check array, but not the sort data.
struct TableState {
    HWND list = nullptr;
    HWND header = nullptr;
    HINSTANCE instance = nullptr;
    // Counts the check column too once there is a check array; LayoutTableHeader sets it anew from
    // the titles.
    int columnCount = 0;
    // Indexed by header position, so entry 0 is the check column when checks exist and the first
    // text column otherwise.
    uint16_t widths[kTableMaxColumns] = {};
    // One byte per record, nonzero meaning checked; allocated with malloc, so it must be released
    // with free.
    uint8_t* checks = nullptr;
    int checkCount = 0;
    uint8_t readOnly = 0;
    // Height measured for the list, used to turn a mouse position into a row; kept at 1 or more
    // because it is a divisor.
    int rowHeight = 1;
    // Height of the last item drawn, 0 until then; InvalidateTableRow works with it.
    int drawnRowHeight = 0;
    HBITMAP checkBitmap = nullptr;
    TableSortFunction sortFunction = nullptr;
    uint8_t sortable = 0;
    // 0 means the list's own order; another value makes the painter go through sortData.
    uint8_t sortedColumn = 0;
    // Belongs to the caller, who must keep it alive while it is set. It needs an entry for each
    // list row, holding the list item to show there.
    uint32_t* sortData = nullptr;
    uint32_t itemDataIndexesChecks = 0;
    // The list box's original procedure, which TableListSubclassProc calls for what it does not
    // handle itself.
    WNDPROC oldListProc = nullptr;
};

TableState* StateOf(HWND table) { return reinterpret_cast<TableState*>(GetWindowLongPtrA(table, 0)); }

int ClientWidth(HWND hwnd) {
    RECT r{};
    GetClientRect(hwnd, &r);
    return r.right - r.left;
}

int RowCount(const TableState* s) { return static_cast<int>(SendMessageA(s->list, LB_GETCOUNT, 0, 0)); }

// The check index of list item `row`: its item data when the rows carry their
// record index (style 0x2, or a caller sort on a column), else the row itself.
long CheckIndexOf(const TableState* s, int row) {
    if (s->itemDataIndexesChecks || (s->sortFunction && s->sortedColumn != 0))
        return static_cast<long>(SendMessageA(s->list, LB_GETITEMDATA, static_cast<WPARAM>(row), 0));
    return row;
}

// Item data can be set from outside through LB_SETITEMDATA, so an index needs this test before it
// touches the array. An array made with count 0 exists but has no valid index.
bool CheckIndexValid(const TableState* s, long index) { return s->checks && index >= 0 && index < s->checkCount; }

// The row under a list position (unsigned words, as the mouse message gives them).
int RowAt(const TableState* s, LPARAM position) {
    int top = static_cast<int>(SendMessageA(s->list, LB_GETTOPINDEX, 0, 0));
    int y = HIWORD(position);
    // With top row 10, row height 15 and y 47 this gives 10 + 3 = 13. The result can lie past the
    // last row, so callers compare it with the row count.
    return top + y / (s->rowHeight > 0 ? s->rowHeight : 1);
}

// Splits at tab characters, keeping empty cells in place; an empty text has none.
std::vector<std::string> SplitTabs(const char* text) {
    std::vector<std::string> parts;
    if (!text || !*text) return parts;
    const char* start = text;
    for (const char* p = text;; ++p) {
        // The terminator closes a cell just as a tab does, so "a\t" gives "a" and an empty cell.
        if (*p == '\t' || *p == '\0') {
            parts.emplace_back(start, static_cast<std::size_t>(p - start));
            if (*p == '\0') break;
            start = p + 1;
        }
    }
    return parts;
}

// The header control keeps its own copy of the text, so the caller's string may go away
// afterwards.
void InsertHeaderItem(HWND header, int position, int width, const char* text) {
    HDITEMA item{};
    item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT;
    item.cxy = width;
    item.pszText = const_cast<LPSTR>(text);
    item.cchTextMax = static_cast<int>(std::strlen(text));
    item.fmt = HDF_CENTER | HDF_STRING;
    SendMessageA(header, HDM_INSERTITEMA, static_cast<WPARAM>(position), reinterpret_cast<LPARAM>(&item));
}

// WM_CREATE.
// The module that registered the class (RegisterTableClass).
HINSTANCE g_classInstance = nullptr;

LRESULT CreateTable(HWND hwnd, const CREATESTRUCTA* cs) {
    TableState* s = new (std::nothrow) TableState;
    // A result of -1 from WM_CREATE makes the window creation fail.
    if (!s) return -1;
    // Stored before the children are created, because the list box sends WM_MEASUREITEM from
    // inside its creation and the handler needs the state.
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(s));
    DWORD style = static_cast<DWORD>(cs->style);
    s->instance = cs->hInstance;
    s->readOnly = (style & kTableStyleReadOnly) ? 1 : 0;
    s->itemDataIndexesChecks = (style & kTableStyleSorted) ? 1 : 0;
    s->checkBitmap = LoadBitmapA(s->instance, MAKEINTRESOURCEA(kTableCheckBitmapId));
    // The creating module may lack the bitmap; the module that registered the class is tried next.
    if (!s->checkBitmap) s->checkBitmap = LoadBitmapA(g_classInstance, MAKEINTRESOURCEA(kTableCheckBitmapId));

    RECT client{};
    GetClientRect(hwnd, &client);
    int width = client.right - client.left;
    int height = client.bottom - client.top;
    s->header = CreateWindowExA(WS_EX_CLIENTEDGE, WC_HEADERA, " ", WS_CHILD | WS_BORDER, 0, 0, width, kHeaderHeight,
                                hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTableHeaderId)), s->instance,
                                nullptr);
    // The table's own style bits are passed on. Style 0x2 is LBS_SORT to a list box, so rows may
    // move away from their insertion order and their item data has to name the record.
    // LBS_HASSTRINGS makes the owner-drawn list keep the texts that the painter reads back.
    DWORD listStyle = style | WS_CHILD | WS_VSCROLL | WS_TABSTOP | LBS_HASSTRINGS | LBS_OWNERDRAWFIXED | LBS_NOTIFY;
    // The list box measures its rows while it is created (WM_MEASUREITEM below).
    s->list = CreateWindowExA(WS_EX_CLIENTEDGE, "listbox", " ", listStyle, 0, kListTop, width,
                              height > kListTop ? height - kListTop : 0, hwnd,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTableListId)), s->instance, nullptr);

    HWND parent = GetParent(hwnd);
    WPARAM font = parent ? static_cast<WPARAM>(SendMessageA(parent, WM_GETFONT, 0, 0)) : 0;
    if (s->list) SendMessageA(s->list, WM_SETFONT, font, 0);
    if (s->header) SendMessageA(s->header, WM_SETFONT, font, 0);

    if (s->list) {
        s->oldListProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(s->list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TableListSubclassProc)));
    }

    // The first pass counts the columns in the window text, the second spreads the width over
    // them: 300 pixels and "A\tB\tC" give three columns of 100.
    LayoutTableHeader(hwnd, "", 0);
    int w = s->columnCount > 0 ? width / s->columnCount : kNoColumnsWidth;
    LayoutTableHeader(hwnd, "", w);

    if (s->header) ShowWindow(s->header, SW_SHOW);
    if (s->list) ShowWindow(s->list, SW_SHOW);
    return 0;
}

void DestroyTable(HWND hwnd) {
    TableState* s = StateOf(hwnd);
    if (!s) return;
    if (s->checkBitmap) DeleteObject(s->checkBitmap);
    if (s->list) {
        // The list goes back to its own procedure first: the state block that
        // holds that procedure is freed below.
        if (s->oldListProc) SetWindowLongPtrA(s->list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s->oldListProc));
        DestroyWindow(s->list);
    }
    if (s->header) DestroyWindow(s->header);
    std::free(s->checks);
    // Cleared before the delete, so that messages arriving later, such as WM_NCDESTROY, find no
    // state and get default handling. The children are destroyed earlier, while messages they send
    // to the table can still reach it.
    SetWindowLongPtrA(hwnd, 0, 0);
    delete s;
}

// WM_SETTEXT: new titles, all columns equally wide again.
void RetitleTable(HWND hwnd, TableState* s, const char* text) {
    const char* titles = text ? text : "";
    // Run first for its column count, on which the width below depends. The titles are handed over
    // directly because the window text is still the old one at this point.
    LayoutTableHeader(hwnd, titles, 0);
    int headerWidth = ClientWidth(s->header);
    int w = kNoColumnsWidth;
    if (s->checks) {
        // The check column keeps its fixed width and the others share the rest: a header of 315
        // with two titles has a count of 3, so (315 - 15) / 2 = 150.
        if (s->columnCount - 1 > 0) w = (headerWidth - kCheckColumnWidth) / (s->columnCount - 1);
    } else if (s->columnCount > 0) {
        w = headerWidth / s->columnCount;
    }
    LayoutTableHeader(hwnd, titles, w);
}

void SetColumns(HWND hwnd, TableState* s, WPARAM count, LPARAM widths) {
    // At most 64 columns: the widths live in a fixed table of 64.
    int n = count > static_cast<WPARAM>(kTableMaxColumns) ? kTableMaxColumns : static_cast<int>(count);
    s->columnCount = n;
    const uint16_t* in = reinterpret_cast<const uint16_t*>(widths);
    if (in)
        for (int i = 0; i < n; ++i) s->widths[i] = in[i];
    // Width 0 keeps the widths just copied, and the titles are read from the window text. The
    // layout then replaces the count with the number of columns it really inserts.
    LayoutTableHeader(hwnd, "", 0);
}

void MakeChecks(HWND hwnd, TableState* s, WPARAM count, LPARAM value) {
    bool hadArray = s->checks != nullptr;
    // The old array goes first, so a pointer obtained earlier through TableGetChecks must not be
    // used after this message.
    std::free(s->checks);
    s->checks = nullptr;
    s->checkCount = 0;
    if (count <= 0x7fffffff) {
        // One byte at least, so that a count of 0 still gives an (empty) array.
        std::size_t bytes = count > 0 ? static_cast<std::size_t>(count) : 1;
        s->checks = static_cast<uint8_t*>(std::malloc(bytes));
        if (s->checks) {
            // The low byte of the value is the starting state of each record.
            std::memset(s->checks, static_cast<int>(value & 0xff), bytes);
            s->checkCount = static_cast<int>(count);
        }
    }
    // Only the first array adds a column. The count does not yet include it, so it divides what is
    // left: (315 - 15) / 3 = 100 for three titles. A later array finds the column in place and
    // leaves the widths alone.
    if (!hadArray && s->checks) {
        int before = s->columnCount;
        int w = before > 0 ? (ClientWidth(s->header) - kCheckColumnWidth) / before : kNoColumnsWidth;
        LayoutTableHeader(hwnd, "", w);
    }
}

void SetSort(TableState* s, WPARAM data, LPARAM function) {
    s->sortData = reinterpret_cast<uint32_t*>(data);
    s->sortFunction = reinterpret_cast<TableSortFunction>(function);
    if (s->sortData && s->sortFunction) {
        s->sortable = 1;
        // The list's own order is shown until a header click picks a column.
        s->sortedColumn = 0;
        if (s->list) {
            LONG style = GetWindowLongA(s->list, GWL_STYLE);
            SetWindowLongA(s->list, GWL_STYLE, style | LBS_SORT);
        }
    }
}

// WM_COMMAND with code 0x629 from the list: toggle the check of `row`.
void ToggleRow(HWND hwnd, TableState* s, LPARAM rowParam) {
    long long row = static_cast<long long>(rowParam);
    // Compared at full width before the cast to int, so a huge value cannot wrap round to a valid
    // row.
    if (row < 0 || row >= RowCount(s)) return;
    long index = CheckIndexOf(s, static_cast<int>(row));
    // An index outside the array (item data nothing bounds) is ignored.
    if (CheckIndexValid(s, index)) {
        uint8_t& byte = s->checks[index];
        // Any nonzero byte counts as checked and becomes 0. The parent is told after the change:
        // checking index 5 sends 0x00010005, with the new state in the high word and the low 16
        // bits of the index below it.
        byte = byte ? 0 : 1;
        HWND parent = GetParent(hwnd);
        int id = GetDlgCtrlID(hwnd);
        if (parent)
            SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, TableCheckToggled),
                         static_cast<LPARAM>((static_cast<DWORD>(byte) << 16) | (static_cast<DWORD>(index) & 0xffff)));
    }
    InvalidateTableRow(hwnd, static_cast<int>(row));
}

LRESULT HeaderNotify(HWND hwnd, TableState* s, const NMHDR* hdr) {
    if (!hdr || hdr->idFrom != static_cast<UINT_PTR>(kTableHeaderId)) return 0;
    const NMHEADERA* nm = reinterpret_cast<const NMHEADERA*>(hdr);
    if (hdr->code == HDN_ENDTRACKA) {
        if (nm->iItem >= 0 && nm->iItem < kTableMaxColumns && nm->pitem && (nm->pitem->mask & HDI_WIDTH)) {
            int cxy = nm->pitem->cxy;
            // Widths are stored in 16 bits, so the value is clamped: -3 becomes 0 and 70000
            // becomes 65535.
            s->widths[nm->iItem] = static_cast<uint16_t>(cxy < 0 ? 0 : (cxy > 0xffff ? 0xffff : cxy));
        }
        InvalidateRect(s->list, nullptr, FALSE);
    } else if (hdr->code == HDN_ITEMCLICKA && s->sortable) {
        s->sortedColumn = static_cast<uint8_t>(nm->iItem < 0 ? 0 : nm->iItem);
        // The callback gets the caller's array, the number of rows and the column. The list items
        // stay where they are; the repaint below shows the rows through the array.
        if (s->sortFunction) s->sortFunction(s->sortData, RowCount(s), s->sortedColumn);
        InvalidateRect(s->list, nullptr, FALSE);
    }
    (void)hwnd;
    return 0;
}

}  // namespace

void RegisterTableClass(HINSTANCE instance) {
    // Kept for CreateTable, which looks here for the check bitmap when the creating module has
    // none.
    g_classInstance = instance;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = TableWndProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = sizeof(void*);  // the state block's pointer at window long 0
    wc.hInstance = instance;
    wc.hIcon = nullptr;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = "Table";
    RegisterClassExA(&wc);
}

// Rebuilds the header from the titles, or from the window text when titles is empty. A nonzero
// width is first given to the whole width table; 0 keeps the stored widths. The check column is
// then put back to its fixed width, so callers need not treat it separately.
void LayoutTableHeader(HWND table, const char* titles, int width) {
    TableState* s = StateOf(table);
    if (!s) return;
    if (width != 0)
        for (uint16_t& w : s->widths) w = static_cast<uint16_t>(width);
    if (s->checks) s->widths[0] = kCheckColumnWidth;

    if (s->header) {
        // Delete every item (bounded, in case the header refuses).
        int items = static_cast<int>(SendMessageA(s->header, HDM_GETITEMCOUNT, 0, 0));
        // Item 0 is deleted repeatedly because the remaining items move down after each deletion.
        for (int i = 0; i < items; ++i)
            if (!SendMessageA(s->header, HDM_DELETEITEM, 0, 0)) break;
    }

    s->columnCount = 0;
    if (s->checks) {
        InsertHeaderItem(s->header, 0, s->widths[0], " ");
        s->columnCount = 1;
    }

    std::string text;
    if (titles && *titles) {
        text = titles;
    } else {
        char buffer[kMaxTitleText + 1] = {};
        GetWindowTextA(table, buffer, sizeof buffer);
        text = buffer;
    }
    int headerWidth = s->header ? ClientWidth(s->header) : 0;
    for (const std::string& title : SplitTabs(text.c_str())) {
        if (s->columnCount >= kTableMaxColumns) break;  // titles past the 64th are dropped
        int w = s->widths[s->columnCount];
        // A column without a stored width is shown as wide as the whole header; the stored 0 is
        // not changed.
        InsertHeaderItem(s->header, s->columnCount, w != 0 ? w : headerWidth, title.c_str());
        ++s->columnCount;
    }
}

void InvalidateTableRow(HWND table, int row) {
    TableState* s = StateOf(table);
    if (!s || !s->list) return;
    int top = static_cast<int>(SendMessageA(s->list, LB_GETTOPINDEX, 0, 0));
    RECT r{};
    GetClientRect(s->list, &r);
    // Row 13 with top row 10 and a height of 15 covers 45 to 60. Before the first draw the height
    // is 0 and the rectangle is empty.
    r.top = r.top + (row - top) * s->drawnRowHeight;
    r.bottom = r.top + s->drawnRowHeight;
    // No erase is needed, as DrawTableItem fills the background itself.
    InvalidateRect(s->list, &r, FALSE);
}

// The check mark of a selected row in the highlight-text colour, so that it
// shows on the highlight as the row's text does: every pixel of the check
// bitmap but those of the key colour is painted in that colour.
void DrawCheckInColour(HDC dc, int x, int y, HBITMAP bitmap, COLORREF colour) {
    BITMAP bm{};
    if (!GetObjectA(bitmap, sizeof bm, &bm)) return;
    HDC memory = CreateCompatibleDC(dc);
    if (!memory) return;
    HGDIOBJ old = SelectObject(memory, bitmap);
    for (int row = 0; row < bm.bmHeight; ++row)
        for (int column = 0; column < bm.bmWidth; ++column)
            if (GetPixel(memory, column, row) != kCheckKeyColour) SetPixel(dc, x + column, y + row, colour);
    // The bitmap is taken out of the memory DC before that is deleted, so it can be selected again
    // for the next row.
    SelectObject(memory, old);
    DeleteDC(memory);
}

void DrawTableItem(HWND table, const DRAWITEMSTRUCT* di) {
    TableState* s = StateOf(table);
    if (!s || !di) return;
    // A focus change alone draws nothing; the table has no focus rectangle.
    if (di->itemAction == ODA_FOCUS) return;
    // Recorded before the test for -1, the item number an empty list box gives, so the height is
    // known even without rows.
    s->drawnRowHeight = di->rcItem.bottom - di->rcItem.top;
    if (di->itemID == static_cast<UINT>(-1)) return;

    int row = static_cast<int>(di->itemID);
    int item = row;
    // From here on item is the list entry whose text and check are shown, while the rectangle
    // stays that of the row on screen.
    if (s->sortedColumn != 0 && s->sortData) item = static_cast<int>(s->sortData[row]);
    LRESULT length = SendMessageA(s->list, LB_GETTEXTLEN, static_cast<WPARAM>(item), 0);
    if (length <= 0) return;
    std::vector<char> text(static_cast<std::size_t>(length) + 1, '\0');
    if (SendMessageA(s->list, LB_GETTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(text.data())) <= 0)
        return;

    bool selected = (di->itemState & ODS_SELECTED) != 0;
    COLORREF background = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    COLORREF foreground = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    HDC dc = di->hDC;
    RECT rc = di->rcItem;
    HBRUSH brush = CreateSolidBrush(background);
    FillRect(dc, &rc, brush);
    DeleteObject(brush);
    SetTextColor(dc, foreground);
    SetBkColor(dc, background);

    if (s->checks) {
        long index = CheckIndexOf(s, item);
        if (CheckIndexValid(s, index) && s->checks[index] && s->checkBitmap) {
            BITMAP bm{};
            GetObjectA(s->checkBitmap, sizeof bm, &bm);
            if (selected)
                DrawCheckInColour(dc, rc.left + 2, rc.top, s->checkBitmap, foreground);
            else
                DrawTransparentBitmap(dc, rc.left + 2, rc.top, bm.bmWidth, bm.bmHeight, s->checkBitmap, 0, 0,
                                      kCheckKeyColour, GetAppPalette());
        }
        rc.left += s->widths[0];
    }
    // Cells start 4 pixels into their column. With widths 15, 100 and 80 and a check column, the
    // first text begins at 19 and the second at 119.
    rc.left += 4;
    int column = s->checks ? 1 : 0;
    for (const std::string& cell : SplitTabs(text.data())) {
        RECT cellRect = rc;
        DrawTextA(dc, cell.c_str(), static_cast<int>(cell.size()), &cellRect, DT_SINGLELINE | DT_NOPREFIX);
        // The text may hold more cells than the width table has entries; those further cells no
        // longer move the position.
        if (column < kTableMaxColumns) rc.left += s->widths[column];
        ++column;
    }
}

LRESULT CALLBACK TableWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) return CreateTable(hwnd, reinterpret_cast<const CREATESTRUCTA*>(lParam));
    TableState* s = StateOf(hwnd);
    // Messages before WM_CREATE, WM_NCCREATE among them, and those after WM_DESTROY have no state
    // to work on. The default handling of WM_NCCREATE also stores the window text that CreateTable
    // reads its titles from.
    if (!s) return DefWindowProcA(hwnd, message, wParam, lParam);

    switch (message) {
        case WM_DESTROY: DestroyTable(hwnd); return 0;
        case WM_SETTEXT:
            RetitleTable(hwnd, s, reinterpret_cast<const char*>(lParam));
            // The default procedure stores the new text, which later layouts with empty titles
            // read back.
            return DefWindowProcA(hwnd, message, wParam, lParam);
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT r{};
            GetClientRect(hwnd, &r);
            FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_MEASUREITEM: {
            MEASUREITEMSTRUCT* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            if (!mi || mi->CtlID != static_cast<UINT>(kTableListId)) return 1;
            HDC dc = GetDC(hwnd);
            TEXTMETRICA tm{};
            GetTextMetricsA(dc, &tm);
            ReleaseDC(hwnd, dc);
            // At least one pixel: rows are found by dividing by this height.
            int h = static_cast<int>(std::lround(tm.tmHeight * 0.91));
            s->rowHeight = h > 0 ? h : 1;
            mi->itemHeight = static_cast<UINT>(s->rowHeight);
            return TRUE;
        }
        case WM_DRAWITEM:
            if (wParam == static_cast<WPARAM>(kTableListId)) {
                DrawTableItem(hwnd, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
                return TRUE;
            }
            return DefWindowProcA(hwnd, message, wParam, lParam);
        case WM_COMMAND:
            if (LOWORD(wParam) == kTableListId) {
                // For this code lParam carries the row number, not a window handle as in an
                // ordinary list notice.
                if (HIWORD(wParam) == TableCheckToggled) {
                    ToggleRow(hwnd, s, lParam);
                } else if (HIWORD(wParam) == LBN_SELCHANGE) {
                    // Passed on under the table's own id, so the parent sees the selection change
                    // as coming from the table. Other list notices end here.
                    HWND parent = GetParent(hwnd);
                    if (parent)
                        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), LBN_SELCHANGE),
                                     reinterpret_cast<LPARAM>(s->list));
                }
                return 0;
            }
            return DefWindowProcA(hwnd, message, wParam, lParam);
        case WM_NOTIFY: return HeaderNotify(hwnd, s, reinterpret_cast<const NMHDR*>(lParam));

        case TableSetColumns: SetColumns(hwnd, s, wParam, lParam); return 0;
        // Hands out the array itself, not a copy. It stays the table's property and is valid until
        // the next TableMakeChecks or the table's destruction.
        case TableGetChecks: return reinterpret_cast<LRESULT>(s->checks);
        case TableMakeChecks: MakeChecks(hwnd, s, wParam, lParam); return 0;
        case TableGetCheckCount: return s->checks ? s->checkCount : 0;
        case TableGetWidths: return reinterpret_cast<LRESULT>(s->widths);
        case TableGetColumnCount: return s->columnCount;
        case TableSetSort: SetSort(s, wParam, lParam); return 0;

        case LB_RESETCONTENT: return SendMessageA(s->list, message, 0, 0);
        // Row numbers in these messages are list box positions; they are not translated through
        // the caller's sort array.
        case LB_ADDSTRING:
        case LB_INSERTSTRING:
        case LB_DELETESTRING:
        case LB_SETCURSEL:
        case LB_GETCURSEL:
        case LB_GETTEXT:
        case LB_GETTEXTLEN:
        case LB_GETITEMDATA:
        case LB_SETITEMDATA: return SendMessageA(s->list, message, wParam, lParam);
        default: return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

LRESULT CALLBACK TableListSubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND table = GetParent(hwnd);
    TableState* s = table ? StateOf(table) : nullptr;
    // Covers the moment in CreateTable when this procedure is already installed but the old one is
    // not yet stored.
    if (!s || s->list != hwnd || !s->oldListProc) return DefWindowProcA(hwnd, message, wParam, lParam);

    switch (message) {
        case WM_LBUTTONDOWN:
            // With the check column at 15 pixels, x = 14 toggles and x = 15 selects. In a
            // read-only table a click here selects the row as elsewhere.
            if (s->checks && !s->readOnly && LOWORD(lParam) < s->widths[0]) {
                SendMessageA(table, WM_COMMAND, MAKEWPARAM(kTableListId, TableCheckToggled),
                             static_cast<LPARAM>(RowAt(s, lParam)));
                return 0;  // the selection does not change
            }
            break;
        case WM_LBUTTONDBLCLK: {
            int row = RowAt(s, lParam);
            HWND parent = GetParent(table);
            // Below the last row there is no record to report. The double click is not passed to
            // the list box in either case.
            if (row < RowCount(s) && parent)
                SendMessageA(parent, TableDoubleClick, static_cast<WPARAM>(CheckIndexOf(s, row)), lParam);
            return 0;
        }
        case WM_RBUTTONDOWN: {
            int row = RowAt(s, lParam);
            bool onRow = row < RowCount(s);
            // Taken before the simulated click, which sends notices to the parent; the parent may
            // change the rows or even destroy the table while handling them.
            long index = onRow ? CheckIndexOf(s, row) : -1;
            // Select the row (or toggle its check) as a left click would.
            SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, lParam);
            // Ends the mouse capture that the list box takes on a button press.
            if (IsWindow(hwnd)) SendMessageA(hwnd, WM_LBUTTONUP, 0, lParam);
            POINT p{LOWORD(lParam), HIWORD(lParam)};
            if (IsWindow(hwnd)) ClientToScreen(hwnd, &p);
            HWND parent = GetParent(table);
            // The position is sent in screen coordinates, 16 bits each. Left of the main monitor x
            // is negative: (-10, 200) is packed as 0x00C8FFF6, so the receiver has to extend the
            // sign.
            if (onRow && parent)
                SendMessageA(parent, TableRightClick, static_cast<WPARAM>(index),
                             static_cast<LPARAM>((static_cast<DWORD>(p.y & 0xffff) << 16) | (p.x & 0xffff)));
            return 0;
        }
        default: break;
    }
    return CallWindowProcA(s->oldListProc, hwnd, message, wParam, lParam);
}
