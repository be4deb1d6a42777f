// The dialog manager of the platform layer: dialog templates as C++ data,
// modeless and modal dialogs built from them, the default dialog procedure,
// the dialog keyboard (IsDialogMessageA) and the dialog-item helpers. The
// standard controls it creates are in platform/user/controls.h.
//
// Templates. A module's templates are DialogTemplate records that the module's
// resources hand out by name (ModuleResources::findDialog, platform/kernel/resources.h).
// Positions and sizes are in dialog units: x units are a quarter of the
// template font's average character width, y units an eighth of its height
// (the base units; "MS Sans Serif" 8 gives about 6 x 13 pixels). The size is
// that of the client area. Every item is created as a child with WS_CHILD and,
// unless `hidden` is set, WS_VISIBLE; the other styles are taken as written.
//
// Creation, as on the real platform: the dialog window is made hidden; when the
// template names a font, the dialog gets WM_SETFONT; each control is created in
// template order (an owner-drawn list or combo box sends WM_MEASUREITEM to the
// dialog while it is created) and then gets WM_SETFONT; the dialog gets
// WM_INITDIALOG with the first tab stop in wParam (when the procedure returns
// TRUE the focus goes to that control); a template with WS_VISIBLE (and every
// modal dialog) is then shown.
#pragma once

#include <cstddef>
#include <string>

#include "platform/user/controls.h"
#include "platform/user/winuser.h"

struct DialogItemTemplate {
    const char* className;  // "Button", "Edit", "Static", "ListBox", "ComboBox", "ScrollBar", or a registered class
    int id;                 // control id; -1 for a control that is never addressed
    const char* text;       // window text (may be nullptr)
    DWORD style;            // WS_CHILD is added; WS_VISIBLE too unless hidden
    short x, y, cx, cy;     // dialog units
    DWORD exStyle = 0;
    bool hidden = false;
};

struct DialogTemplate {
    const char* name;    // found by this name, ignoring case
    DWORD style;         // WS_POPUP / WS_CHILD, WS_CAPTION, WS_VISIBLE, DS_* ...
    short x, y, cx, cy;  // dialog units; the size is the client area
    const char* caption;
    const char* fontFace;  // nullptr: the system font
    int pointSize;
    const DialogItemTemplate* items;
    std::size_t itemCount;
    const char* className = nullptr;  // a registered class that backs the template; nullptr: the dialog class
    DWORD exStyle = 0;
    WORD id = 0;  // for MAKEINTRESOURCEA look-ups; 0 when known by name only
};

// Registers the dialog class, the standard controls and the dialog steps of
// the scripted user (called by InitPlatformModules).
void InitDialogModule();

// Finds a template by name in a table (for a module's findDialog).
const DialogTemplate* FindDialogTemplate(const DialogTemplate* const* table, std::size_t count, LPCSTR name);

// Dialog styles.
#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_3DLOOK 0x0004L
#define DS_FIXEDSYS 0x0008L
#define DS_NOFAILCREATE 0x0010L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L
#define DS_SETFOREGROUND 0x200L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L
#define DS_CENTERMOUSE 0x1000L
#define DS_CONTEXTHELP 0x2000L

// The dialog class and the extra bytes a class that backs a template reserves.
#define WC_DIALOG "#32770"
#define DLGWINDOWEXTRA 30

// Dialog window longs. Each slot holds a full LONG_PTR (see win.h), so the
// 32-bit offsets serve both names.
#define DWL_MSGRESULT 0
#define DWL_DLGPROC 4
#define DWL_USER 8
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC 4
#define DWLP_USER 8

// Dialog messages.
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DM_REPOSITION (WM_USER + 2)
#define DC_HASDEFID 0x534B
#define WM_NEXTDLGCTL 0x0028

// WM_GETDLGCODE results.
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

#define SC_CONTEXTHELP 0xF180

// ---------------------------------------------------------------------------
// Dialogs.

HWND WINAPI CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM param);
inline HWND CreateDialogA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc) {
    return CreateDialogParamA(instance, templateName, parent, proc, 0);
}
HWND WINAPI CreateDialogIndirectParamA(HINSTANCE instance, const DialogTemplate* tmpl, HWND parent, DLGPROC proc,
                                       LPARAM param);
// Runs a modal dialog: the owner (its top-level window) is disabled while the
// dialog's own loop runs. Returns the EndDialog result, or -1 when the dialog
// cannot be created.
INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
inline INT_PTR DialogBoxA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc) {
    return DialogBoxParamA(instance, templateName, owner, proc, 0);
}
INT_PTR WINAPI DialogBoxIndirectParamA(HINSTANCE instance, const DialogTemplate* tmpl, HWND owner, DLGPROC proc,
                                       LPARAM param);
BOOL WINAPI EndDialog(HWND dialog, INT_PTR result);
LRESULT WINAPI DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL WINAPI IsDialogMessageA(HWND dialog, LPMSG msg);
#define IsDialogMessage IsDialogMessageA

LONG WINAPI GetDialogBaseUnits();
BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect);
HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND WINAPI GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

// ---------------------------------------------------------------------------
// Dialog items.

HWND WINAPI GetDlgItem(HWND dialog, int id);
BOOL WINAPI SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT WINAPI GetDlgItemTextA(HWND dialog, int id, LPSTR out, int size);  // cut to size - 1 characters
BOOL WINAPI SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
UINT WINAPI GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check);
UINT WINAPI IsDlgButtonChecked(HWND dialog, int id);
BOOL WINAPI CheckRadioButton(HWND dialog, int first, int last, int check);
#define SetDlgItemText SetDlgItemTextA
#define GetDlgItemText GetDlgItemTextA
#define SendDlgItemMessage SendDlgItemMessageA

// ---------------------------------------------------------------------------
// Inspection (tests, the demo runner, failure messages).

// A text dump of a dialog: its template, caption and state, then every control
// (nested child dialogs included, indented) with class, id, text and state.
std::string DumpDialog(HWND dialog);
// The state of one control in the dump's words ("checked", "sel=2 rows=5", ...);
// "" for a window that is not a standard control.
std::string DescribeControl(HWND control);
// True while the window is a dialog made by the dialog manager.
bool IsDialogWindow(HWND hwnd);
