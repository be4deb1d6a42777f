// What the standard controls and the dialog manager share inside the platform
// layer: registration of the control classes, notifications to the parent,
// fonts and text measuring, plain painting helpers and the per-control state
// descriptions used in dumps. Not for the program's code.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/user/dialog.h"
#include "platform/user/winuser.h"

// The state a control keeps for a window in its map; nullptr when it has none.
template <class T>
T* StateOf(std::map<HWND, std::unique_ptr<T>>& map, HWND hwnd) {
    auto it = map.find(hwnd);
    return it == map.end() ? nullptr : it->second.get();
}

// Registration of the classes (called from the dialog part's initialiser).
void RegisterButtonStaticScrollClasses();
void RegisterEditClass();
void RegisterListClasses();  // "ListBox", "ComboBox" and the drop-down list "ComboLBox"

// State descriptions for dumps; "" when the window is not of the module's kind.
std::string DescribeButtonStaticScroll(HWND hwnd);
std::string DescribeEdit(HWND hwnd);
std::string DescribeList(HWND hwnd);

// The class name of a window, lower case ("button", "edit", ...).
std::string ControlClassLower(HWND hwnd);

// The whole text of a window (GetWindowTextA at its full length).
std::string WindowTextOf(HWND hwnd);

// WM_COMMAND with (id, code) and the control to its parent.
void NotifyParent(HWND control, WORD code);

// Text metrics of a font (nullptr: the system font): cell height and average
// character width, and the width of a run of text.
int FontHeight(HFONT font);
int FontAverageWidth(HFONT font);
int TextWidth(HFONT font, const char* text, int count);

// The system font (what controls use until they get WM_SETFONT).
HFONT SystemFont();

// Asks the parent for the colours of a control (WM_CTLCOLOR...) and returns the
// brush to fill its background with.
HBRUSH ControlColors(HWND control, HDC dc, UINT ctlColorMessage);
// A plain sunken or raised rectangle frame.
void DrawFrame(HDC dc, RECT r, bool sunken);
// The small arrow box of a scroll bar (up or down).
void DrawArrowBox(HDC dc, RECT r, bool up, bool enabled);
// The length of a scroll bar's arrow (platform/user/scrollbar has the rest).
int ScrollArrowSize();
