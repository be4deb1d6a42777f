// The dialog manager (see dialog.h): templates to windows, modal loops, the
// default dialog procedure, the dialog keyboard and the dialog-item helpers.
#include "platform/user/dialog.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "platform/kernel/layerinit.h"
#include "platform/kernel/resources.h"
#include "platform/user/stdctl_internal.h"
#include "platform/user/window_internal.h"

namespace {

// One record for each window built by CreateFromTemplate. It appears once the window exists and
// goes away in WM_NCDESTROY, or when StateOf or Sweep finds the window dead. Windows that merely
// call DefDlgProcA have no record, so the code below allows for a null state.
struct DialogState {
    // Borrowed, not copied: dropping a record does not touch the template.
    const DialogTemplate* tmpl = nullptr;
    DLGPROC proc = nullptr;
    HFONT font = nullptr;
    // True only for a font made from the template's face name. A font handed in through WM_SETFONT
    // belongs to its sender and must not be deleted here.
    bool ownsFont = false;
    bool modal = false;
    // Set by EndDialog, or by RunModal on a quit message. It does not destroy the window; it makes
    // the modal loop stop, and RunModal then takes result and destroys the dialog.
    bool ended = false;
    INT_PTR result = 0;
    // The control that had the focus when the dialog was deactivated, or the first tab stop after
    // WM_INITDIALOG. It may have been destroyed, hidden or disabled since, so RestoreFocus checks
    // it before use.
    HWND savedFocus = nullptr;
    int defId = 0;  // the default button: the template's, or DM_SETDEFID's; 0 none
    // Set by the context-help button and cleared by the next left click, which asks for help
    // instead of reaching a control. eatButtonUp then swallows the release that belongs to that
    // click.
    bool contextHelp = false;
    bool eatButtonUp = false;
};
// A std::map keeps its elements in place when others are added or removed, so a DialogState
// pointer survives the creation of a nested dialog. It does not survive the erasure of its own
// record.
std::map<HWND, DialogState> g_dialogs;
// Asked last by DescribeControl, after the built-in describers; null until
// SetCommonControlDescriber is called.
std::string (*g_commonControlDescriber)(HWND) = nullptr;

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }
DWORD ExStyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_EXSTYLE)); }

// Gives up the font but leaves the record in the map; erasing it is the caller's step. Both font
// fields are cleared, so a second call does nothing.
void FreeState(DialogState& st) {
    if (st.ownsFont && st.font) DeleteObject(st.font);
    st.font = nullptr;
    st.ownsFont = false;
}

// Drops the records of dialogs whose windows are gone (a class that backs a
// template and does not call DefDlgProcA never passes WM_NCDESTROY to us).
void Sweep() {
    for (auto it = g_dialogs.begin(); it != g_dialogs.end();) {
        if (!IsWindow(it->first)) {
            FreeState(it->second);
            // erase invalidates the iterator it is given, so the loop goes on from the one it
            // returns and advances by itself only when nothing was erased.
            it = g_dialogs.erase(it);
        } else {
            ++it;
        }
    }
}

// The pointer is good only until the record is erased, and any message sent to the dialog can lead
// to that. Code that sends messages therefore calls StateOf again afterwards instead of keeping
// the old pointer.
DialogState* StateOf(HWND hwnd) {
    auto it = g_dialogs.find(hwnd);
    if (it == g_dialogs.end()) return nullptr;
    if (!IsWindow(hwnd)) {
        FreeState(it->second);
        g_dialogs.erase(it);
        return nullptr;
    }
    return &it->second;
}

// IsChild covers descendants at any depth but not the dialog itself, hence the separate
// comparison. A null window is never within.
bool Within(HWND dialog, HWND hwnd) { return hwnd && (hwnd == dialog || IsChild(dialog, hwnd)); }

// Base units of a font: average character width and cell height.
void BaseUnits(HFONT font, int* cx, int* cy) {
    *cx = FontAverageWidth(font);
    *cy = FontHeight(font);
}

// Returns null when the template names no face; otherwise the caller owns the font. The negative
// height asks for character height rather than cell height: 8 points at 96 dpi is 8 * 96 / 72 =
// 10.67, rounded by MulDiv to 11, so the height passed is -11.
HFONT CreateTemplateFont(const DialogTemplate* t) {
    if (!t->fontFace || !*t->fontFace) return nullptr;
    HDC screen = GetDC(nullptr);
    int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    if (dpi <= 0) dpi = 96;
    return CreateFontA(-MulDiv(t->pointSize > 0 ? t->pointSize : 8, dpi, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0,
                       DEFAULT_CHARSET, 0, 0, 0, 0, t->fontFace);
}

// Every control of a dialog in tab order: the children in z-order, descending
// into children that hold controls of their own (WS_EX_CONTROLPARENT).
void CollectControls(HWND parent, std::vector<HWND>* out) {
    for (HWND h = GetWindow(parent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        // A hidden or disabled container is not entered. It is listed as a plain entry instead,
        // which Usable then rejects, so the focus cannot move to controls inside a page that is
        // not showing.
        if ((ExStyleOf(h) & WS_EX_CONTROLPARENT) && IsWindowVisible(h) && IsWindowEnabled(h)) {
            CollectControls(h, out);
            continue;
        }
        out->push_back(h);
    }
}

// Unlike CollectControls this takes every descendant, containers included and whatever their
// state, with a parent ahead of its children.
void CollectTree(HWND parent, std::vector<HWND>* out) {
    for (HWND h = GetWindow(parent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        out->push_back(h);
        CollectTree(h, out);
    }
}

bool Usable(HWND h) { return IsWindowVisible(h) && IsWindowEnabled(h); }

// Moves the focus as the dialog keyboard does: a control that reports DLGC_HASSETSEL, such as an
// edit, has its whole text selected first. Both messages can run program code, so the window is
// checked again before SetFocus.
void DlgSetFocus(HWND control) {
    LRESULT code = SendMessageA(control, WM_GETDLGCODE, 0, 0);
    if (code & DLGC_HASSETSEL) SendMessageA(control, EM_SETSEL, 0, -1);
    if (IsWindow(control)) SetFocus(control);
}

HWND FirstTabStop(HWND dialog) {
    // With no starting control the search begins at the front of the tab order.
    HWND h = GetNextDlgTabItem(dialog, nullptr, FALSE);
    return h;
}

// Puts the focus back on the saved control if it still exists, still belongs to this dialog and
// can take input. Failing that it picks the first tab stop, and the dialog itself when there is
// none.
void RestoreFocus(HWND dialog, DialogState* st) {
    HWND target = st ? st->savedFocus : nullptr;
    if (!target || !IsWindow(target) || !IsChild(dialog, target) || !Usable(target)) target = FirstTabStop(dialog);
    if (target)
        DlgSetFocus(target);
    else
        SetFocus(dialog);
}

// Answers in the DM_GETDEFID format: the id in the low word and DC_HASDEFID in the high word, or 0
// for no default. With a record the stored id decides; without one the controls are asked in tab
// order which of them is the default push button.
LRESULT DefaultId(HWND dialog, DialogState* st) {
    if (st) return st->defId ? MAKELONG(st->defId, DC_HASDEFID) : 0;
    std::vector<HWND> controls;
    CollectControls(dialog, &controls);
    for (HWND h : controls)
        if (SendMessageA(h, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) return MAKELONG(GetDlgCtrlID(h), DC_HASDEFID);
    return 0;
}

// The deepest control of the dialog at a screen point, disabled and
// transparent ones included (where context help points).
HWND ControlAt(HWND dialog, POINT screen) {
    HWND best = nullptr;
    long bestArea = LONG_MAX;
    std::vector<HWND> all;
    CollectTree(dialog, &all);
    for (HWND h : all) {
        if (!IsWindowVisible(h)) continue;
        RECT r;
        GetWindowRect(h, &r);
        // Right and bottom edges lie outside the rectangle, so two controls that touch do not both
        // claim the point.
        if (screen.x < r.left || screen.x >= r.right || screen.y < r.top || screen.y >= r.bottom) continue;
        long area = static_cast<long>(r.right - r.left) * (r.bottom - r.top);
        // The smallest rectangle wins, because a group box is often a sibling of the controls it
        // surrounds and depth alone would not separate them. With a 200 by 100 group box (20000)
        // and an 80 by 16 check box (1280) under the point, the check box is chosen. On a tie the
        // one met first stays.
        if (area < bestArea) {
            best = h;
            bestArea = area;
        }
    }
    return best;
}

void SendHelp(HWND dialog, HWND control, POINT mouse) {
    HELPINFO hi{};
    hi.cbSize = sizeof hi;
    hi.iContextType = HELPINFO_WINDOW;
    // Without a control the help request goes to the dialog itself, with control id 0. The
    // structure lives on this stack frame, which works because SendMessageA returns only after the
    // handler has run.
    HWND target = control ? control : dialog;
    hi.iCtrlId = control ? GetDlgCtrlID(control) : 0;
    hi.hItemHandle = reinterpret_cast<HANDLE>(target);
    hi.dwContextId = 0;
    hi.MousePos = mouse;
    SendMessageA(target, WM_HELP, 0, reinterpret_cast<LPARAM>(&hi));
}

// The mnemonic of a control's text: the character after a single '&'; 0 when none.
char Mnemonic(HWND h) {
    char text[256] = {};
    GetWindowTextA(h, text, sizeof text);
    for (const char* p = text; *p; ++p) {
        if (*p != '&') continue;
        // A doubled ampersand stands for a literal one and is stepped over: "Save && E&xit" yields
        // 'x'. A lone ampersand at the end of the text yields the terminator, which is the same 0
        // as no mnemonic.
        if (p[1] == '&') {
            ++p;
            continue;
        }
        return static_cast<char>(std::tolower(static_cast<unsigned char>(p[1])));
    }
    return 0;
}

// A mnemonic typed in a dialog: a push button is clicked, a check box or
// radio button gets the focus and is clicked, a static text or group box
// passes the focus to the next tab stop after it. False when no control of
// the dialog carries that mnemonic.
bool HandleMnemonic(HWND dialog, char c) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Mnemonic returns 0 for controls without one, so a zero character would match the first such
    // control.
    if (!c) return false;
    std::vector<HWND> all;
    CollectControls(dialog, &all);
    int n = static_cast<int>(all.size());
    HWND focus = GetFocus();
    // The search begins after the focused control, so pressing the same letter again cycles
    // through controls that share it. With the focus at index 2 of 5 the order is 3, 4, 0, 1, 2.
    // If the focus is not in the list, find gives n, start becomes -1 and the scan runs from index
    // 0.
    int start = static_cast<int>(std::find(all.begin(), all.end(), focus) - all.begin());
    if (start >= n) start = -1;
    for (int k = 1; k <= n; ++k) {
        HWND h = all[static_cast<std::size_t>(((start + k) % n + n) % n)];
        if (!IsWindowVisible(h) || Mnemonic(h) != c) continue;
        std::string cls = ControlClassLower(h);
        DWORD type = StyleOf(h) & BS_TYPEMASK;
        // With SS_NOPREFIX an ampersand is ordinary text, so it cannot name a mnemonic.
        if (cls == "static" && (StyleOf(h) & SS_NOPREFIX)) continue;
        if (cls == "button" && type != BS_GROUPBOX) {
            // A disabled button still uses up the key: nothing is clicked, but the search stops
            // and the character is not dispatched.
            if (!IsWindowEnabled(h)) return true;
            if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW) {
                SendMessageA(h, BM_CLICK, 0, 0);
            } else {
                DlgSetFocus(h);
                // The focus change can run program code that destroys the button.
                if (IsWindow(h)) SendMessageA(h, BM_CLICK, 0, 0);
            }
            return true;
        }
        // A control of any other class, for instance an edit whose content happens to hold an
        // ampersand, falls through here and the search goes on.
        if (cls == "static" || cls == "button") {
            HWND next = GetNextDlgTabItem(dialog, h, FALSE);
            if (next) DlgSetFocus(next);
            return true;
        }
    }
    return false;
}

// The default frame follows the focus: while a push button has it, that
// button shows the frame; otherwise the button that Return presses does (the
// dialog's default id, or IDOK without one), so the frame always marks what
// Return does. The dialog is the outermost one around the focus (or the
// dialog itself when it has the focus), whose dialog keyboard takes Return.
void ShowDefaultFrame(HWND focus) {
    // Only the top-level window counts. If it is not a dialog with a record, no button is changed.
    HWND root = focus ? GetAncestor(focus, GA_ROOT) : nullptr;
    if (!root || !StateOf(root)) return;
    // The dialog code separates push buttons from the other windows of class "button": check
    // boxes, radio buttons and group boxes do not report either push-button flag.
    auto isPush = [](HWND h) {
        return ControlClassLower(h) == "button" &&
               (SendMessageA(h, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
    };
    HWND want = nullptr;
    if (isPush(focus)) {
        want = focus;
    } else {
        // Asked by message rather than read from the record, so a dialog procedure that answers
        // DM_GETDEFID itself is respected.
        LRESULT d = SendMessageA(root, DM_GETDEFID, 0, 0);
        HWND b = GetDlgItem(root, HIWORD(d) == DC_HASDEFID ? LOWORD(d) : IDOK);
        if (b && isPush(b)) want = b;
    }
    std::vector<HWND> all;
    CollectTree(root, &all);
    for (HWND h : all) {
        if (!IsWindow(h) || !isPush(h)) continue;
        const DWORD type = StyleOf(h) & BS_TYPEMASK;
        // BM_SETSTYLE replaces the button type, so a push button of another type, such as an
        // owner-drawn one, would lose its nature; only the two plain types are switched.
        if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON) continue;
        const DWORD wanted = h == want ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        // Sent only on a real change, since the message also asks for a repaint.
        if (type != wanted) SendMessageA(h, BM_SETSTYLE, wanted, TRUE);
    }
}

// Reached from DefDlgProcA when there is no dialog procedure or it returned 0. The state may be
// null, and a case that needs it tests for that.
LRESULT DefaultDialogHandling(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    DialogState* st = StateOf(hwnd);
    switch (message) {
        case WM_INITDIALOG: return TRUE;
        case WM_CLOSE: {
            HWND cancel = GetDlgItem(hwnd, IDCANCEL);
            if (cancel && !IsWindowEnabled(cancel)) {
                MessageBeep(0);
                return 0;
            }
            // Closing only posts the Cancel command, with a null control handle when there is no
            // Cancel button. The dialog procedure decides whether the dialog really ends; nothing
            // is destroyed here.
            PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
            return 0;
        }
        case WM_SETFONT:
            if (st) {
                // Replacing an owned font deletes it, while setting the same handle again leaves
                // it alive and still owned. After FreeState the new font is recorded as borrowed.
                if (st->ownsFont && st->font != reinterpret_cast<HFONT>(wParam)) FreeState(*st);
                st->font = reinterpret_cast<HFONT>(wParam);
            }
            return 0;
        case WM_GETFONT: return st ? reinterpret_cast<LRESULT>(st->font) : 0;
        case DM_GETDEFID: return DefaultId(hwnd, st);
        case DM_SETDEFID: {
            // Read before defId is overwritten, because DefaultId answers from that field;
            // afterwards the old button could no longer be found to take its frame away.
            LRESULT old = DefaultId(hwnd, st);
            if (HIWORD(old) == DC_HASDEFID)
                if (HWND b = GetDlgItem(hwnd, LOWORD(old));
                    b && (SendMessageA(b, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
                    SendMessageA(b, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
            if (st) st->defId = static_cast<int>(wParam);
            if (HWND b = GetDlgItem(hwnd, static_cast<int>(wParam));
                b && (SendMessageA(b, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON))
                SendMessageA(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
            // A push button with the focus keeps the frame.
            if (HWND focus = GetFocus(); focus && IsChild(hwnd, focus)) ShowDefaultFrame(focus);
            return TRUE;
        }
        case WM_NEXTDLGCTL: {
            // A nonzero low word of lParam means wParam is the window to focus. Otherwise wParam
            // is a direction: zero moves to the next tab stop, nonzero to the previous one. A
            // handle from outside the dialog is ignored.
            HWND target = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                         : GetNextDlgTabItem(hwnd, GetFocus(), wParam != 0);
            if (target && Within(hwnd, target)) DlgSetFocus(target);
            return 0;
        }
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) {
                HWND focus = GetFocus();
                // Remembered on deactivation so that a later activation can return to the same
                // control. On activation a focus already inside the dialog is left alone, and a
                // minimised dialog does not restore one.
                if (st && focus && IsChild(hwnd, focus)) st->savedFocus = focus;
            } else if (!IsIconic(hwnd)) {
                HWND focus = GetFocus();
                if (!focus || !IsChild(hwnd, focus)) RestoreFocus(hwnd, st);
            }
            return 0;
        case WM_SETFOCUS: RestoreFocus(hwnd, st); return 0;
        case WM_SYSCOMMAND:
            // The system uses the low four bits of a WM_SYSCOMMAND value itself, so they are
            // masked off before comparing.
            if ((wParam & 0xFFF0) == SC_CONTEXTHELP) {
                if (st) st->contextHelp = true;
                return 0;
            }
            return DefWindowProcA(hwnd, message, wParam, lParam);
        case WM_ERASEBKGND: {
            HDC dc = reinterpret_cast<HDC>(wParam);
            // The brush is requested through WM_CTLCOLORDLG so that the dialog procedure can
            // supply its own; DefDlgProcA hands a nonzero answer straight back. Without one the
            // button-face colour is used.
            HBRUSH brush = reinterpret_cast<HBRUSH>(
                SendMessageA(hwnd, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(hwnd)));
            if (!brush) brush = GetSysColorBrush(COLOR_BTNFACE);
            RECT r;
            GetClientRect(hwnd, &r);
            FillRect(dc, &r, brush);
            return TRUE;
        }
        case WM_NCDESTROY: {
            // The default handler runs first, and the record and its owned font go last. From here
            // on a DialogState pointer held further up the call stack is dead, for instance in
            // RunModal after a message that destroyed the dialog.
            LRESULT r = DefWindowProcA(hwnd, message, wParam, lParam);
            auto it = g_dialogs.find(hwnd);
            if (it != g_dialogs.end()) {
                FreeState(it->second);
                g_dialogs.erase(it);
            }
            return r;
        }
        default: return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

LRESULT CALLBACK DialogClassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefDlgProcA(hwnd, message, wParam, lParam);
}

// Dialog units are quarters of the average character width across and eighths of the font height
// down. With units of 6 by 13, x 7, y 7, cx 50, cy 14 becomes left 11, top 11, width 75 and height
// 23. The size is rounded apart from the position, so controls of equal template size stay equal
// wherever they stand.
RECT ToPixels(int x, int y, int cx, int cy, int unitX, int unitY) {
    int l = MulDiv(x, unitX, 4), t = MulDiv(y, unitY, 8);
    return RECT{l, t, l + MulDiv(cx, unitX, 4), t + MulDiv(cy, unitY, 8)};
}

// Builds the window hidden, then gives it its font, its controls and its default id, and only then
// sends WM_INITDIALOG, sets the focus and shows it. The procedure thus finds the controls in
// place. Null means no dialog is left, which includes one that program code destroyed on the way.
HWND CreateFromTemplate(HINSTANCE instance, const DialogTemplate* t, HWND parent, DLGPROC proc, LPARAM param,
                        bool modal) {
    EnsurePlatformInitialised();
    Sweep();
    if (!t) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    if (parent && !IsWindow(parent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    HFONT font = CreateTemplateFont(t);
    int unitX, unitY;
    BaseUnits(font, &unitX, &unitY);

    DWORD style = t->style;
    DWORD exStyle = t->exStyle;
    if (style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
    if (style & DS_CONTEXTHELP) exStyle |= WS_EX_CONTEXTHELP;
    // A dialog meant as a page inside another loses its caption and becomes a control parent, so
    // that CollectControls of the outer dialog descends into it and Tab runs through both.
    if (style & DS_CONTROL) {
        style &= ~static_cast<DWORD>(WS_CAPTION | WS_SYSMENU);
        exStyle |= WS_EX_CONTROLPARENT;
    }
    bool child = (style & WS_CHILD) != 0;
    RECT client = ToPixels(t->x, t->y, t->cx, t->cy, unitX, unitY);
    RECT frame{0, 0, client.right - client.left, client.bottom - client.top};
    // The template gives the size of the client area; this grows it by borders and caption to the
    // window size that CreateWindowExA expects.
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    int width = frame.right - frame.left, height = frame.bottom - frame.top;
    int x = client.left, y = client.top;
    // A child keeps its position relative to its parent. Other dialogs are centred on the screen
    // with DS_CENTER (width 300 on a 1024 screen gives x 362), offset from the client corner of
    // the owner's top-level window, or, with DS_ABSALIGN, left at screen coordinates.
    if (!child) {
        if (style & DS_CENTER) {
            x = (ScreenWidth() - width) / 2;
            y = (ScreenHeight() - height) / 2;
        } else if (parent && !(style & DS_ABSALIGN)) {
            POINT origin{0, 0};
            ClientToScreen(GetAncestor(parent, GA_ROOT), &origin);
            x += origin.x;
            y += origin.y;
        }
    }
    const char* className = t->className ? t->className : "#32770";
    // WS_VISIBLE is held back so that no half-built dialog appears; t->style is consulted again at
    // the end. Messages sent during this call arrive before the record and the procedure slot are
    // filled, so the dialog procedure does not see them.
    HWND dlg = CreateWindowExA(exStyle, className, t->caption ? t->caption : "",
                               style & ~static_cast<DWORD>(WS_VISIBLE), x, y, width, height, parent, nullptr, instance,
                               nullptr);
    if (!dlg) {
        if (font) DeleteObject(font);
        return nullptr;
    }
    DialogState& st = g_dialogs[dlg];
    // A window handle can be reused, so whatever an earlier dialog left under it is reset. The
    // reference st is used only until the first message is sent below.
    st = DialogState{};
    st.tmpl = t;
    st.proc = proc;
    st.modal = modal;
    SetWindowLongPtrA(dlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    SetWindowTemplateName(dlg, t->name);
    if (font) {
        SendMessageA(dlg, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        // Ownership is recorded after the message, because the default WM_SETFONT handling stores
        // the font as borrowed. Setting the field here also covers a window class that does not
        // pass WM_SETFONT on.
        if (DialogState* s = StateOf(dlg)) {
            s->font = font;
            s->ownsFont = true;
        }
    }
    // A class of the program that backs the template keeps its own font
    // answer (WM_GETFONT); the controls get the template's font either way.
    for (std::size_t i = 0; i < t->itemCount && IsWindow(dlg); ++i) {
        const DialogItemTemplate& item = t->items[i];
        DWORD itemStyle = item.style | WS_CHILD | (item.hidden ? 0 : WS_VISIBLE);
        DWORD itemExStyle = item.exStyle | WS_EX_NOPARENTNOTIFY;
        // The platform's dialogs draw the border of a list or an edit as a
        // sunken client edge, two pixels wide (the 3D look of its dialogs):
        // a list that keeps to whole rows is then cut inside that edge.
        const char* itemClass = item.className ? item.className : "Static";
        if ((itemStyle & WS_BORDER) &&
            (std::strcmp(itemClass, "ListBox") == 0 || std::strcmp(itemClass, "Edit") == 0)) {
            itemStyle &= ~static_cast<DWORD>(WS_BORDER);
            itemExStyle |= WS_EX_CLIENTEDGE;
        }
        RECT r = ToPixels(item.x, item.y, item.cx, item.cy, unitX, unitY);
        // The id travels in the menu argument, which for a child window is its control id. Only 16
        // bits are kept, so an id of -1 is passed as 65535.
        WORD id = static_cast<WORD>(item.id);
        HWND ctl = CreateWindowExA(itemExStyle, itemClass, item.text ? item.text : "", itemStyle, r.left, r.top,
                                   r.right - r.left, r.bottom - r.top, dlg,
                                   reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(id)), instance, nullptr);
        if (!ctl) {
            // With DS_NOFAILCREATE a control that cannot be created is simply left out. Otherwise
            // the whole dialog fails, and the error is set after DestroyWindow so that the
            // teardown cannot overwrite it.
            if (!(t->style & DS_NOFAILCREATE)) {
                DestroyWindow(dlg);
                SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
                return nullptr;
            }
            continue;
        }
        if (font) SendMessageA(ctl, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    if (!IsWindow(dlg)) return nullptr;
    // The dialog's default button is the template's default push button.
    if (DialogState* s0 = StateOf(dlg)) {
        std::vector<HWND> controls;
        CollectControls(dlg, &controls);
        for (HWND h : controls)
            if (ControlClassLower(h) == "button" && (StyleOf(h) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
                // The first match in tab order wins. It is stored before WM_INITDIALOG so that the
                // procedure can already query it or change it with DM_SETDEFID.
                s0->defId = GetDlgCtrlID(h);
                break;
            }
    }

    HWND first = FirstTabStop(dlg);
    // Nonzero asks for the focus to be set here; zero says the procedure has placed it itself. A
    // dialog without a procedure gets TRUE from the default handling.
    LRESULT wantsFocus = SendMessageA(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
    if (!IsWindow(dlg)) return nullptr;
    DialogState* s = StateOf(dlg);
    if (!s) return nullptr;
    bool show = modal || (t->style & WS_VISIBLE);
    if (wantsFocus) {
        first = FirstTabStop(dlg);  // WM_INITDIALOG may have changed the controls
        // Stored before ShowWindow, because the activation it causes goes through RestoreFocus,
        // which reads this field.
        if (first) s->savedFocus = first;
    }
    // The live window is returned rather than null, so that RunModal can still pick up the result
    // given to EndDialog; null would turn it into -1.
    if (s->ended) return dlg;  // EndDialog during WM_INITDIALOG: never shown
    if (show) {
        ShowWindow(dlg, SW_SHOWNORMAL);
        if (!IsWindow(dlg)) return nullptr;
        // Showing the dialog can run program code, so window, record and control are all looked up
        // afresh. Activation has often set the focus already, in which case a top-level dialog is
        // left as it is.
        if ((s = StateOf(dlg)) && wantsFocus && s->savedFocus && IsWindow(s->savedFocus)) {
            HWND focus = GetFocus();
            if (!focus || !IsChild(dlg, focus) || child) DlgSetFocus(s->savedFocus);
        }
    } else if (child && wantsFocus && first && IsWindowVisible(GetAncestor(dlg, GA_ROOT))) {
        // A child dialog without WS_VISIBLE is not shown here, but the focus is still handed over
        // when its top-level window is visible.
        DlgSetFocus(first);
    }
    return IsWindow(dlg) ? dlg : nullptr;
}

const DialogTemplate* FindTemplate(HINSTANCE instance, LPCSTR name) {
    const void* t = FindDialogResource(instance, name);
    if (!t) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return static_cast<const DialogTemplate*>(t);
}

// Returns the value given to EndDialog, or -1 when the dialog could not be created, was destroyed
// without ending, or was cut short by a quit message.
INT_PTR RunModal(HINSTANCE instance, const DialogTemplate* t, HWND owner, DLGPROC proc, LPARAM param) {
    if (owner && !IsWindow(owner)) owner = nullptr;
    // The top-level window is used because disabling just a child would leave the rest of the
    // owner open to input.
    HWND ownerTop = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
    HWND dlg = CreateFromTemplate(instance, t, ownerTop, proc, param, true);
    if (!dlg) return -1;
    bool disabled = false;
    // Only an owner that was enabled is disabled, and only then enabled again at the end. A nested
    // dialog on an owner the outer one already disabled must not release it early. This happens
    // after creation, so WM_INITDIALOG still runs with the owner enabled.
    if (ownerTop && IsWindowEnabled(ownerTop)) {
        EnableWindow(ownerTop, FALSE);
        disabled = true;
    }
    DialogState* st = StateOf(dlg);
    if (st && !st->ended) SetActiveWindow(dlg);
    MSG msg;
    // Each round looks the state up again, since the message just handled may have destroyed the
    // dialog. GetMessageA has no window filter, so other windows of the thread keep getting their
    // messages through this loop.
    while (IsWindow(dlg) && (st = StateOf(dlg)) && !st->ended) {
        if (!GetMessageA(&msg, nullptr, 0, 0)) {
            // The quit message ends the dialog: it is posted again for the
            // outer loop, and the dialog gets Cancel so that it can clean up.
            PostQuitMessage(static_cast<int>(msg.wParam));
            if (IsWindow(dlg)) {
                HWND cancel = GetDlgItem(dlg, IDCANCEL);
                SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
            }
            // If the Cancel command led to EndDialog, its result stands; otherwise the dialog is
            // ended here with -1.
            if ((st = StateOf(dlg)) && !st->ended) {
                st->ended = true;
                st->result = -1;
            }
            break;
        }
        if (!IsDialogMessageA(dlg, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    st = StateOf(dlg);
    // Read before DestroyWindow below, which erases the record through WM_NCDESTROY.
    INT_PTR result = st ? st->result : -1;
    // The owner is enabled before the dialog is hidden or destroyed. While disabled it could not
    // be activated, and the system might bring another window to the front instead.
    if (disabled && IsWindow(ownerTop)) EnableWindow(ownerTop, TRUE);
    if (IsWindow(dlg)) {
        ShowWindow(dlg, SW_HIDE);
        if (ownerTop && IsWindow(ownerTop)) SetActiveWindow(ownerTop);
        DestroyWindow(dlg);
    } else if (ownerTop && IsWindow(ownerTop)) {
        SetActiveWindow(ownerTop);
    }
    return result;
}

// Keeps a text on one line of the dump: quotes and backslashes get a backslash in front, and line
// breaks are written as \r and \n.
std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out + "\"";
}

void DumpTree(std::string& out, HWND parent, int depth) {
    for (HWND h = GetWindow(parent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        char cls[64] = {};
        GetClassNameA(h, cls, sizeof cls);
        char head[160];
        // The width argument pads an empty string, giving two blanks per level, so a child at
        // depth 1 starts like "  Button 1 ". Its quoted text, state and flags follow on the same
        // line, and its own children one level deeper.
        std::snprintf(head, sizeof head, "%*s%s %d ", depth * 2, "", cls, GetDlgCtrlID(h));
        out += head;
        out += Quote(WindowTextOf(h));
        std::string state = DescribeControl(h);
        if (!state.empty()) out += " " + state;
        out += IsWindowVisible(h) ? " visible" : " hidden";
        out += IsWindowEnabled(h) ? " enabled" : " disabled";
        if (GetFocus() == h) out += " focus";
        std::string name = GetWindowTemplateName(h);
        if (!name.empty()) out += " template=" + name;
        out += "\n";
        DumpTree(out, h, depth + 1);
    }
}

// Parses a whole number as GetDlgItemInt reads it: blanks around, a sign when signed.
bool ParseDialogInt(const std::string& text, bool isSigned, long long* out) {
    std::size_t i = 0, n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < n && text[i] == '-' && isSigned) {
        negative = true;
        ++i;
    } else if (i < n && text[i] == '+') {
        ++i;
    }
    if (i >= n || !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    long long v = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) {
        v = v * 10 + (text[i] - '0');
        // Checked after each digit, so v is at most 4294967295 before the next multiplication and
        // cannot overflow 64 bits however long the text is.
        if (v > 0xFFFFFFFFLL) return false;
        ++i;
    }
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i != n) return false;
    if (negative) v = -v;
    // The loop admits the full unsigned range, so the signed range needs its own test:
    // "4294967295" passes unsigned but fails signed.
    if (isSigned ? (v < INT_MIN || v > INT_MAX) : v > 0xFFFFFFFFLL) return false;
    *out = v;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Initialisation (from InitPlatformModules).

void InitDialogModule() {
    // After a reset the windows and the drawing objects are gone already.
    g_dialogs.clear();
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    // CS_GLOBALCLASS lets a dialog be created under any module's instance handle, whichever
    // instance a caller passes in.
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = DialogClassProc;
    // Reserves the per-window slots behind DWLP_DLGPROC and DWLP_MSGRESULT, which
    // CreateFromTemplate writes and DefDlgProcA reads. A program class that backs a template needs
    // the same extra bytes.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // A system colour used as a class brush is passed as its index plus one, so that colour 0 is
    // not mistaken for no brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    wc.lpszClassName = "#32770";
    RegisterClassExA(&wc);
    // The control classes have to exist before a template that names them is created, or
    // CreateFromTemplate fails on the first such item.
    RegisterButtonStaticScrollClasses();
    RegisterEditClass();
    RegisterListClasses();
    // Lets the window layer call back into this module: ShowDefaultFrame is its handler for focus
    // changes, which is how the default frame follows the focus without the dialog procedure's
    // help.
    DialogHooks hooks{};
    hooks.describeWindow = DescribeControl;
    hooks.focusChanged = ShowDefaultFrame;
    SetDialogHooks(hooks);
}

void SetCommonControlDescriber(std::string (*describe)(HWND hwnd)) { g_commonControlDescriber = describe; }

// ---------------------------------------------------------------------------
// Templates.

const DialogTemplate* FindDialogTemplate(const DialogTemplate* const* table, std::size_t count, LPCSTR name) {
    // A null entry in the table is skipped and the first match by id or name wins. The pointer
    // returned is the table's own.
    if (!table || !name) return nullptr;
    for (std::size_t i = 0; i < count; ++i)
        if (table[i] && ResourceNameMatches(name, table[i]->id, table[i]->name)) return table[i];
    return nullptr;
}

// ---------------------------------------------------------------------------
// Dialogs.

HWND WINAPI CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
    // A failed lookup passes null on, and CreateFromTemplate then returns null with the resource
    // error set.
    return CreateFromTemplate(instance, FindTemplate(instance, templateName), parent, proc, param, false);
}

HWND WINAPI CreateDialogIndirectParamA(HINSTANCE instance, const DialogTemplate* tmpl, HWND parent, DLGPROC proc,
                                       LPARAM param) {
    return CreateFromTemplate(instance, tmpl, parent, proc, param, false);
}

INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
    const DialogTemplate* t = FindTemplate(instance, templateName);
    // Stops before RunModal, leaving the error set by FindTemplate in place.
    if (!t) return -1;
    return RunModal(instance, t, owner, proc, param);
}

INT_PTR WINAPI DialogBoxIndirectParamA(HINSTANCE instance, const DialogTemplate* tmpl, HWND owner, DLGPROC proc,
                                       LPARAM param) {
    if (!tmpl) return -1;
    return RunModal(instance, tmpl, owner, proc, param);
}

// Only marks the dialog; the window still exists on return. RunModal destroys a modal one when its
// loop sees the mark, while a modeless one is just hidden and remains for the program to destroy.
// If called again before that, the later result replaces the earlier one.
BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
    DialogState* st = StateOf(dialog);
    if (!st) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    st->ended = true;
    st->result = result;
    // The loop may be blocked in GetMessageA and tests the mark only between messages, so without
    // a posted message it could sit there after the dialog had ended.
    if (st->modal)
        PostMessageA(dialog, WM_NULL, 0, 0);  // wakes the dialog's loop
    else
        ShowWindow(dialog, SW_HIDE);
    return TRUE;
}

// The dialog procedure sees the message first. Zero from it means not handled and leads to the
// default handling; nonzero means handled, and the actual answer is usually read from the
// DWLP_MSGRESULT slot.
LRESULT WINAPI DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(dialog)) return 0;
    // The window slot comes first, so a procedure installed later with SetWindowLongPtrA takes
    // effect. The record serves when the slot is empty.
    DLGPROC proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(dialog, DWLP_DLGPROC));
    if (!proc)
        if (DialogState* st = StateOf(dialog)) proc = st->proc;
    if (proc) {
        INT_PTR r = proc(dialog, message, wParam, lParam);
        // Returned as it is, even when 0, because CreateFromTemplate reads it as the answer about
        // the focus; the default handling would turn 0 into TRUE.
        if (message == WM_INITDIALOG) return r;
        if (r) {
            switch (message) {
                case WM_CTLCOLORMSGBOX:
                case WM_CTLCOLOREDIT:
                case WM_CTLCOLORLISTBOX:
                case WM_CTLCOLORBTN:
                case WM_CTLCOLORDLG:
                case WM_CTLCOLORSCROLLBAR:
                case WM_CTLCOLORSTATIC:
                case WM_COMPAREITEM:
                case WM_VKEYTOITEM:
                // For these messages the procedure's return value is itself the answer, such as a
                // brush or a comparison result, so the result slot is not consulted.
                case WM_CHARTOITEM: return r;
                default: return IsWindow(dialog) ? GetWindowLongPtrA(dialog, DWLP_MSGRESULT) : 0;
            }
        }
        // The procedure may have destroyed the dialog while handling the message.
        if (!IsWindow(dialog)) return 0;
    }
    return DefaultDialogHandling(dialog, message, wParam, lParam);
}

// TRUE means the message has been dealt with, either interpreted as dialog keyboard input or
// dispatched at the bottom, so the caller must not dispatch it again. FALSE means it is not for
// this dialog. A break out of the switch leads to the normal dispatch.
BOOL WINAPI IsDialogMessageA(HWND dialog, LPMSG msg) {
    if (!msg || !IsWindow(dialog)) return FALSE;
    HWND target = msg->hwnd;
    if (!Within(dialog, target)) return FALSE;
    DialogState* st = StateOf(dialog);
    switch (msg->message) {
        case WM_SYSCOMMAND:
            // The context-help button: the next click names the control. Taken
            // here so that a window of the program's own class gets it too.
            if (st && target == dialog && (msg->wParam & 0xFFF0) == SC_CONTEXTHELP) {
                st->contextHelp = true;
                return TRUE;
            }
            break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (st && st->contextHelp) {
                // Both flags are changed before the help message goes out, since its handler may
                // destroy the dialog and the record with it.
                st->contextHelp = false;
                st->eatButtonUp = true;
                SendHelp(dialog, ControlAt(dialog, msg->pt), msg->pt);
                return TRUE;
            }
            break;
        case WM_LBUTTONUP:
            if (st && st->eatButtonUp) {
                st->eatButtonUp = false;
                return TRUE;
            }
            break;
        case WM_KEYDOWN: {
            // The control gets the actual message along with the question, so it can claim one key
            // and leave others to the dialog.
            LRESULT code = SendMessageA(target, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
            if (!IsWindow(dialog)) return TRUE;
            if (code & DLGC_WANTMESSAGE) break;
            HWND focus = GetFocus();
            switch (msg->wParam) {
                case VK_TAB: {
                    // This leaves the inner switch, and the break after it leaves the outer one,
                    // so the control receives the Tab as an ordinary key.
                    if (code & DLGC_WANTTAB) break;
                    // If the focus is outside the dialog, null starts the search at the front, or
                    // at the back with Shift. A negative key state means the key is held down.
                    HWND next = GetNextDlgTabItem(dialog, Within(dialog, focus) ? focus : nullptr,
                                                  GetKeyState(VK_SHIFT) < 0);
                    if (next) DlgSetFocus(next);
                    return TRUE;
                }
                case VK_LEFT:
                case VK_UP:
                case VK_RIGHT:
                case VK_DOWN: {
                    if (code & DLGC_WANTARROWS) break;
                    if (!Within(dialog, focus) || focus == dialog) return TRUE;
                    bool previous = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
                    HWND next = GetNextDlgGroupItem(dialog, focus, previous);
                    // GetNextDlgGroupItem gives back the same control when the group has no other
                    // usable one; then nothing moves. A radio button reached by an arrow key is
                    // also clicked, so the selection follows the focus.
                    if (next && next != focus) {
                        DlgSetFocus(next);
                        if (IsWindow(next) && (SendMessageA(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON))
                            SendMessageA(next, BM_CLICK, 0, 0);
                    }
                    return TRUE;
                }
                case VK_RETURN: {
                    int id = IDOK;
                    // A focused push button takes Return itself. Otherwise the dialog's default id
                    // is used, and IDOK if there is none. The command is sent even when no control
                    // has that id, with a null handle.
                    if (Within(dialog, focus) && (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
                        id = GetDlgCtrlID(focus);
                    } else {
                        LRESULT d = SendMessageA(dialog, DM_GETDEFID, 0, 0);
                        if (HIWORD(d) == DC_HASDEFID) id = LOWORD(d);
                    }
                    HWND button = GetDlgItem(dialog, id);
                    if (button && !IsWindowEnabled(button)) {
                        MessageBeep(0);
                        return TRUE;
                    }
                    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
                    return TRUE;
                }
                case VK_ESCAPE: {
                    // Escape sends the Cancel command whether or not a Cancel button exists; only
                    // a disabled one blocks it.
                    HWND cancel = GetDlgItem(dialog, IDCANCEL);
                    if (cancel && !IsWindowEnabled(cancel)) {
                        MessageBeep(0);
                        return TRUE;
                    }
                    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                                 reinterpret_cast<LPARAM>(cancel));
                    return TRUE;
                }
                case VK_F1: {
                    POINT p;
                    GetCursorPos(&p);
                    SendHelp(dialog, Within(dialog, focus) && focus != dialog ? focus : nullptr, p);
                    return TRUE;
                }
                default: break;
            }
            break;
        }
        case WM_CHAR: {
            LRESULT code = SendMessageA(target, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
            if (code & DLGC_WANTMESSAGE) break;
            // The key-down message does the dialog's work for Tab, Return and Escape (27), so
            // their characters are dropped here unless the control asked for them.
            if (msg->wParam == '\t' && !(code & DLGC_WANTTAB)) return TRUE;
            if ((msg->wParam == '\r' || msg->wParam == 27) && !(code & DLGC_WANTALLKEYS)) return TRUE;
            // A letter without Alt counts as a mnemonic only when the control does not want
            // characters, so typing in an edit is left alone. Blanks and control characters are
            // excluded.
            if (!(code & DLGC_WANTCHARS) && msg->wParam > ' ' && HandleMnemonic(dialog, static_cast<char>(msg->wParam)))
                return TRUE;
            break;
        }
        case WM_SYSCHAR:
            // With Alt held the control's wishes are not asked. A letter no control claims is
            // dispatched on, so it can still reach the menu handling.
            if (HandleMnemonic(dialog, static_cast<char>(msg->wParam))) return TRUE;
            break;
        default: break;
    }
    TranslateMessage(msg);
    DispatchMessageA(msg);
    return TRUE;
}

LONG WINAPI GetDialogBaseUnits() {
    int cx, cy;
    BaseUnits(SystemFont(), &cx, &cy);
    // Width in the low word, height in the high word: a font 8 wide and 16 high gives 0x00100008.
    return MAKELONG(cx, cy);
}

BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect) {
    if (!rect || !IsWindow(dialog)) return FALSE;
    // Asked by message, so a window class that answers WM_GETFONT in its own way decides which
    // units apply.
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
    int cx, cy;
    BaseUnits(font ? font : SystemFont(), &cx, &cy);
    // Each edge is converted by itself, while ToPixels converts position and size. The two can
    // differ by a pixel: with a width unit of 6, edges 1 and 2 become 2 and 3, a width of 1, but
    // ToPixels turns x 1, cx 1 into a width of 2.
    rect->left = MulDiv(rect->left, cx, 4);
    rect->right = MulDiv(rect->right, cx, 4);
    rect->top = MulDiv(rect->top, cy, 8);
    rect->bottom = MulDiv(rect->bottom, cy, 8);
    return TRUE;
}

HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    if (!IsWindow(dialog)) return nullptr;
    std::vector<HWND> all;
    CollectControls(dialog, &all);
    if (all.empty()) return nullptr;
    auto stop = [](HWND h) { return Usable(h) && (StyleOf(h) & WS_TABSTOP); };
    int n = static_cast<int>(all.size());
    int at = -1;
    for (int i = 0; i < n; ++i)
        if (all[static_cast<std::size_t>(i)] == control) at = i;
    // A null control, or one not in the tab order list, starts the search at the first entry, or
    // at the last when going back.
    if (at < 0) {
        for (int k = 0; k < n; ++k) {
            HWND h = all[static_cast<std::size_t>(previous ? n - 1 - k : k)];
            if (stop(h)) return h;
        }
        return nullptr;
    }
    for (int k = 1; k <= n; ++k) {
        // The double modulo keeps the index in range when going back: from 0 of 4 it is (-1 % 4 +
        // 4) % 4 = 3. The last round, k equal to n, returns to the starting control, so a lone tab
        // stop is its own successor.
        int i = ((previous ? at - k : at + k) % n + n) % n;
        if (stop(all[static_cast<std::size_t>(i)])) return all[static_cast<std::size_t>(i)];
    }
    return nullptr;
}

// A group is a run of siblings from one with WS_GROUP up to the next that has it. With A
// (WS_GROUP), B, C and then OK (WS_GROUP), going forward from C wraps to A. If no sibling before
// the control has the style, the group begins at the first one.
HWND WINAPI GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
    if (!IsWindow(dialog) || !control || !IsChild(dialog, control)) return nullptr;
    HWND first = control;
    while (!(StyleOf(first) & WS_GROUP)) {
        HWND prev = GetWindow(first, GW_HWNDPREV);
        if (!prev) break;
        first = prev;
    }
    std::vector<HWND> group;
    for (HWND h = first; h; h = GetWindow(h, GW_HWNDNEXT)) {
        if (h != first && (StyleOf(h) & WS_GROUP)) break;
        group.push_back(h);
    }
    int n = static_cast<int>(group.size());
    int at = static_cast<int>(std::find(group.begin(), group.end(), control) - group.begin());
    for (int k = 1; k < n; ++k) {
        int i = ((previous ? at - k : at + k) % n + n) % n;
        if (Usable(group[static_cast<std::size_t>(i)])) return group[static_cast<std::size_t>(i)];
    }
    // Nothing else in the group can take input, so the control itself is the answer.
    return control;
}

// ---------------------------------------------------------------------------
// Dialog items.

HWND WINAPI GetDlgItem(HWND dialog, int id) {
    if (!IsWindow(dialog)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Only direct children are searched, so a control inside a nested page must be looked up
    // through that page. If an id occurs twice, the first in z-order is found.
    for (HWND h = GetWindow(dialog, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        if (GetDlgCtrlID(h) == id) return h;
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

BOOL WINAPI SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    HWND h = GetDlgItem(dialog, id);
    return h ? SetWindowTextA(h, text) : FALSE;
}

UINT WINAPI GetDlgItemTextA(HWND dialog, int id, LPSTR out, int size) {
    // The buffer is emptied first, so a caller that ignores the return value finds an empty string
    // when the control is missing.
    if (out && size > 0) out[0] = 0;
    HWND h = GetDlgItem(dialog, id);
    if (!h || !out || size <= 0) return 0;
    return static_cast<UINT>(GetWindowTextA(h, out, size));
}

BOOL WINAPI SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    // The longest text is "-2147483648", 11 characters and the terminator. The same bits read
    // differently by mode: 0xFFFFFFFF becomes "-1" signed and "4294967295" unsigned.
    char text[16];
    if (isSigned)
        std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    else
        std::snprintf(text, sizeof text, "%u", value);
    return SetDlgItemTextA(dialog, id, text);
}

UINT WINAPI GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    // The flag is what tells a real 0 from a missing control or a text that is not a number, as
    // all three return 0.
    if (translated) *translated = FALSE;
    HWND h = GetDlgItem(dialog, id);
    if (!h) return 0;
    char text[64];
    GetWindowTextA(h, text, sizeof text);
    long long v = 0;
    if (!ParseDialogInt(text, isSigned != FALSE, &v)) return 0;
    if (translated) *translated = TRUE;
    // A negative number comes back as its unsigned bit pattern, -5 as 4294967291; a caller that
    // asked for a signed value casts it back.
    return static_cast<UINT>(v);
}

LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND h = GetDlgItem(dialog, id);
    // A missing control also gives 0, which cannot be told from a control that answered 0.
    return h ? SendMessageA(h, message, wParam, lParam) : 0;
}

BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND h = GetDlgItem(dialog, id);
    if (!h) return FALSE;
    SendMessageA(h, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND dialog, int id) {
    HWND h = GetDlgItem(dialog, id);
    return h ? static_cast<UINT>(SendMessageA(h, BM_GETCHECK, 0, 0)) : 0;
}

BOOL WINAPI CheckRadioButton(HWND dialog, int first, int last, int check) {
    if (!IsWindow(dialog) || first > last) return FALSE;
    for (HWND h = GetWindow(dialog, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        int id = GetDlgCtrlID(h);
        // Goes by id, not by WS_GROUP: with 101 to 103 and check 102, 102 is set and the other two
        // are cleared. A check id outside the range clears them all. No click is sent.
        if (id >= first && id <= last) SendMessageA(h, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// Inspection.

bool IsDialogWindow(HWND hwnd) { return StateOf(hwnd) != nullptr; }

std::string DescribeControl(HWND control) {
    if (!IsWindow(control)) return std::string();
    // A nested dialog is recognised before the describers are tried. After that the first
    // describer with a non-empty answer wins, and an empty result means none of them described the
    // window.
    if (IsDialogWindow(control)) return "dialog";
    std::string s = DescribeButtonStaticScroll(control);
    if (s.empty()) s = DescribeEdit(control);
    if (s.empty()) s = DescribeList(control);
    if (s.empty() && g_commonControlDescriber) s = g_commonControlDescriber(control);
    return s;
}

std::string DumpDialog(HWND dialog) {
    if (!IsWindow(dialog)) return "(no such dialog)\n";
    std::string out = "dialog";
    std::string name = GetWindowTemplateName(dialog);
    if (!name.empty()) out += " " + name;
    char cls[64] = {};
    GetClassNameA(dialog, cls, sizeof cls);
    out += " class=" + std::string(cls) + " caption " + Quote(WindowTextOf(dialog));
    out += IsWindowVisible(dialog) ? " visible" : " hidden";
    out += IsWindowEnabled(dialog) ? " enabled" : " disabled";
    HWND focus = GetFocus();
    if (focus && (focus == dialog || IsChild(dialog, focus))) {
        char f[32];
        // The focus is given as a control id, with 0 standing for the dialog itself; nothing is
        // printed when the focus is elsewhere.
        std::snprintf(f, sizeof f, " focus=%d", focus == dialog ? 0 : GetDlgCtrlID(focus));
        out += f;
    }
    out += "\n";
    DumpTree(out, dialog, 1);
    return out;
}
