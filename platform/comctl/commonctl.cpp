// Shared part of the common controls: registration of the classes, the
// notification sender, text and font helpers and the plain drawing.
#include "platform/comctl/commonctl.h"

#include "platform/comctl/commonctl_inspect.h"
#include "platform/comctl/commonctl_internal.h"
#include "platform/comctl/header.h"
#include "platform/comctl/imagelist.h"
#include "platform/comctl/listview.h"
#include "platform/comctl/tabctrl.h"
#include "platform/comctl/tooltip.h"
#include "platform/comctl/treeview.h"
#include "platform/comctl/updown.h"
#include "platform/user/window_internal.h"

#include <algorithm>
#include <cstring>

void InitCommonControlClasses() {
    RegisterHeaderClass();
    RegisterTabControlClass();
    RegisterUpDownClass();
    RegisterTreeViewClass();
    RegisterListViewClass();
    RegisterTooltipClass();
    // Installs the function at the end of this file that asks each control kind in turn for a
    // description.
    SetCommonControlDescriber(DescribeCommonControl);
}

void WINAPI InitCommonControls() {}

BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
    // The size must match exactly. The requested class bits are not looked at, so any set of them
    // succeeds.
    if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
    return TRUE;
}

namespace commonctl {

// The header is usually the first member of a larger notification record, so the parent can cast
// the pointer back. SendMessageA returns after the parent has handled it, which lets the record
// live on the caller's stack and makes the parent's answer the result; without a parent the answer
// is 0.
LRESULT Notify(HWND control, NMHDR* header, UINT code) {
    header->hwndFrom = control;
    header->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
    header->code = code;
    HWND parent = GetParent(control);
    if (!parent) return 0;
    return SendMessageA(parent, WM_NOTIFY, static_cast<WPARAM>(header->idFrom), reinterpret_cast<LPARAM>(header));
}

void RegisterControlClass(const char* className, WNDPROC proc, UINT style) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = style;
    wc.lpfnWndProc = proc;
    // Room for one pointer per window, zero until the window procedure stores something there.
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = className;
    RegisterClassExA(&wc);
}

std::string TextArgument(const char* text) {
    // The callback marker is not a readable address, so it must be caught before a string is built
    // from it.
    if (!text || text == LPSTR_TEXTCALLBACKA) return std::string();
    return std::string(text);
}

HFONT EffectiveFont(HFONT font) { return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

SIZE MeasureText(HWND hwnd, HFONT font, const std::string& text) {
    SIZE size{0, 0};
    HDC hdc = GetDC(hwnd);
    if (!hdc) return size;
    HGDIOBJ old = SelectObject(hdc, EffectiveFont(font));
    if (!GetTextExtentPoint32A(hdc, text.c_str(), static_cast<int>(text.size()), &size)) size = SIZE{0, 0};
    // An empty text has no width but still gets the height of a line, so a layout based on cy does
    // not collapse.
    if (text.empty()) {
        TEXTMETRICA tm{};
        if (GetTextMetricsA(hdc, &tm)) size.cy = tm.tmHeight;
    }
    // The earlier font goes back before the device context is released, so the caller's font is
    // not left selected in it.
    SelectObject(hdc, old);
    ReleaseDC(hwnd, hdc);
    return size;
}

int FontHeight(HWND hwnd, HFONT font) {
    // Used when there is no device context or the font reports no positive height.
    int height = 13;
    HDC hdc = GetDC(hwnd);
    if (!hdc) return height;
    HGDIOBJ old = SelectObject(hdc, EffectiveFont(font));
    TEXTMETRICA tm{};
    if (GetTextMetricsA(hdc, &tm) && tm.tmHeight > 0) height = tm.tmHeight;
    SelectObject(hdc, old);
    ReleaseDC(hwnd, hdc);
    return height;
}

// Right and bottom edges are outside: with left 0 and right 10, x = 9 is in and x = 10 is not.
// Adjoining rectangles therefore never claim the same point.
bool PointIn(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// System colour brushes belong to the system and must not be deleted.
void FillSysColor(HDC hdc, const RECT& r, int colorIndex) { FillRect(hdc, &r, GetSysColorBrush(colorIndex)); }

void DrawRaisedBox(HDC hdc, RECT r) {
    FillSysColor(hdc, r, COLOR_BTNFACE);
    DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT);
}

void DrawSunkenBox(HDC hdc, RECT r) { DrawEdge(hdc, &r, EDGE_SUNKEN, BF_RECT); }

void DrawTextIn(HDC hdc, const std::string& text, RECT r, UINT format, COLORREF color) {
    if (text.empty()) return;
    int oldMode = SetBkMode(hdc, TRANSPARENT);
    COLORREF oldColor = SetTextColor(hdc, color);
    // DT_NOPREFIX draws an ampersand as itself instead of underlining the next letter.
    DrawTextA(hdc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_NOPREFIX);
    SetTextColor(hdc, oldColor);
    SetBkMode(hdc, oldMode);
}

}  // namespace commonctl

std::string DescribeCommonControl(HWND hwnd) {
    using namespace commonctl;
    // The first description that is not empty wins, so the order matters if two functions should
    // answer for one window.
    for (auto describe :
         {DescribeHeader, DescribeTabControl, DescribeUpDown, DescribeTree, DescribeListView, DescribeTooltip}) {
        std::string text = describe(hwnd);
        if (!text.empty()) return text;
    }
    return std::string();
}
