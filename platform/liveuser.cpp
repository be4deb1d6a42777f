/*
 * Answers the windowing layer's modal requests with real windows that a user works by mouse and
 * keyboard. AnswerModalLive picks the function for the kind of request. The message box and the
 * print, font and folder dialogs each pass a run struct on the stack through RunDialog to a dialog
 * procedure, and the answer is filled in after the dialog has ended with a result. The popup menu
 * runs a message loop of its own over a MenuTrack, which the menu's painting reaches through
 * g_track. Beside these stand the folder path helpers, the bars shown for minimized windows and
 * the saving of printed pages as PNG files.
 */
#include "platform/liveuser.h"

#include <strings.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/comdlg/commdlg.h"
#include "platform/comdlg/shellfolder.h"
#include "platform/comdlg/spooler.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/printdc.h"
#include "platform/kernel/winbase.h"
#include "platform/user/dialog.h"
#include "platform/user/listbox.h"
#include "platform/user/window_internal.h"

namespace {

// --- Shared pieces -------------------------------------------------------

constexpr DWORD kModalStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
constexpr const char* kFace = "MS Sans Serif";
constexpr int kPoints = 8;

// Runs a modal dialog of the given items; its result (EndDialog), or -1 when
// it cannot be made.
INT_PTR RunDialog(const char* name, const char* caption, short cx, short cy,
                  const std::vector<DialogItemTemplate>& items, HWND owner, DLGPROC proc, void* state) {
    // The template borrows the name, the caption and the items, so all of them must outlive the
    // call. They do, because the dialog call returns after the dialog has closed. The position 0,
    // 0 is provisional: RunOf centres the dialog.
    DialogTemplate t{name, kModalStyle, 0, 0, cx, cy, caption, kFace, kPoints, items.data(), items.size()};
    // An owner destroyed since the request was made is dropped, and the dialog then opens without
    // one.
    if (owner && !IsWindow(owner)) owner = nullptr;
    return DialogBoxIndirectParamA(nullptr, &t, owner, proc, reinterpret_cast<LPARAM>(state));
}

// Where a window of w x h goes to be centred on its owner as the owner is now
// (on the screen when it has none that shows), kept on the screen.
POINT CentredOnOwner(HWND window, int w, int h) {
    RECT area{0, 0, ScreenWidth(), ScreenHeight()};
    HWND owner = GetWindow(window, GW_OWNER);
    // A hidden or minimized owner gives no useful place to centre on, so the screen rectangle set
    // above stays in use.
    if (owner && IsWindowVisible(owner) && !IsIconic(owner)) GetWindowRect(owner, &area);
    // An owner from x = 100 to 500 and a window 200 wide give (100 + 500 - 200) / 2 = 200.
    int x = (area.left + area.right - w) / 2, y = (area.top + area.bottom - h) / 2;
    // The lower bound is applied last, so a window larger than the screen starts at 0 and keeps
    // its top-left corner in view. On a screen 640 wide, a width of 800 gives min(x, -160), then
    // 0.
    x = std::max(0, std::min(x, ScreenWidth() - w));
    y = std::max(0, std::min(y, ScreenHeight() - h));
    return POINT{x, y};
}

// The live dialogs open centred on their owner.
void CentreOnOwner(HWND dialog) {
    RECT r;
    GetWindowRect(dialog, &r);
    const POINT at = CentredOnOwner(dialog, r.right - r.left, r.bottom - r.top);
    SetWindowPos(dialog, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The state of a live dialog's run, handed over with WM_INITDIALOG.
template <class State>
State* RunOf(HWND dialog, UINT message, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // The pointer is kept in the dialog's own user slot, so nested dialogs do not share state.
        // A message that comes before WM_INITDIALOG finds no pointer there, which is why each
        // dialog procedure returns FALSE on a null run.
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        CentreOnOwner(dialog);
    }
    return reinterpret_cast<State*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

// --- Message box ---------------------------------------------------------

struct BoxRun {
    // Borrowed from the caller of AnswerBox, which waits while the box is open.
    const ModalRequest* request;
    // The ids in the order shown, left to right. The list is not empty, since BoxButtons falls
    // back to a lone OK.
    std::vector<int> buttons;
};

// The '&' marks the letter that works as the button's keyboard shortcut. The ids BoxButtons hands
// out all have a label here.
const char* ButtonLabel(int id) {
    switch (id) {
        case IDOK: return "OK";
        case IDCANCEL: return "Cancel";
        case IDABORT: return "&Abort";
        case IDRETRY: return "&Retry";
        case IDIGNORE: return "&Ignore";
        case IDYES: return "&Yes";
        case IDNO: return "&No";
        default: return "?";
    }
}

// The order matters twice: it is the order on screen, and the default-button flags count along it
// in BoxProc.
std::vector<int> BoxButtons(UINT flags) {
    switch (flags & MB_TYPEMASK) {
        case MB_OKCANCEL: return {IDOK, IDCANCEL};
        case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
        case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
        case MB_YESNO: return {IDYES, IDNO};
        case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
        default: return {IDOK};
    }
}

// The word standing for the box's icon ("" without one).
const char* IconWord(UINT flags) {
    // The empty word also serves as the test in LayoutBox for whether to leave room for an icon.
    switch (flags & MB_ICONMASK) {
        case MB_ICONHAND: return "Error";
        case MB_ICONQUESTION: return "Question";
        case MB_ICONEXCLAMATION: return "Warning";
        case MB_ICONASTERISK: return "Information";
        default: return "";
    }
}

// The box's icon is drawn, 32 x 32 pixels, as the platform draws its
// standard ones: a red disc with a white cross (error), a yellow triangle
// with a black "!" (warning), a blue disc with a white "i" (information) or
// "?" (question). The control keeps the word as its text, for whoever reads
// the window rather than looks at it.
constexpr int kIconSize = 32;

// Draws at the top-left corner of r in a fixed 32 x 32 size. The other two edges of r are not
// used.
void DrawBoxIcon(HDC dc, const RECT& r, UINT flags) {
    const UINT kind = flags & MB_ICONMASK;
    // A box without an icon still has the icon control, at zero size, so a request to draw it has
    // to end here.
    if (kind != MB_ICONHAND && kind != MB_ICONQUESTION && kind != MB_ICONEXCLAMATION && kind != MB_ICONASTERISK) return;
    const int x = r.left, y = r.top, s = kIconSize;
    const bool warning = kind == MB_ICONEXCLAMATION;
    const COLORREF fill = kind == MB_ICONHAND ? RGB(200, 32, 32) : warning ? RGB(250, 204, 20) : RGB(32, 88, 200);
    const COLORREF mark = warning ? RGB(0, 0, 0) : RGB(255, 255, 255);
    HBRUSH brush = CreateSolidBrush(fill);
    HPEN edge = CreatePen(PS_SOLID, 1, warning ? RGB(120, 96, 0) : RGB(64, 64, 64));
    // The previous brush and pen are kept so they can be put back before the new ones are deleted;
    // a GDI object must not be deleted while it is selected into a device context.
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, edge);
    if (warning) {
        // Measured from the icon's corner, the points are (16, 1), (31, 30) and (0, 30).
        const POINT triangle[] = {{x + s / 2, y + 1}, {x + s - 1, y + s - 2}, {x, y + s - 2}};
        Polygon(dc, triangle, 3);
    } else {
        Ellipse(dc, x, y, x + s, y + s);
    }
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(edge);
    DeleteObject(brush);

    HBRUSH ink = CreateSolidBrush(mark);
    // Fills a rectangle given relative to the icon's corner. As with FillRect, the right and
    // bottom edges are not painted.
    auto bar = [&](int left, int top, int right, int bottom) {
        RECT b{x + left, y + top, x + right, y + bottom};
        FillRect(dc, &b, ink);
    };
    if (kind == MB_ICONHAND) {
        // A cross of two diagonal strokes, three pixels wide.
        for (int i = 9; i < s - 9; ++i) {
            // The two bars of a row mirror each other: in row 9 they cover columns 8 to 10 and 21
            // to 23, and in row 22 they have changed sides.
            bar(i - 1, i, i + 2, i + 1);
            bar(s - i - 2, i, s - i + 1, i + 1);
        }
    } else if (warning) {
        bar(s / 2 - 2, 10, s / 2 + 2, 22);
        bar(s / 2 - 2, 24, s / 2 + 2, 28);
    } else if (kind == MB_ICONASTERISK) {
        bar(s / 2 - 2, 7, s / 2 + 2, 11);
        bar(s / 2 - 2, 13, s / 2 + 2, 25);
    } else {
        // A question mark: its hook, its stem and its dot.
        bar(11, 7, 21, 10);
        // Each piece of the hook and stem shares a row with the one before it (rows 9, 15 and 17),
        // so the figure has no gaps above its dot.
        bar(19, 9, 22, 16);
        bar(15, 15, 20, 18);
        bar(15, 17, 18, 21);
        bar(15, 23, 18, 26);
    }
    DeleteObject(ink);
}

// Places the text, the icon and the buttons in pixels, once the dialog's
// font is known, and sizes the box around them (centred).
void LayoutBox(HWND dialog, const BoxRun& run) {
    // These are pixels, unlike the dialog units of the templates. Text is measured in pixels, so
    // the whole box is laid out in them.
    constexpr int kMargin = 12, kGap = 8, kButtonWidth = 75, kButtonHeight = 23;
    HDC dc = GetDC(dialog);
    // The text must be measured in the font the dialog draws with, otherwise the lines would break
    // in other places than the measured height allows for.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(dialog, WM_GETFONT, 0, 0)));
    // The wrapping width is two thirds of the screen, held between 200 and 480: a screen 640 wide
    // gives 426, one of 1024 gives 480. DT_CALCRECT below then changes the rectangle to the size
    // the text really takes.
    RECT text{0, 0, std::max(200, std::min(480, ScreenWidth() * 2 / 3)), 0};
    const std::string& body = run.request->text;
    DrawTextA(dc, body.c_str(), static_cast<int>(body.size()), &text,
              DT_CALCRECT | DT_WORDBREAK | DT_LEFT | DT_NOPREFIX);
    SIZE icon{0, 0};
    if (*IconWord(run.request->flags)) icon = SIZE{kIconSize, kIconSize};
    SelectObject(dc, old);
    ReleaseDC(dialog, dc);

    // The text starts at 12 + 32 + 12 = 56 with an icon and at 12 without one.
    const int textLeft = kMargin + (icon.cx ? icon.cx + kMargin : 0);
    const int textWidth = std::max<int>(text.right - text.left, 1);
    // The row is at least as tall as the icon, so a single line of text cannot push the buttons up
    // into it.
    const int textHeight = std::max<int>(text.bottom - text.top, icon.cy);
    const int count = static_cast<int>(run.buttons.size());
    const int buttonsWidth = count * kButtonWidth + (count - 1) * kGap;
    // The wider of the two rows decides. With an icon, text 100 wide needs 56 + 100 + 12 = 168,
    // but three buttons need 241 + 24 = 265, so the box is 265 wide inside.
    const int width = std::max(textLeft + textWidth + kMargin, buttonsWidth + 2 * kMargin);
    const int height = kMargin + textHeight + kMargin + kButtonHeight + kMargin;
    MoveWindow(GetDlgItem(dialog, kLiveBoxIcon), kMargin, kMargin, icon.cx, icon.cy, FALSE);
    MoveWindow(GetDlgItem(dialog, kLiveBoxText), textLeft, kMargin, textWidth, textHeight, FALSE);
    int x = (width - buttonsWidth) / 2;
    for (int id : run.buttons) {
        MoveWindow(GetDlgItem(dialog, id), x, height - kMargin - kButtonHeight, kButtonWidth, kButtonHeight, FALSE);
        x += kButtonWidth + kGap;
    }
    RECT frame{0, 0, width, height};
    // The sizes so far are for the client area. This adds the frame and caption, using the styles
    // the dialog really has.
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongA(dialog, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(dialog, GWL_EXSTYLE)));
    const int w = frame.right - frame.left, h = frame.bottom - frame.top;
    // RunOf centred the dialog at its template size, so the place is worked out again for the
    // final size.
    const POINT at = CentredOnOwner(dialog, w, h);
    MoveWindow(dialog, at.x, at.y, w, h, FALSE);
}

INT_PTR CALLBACK BoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    BoxRun* run = RunOf<BoxRun>(dialog, message, lParam);
    if (!run) return FALSE;
    switch (message) {
        // The icon is an owner-drawn control: the dialog is asked to paint it, and the control's
        // id tells this request from others.
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (!item || item->CtlID != static_cast<UINT>(kLiveBoxIcon)) return FALSE;
            DrawBoxIcon(item->hDC, item->rcItem, run->request->flags);
            return TRUE;
        }
        case WM_INITDIALOG: {
            LayoutBox(dialog, *run);
            UINT def = (run->request->flags & MB_DEFMASK) / MB_DEFBUTTON2;  // 0, 1, 2
            // A default beyond the last button falls back to the last one: the third-button flag
            // on a Yes/No box gives min(2, 1) = 1, which is No.
            int focus = run->buttons[std::min<std::size_t>(def, run->buttons.size() - 1)];
            SendMessageA(dialog, DM_SETDEFID, static_cast<WPARAM>(focus), 0);
            SetFocus(GetDlgItem(dialog, focus));
            // FALSE tells the dialog manager that the focus is already set. TRUE would let it move
            // the focus to its own choice of control.
            return FALSE;
        }
        case WM_COMMAND: {
            int id = LOWORD(wParam);
            // Commands for buttons the box does not have are ignored, so Escape on a Yes/No box
            // leaves it open.
            bool has = std::find(run->buttons.begin(), run->buttons.end(), id) != run->buttons.end();
            // Escape and the close box give Cancel, or OK for a box with OK alone.
            if (id == IDCANCEL && !has && run->buttons.size() == 1 && run->buttons[0] == IDOK) {
                id = IDOK;
                has = true;
            }
            // The button's id itself becomes the result of RunDialog.
            if (has) EndDialog(dialog, id);
            return TRUE;
        }
        default: return FALSE;
    }
}

bool AnswerBox(const ModalRequest& request, ModalAnswer* answer) {
    BoxRun run{&request, BoxButtons(request.flags)};
    // The sizes of 1 x 1 are placeholders that LayoutBox replaces. The items hold pointers into
    // request.text. SS_NOPREFIX keeps an '&' in the message visible.
    std::vector<DialogItemTemplate> items = {
        {"Static", kLiveBoxIcon, IconWord(request.flags), SS_OWNERDRAW | SS_NOPREFIX, 0, 0, 1, 1},
        {"Static", kLiveBoxText, request.text.c_str(), SS_LEFT | SS_NOPREFIX, 0, 0, 1, 1},
    };
    // The first button opens the group and starts as the default. BoxProc moves the default later
    // with DM_SETDEFID when the flags ask for another one.
    for (std::size_t i = 0; i < run.buttons.size(); ++i)
        items.push_back(
            {"Button", run.buttons[i], ButtonLabel(run.buttons[i]),
             static_cast<DWORD>((i == 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP | (i == 0 ? WS_GROUP : 0)), 0,
             0, 1, 1});
    INT_PTR r = RunDialog("LIVEBOX", request.title.c_str(), 100, 40, items, request.owner, BoxProc, &run);
    // Button ids are positive, so both 0 and -1 mean that the box gave no answer.
    if (r <= 0) return false;
    answer->button = static_cast<int>(r);
    return true;
}

// --- Popup menu ----------------------------------------------------------

constexpr int kCheckColumn = 18, kArrowColumn = 16, kRowPad = 6, kSeparatorHeight = 8, kAccelGap = 16;

// One item as it was when its level opened; a later change to the menu does not show. A row's
// index is the item's position in the menu, which GetSubMenu and GetMenuItemID rely on.
struct MenuRow {
    UINT state = 0;  // MF_SEPARATOR, MF_POPUP, MF_GRAYED, MF_DISABLED, MF_CHECKED
    // The two sides of the tab in the item's text, as split by ReadMenu.
    std::string label, accel;
    RECT rect{};  // client coordinates
};

// One open menu window. Level 0 is the menu asked for, and each further level is the submenu
// opened from the one before it.
struct MenuLevel {
    HMENU menu = nullptr;
    HWND window = nullptr;
    std::vector<MenuRow> rows;
    // The highlighted row, or -1 while there is none.
    int hot = -1;
};

// Everything about one run of a popup menu. The input functions change it, and the loop in
// AnswerMenu ends once done is set.
struct MenuTrack {
    HWND owner = nullptr;
    std::vector<MenuLevel> levels;
    bool done = false;
    bool chosen = false;
    // With row, the place of the chosen item. Both count only when chosen is set.
    int level = 0;
    int row = -1;
    // pressedInside, start and moved together tell a deliberate release of the button from the end
    // of the click that opened the menu.
    bool pressedInside = false;
    POINT start{};
    bool moved = false;
};

// The menu now running, or null. A window procedure receives just a window handle, so this is its
// way to the rows. AnswerMenu saves the previous value and puts it back, so one menu can run
// inside another.
MenuTrack* g_track = nullptr;

// A row with a submenu counts as selectable; Choose opens it instead of ending the menu.
bool Selectable(const MenuRow& r) { return !(r.state & MF_SEPARATOR) && !(r.state & (MF_GRAYED | MF_DISABLED)); }

// Returns null for a window not listed, as when it is still being created or has just been taken
// off the list. The pointer holds until the list of levels changes.
MenuLevel* LevelOf(HWND window) {
    if (!g_track) return nullptr;
    for (MenuLevel& l : g_track->levels)
        if (l.window == window) return &l;
    return nullptr;
}

void PaintMenu(HWND window) {
    PAINTSTRUCT ps;
    // BeginPaint and EndPaint run even when no level is found; without them the window would stay
    // marked for painting and be asked again and again.
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_MENU));
    const MenuLevel* level = LevelOf(window);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    for (std::size_t i = 0; level && i < level->rows.size(); ++i) {
        const MenuRow& r = level->rows[i];
        if (r.state & MF_SEPARATOR) {
            // A dark line directly above a light one makes the separator look engraved.
            int y = (r.rect.top + r.rect.bottom) / 2;
            RECT line{r.rect.left + 2, y - 1, r.rect.right - 2, y};
            FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
            line = RECT{r.rect.left + 2, y, r.rect.right - 2, y + 1};
            FillRect(dc, &line, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
            continue;
        }
        bool hot = static_cast<int>(i) == level->hot;
        if (hot) FillRect(dc, &r.rect, GetSysColorBrush(COLOR_HIGHLIGHT));
        bool grey = (r.state & (MF_GRAYED | MF_DISABLED)) != 0;
        // Grey is tested first, so a disabled row keeps its grey text while it is highlighted.
        SetTextColor(dc, GetSysColor(grey ? COLOR_GRAYTEXT : hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
        // The label at the left and the accelerator at the right share this rectangle. ReadMenu
        // made it wide enough for the widest of each with a gap between them.
        RECT text{r.rect.left + kCheckColumn, r.rect.top, r.rect.right - kArrowColumn, r.rect.bottom};
        // The label is drawn with prefix handling, so '&' underlines a letter; the accelerator
        // text is drawn as it stands.
        DrawTextA(dc, r.label.c_str(), static_cast<int>(r.label.size()), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        if (!r.accel.empty())
            DrawTextA(dc, r.accel.c_str(), static_cast<int>(r.accel.size()), &text,
                      DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        COLORREF mark = GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
        int cy = (r.rect.top + r.rect.bottom) / 2;
        if (r.state & MF_CHECKED)
            for (int k = 0; k < 3; ++k) {
                // The short stroke of the tick runs down to the right, two pixels thick; the loop
                // below adds the long stroke upward from where it ends.
                SetPixel(dc, r.rect.left + 5 + k, cy - 1 + k, mark);
                SetPixel(dc, r.rect.left + 5 + k, cy + k, mark);
            }
        if (r.state & MF_CHECKED)
            for (int k = 0; k < 5; ++k) {
                SetPixel(dc, r.rect.left + 8 + k, cy + 1 - k, mark);
                SetPixel(dc, r.rect.left + 8 + k, cy + 2 - k, mark);
            }
        // The submenu arrow is four columns of 7, 5, 3 and 1 pixels, which makes a triangle
        // pointing right.
        if (r.state & MF_POPUP)
            for (int k = 0; k < 4; ++k)
                for (int y = cy - 3 + k; y <= cy + 3 - k; ++y) SetPixel(dc, r.rect.right - 10 + k, y, mark);
    }
    SelectObject(dc, oldFont);
    EndPaint(window, &ps);
}

LRESULT CALLBACK MenuWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: PaintMenu(window); return 0;
        // Reports the background as erased, since PaintMenu fills the whole client area itself.
        // Erasing first would add flicker.
        case WM_ERASEBKGND: return 1;
        // A click must not activate the menu window, so the owner's window stays the active one.
        case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
        default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

bool EnsureMenuClass() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    // Asks the class table itself and keeps no flag of its own, so the class is registered again
    // if it is ever gone.
    if (GetClassInfoExA(nullptr, kLiveMenuClass, &wc)) return true;
    // The query may have written to the struct, so it starts again from zero.
    wc = WNDCLASSEXA{};
    wc.cbSize = sizeof wc;
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = MenuWindowProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kLiveMenuClass;
    return RegisterClassExA(&wc) != 0;
}

// Takes a snapshot of the menu's items, stacks them from y = 0 and reports the client size they
// need.
std::vector<MenuRow> ReadMenu(HMENU menu, int* width, int* height) {
    std::vector<MenuRow> rows;
    // No menu window exists yet, so the text is measured on the screen's device context. The font
    // must be the one PaintMenu selects, or the columns would not fit.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    const int rowHeight = tm.tmHeight + kRowPad;
    int labelWidth = 0, accelWidth = 0, y = 0;
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        MenuRow r;
        r.state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        // A failed query returns all bits set, which would read as a separator with a submenu.
        // Such an item becomes a plain greyed row.
        if (r.state == static_cast<UINT>(-1)) r.state = MF_GRAYED;
        r.state &= MF_SEPARATOR | MF_POPUP | MF_GRAYED | MF_DISABLED | MF_CHECKED;
        // Item text longer than 255 characters is cut to fit.
        char text[256] = "";
        GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        std::string all = text;
        std::size_t tab = all.find('\t');
        // "Open\tCtrl+O" gives the label "Open" and the accelerator "Ctrl+O". Without a tab the
        // whole text is the label.
        r.label = all.substr(0, tab);
        if (tab != std::string::npos) r.accel = all.substr(tab + 1);
        int h = (r.state & MF_SEPARATOR) ? kSeparatorHeight : rowHeight;
        // The right edge is filled in after the loop, when the widest label and accelerator are
        // known.
        r.rect = RECT{0, y, 0, y + h};
        y += h;
        if (!(r.state & MF_SEPARATOR)) {
            RECT m{0, 0, 0, 0};
            DrawTextA(dc, r.label.c_str(), static_cast<int>(r.label.size()), &m, DT_CALCRECT | DT_SINGLELINE);
            labelWidth = std::max<int>(labelWidth, m.right - m.left);
            SIZE a{0, 0};
            GetTextExtentPoint32A(dc, r.accel.c_str(), static_cast<int>(r.accel.size()), &a);
            accelWidth = std::max<int>(accelWidth, a.cx);
        }
        rows.push_back(r);
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // With labels up to 80 wide and accelerators up to 40, the width is 18 + 80 + 16 + 40 + 16 =
    // 170. With no accelerator at all, the gap goes too and it is 114.
    int w = kCheckColumn + labelWidth + (accelWidth ? kAccelGap + accelWidth : 0) + kArrowColumn;
    for (MenuRow& r : rows) r.rect.right = w;
    *width = w;
    *height = std::max(y, 1);
    return rows;
}

// Opens a level of the menu with its top-left corner at the point, kept on
// the screen (to the left of `flipX` when it does not fit on the right).
bool OpenLevel(MenuTrack& t, HMENU menu, POINT at, int flipX) {
    MenuLevel level;
    level.menu = menu;
    int w = 0, h = 0;
    level.rows = ReadMenu(menu, &w, &h);
    RECT frame{0, 0, w, h};
    // The styles must match those given to CreateWindowExA below, or the client area would come
    // out smaller or larger than the rows.
    AdjustWindowRectEx(&frame, WS_POPUP | WS_BORDER, FALSE, WS_EX_TOOLWINDOW);
    int fw = frame.right - frame.left, fh = frame.bottom - frame.top;
    int x = at.x, y = at.y;
    // A submenu flips to the other side of its parent: 100 wide with flipX 502, it starts at 402.
    // The first level passes -1 and is moved left to end at the screen's edge.
    if (x + fw > ScreenWidth()) x = std::max(0, (flipX >= 0 ? flipX : ScreenWidth()) - fw);
    if (y + fh > ScreenHeight()) y = std::max(0, ScreenHeight() - fh);
    level.window = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kLiveMenuClass, "", WS_POPUP | WS_BORDER, x, y, fw,
                                   fh, t.owner, nullptr, nullptr, nullptr);
    if (!level.window) return false;
    // Adding a level can move the whole vector, so a reference to a level taken before this call
    // must not be used after it. OpenSubmenu makes this call its last step for that reason.
    t.levels.push_back(std::move(level));
    ShowWindow(t.levels.back().window, SW_SHOWNOACTIVATE);
    return true;
}

// Closes from the deepest level upward until keep levels are left; 0 closes the whole menu.
void CloseLevelsAbove(MenuTrack& t, std::size_t keep) {
    while (t.levels.size() > keep) {
        HWND w = t.levels.back().window;
        // The level leaves the list before its window is destroyed, so messages sent during the
        // destruction find no level for it.
        t.levels.pop_back();
        if (IsWindow(w)) DestroyWindow(w);
    }
}

void SetHot(MenuTrack& t, std::size_t level, int row) {
    MenuLevel& l = t.levels[level];
    // Mouse moves within one row end here and cause no repaint.
    if (l.hot == row) return;
    l.hot = row;
    InvalidateRect(l.window, nullptr, TRUE);
}

// Opens the submenu of the hot row of a level (closing any deeper level).
void OpenSubmenu(MenuTrack& t, std::size_t level) {
    MenuLevel& l = t.levels[level];
    if (l.hot < 0 || !(l.rows[static_cast<std::size_t>(l.hot)].state & MF_POPUP)) return;
    HMENU sub = GetSubMenu(l.menu, l.hot);
    // The right submenu is already open. Without this check each mouse move over the row would
    // close it and open it again.
    if (t.levels.size() > level + 1 && t.levels[level + 1].menu == sub) return;
    CloseLevelsAbove(t, level + 1);
    // A greyed row still closes the submenu of its neighbour but opens none. The reference l stays
    // valid here, since closing deeper levels does not move this one.
    if (!sub || !Selectable(l.rows[static_cast<std::size_t>(l.hot)])) return;
    RECT wr;
    GetWindowRect(l.window, &wr);
    // The submenu overlaps its parent by two pixels and starts level with the hot row. The last
    // argument below gives the same overlap when it opens on the left.
    POINT at{wr.right - 2, wr.top + t.levels[level].rows[static_cast<std::size_t>(l.hot)].rect.top};
    OpenLevel(t, sub, at, wr.left + 2);
}

// A disabled row or a separator does nothing and the menu stays open, a submenu row opens its
// submenu, and any other row ends the run with its place recorded.
void Choose(MenuTrack& t, std::size_t level, int row) {
    const MenuRow& r = t.levels[level].rows[static_cast<std::size_t>(row)];
    if (!Selectable(r)) return;
    if (r.state & MF_POPUP) {
        SetHot(t, level, row);
        OpenSubmenu(t, level);
        return;
    }
    t.chosen = true;
    t.done = true;
    t.level = static_cast<int>(level);
    t.row = row;
}

// The level and row under a point of the screen (row -1 on none).
bool HitMenu(const MenuTrack& t, POINT screen, std::size_t* level, int* row) {
    // Searches from the deepest level, because a submenu lies over part of its parent and must win
    // there.
    for (std::size_t i = t.levels.size(); i-- > 0;) {
        RECT wr;
        // A level whose window has been destroyed meanwhile is passed over.
        if (!GetWindowRect(t.levels[i].window, &wr)) continue;
        if (screen.x < wr.left || screen.x >= wr.right || screen.y < wr.top || screen.y >= wr.bottom) continue;
        POINT p = screen;
        ScreenToClient(t.levels[i].window, &p);
        *level = i;
        *row = -1;
        for (std::size_t k = 0; k < t.levels[i].rows.size(); ++k) {
            const RECT& r = t.levels[i].rows[k].rect;
            if (p.y >= r.top && p.y < r.bottom && p.x >= r.left && p.x < r.right) *row = static_cast<int>(k);
        }
        return true;
    }
    return false;
}

void MenuMouse(MenuTrack& t, const MSG& msg) {
    std::size_t level = 0;
    int row = -1;
    // The screen position of the message is used, since with the mouse captured its client
    // coordinates refer to the first level's window, whatever level the pointer is over.
    bool inside = HitMenu(t, msg.pt, &level, &row);
    bool down = msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN || msg.message == WM_LBUTTONDBLCLK ||
                msg.message == WM_RBUTTONDBLCLK || msg.message == WM_MBUTTONDOWN;
    bool up = msg.message == WM_LBUTTONUP || msg.message == WM_RBUTTONUP;
    // A small shift counts too: any difference from the opening point sets this for the rest of
    // the run.
    if (msg.message == WM_MOUSEMOVE && (msg.pt.x != t.start.x || msg.pt.y != t.start.y)) t.moved = true;
    if (!inside) {
        if (down) t.done = true;  // a click outside closes the menu
        return;
    }
    // The border of a menu window has no row and is treated like a separator: the highlight and
    // the open submenus stay as they are.
    const UINT state = row >= 0 ? t.levels[level].rows[static_cast<std::size_t>(row)].state : MF_SEPARATOR;
    if (!(state & MF_SEPARATOR)) {
        SetHot(t, level, row);
        // Over a plain row the levels below are closed. Over a submenu row one more level is
        // spared, so that OpenSubmenu can see whether it is already the right one. The row must be
        // made hot first, because OpenSubmenu works from the hot row.
        CloseLevelsAbove(t, level + 1 + ((state & MF_POPUP) ? 1 : 0));
        if (state & MF_POPUP) OpenSubmenu(t, level);
    }
    if (down) t.pressedInside = true;
    // The release of the click that opened the menu chooses nothing unless
    // the pointer went to an item.
    if (up && row >= 0 && (t.pressedInside || t.moved)) Choose(t, level, row);
}

// Moves the highlight of the deepest level, wrapping round at the ends. Separators are skipped but
// greyed rows are not. An empty level, or one of separators alone, is left as it is.
void StepHot(MenuTrack& t, int direction) {
    MenuLevel& l = t.levels.back();
    int n = static_cast<int>(l.rows.size());
    for (int k = 1; k <= n; ++k) {
        // Adding 2 * n keeps the dividend positive when going up. With four rows, Down from row 3
        // gives (3 + 1 + 8) % 4 = 0; with no hot row, Down starts at row 0 and Up at row 3.
        int row = ((l.hot < 0 ? (direction > 0 ? -1 : 0) : l.hot) + direction * k + 2 * n) % n;
        if (!(l.rows[static_cast<std::size_t>(row)].state & MF_SEPARATOR)) {
            SetHot(t, t.levels.size() - 1, row);
            return;
        }
    }
}

// The keys act on the deepest open level. Escape and Left go back one level at a time; on the
// first level Escape ends the menu and Left does nothing.
void MenuKey(MenuTrack& t, UINT vk) {
    std::size_t deepest = t.levels.size() - 1;
    MenuLevel& l = t.levels.back();
    switch (vk) {
        case VK_ESCAPE:
            if (deepest > 0)
                CloseLevelsAbove(t, deepest);
            else
                t.done = true;
            break;
        case VK_MENU: t.done = true; break;
        case VK_UP: StepHot(t, -1); break;
        case VK_DOWN: StepHot(t, 1); break;
        case VK_LEFT:
            if (deepest > 0) CloseLevelsAbove(t, deepest);
            break;
        case VK_RIGHT:
            if (l.hot >= 0 && (l.rows[static_cast<std::size_t>(l.hot)].state & MF_POPUP)) {
                OpenSubmenu(t, deepest);
                // The size shows whether a submenu really opened, which it does not for a greyed
                // row. If it did, its first row is highlighted so the keyboard can go on from
                // there.
                if (t.levels.size() > deepest + 1) StepHot(t, 1);
            }
            break;
        case VK_RETURN:
        case VK_SPACE:
            if (l.hot >= 0) {
                Choose(t, deepest, l.hot);
                // When Choose opened a submenu instead of ending the run, the highlight moves into
                // it, as with the Right key.
                if (!t.done && t.levels.size() > deepest + 1) StepHot(t, 1);
            }
            break;
        default: break;
    }
}

bool AnswerMenu(const ModalRequest& request, ModalAnswer* answer) {
    // A menu without items, or an invalid one, gives no answer.
    if (!EnsureMenuClass() || GetMenuItemCount(request.menu) <= 0) return false;
    MenuTrack t;
    // The owner is taken up to its top-level window, so the menu does not hang on a child control.
    t.owner = request.owner && IsWindow(request.owner) ? GetAncestor(request.owner, GA_ROOT) : nullptr;
    t.start = POINT{request.x, request.y};
    MenuTrack* outer = g_track;
    g_track = &t;
    if (!OpenLevel(t, request.menu, t.start, -1)) {
        g_track = outer;
        return false;
    }
    HWND top = t.levels[0].window;
    // Capturing the mouse brings clicks outside the menu to this loop as well, which is how
    // MenuMouse can close it.
    SetCapture(top);
    MSG msg;
    // The menu window can vanish while other messages are handled, for instance when its owner is
    // destroyed, so it is checked on each round.
    while (!t.done && IsWindow(top)) {
        if (!GetMessageA(&msg, nullptr, 0, 0)) {
            // This loop has used up the quit message, so it is posted again; otherwise the
            // program's main loop would not learn of it.
            PostQuitMessage(static_cast<int>(msg.wParam));  // for the outer loop
            break;
        }
        if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) {
            MenuMouse(t, msg);
        } else if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
            MenuKey(t, static_cast<UINT>(msg.wParam));
        } else if (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP || msg.message == WM_CHAR ||
                   msg.message == WM_SYSCHAR) {
            // The menu takes the keyboard while it is open.
        } else {
            // Painting, timers and the rest go on as usual, so the other windows stay alive behind
            // the menu.
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // Another window taking the mouse closes the menu.
        if (!t.done && GetCapture() != top) t.done = true;
    }
    bool chosen = t.chosen;
    int level = t.level, row = t.row;
    // The level could have been closed after the choice was made, so its index is checked before
    // use.
    chosen = chosen && level >= 0 && static_cast<std::size_t>(level) < t.levels.size();
    // The menu handle has to be read now, because closing the levels below empties the list.
    HMENU menu = chosen ? t.levels[static_cast<std::size_t>(level)].menu : nullptr;
    // The capture is given up only if the menu still holds it, so a window that took it over keeps
    // it.
    if (GetCapture() == top) ReleaseCapture();
    CloseLevelsAbove(t, 0);
    g_track = outer;
    if (!chosen) return false;
    // An item of the first level is answered by its position, an item of a submenu by its command
    // id with the position set to -1.
    if (level == 0) {
        answer->menuPosition = row;
    } else {
        answer->menuPosition = -1;
        answer->menuId = static_cast<UINT>(GetMenuItemID(menu, row));
    }
    return true;
}

// --- Print setup ---------------------------------------------------------

struct PrintRun {
    const ModalRequest* request = nullptr;
    // Filled in by OK in PrintProc, as is the orientation below.
    std::string printer;
    int orientation = DMORIENT_PORTRAIT;
};

// The orientation buttons follow the chosen printer: one without a choice
// shows its own orientation, greyed.
void ShowOrientation(HWND dialog, int orientation) {
    HWND list = GetDlgItem(dialog, kLivePrinterList);
    LRESULT sel = SendMessageA(list, LB_GETCURSEL, 0, 0);
    // With no row selected there is no printer, and both buttons are greyed.
    const FakePrinter* p = sel >= 0 ? FindFakePrinter(ListRowText(list, static_cast<int>(sel)).c_str()) : nullptr;
    bool choice = p && p->orientationSupported;
    if (p && !choice) orientation = PrinterDefaultDevMode(*p).dmOrientation;
    // An orientation of 0 means to leave the buttons as they are. A change of selection passes 0,
    // so the user's choice survives between printers that support one.
    if (orientation != 0)
        CheckRadioButton(dialog, kLivePortrait, kLiveLandscape,
                         orientation == DMORIENT_LANDSCAPE ? kLiveLandscape : kLivePortrait);
    EnableWindow(GetDlgItem(dialog, kLivePortrait), choice);
    EnableWindow(GetDlgItem(dialog, kLiveLandscape), choice);
}

INT_PTR CALLBACK PrintProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    PrintRun* run = RunOf<PrintRun>(dialog, message, lParam);
    if (!run) return FALSE;
    switch (message) {
        case WM_INITDIALOG: {
            HWND list = GetDlgItem(dialog, kLivePrinterList);
            for (const FakePrinter* p : FakePrinterList()) {
                // The row number comes from the list box itself, so the selection stays right
                // wherever the list puts the name.
                LRESULT row = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p->name.c_str()));
                if (strcasecmp(p->name.c_str(), run->request->startPrinter.c_str()) == 0)
                    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
            }
            ShowOrientation(dialog, run->request->startOrientation);
            return TRUE;
        }
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case kLivePrinterList:
                    if (HIWORD(wParam) == LBN_SELCHANGE) ShowOrientation(dialog, 0);
                    return TRUE;
                case IDOK: {
                    HWND list = GetDlgItem(dialog, kLivePrinterList);
                    LRESULT sel = SendMessageA(list, LB_GETCURSEL, 0, 0);
                    // Happens when the starting printer is not in the list and the user has picked
                    // none: the dialog stays open.
                    if (sel < 0) {
                        MessageBeep(MB_ICONEXCLAMATION);
                        return TRUE;
                    }
                    run->printer = ListRowText(list, static_cast<int>(sel));
                    // The button's state is read even when it is greyed, so a printer without a
                    // choice reports the orientation ShowOrientation set for it.
                    run->orientation = IsDlgButtonChecked(dialog, kLiveLandscape) == BST_CHECKED ? DMORIENT_LANDSCAPE
                                                                                                 : DMORIENT_PORTRAIT;
                    EndDialog(dialog, IDOK);
                    return TRUE;
                }
                case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
                default: return FALSE;
            }
        default: return FALSE;
    }
}

bool AnswerPrintSetup(const ModalRequest& request, ModalAnswer* answer) {
    PrintRun run;
    run.request = &request;
    // Positions and sizes are in dialog units, which follow the font. WS_GROUP on Portrait starts
    // the pair of radio buttons, and on OK it ends the pair.
    const std::vector<DialogItemTemplate> items = {
        {"Static", -1, "&Printer:", SS_LEFT, 7, 7, 100, 8},
        {"ListBox", kLivePrinterList, "", LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 7, 18, 180, 50},
        {"Button", -1, "Orientation", BS_GROUPBOX, 7, 72, 180, 40},
        {"Button", kLivePortrait, "P&ortrait", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 15, 84, 80, 10},
        {"Button", kLiveLandscape, "&Landscape", BS_AUTORADIOBUTTON, 15, 97, 80, 10},
        {"Button", IDOK, "OK", BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 80, 119, 50, 14},
        {"Button", IDCANCEL, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 137, 119, 50, 14},
    };
    if (RunDialog("LIVEPRINT", "Print Setup", 194, 140, items, request.owner, PrintProc, &run) != IDOK) return false;
    answer->printer = run.printer;
    answer->orientation = run.orientation;
    return true;
}

// --- Font dialog ---------------------------------------------------------

struct FontRun {
    const ModalRequest* request = nullptr;
    std::string face;
    int points = 0;
    int weight = FW_NORMAL;
    bool italic = false;
};

// Both limits belong to the range: with sizeMin 8 and sizeMax 12, a size of 12 is accepted and 13
// is not. The fixed range of 1 to 1638 applies first, whatever the flags say.
bool SizeOffered(const ModalRequest& r, int points) {
    if (points < 1 || points > 1638) return false;
    if (r.flags & CF_LIMITSIZE) return points >= r.sizeMin && points <= r.sizeMax;
    return true;
}

INT_PTR CALLBACK FontProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    FontRun* run = RunOf<FontRun>(dialog, message, lParam);
    if (!run) return FALSE;
    const ModalRequest& r = *run->request;
    switch (message) {
        case WM_INITDIALOG: {
            HWND list = GetDlgItem(dialog, kLiveFaceList);
            for (const FontFaceInfo& f : BuiltInFontFaces()) {
                if ((r.flags & CF_TTONLY) && !f.trueType) continue;
                LRESULT row = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.face.c_str()));
                if (!r.startFace.empty() && strcasecmp(f.face.c_str(), r.startFace.c_str()) == 0)
                    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
            }
            // When the starting face is empty or not listed, the first row is selected.
            if (SendMessageA(list, LB_GETCURSEL, 0, 0) < 0) SendMessageA(list, LB_SETCURSEL, 0, 0);
            int points = r.startPoints > 0 ? r.startPoints : 10;
            // A start size outside the limits is replaced by the smallest allowed: with a minimum
            // of 12, the default of 10 becomes 12.
            if ((r.flags & CF_LIMITSIZE) && !SizeOffered(r, points)) points = std::max(r.sizeMin, 1);
            SetDlgItemInt(dialog, kLiveSize, static_cast<UINT>(points), FALSE);
            HWND weight = GetDlgItem(dialog, kLiveWeight);
            // The order fixes the meaning of the index: 0 is Regular and 1 is Bold, both here and
            // when OK reads the selection back.
            SendMessageA(weight, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Regular"));
            SendMessageA(weight, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Bold"));
            // The weight is reduced to two values: 600 shows as Bold and 500 as Regular, and OK
            // returns FW_BOLD or FW_NORMAL instead of the exact starting weight.
            SendMessageA(weight, CB_SETCURSEL, r.startWeight >= 550 ? 1 : 0, 0);
            CheckDlgButton(dialog, kLiveItalic, r.startItalic ? BST_CHECKED : BST_UNCHECKED);
            return TRUE;
        }
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK: {
                    HWND list = GetDlgItem(dialog, kLiveFaceList);
                    LRESULT sel = SendMessageA(list, LB_GETCURSEL, 0, 0);
                    BOOL number = FALSE;
                    UINT points = GetDlgItemInt(dialog, kLiveSize, &number, FALSE);
                    // The cap keeps a huge unsigned number from turning negative in the cast to
                    // int; 100000 is still above the largest size, so it is refused. An empty size
                    // and a missing face end up here too.
                    if (sel < 0 || !number || !SizeOffered(r, static_cast<int>(std::min<UINT>(points, 100000)))) {
                        // A size the dialog does not offer: it stays open at the size.
                        MessageBeep(MB_ICONEXCLAMATION);
                        SetFocus(GetDlgItem(dialog, kLiveSize));
                        SendDlgItemMessageA(dialog, kLiveSize, EM_SETSEL, 0, -1);
                        return TRUE;
                    }
                    run->face = ListRowText(list, static_cast<int>(sel));
                    run->points = static_cast<int>(points);
                    run->weight = SendDlgItemMessageA(dialog, kLiveWeight, CB_GETCURSEL, 0, 0) == 1 ? FW_BOLD
                                                                                                    : FW_NORMAL;
                    run->italic = IsDlgButtonChecked(dialog, kLiveItalic) == BST_CHECKED;
                    EndDialog(dialog, IDOK);
                    return TRUE;
                }
                case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
                default: return FALSE;
            }
        default: return FALSE;
    }
}

bool AnswerChooseFont(const ModalRequest& request, ModalAnswer* answer) {
    FontRun run;
    run.request = &request;
    const std::vector<DialogItemTemplate> items = {
        {"Static", -1, "&Font:", SS_LEFT, 7, 7, 100, 8},
        {"ListBox", kLiveFaceList, "", LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 7, 18, 120, 82},
        {"Static", -1, "&Size:", SS_LEFT, 135, 7, 60, 8},
        {"Edit", kLiveSize, "", ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 135, 18, 40, 12},
        {"Static", -1, "&Weight:", SS_LEFT, 135, 36, 60, 8},
        {"ComboBox", kLiveWeight, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 135, 47, 62, 40},
        {"Button", kLiveItalic, "&Italic", BS_AUTOCHECKBOX | WS_TABSTOP, 135, 68, 60, 10},
        {"Button", IDOK, "OK", BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 90, 106, 50, 14},
        {"Button", IDCANCEL, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 147, 106, 50, 14},
    };
    // Cancel and a dialog that could not be made both leave the answer untouched.
    if (RunDialog("LIVEFONT", "Font", 204, 127, items, request.owner, FontProc, &run) != IDOK) return false;
    answer->face = run.face;
    answer->points = run.points;
    answer->weight = run.weight;
    answer->italic = run.italic;
    return true;
}

// --- Folder browser ------------------------------------------------------

constexpr char kUp[] = "..";

// current is the folder being listed and chosen is the one accepted by OK. The path in the edit
// may differ from both while the user types or clicks.
struct FolderRun {
    const ModalRequest* request = nullptr;
    std::string current;  // the folder whose subfolders the list shows
    std::string chosen;
    // Set while the program itself writes to the edit. The edit reports such a change like typing,
    // and without the flag a single click in the list would already open the folder.
    bool settingEdit = false;
};

void ListFolder(HWND dialog, FolderRun& run) {
    HWND list = GetDlgItem(dialog, kLiveFolderList);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    // The row for going up appears only where ParentFolderPath finds a parent, so it is missing at
    // a root.
    if (!ParentFolderPath(run.current).empty()) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kUp));
    WIN32_FIND_DATAA found{};
    HANDLE find = FindFirstFileA(JoinFolderPath(run.current, "*").c_str(), &found);
    // When the folder cannot be listed, the row for going up may still be there, so the user can
    // get out.
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        // The length is bounded by the buffer, so a name that fills it without a closing NUL is
        // still read correctly.
        std::string name(found.cFileName, strnlen(found.cFileName, sizeof found.cFileName));
        // Besides files, hidden folders are left out. The entry ".." is skipped because the row
        // for it was added above.
        if (name == "." || name == ".." || !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
            (found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN))
            continue;
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    } while (FindNextFileA(find, &found));
    FindClose(find);
}

void SetFolderEdit(HWND dialog, FolderRun& run, const std::string& path) {
    run.settingEdit = true;
    SetDlgItemTextA(dialog, kLiveFolderEdit, path.c_str());
    run.settingEdit = false;
}

// The folder a row of the list stands for.
std::string RowFolder(HWND dialog, const FolderRun& run, int row) {
    std::string name = ListRowText(GetDlgItem(dialog, kLiveFolderList), row);
    // The name is taken relative to the listed folder, not to the path in the edit. The first
    // click of a double click changes the edit, and the row must still mean the same folder.
    return name == kUp ? ParentFolderPath(run.current) : JoinFolderPath(run.current, name);
}

INT_PTR CALLBACK FolderProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    FolderRun* run = RunOf<FolderRun>(dialog, message, lParam);
    if (!run) return FALSE;
    switch (message) {
        case WM_INITDIALOG:
            SetFolderEdit(dialog, *run, run->current);
            ListFolder(dialog, *run);
            return TRUE;
        case WM_COMMAND: {
            int id = LOWORD(wParam), code = HIWORD(wParam);
            // A single click just shows the folder's path in the edit, and a double click also
            // lists its contents.
            if (id == kLiveFolderList && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
                LRESULT sel = SendDlgItemMessageA(dialog, kLiveFolderList, LB_GETCURSEL, 0, 0);
                if (sel < 0) return TRUE;
                std::string folder = RowFolder(dialog, *run, static_cast<int>(sel));
                SetFolderEdit(dialog, *run, folder);
                if (code == LBN_DBLCLK) {  // a double click opens the folder
                    run->current = folder;
                    ListFolder(dialog, *run);
                }
                return TRUE;
            }
            if (id == kLiveFolderEdit && code == EN_CHANGE && !run->settingEdit) {
                // A folder typed in the edit is listed at once.
                std::string typed = WindowTextOf(GetDlgItem(dialog, kLiveFolderEdit));
                // Text that is not yet an existing folder leaves the old list standing while the
                // user types on.
                if (typed != run->current && IsExistingFolder(typed)) {
                    run->current = typed;
                    ListFolder(dialog, *run);
                }
                return TRUE;
            }
            if (id == IDOK) {
                // The edit decides, not the list, so a typed path is accepted without being
                // selected there.
                std::string path = WindowTextOf(GetDlgItem(dialog, kLiveFolderEdit));
                if (!IsExistingFolder(path)) {
                    // No such folder: the browser stays open at the path, selected for typing anew.
                    MessageBeep(MB_ICONEXCLAMATION);
                    SetFocus(GetDlgItem(dialog, kLiveFolderEdit));
                    SendDlgItemMessageA(dialog, kLiveFolderEdit, EM_SETSEL, 0, -1);
                    return TRUE;
                }
                run->chosen = path;
                EndDialog(dialog, IDOK);
                return TRUE;
            }
            if (id == IDCANCEL) {
                EndDialog(dialog, IDCANCEL);
                return TRUE;
            }
            return FALSE;
        }
        default: return FALSE;
    }
}

bool AnswerBrowseFolder(const ModalRequest& request, ModalAnswer* answer) {
    FolderRun run;
    run.request = &request;
    std::error_code ec;
    // The form with an error code does not throw. If the working folder cannot be had, browsing
    // starts at ".".
    run.current = std::filesystem::current_path(ec).string();
    if (ec || run.current.empty()) run.current.assign(1, '.');
    const std::vector<DialogItemTemplate> items = {
        {"Static", kLiveFolderTitle, request.title.c_str(), SS_LEFT | SS_NOPREFIX, 7, 7, 220, 16},
        {"Static", -1, "F&older:", SS_LEFT, 7, 26, 100, 8},
        {"Edit", kLiveFolderEdit, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 7, 36, 220, 12},
        {"ListBox", kLiveFolderList, "", LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 7, 53, 220, 92},
        {"Button", IDOK, "OK", BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 120, 151, 50, 14},
        {"Button", IDCANCEL, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 177, 151, 50, 14},
    };
    if (RunDialog("LIVEFOLDER", "Browse for Folder", 234, 172, items, request.owner, FolderProc, &run) != IDOK)
        return false;
    answer->path = run.chosen;
    return true;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

// Works on the text of the path; an empty result means there is no parent. "C:\a\b" gives "C:\a",
// "C:\a" gives "C:\", "/usr" gives "/" and a bare "a" gives ".". "C:\" and "/" give the empty
// string.
std::string ParentFolderPath(const std::string& path) {
    std::string p = path.empty() ? std::string(".") : path;
    // The root of a drive or of the host has no parent.
    std::size_t rootLength = p.size() >= 2 && p[1] == ':' ? 2 + (p.size() > 2 && IsSeparator(p[2]) ? 1 : 0)
                             : IsSeparator(p[0])          ? 1
                                                          : 0;
    while (p.size() > rootLength && IsSeparator(p.back())) p.pop_back();
    if (p.size() <= rootLength) return std::string();
    std::size_t cut = p.find_last_of("/\\");
    std::string last = cut == std::string::npos ? p : p.substr(cut + 1);
    // The parent of a path ending in "." or ".." cannot be had by cutting the end off: that would
    // turn "../.." into "..", which lies below it. So ".." is added instead, and "." alone gives
    // "..".
    if (last == "." || last == "..") return JoinFolderPath(last == "." && cut == std::string::npos ? "" : p, "..");
    // Nothing but the root, or nothing at all, stands before the last name.
    if (cut == std::string::npos || cut + 1 <= rootLength) {
        if (rootLength == 0) return ".";
        std::string root = p.substr(0, rootLength);
        if (root.size() == 2) root += '\\';  // "E:" alone is the drive's root
        return root;
    }
    return p.substr(0, cut);
}

// Follows the separator the folder already uses: "C:\a" and "b" give "C:\a\b", "C:" gives "C:\b"
// and "/tmp" gives "/tmp/b". A folder with both kinds, or with neither, gets '/'.
std::string JoinFolderPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (IsSeparator(folder.back())) return folder + name;
    bool backslash = folder.find('\\') != std::string::npos || (folder.size() == 2 && folder[1] == ':');
    bool slash = folder.find('/') != std::string::npos;
    return folder + ((backslash && !slash) ? '\\' : '/') + name;
}

namespace {

constexpr int kMinimizedWidth = 160;

// The bar is owned by the window it stands for, and passes the user's actions on to that window.
LRESULT CALLBACK MinimizedProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = GetWindow(bar, GW_OWNER);
    switch (message) {
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONDBLCLK:
            // The bar restores, but for its close box.
            if (wParam != HTCLOSE) {
                // Posted and not sent, so the window acts on it after this procedure has returned.
                if (window) PostMessageA(window, WM_SYSCOMMAND, SC_RESTORE, 0);
                return 0;
            }
            // A press on the close box goes through the default handling, which turns it into a
            // WM_SYSCOMMAND; the case below hands that to the window.
            return DefWindowProcA(bar, message, wParam, lParam);
        case WM_SYSCOMMAND:
            if (window) PostMessageA(window, WM_SYSCOMMAND, wParam, 0);
            return 0;
        case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
        default: return DefWindowProcA(bar, message, wParam, lParam);
    }
}

}  // namespace

// Shows a caption-only bar for a minimized window at the bottom of the screen. Returns null when
// the class or the window cannot be made.
HWND OpenMinimizedBar(HWND window, int slot) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    if (!GetClassInfoExA(nullptr, kLiveMinimizedClass, &wc)) {
        wc = WNDCLASSEXA{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = MinimizedProc;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        // The class takes a system colour as a brush in the form of its index plus one.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
        wc.lpszClassName = kLiveMinimizedClass;
        if (!RegisterClassExA(&wc)) return nullptr;
    }
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    // With a client height of 0, the adjusted frame is as tall as the caption and borders alone.
    RECT frame{0, 0, kMinimizedWidth, 0};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    const int w = kMinimizedWidth, h = frame.bottom - frame.top;
    char title[256] = "";
    // The title is copied once, cut at 255 characters; a later change to the window's title does
    // not reach the bar from here.
    GetWindowTextA(window, title, sizeof title);
    // The slots run from the left: slot 2 starts at 2 * 160 = 320, and a negative slot is taken as
    // 0.
    HWND bar = CreateWindowExA(0, kLiveMinimizedClass, title, style, std::max(0, slot) * w, ScreenHeight() - h, w, h,
                               window, nullptr, nullptr, nullptr);
    if (bar) ShowWindow(bar, SW_SHOWNOACTIVATE);
    return bar;
}

// Goes straight to AnswerBox and drops the answer, because a box with OK alone has nothing to
// tell.
void ShowNoticeBoxLive(HWND owner, const std::string& title, const std::string& text) {
    ModalRequest request;
    request.kind = ModalKind::MessageBox;
    request.what = "box \"" + title + "\": \"" + text + "\"";
    request.owner = owner;
    request.title = title;
    request.text = text;
    request.flags = MB_OK | MB_ICONEXCLAMATION;
    ModalAnswer answer;
    AnswerBox(request, &answer);
}

void ShowHelpBoxLive(HWND owner, const std::string& text) { ShowNoticeBoxLive(owner, "Help", text); }

// Returns true once the user has made a choice. False covers a cancelled request as well as a
// window that could not be made, and no window opens while the layer is being reset.
bool AnswerModalLive(const ModalRequest& request, ModalAnswer* answer) {
    if (!answer || LayerResetting()) return false;
    switch (request.kind) {
        case ModalKind::MessageBox: return AnswerBox(request, answer);
        case ModalKind::PopupMenu: return AnswerMenu(request, answer);
        case ModalKind::PrintSetup: return AnswerPrintSetup(request, answer);
        case ModalKind::ChooseFont: return AnswerChooseFont(request, answer);
        case ModalKind::BrowseFolder: return AnswerBrowseFolder(request, answer);
    }
    return false;
}

// Writes the finished pages of ended print jobs as PNG files into the folder and returns how many
// were saved. The ids in saved carry over between calls, so a job is not written twice; with a
// null set each call writes all ended jobs again.
int SaveEndedPrintJobs(const std::string& folder, std::set<int>* saved) {
    int count = 0;
    bool folderMade = false;
    for (const PrintJobRecord& job : PrintJobs()) {
        if (job.state == JobState::Printing || (saved && saved->count(job.id))) continue;
        // The job is marked here even when it has no pages to write.
        if (saved) saved->insert(job.id);
        // A page still open at the end of the job is left out: three pages with the last one open
        // give 2.
        std::size_t pages = job.pages.size() - (job.pageOpen && !job.pages.empty() ? 1 : 0);
        for (std::size_t page = 0; page < pages; ++page) {
            if (!folderMade) {
                // The folder is made when the first page is due, so jobs without pages leave no
                // empty folder behind. One level is created, so the parent must exist.
                if (!IsExistingFolder(folder)) CreateDirectoryA(folder.c_str(), nullptr);
                folderMade = true;
            }
            char name[64];
            // Page numbers in the names start at 1: the first page of job 3 becomes
            // "job3-page1.png".
            std::snprintf(name, sizeof name, "job%d-page%zu.png", job.id, page + 1);
            count += SavePrintedPagePng(job, page, 1.0, JoinFolderPath(folder, name).c_str());
        }
    }
    return count;
}
