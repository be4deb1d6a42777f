// What the other parts of the platform layer (drawing, dialogs) need of the
// window manager beyond the public API: the screen, the non-client frame, the
// update state behind BeginPaint, hooks the drawing part installs, the
// template name a dialog was built from.
// Not for the program's code.
#pragma once

#include <string>

#include "platform/gdi/gdi_internal.h"
#include "platform/user/frame.h"
#include "platform/user/winuser.h"

// Insets of the client area inside the window rectangle (left, top, right,
// bottom widths). False for an invalid window.
bool GetWindowFrameInsets(HWND hwnd, RECT* insets);

// Visible with all its ancestors (what IsWindowVisible answers), and not destroyed.
bool IsWindowShown(HWND hwnd);

// Update state: the update rectangle (client coordinates) and the erase flag.
// PeekWindowUpdate reads it; TakeWindowUpdate reads and validates it (the
// BeginPaint step). Both return false when the window has nothing to paint.
bool PeekWindowUpdate(HWND hwnd, RECT* update, BOOL* erase);
bool TakeWindowUpdate(HWND hwnd, RECT* update, BOOL* erase);

// The class background brush as registered (a real brush, or COLOR_x + 1, or
// nullptr) and the class style.
HBRUSH WindowClassBrush(HWND hwnd);
UINT WindowClassStyle(HWND hwnd);

// Hooks the drawing part installs (from its InitPlatformModules entry). Each may
// stay null: then DefWindowProcA validates on WM_PAINT without drawing, erases
// nothing on WM_ERASEBKGND (result 0), and the snapshot step fails.
struct PaintHooks {
    void (*windowDestroyed)(HWND hwnd);                 // after WM_NCDESTROY, handle still known
    LRESULT (*eraseBackground)(HWND hwnd, HDC hdc);     // DefWindowProcA WM_ERASEBKGND
    void (*defaultPaint)(HWND hwnd);                    // DefWindowProcA WM_PAINT (BeginPaint/EndPaint)
    BOOL (*saveSnapshot)(HWND hwnd, const char* path);  // the script's snapshot step; hwnd null = screen
    // DefWindowProcA WM_CTLCOLOR*: sets the DC's colours, returns the brush (as LRESULT).
    LRESULT (*defaultCtlColor)(HWND hwnd, UINT message, HDC hdc);
};
void SetPaintHooks(const PaintHooks& hooks);
const PaintHooks& GetPaintHooks();

// Hooks the dialog part installs. describeWindow adds the state of a control to
// the window dump (checked, selection, ...); it returns "" when it has nothing.
// focusChanged hears of each window that took the focus.
struct DialogHooks {
    std::string (*describeWindow)(HWND hwnd);
    void (*focusChanged)(HWND focus);  // after WM_SETFOCUS: the dialog's default frame follows
};
void SetDialogHooks(const DialogHooks& hooks);
// The common controls describe their windows for that state through this
// hook (installed by their module initialisation); "" for other windows.
void SetCommonControlDescriber(std::string (*describe)(HWND hwnd));

// The dialog template a window was built from (set by the dialog manager); the
// script finds dialogs by it. Empty when none.
void SetWindowTemplateName(HWND hwnd, const char* name);
std::string GetWindowTemplateName(HWND hwnd);

// Whether a message box of the type (MB_OK, MB_YESNO, ...) has the button
// that gives the answer (IDOK, IDNO, ...).
bool MessageBoxHasButton(UINT type, int answer);

// The text DefWindowProcA keeps for the window (without sending WM_GETTEXT).
std::string GetStoredWindowText(HWND hwnd);

// A dump of every window (top-level windows and their children, indented):
// class, handle, id, text, template name, position, visible/enabled state and
// what DialogHooks::describeWindow adds. Used in script failure messages.
std::string DumpWindows();
