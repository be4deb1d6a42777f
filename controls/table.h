// The "Table" window class: a column header over an owner-drawn list box of
// tab-separated rows, with an optional first column of check marks kept as
// one byte per record index (so rows may be sorted while checks stay put).
#pragma once

#include <cstdint>

#include "platform/win.h"

// Private messages sent to a Table window.
enum TableMessage : UINT {
    TableSetColumns = 1539,      // wParam n (at most 64), lParam const uint16_t widths[n]; result 0
    TableGetChecks = 1540,       // result: uint8_t* check array, 0 when there is none
    TableMakeChecks = 1541,      // wParam count, lParam value (low byte fills every check); result 0
    TableGetCheckCount = 1542,   // result: bytes in the check array, 0 without one
    TableGetWidths = 1543,       // result: uint16_t* to the 64 column widths
    TableGetColumnCount = 1544,  // result: header items, the check column included
    TableSetSort = 1545,         // wParam uint32_t* sort data, lParam TableSortFunction; result 0
};

// What a Table sends its parent.
enum TableNotification : UINT {
    TableCheckToggled = 0x629,  // WM_COMMAND code; lParam = check byte << 16 | check index
    TableDoubleClick = 1533,    // wParam check index, lParam list coordinates (x | y << 16)
    TableRightClick = 1534,     // wParam check index, lParam screen coordinates (x | y << 16)
};

// The caller's sort: reorders sortData[0 .. rowCount) for the clicked column.
typedef void (*TableSortFunction)(uint32_t* sortData, int rowCount, int column);

constexpr int kTableListId = 100;
constexpr int kTableHeaderId = 101;
constexpr int kTableMaxColumns = 64;
constexpr DWORD kTableStyleSorted = 0x2;        // rows sorted by text, item data = check index
constexpr DWORD kTableStyleReadOnly = 0x10000;  // clicks do not toggle checks (the value of WS_TABSTOP)

// The check mark a table draws: the bitmap of this number, from the module
// that made the table or else from the one that registered the class.
constexpr WORD kTableCheckBitmapId = 2222;

// Registers the class "Table" (no result; a failure is not reported).
void RegisterTableClass(HINSTANCE instance);

LRESULT CALLBACK TableWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The procedure put on the Table's list box.
LRESULT CALLBACK TableListSubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Rebuilds the header items from the tab-separated titles (the window text
// when titles is null or empty); a nonzero width first sets every column to it.
void LayoutTableHeader(HWND table, const char* titles, int width);
// Repaints one row of the list without erasing.
void InvalidateTableRow(HWND table, int row);
// Draws one row (the WM_DRAWITEM of the list box).
void DrawTableItem(HWND table, const DRAWITEMSTRUCT* item);
