// The scripted user's dialog steps and inspectors (see dlgscript.h).
#include "platform/script/dlgscript.h"

#include <strings.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/script/script_internal.h"
#include "platform/user/listbox.h"
#include "platform/user/stdctl_internal.h"
#include "platform/user/window_internal.h"

namespace {

// One class, DialogStep, carries all of these, so the kind decides which of its fields count.
// Check reads "on" as the wanted state, while Scroll reads the same field as the direction; Select
// and DoubleSelect use either "row" or "value".
enum class Kind {
    Click,
    DoubleClick,
    RightClick,
    Type,
    Clear,
    Press,
    Check,
    Select,
    DoubleSelect,
    Scroll,
    Close,
    Help,
    Expect,
    Dump
};

bool IsList(HWND h) { return ControlClassLower(h) == "listbox"; }
bool IsCombo(HWND h) { return ControlClassLower(h) == "combobox"; }

// Begins the error messages, for example: control 1003 of "ListDlg".
std::string Name(const std::string& dialog, int id) {
    return "control " + std::to_string(id) + " of " + ScriptQuote(dialog);
}

// Searches the visible windows for a dialog by template name (child dialogs too).
HWND FindByTemplate(HWND parent, const std::string& ref) {
    // Goes depth first in window order and compares without regard to case. The parent itself is
    // not compared, and a hidden window is skipped together with everything below it.
    for (HWND h = GetWindow(parent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        if (!IsWindowVisible(h)) continue;
        if (strcasecmp(GetWindowTemplateName(h).c_str(), ref.c_str()) == 0) return h;
        if (HWND found = FindByTemplate(h, ref)) return found;
    }
    return nullptr;
}

// Takes two passes so that a direct child wins over a control with the same id deeper down: if the
// dialog and a child dialog both hold a control 5, the dialog's own is returned. Hidden controls
// are found too, which the "hidden" expectation needs.
HWND FindById(HWND parent, int id) {
    for (HWND h = GetWindow(parent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        if (GetDlgCtrlID(h) == id) return h;
    for (HWND h = GetWindow(parent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        if (HWND found = FindById(h, id)) return found;
    return nullptr;
}

// The dialog that handles a control's focus requests (the nearest dialog above it).
HWND OwningDialog(HWND control) {
    // Stops at the first window without WS_CHILD even if it is no dialog, since GetParent of such
    // a window would give its owner, a different window tree. The result can therefore be a plain
    // window, and Focus tells the two apart.
    for (HWND p = GetParent(control); p; p = GetParent(p)) {
        if (IsDialogWindow(p) || !(GetWindowLongA(p, GWL_STYLE) & WS_CHILD)) return p;
    }
    return nullptr;
}

// Tests the window and its parents up to the first one that is not a child window. Going on from
// there would reach the owner, which is normally disabled while a modal dialog is up, and every
// control of that dialog would then seem disabled.
bool EnabledChain(HWND h) {
    for (HWND p = h; p; p = (GetWindowLongA(p, GWL_STYLE) & WS_CHILD) ? GetParent(p) : nullptr)
        if (!IsWindowEnabled(p)) return false;
    return true;
}

// Gives class, id and text for the "found" half of an error message, for example: Button 1 "OK".
std::string Describe(HWND h) {
    char cls[64] = {};
    GetClassNameA(h, cls, sizeof cls);
    return std::string(cls) + " " + std::to_string(GetDlgCtrlID(h)) + " " + ScriptQuote(WindowTextOf(h));
}

// Posts a mouse action at a point of a window's client area after checking
// that a person could reach the window there.
bool Mouse(HWND target, POINT local, MouseAction action, const std::string& what, std::string* error) {
    if (!IsWindowVisible(target)) {
        *error = what + " is not visible";
        return false;
    }
    if (!EnabledChain(target)) {
        *error = what + " is disabled (or a window above it is)";
        return false;
    }
    // The hit test works on screen coordinates, so the point is converted first; "local" is kept
    // for the error message, where it matches the numbers in the script.
    POINT screen = local;
    ClientToScreen(target, &screen);
    HWND hit = WindowFromPoint(screen);
    // A hit on a child of the target counts as reaching it, so a control made of several windows
    // can be clicked through its parts. A window lying over the point makes the step fail and is
    // named in the message.
    if (hit != target && !IsChild(target, hit)) {
        *error = what + " cannot be reached at (" + std::to_string(local.x) + ", " + std::to_string(local.y) +
                 "): the point is on " + (hit ? Describe(hit) : std::string("nothing"));
        return false;
    }
    // The point is already in screen coordinates, so the step is given "screen" as its window and
    // not the target.
    MouseStep m;
    m.window = "screen";
    m.x = screen.x;
    m.y = screen.y;
    m.action = action;
    return m.Perform(error);
}

// A client rectangle starts at (0, 0), so right and bottom are the width and height: 75 by 23
// gives (37, 11).
POINT Centre(HWND h) {
    RECT r;
    GetClientRect(h, &r);
    return POINT{r.right / 2, r.bottom / 2};
}

// Posts a click at a screen point without the reach check (for the parts of a
// combo box's list, which opens only when the first click is handled).
void ScreenClick(POINT screen, MouseAction action) {
    // Nothing is reported back, so callers make their visible and enabled checks before they come
    // here.
    MouseStep m;
    m.window = "screen";
    m.x = screen.x;
    m.y = screen.y;
    m.action = action;
    std::string ignored;
    m.Perform(&ignored);
}

// Moves the focus in one of two ways. A standard dialog gets a posted request, so the focus
// changes only when the program handles it; for other windows it is set at once. A true result
// thus means that the focus has moved or was asked to move, and GetFocus may still give the old
// window.
bool Focus(HWND control, const std::string& what, std::string* error) {
    if (!IsWindowVisible(control) || !EnabledChain(control)) {
        *error = what + " cannot take the focus (hidden or disabled)";
        return false;
    }
    // Leaves a control that already has the focus alone, so its caret and selection stay as they
    // are and typed text goes in at the caret.
    if (GetFocus() == control) return true;
    HWND dialog = OwningDialog(control);
    if (!dialog) {
        *error = what + " is not in a dialog";
        return false;
    }
    if (IsDialogWindow(dialog) && ControlClassLower(dialog) == "#32770") {
        // TRUE in the last argument says that the first holds a window handle and not a direction.
        // The message is posted so that it lies in the queue ahead of the keys the caller posts
        // next; those then arrive after the focus has moved.
        PostMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
        return true;
    }
    // A window of the program's own class that holds controls need not know
    // WM_NEXTDLGCTL: the focus moves as the dialog manager moves it.
    if (SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageA(control, EM_SETSEL, 0, -1);
    // Takes effect before the function returns, unlike the posted request above. Clear relies on
    // telling the two cases apart.
    SetFocus(control);
    return true;
}

// The list a control's rows are in: a list box or combo box itself, or the
// one list box a control of the program's holds (the Table's); nullptr for
// a control without rows.
HWND RowsOf(HWND control) {
    if (IsList(control) || IsCombo(control)) return control;
    HWND found = nullptr;
    // Looks at direct children only and does not ask whether they are visible, so a hidden second
    // list box also makes the choice ambiguous.
    for (HWND h = GetWindow(control, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        if (!IsList(h)) continue;
        if (found) return nullptr;  // which of two lists is meant cannot be told
        found = h;
    }
    return found;
}

// "control 1003 of "ListDlg" is a Table, not a list" for a control without rows.
std::string NoRows(const std::string& what, HWND control) {
    char cls[64] = "";
    GetClassNameA(control, cls, sizeof cls);
    return what + " is a " + cls + " and holds no list of rows";
}

// Expects a window that came from RowsOf: whatever is not a combo box is sent the list box
// message.
int RowCount(HWND h) { return static_cast<int>(SendMessageA(h, IsCombo(h) ? CB_GETCOUNT : LB_GETCOUNT, 0, 0)); }

std::string RowText(HWND h, int row) { return ListRowText(h, row); }

// The match is exact, case included, and the first of several equal rows wins. Gives -1 when no
// row matches, as with an empty list.
int FindRow(HWND h, const std::string& text) {
    int n = RowCount(h);
    for (int i = 0; i < n; ++i)
        if (RowText(h, i) == text) return i;
    return -1;
}

// Holds names, ids and numbers but no window handles. Perform looks the windows up each time it
// runs, so a step can be made before its dialog exists.
class DialogStep : public ScriptStep {
public:
    Kind kind = Kind::Click;
    std::string dialog;
    // Stays kNoControl for steps about the dialog as a whole: close, dump, help without an id, and
    // the expectations open, closed and caption.
    int id = kNoControl;
    // Tells whether x and y were given. They are client coordinates of the control; without them
    // the click goes to its centre.
    bool at = false;
    int x = 0, y = 0;
    std::string value;  // text, key, expectation value
    std::string what;   // expectation
    // Chooses between finding the row by "value" and taking the number in "row".
    bool byText = false;
    // A row index from 0, except in the "rows" expectation, where it is the expected number of
    // rows.
    int row = 0;
    // The wanted state for Check; for Scroll, true means up or left and false means down or right.
    bool on = true;
    int times = 1;

    bool Perform(std::string* error) override;

private:
    bool PerformExpect(std::string* error);
    bool SelectRow(HWND control, bool twice, std::string* error);
};

// Turns a row into mouse clicks on the list. It computes where the row will be from the present
// state and posts everything in order, without waiting for the program to handle any of it.
bool DialogStep::SelectRow(HWND control, bool twice, std::string* error) {
    std::string what = Name(dialog, id);
    HWND rows = RowsOf(control);
    if (!rows) {
        *error = NoRows(what, control);
        return false;
    }
    // From here on "control" is the list inside, while "what" still names the control the script
    // asked for, so messages speak of the id in the script.
    control = rows;
    int count = RowCount(control);
    // A text that is not found gives -1 and so fails the same range test as a number that is too
    // large; the message then says which of the two was asked for.
    int target = byText ? FindRow(control, value) : row;
    if (target < 0 || target >= count) {
        *error = byText ? what + " has no row " + ScriptQuote(value)
                        : what + " has no row " + std::to_string(row) + " (" + std::to_string(count) + " rows)";
        return false;
    }
    if (IsList(control)) {
        RECT r;
        int top = 0;
        if (!ListRowRect(control, target, &r, &top)) {
            *error = what + " cannot show row " + std::to_string(target);
            return false;
        }
        // The scroll is only posted, and the click point is taken from r before it is handled. So
        // r has to describe the row as it lies once "top" is the first row shown, and the scroll
        // must be queued ahead of the click.
        if (top != static_cast<int>(SendMessageA(control, LB_GETTOPINDEX, 0, 0)))
            PostMessageA(control, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, top), 0);
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        if (!IsWindowVisible(control) || !EnabledChain(control)) {
            *error = what + " is hidden or disabled";
            return false;
        }
        POINT screen = p;
        ClientToScreen(control, &screen);
        ScreenClick(screen, twice ? MouseAction::Double : MouseAction::Left);
        return true;
    }
    if (IsCombo(control)) {
        // The first click on a row of a drop-down list picks it and closes the list, so there is
        // nothing left for a second one to hit.
        if (twice) {
            *error = what + " is a drop-down list: its rows take a single click";
            return false;
        }
        RECT drop;
        int top = 0, h = 13, rows = 1;
        // Asked for before the list is opened, because the opening click is merely posted and
        // there may be no list window to measure yet.
        if (!ComboDropGeometry(control, &drop, &top, &h, &rows)) {
            *error = what + " has no list";
            return false;
        }
        if (HWND open = ComboDropDown(control)) {
            // Already open: the rows are clicked where the list shows them.
            GetWindowRect(open, &drop);
            top = static_cast<int>(SendMessageA(open, LB_GETTOPINDEX, 0, 0));
            // Counts the whole rows between the two border lines: a list 132 high with rows of 13
            // shows (132 - 2) / 13 = 10. At least one row is assumed, or the downward loop below
            // would run until the target lay above the first row shown.
            rows = std::max(1, static_cast<int>(drop.bottom - drop.top - 2) / std::max(1, h));
        } else if (!Mouse(control, Centre(control), MouseAction::Left, what, error)) {
            // Mouse has already written the reason. When it succeeds, the click that opens the
            // list is in the queue ahead of the clicks on its rows.
            return false;
        }
        // The list opens below the field with a one-pixel border; its arrows
        // scroll one row per click.
        int arrow = std::min(ScrollArrowSize(), (drop.bottom - drop.top - 2) / 2);
        // The middle of the scroll bar, just inside the right border: with the right edge at 200
        // and a bar 16 wide, 200 - 1 - 8 = 191.
        int barX = drop.right - 1 - GetSystemMetrics(SM_CXVSCROLL) / 2;
        // "top" is this function's own count of where the list will stand; it is not read back
        // from the window. From top 5 to target 2 this posts three clicks on the upper arrow.
        while (target < top) {
            ScreenClick(POINT{barX, drop.top + 1 + arrow / 2}, MouseAction::Left);
            --top;
        }
        // Stops as soon as the target is the last row shown. With 10 rows shown from row 0 and
        // target 12, three clicks bring top to 3, and row 12 is then at position 9.
        while (target >= top + rows) {
            ScreenClick(POINT{barX, drop.bottom - 1 - arrow / 2}, MouseAction::Left);
            ++top;
        }
        // A third of the way across keeps the click on the row text and off the scroll bar;
        // downwards it is the middle of the row. At position 9 with rows of 13 that is 1 + 117 + 6
        // = 124 below the top of the list.
        POINT p{drop.left + 1 + (drop.right - drop.left - 2) / 3, drop.top + 1 + (target - top) * h + h / 2};
        ScreenClick(p, MouseAction::Left);
        return true;
    }
    *error = what + " is not a list box or combo box";
    return false;
}

bool DialogStep::Perform(std::string* error) {
    // Has to come before the lookup below: the expectation "closed" succeeds when the dialog is
    // not found, whereas the other steps fail then.
    if (kind == Kind::Expect) return PerformExpect(error);
    HWND dlg = FindScriptDialog(dialog, error);
    if (!dlg) return false;
    if (kind == Kind::Close) {
        // The name may have matched a child dialog, which has no close command of its own, so the
        // message goes to the top window around it.
        HWND root = GetAncestor(dlg, GA_ROOT);
        PostMessageA(root, WM_SYSCOMMAND, SC_CLOSE, 0);
        return true;
    }
    if (kind == Kind::Dump) {
        std::fputs(DumpDialog(dlg).c_str(), stdout);
        // Flushing puts the dump out at once, so it is not held in the buffer if the program stops
        // later.
        std::fflush(stdout);
        return true;
    }
    // Without an id, F1 goes to whatever has the focus. The step therefore insists that the focus
    // is in this dialog, or the help of some other window would open.
    if (kind == Kind::Help && id == kNoControl) {
        HWND focus = GetFocus();
        if (!focus || (focus != dlg && !IsChild(dlg, focus))) {
            *error = "the keyboard focus is not in " + ScriptQuote(dialog);
            return false;
        }
        return ScriptPostKeyChord("f1", error);
    }
    // Looks the dialog up again by name; "dlg" from above is still needed by the Help case, for
    // its top window.
    HWND control = FindScriptControl(dialog, id, error);
    if (!control) return false;
    std::string what = Name(dialog, id);
    switch (kind) {
        case Kind::Click:
        case Kind::DoubleClick:
        case Kind::RightClick: {
            POINT p = at ? POINT{x, y} : Centre(control);
            MouseAction a = kind == Kind::Click         ? MouseAction::Left
                            : kind == Kind::DoubleClick ? MouseAction::Double
                                                        : MouseAction::Right;
            return Mouse(control, p, a, what, error);
        }
        case Kind::Type:
            // The focus comes first, since the posted characters name no control and go to
            // whichever window has the focus when they are handled.
            if (!Focus(control, what, error)) return false;
            return ScriptPostText(value, error);
        case Kind::Clear:
            if (!Focus(control, what, error)) return false;
            // Selects the whole text so that the one Delete key removes it. When the focus was
            // only asked for by a posted message, the control does not have it yet; the dialog
            // manager then selects the text itself as it moves the focus in.
            if (GetFocus() == control) PostMessageA(control, EM_SETSEL, 0, -1);
            return ScriptPostKeyChord("delete", error);
        // "value" is the key as written in the script; it was tested when the line was parsed but
        // not converted, so it is decoded here.
        case Kind::Press:
            if (!Focus(control, what, error)) return false;
            return ScriptPostKeyChord(value, error);
        case Kind::Check: {
            if (ControlClassLower(control) != "button") {
                *error = what + " is not a button";
                return false;
            }
            LRESULT state = SendMessageA(control, BM_GETCHECK, 0, 0);
            // Already as wanted: no click, since that would flip the box. A box in the third,
            // indeterminate state counts as not checked, so "off" leaves it alone and "on" clicks
            // it.
            if ((state == BST_CHECKED) == on) return true;
            UINT type = static_cast<UINT>(GetWindowLongA(control, GWL_STYLE)) & BS_TYPEMASK;
            // Clicking a radio button sets it and never clears it; it is cleared by choosing
            // another button of its group.
            if (!on && (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON)) {
                *error = what + " is a radio button: a click cannot clear it";
                return false;
            }
            // Posts one click and does not read the state back. A later "checked" or "unchecked"
            // expectation can test the outcome.
            return Mouse(control, Centre(control), MouseAction::Left, what, error);
        }
        case Kind::Select:
        case Kind::DoubleSelect: return SelectRow(control, kind == Kind::DoubleSelect, error);
        case Kind::Scroll: {
            RECT r;
            GetClientRect(control, &r);
            std::string cls = ControlClassLower(control);
            // For a scroll bar control the whole client area is the bar; for a list box the left
            // and right edges are moved to the strip beside it. Mouse copes with such a point
            // outside the client area, as the frame still belongs to the same window.
            RECT bar = r;
            if (cls == "listbox") {
                bar.left = r.right;  // the bar is in the frame, right of the client area
                bar.right = r.right + GetSystemMetrics(SM_CXVSCROLL);
                if (!(GetWindowLongA(control, GWL_STYLE) & WS_VSCROLL)) {
                    *error = what + " has no scroll bar";
                    return false;
                }
            } else if (cls != "scrollbar") {
                *error = what + " is not a scroll bar or list box";
                return false;
            }
            // A list box is scrolled vertically here; a scroll bar control tells its direction by
            // its style. The words up and left are therefore the same to this code, and so are
            // down and right.
            bool vertical = cls == "listbox" || (GetWindowLongA(control, GWL_STYLE) & SBS_VERT);
            // On a short bar the two arrows share the length, so one is at most half of it: arrows
            // of 16 on a bar 20 long become 10.
            int arrow = std::min(ScrollArrowSize(), static_cast<int>(vertical ? r.bottom : r.right) / 2);
            bool up = on;
            // Aims at the middle of an arrow. For a list box with a client area of 100 by 80, a
            // bar 16 wide and arrows of 16, x is (100 + 116) / 2 = 108, and y is 8 for up or 80 -
            // 1 - 8 = 71 for down.
            POINT p = vertical ? POINT{(bar.left + bar.right) / 2, up ? arrow / 2 : r.bottom - 1 - arrow / 2}
                               : POINT{up ? arrow / 2 : r.right - 1 - arrow / 2, r.bottom / 2};
            // Each click goes through the full reach check. If one fails, the clicks before it
            // have already been posted.
            for (int i = 0; i < times; ++i)
                if (!Mouse(control, p, MouseAction::Left, what, error)) return false;
            return true;
        }
        case Kind::Help: {
            // F1 reaches a control through the focus, which static text, hidden and disabled
            // controls cannot take. Those go on to the pointer way below.
            bool takesFocus = !(SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_STATIC) && IsWindowVisible(control) &&
                              EnabledChain(control);
            if (takesFocus) {
                if (!Focus(control, what, error)) return false;
                return ScriptPostKeyChord("f1", error);
            }
            // Being disabled is no error here, since help can be asked for on a disabled control;
            // only a hidden one has no place to click.
            if (!IsWindowVisible(control)) {
                *error = what + " is not visible";
                return false;
            }
            HWND root = GetAncestor(dlg, GA_ROOT);
            // Puts the window into its "What's this?" mode, in which the next click asks for help.
            // It must be queued before the click, which would otherwise be an ordinary one.
            PostMessageA(root, WM_SYSCOMMAND, SC_CONTEXTHELP, 0);
            POINT screen = Centre(control);
            ClientToScreen(control, &screen);
            // Mouse would refuse a disabled control, so the click is posted without its checks.
            ScreenClick(screen, MouseAction::Left);
            return true;
        }
        // Close, Dump and Expect have returned before the switch and so need no case.
        default: break;
    }
    *error = "this step cannot be performed";
    return false;
}

// Reads the state once, as it is now, and does not wait for it to change. The tests run from the
// dialog as a whole to the control and then to its rows, each group needing one more lookup than
// the last.
bool DialogStep::PerformExpect(std::string* error) {
    if (what == "closed") {
        // Not finding the dialog is the success here, so the lookup's message goes to a string of
        // its own and not into the caller's error.
        std::string ignored;
        if (FindScriptDialog(dialog, &ignored)) {
            *error = "expected " + ScriptQuote(dialog) + " to be closed, but it is open";
            return false;
        }
        return true;
    }
    HWND dlg = FindScriptDialog(dialog, error);
    if (!dlg) return false;
    if (what == "open") return true;
    if (what == "caption") {
        std::string caption = WindowTextOf(dlg);
        if (caption != value) {
            *error = "expected the caption of " + ScriptQuote(dialog) + " to be " + ScriptQuote(value) + ", found " +
                     ScriptQuote(caption);
            return false;
        }
        return true;
    }
    HWND control = FindScriptControl(dialog, id, error);
    if (!control) return false;
    std::string name = Name(dialog, id);
    // Returns false so that it can stand as one arm of the conditionals below. A message reads:
    // expected control 5 of "Dlg" to read "a", found "b".
    auto fail = [&](const std::string& wanted, const std::string& found) {
        *error = "expected " + name + " " + wanted + ", found " + found;
        return false;
    };
    if (what == "text") {
        std::string t = WindowTextOf(control);
        return t == value ? true : fail("to read " + ScriptQuote(value), ScriptQuote(t));
    }
    if (what == "enabled" || what == "disabled") {
        // Asks about the control's own state, not about the windows above it as EnabledChain does:
        // a control in a disabled dialog can still count as enabled.
        bool enabled = IsWindowEnabled(control) != FALSE;
        return enabled == (what == "enabled") ? true : fail("to be " + what, enabled ? "enabled" : "disabled");
    }
    if (what == "visible" || what == "hidden") {
        // Unlike the enabled state, this depends on the parents too: a control in a hidden window
        // counts as hidden.
        bool visible = IsWindowVisible(control) != FALSE;
        return visible == (what == "visible") ? true : fail("to be " + what, visible ? "visible" : "hidden");
    }
    if (what == "checked" || what == "unchecked") {
        LRESULT state = SendMessageA(control, BM_GETCHECK, 0, 0);
        // The indeterminate state is not BST_CHECKED, so it passes as "unchecked".
        bool checked = state == BST_CHECKED;
        return checked == (what == "checked") ? true : fail("to be " + what, checked ? "checked" : "unchecked");
    }
    if (what == "focus") {
        HWND focus = GetFocus();
        return focus == control ? true : fail("to have the focus", focus ? Describe(focus) : std::string("no focus"));
    }
    if (what == "rows" || what == "row" || what == "selection" || what == "selected") {
        HWND rows = RowsOf(control);
        if (!rows) {
            *error = NoRows(name, control);
            return false;
        }
        // The four expectations about rows read the inner list from here on, while "name" keeps
        // the id from the script for the messages.
        control = rows;
    }
    if (what == "rows") {
        int n = RowCount(control);
        if (n == row) return true;
        *error = name + " has " + std::to_string(n) + (n == 1 ? " row" : " rows") + ", not " + std::to_string(row);
        return false;
    }
    if (what == "row") {
        std::string t = RowText(control, row);
        return t == value ? true
                          : fail("row " + std::to_string(row) + " to read " + ScriptQuote(value), ScriptQuote(t));
    }
    if (what == "selection" || what == "selected") {
        // Both messages give -1 when nothing is selected, so a "selection" step with row -1
        // expects just that.
        int sel = static_cast<int>(SendMessageA(control, IsCombo(control) ? CB_GETCURSEL : LB_GETCURSEL, 0, 0));
        if (what == "selection")
            return sel == row ? true : fail("to select row " + std::to_string(row), "row " + std::to_string(sel));
        std::string t = sel >= 0 ? RowText(control, sel) : std::string();
        // The test of sel keeps "no row selected" apart from a selected row with empty text; both
        // give an empty t, and only the second may match an empty value.
        return sel >= 0 && t == value
                   ? true
                   : fail("to select " + ScriptQuote(value), sel >= 0 ? ScriptQuote(t) : std::string("no row"));
    }
    *error = "unknown expectation " + ScriptQuote(what);
    return false;
}

// --- Parsing -------------------------------------------------------------------

bool ParseId(const std::string& word, int* id, std::string* error) {
    long v = 0;
    // On failure *id is left as it was, and the message names the word that was not a number.
    if (!ScriptParseNumber(word, &v)) {
        *error = "a control id must be a number, not " + ScriptQuote(word);
        return false;
    }
    *id = static_cast<int>(v);
    return true;
}

// Does the part the parsers share. The words start after the step's name, so w[0] is the dialog.
// minWords is also a switch: with 2 the second word must be an id, with 1 the id stays kNoControl.
// Surplus words are not noticed here, so the callers check the exact count.
std::unique_ptr<DialogStep> Make(Kind kind, const std::vector<std::string>& w, std::size_t minWords, const char* usage,
                                 std::string* error) {
    if (w.size() < minWords) {
        *error = std::string("expected: ") + usage;
        return nullptr;
    }
    auto s = std::make_unique<DialogStep>();
    s->kind = kind;
    s->dialog = w[0];
    if (minWords >= 2 && !ParseId(w[1], &s->id, error)) return nullptr;
    return s;
}

std::unique_ptr<ScriptStep> ParseClickKind(Kind kind, const char* usage, const std::vector<std::string>& w,
                                           std::string* error) {
    // Three words are refused too, as that would be an x without a y.
    if (w.size() != 2 && w.size() != 4) {
        *error = std::string("expected: ") + usage;
        return nullptr;
    }
    auto s = Make(kind, w, 2, usage, error);
    if (!s) return nullptr;
    if (w.size() == 4) {
        long x = 0, y = 0;
        if (!ScriptParseNumber(w[2], &x) || !ScriptParseNumber(w[3], &y)) {
            *error = std::string("expected: ") + usage;
            return nullptr;
        }
        s->at = true;
        s->x = static_cast<int>(x);
        s->y = static_cast<int>(y);
    }
    return s;
}

std::unique_ptr<ScriptStep> ParseClick(const std::vector<std::string>& w, std::string* e) {
    return ParseClickKind(Kind::Click, "click <dialog> <id> [<x> <y>]", w, e);
}
std::unique_ptr<ScriptStep> ParseDoubleClick(const std::vector<std::string>& w, std::string* e) {
    return ParseClickKind(Kind::DoubleClick, "dblclick <dialog> <id> [<x> <y>]", w, e);
}
std::unique_ptr<ScriptStep> ParseRightClick(const std::vector<std::string>& w, std::string* e) {
    return ParseClickKind(Kind::RightClick, "rclick <dialog> <id> [<x> <y>]", w, e);
}

std::unique_ptr<ScriptStep> ParseType(const std::vector<std::string>& w, std::string* error) {
    const char* usage = "type <dialog> <id> \"<text>\"";
    if (w.size() != 3) {
        *error = std::string("expected: ") + usage;
        return nullptr;
    }
    auto s = Make(Kind::Type, w, 2, usage, error);
    // Tests the text while the line is parsed, so a text that cannot be typed is reported before
    // any step runs.
    if (!s || !ScriptCheckText(w[2], error)) return nullptr;
    s->value = w[2];
    return s;
}

std::unique_ptr<ScriptStep> ParseClear(const std::vector<std::string>& w, std::string* error) {
    if (w.size() != 2) {
        *error = "expected: clear <dialog> <id>";
        return nullptr;
    }
    return Make(Kind::Clear, w, 2, "clear <dialog> <id>", error);
}

std::unique_ptr<ScriptStep> ParsePress(const std::vector<std::string>& w, std::string* error) {
    const char* usage = "press <dialog> <id> <key>";
    if (w.size() != 3) {
        *error = std::string("expected: ") + usage;
        return nullptr;
    }
    // The decoded key is not kept. The call is there to refuse an unknown key early; Perform works
    // from the text in "value".
    UINT vk;
    bool shift, ctrl, alt;
    if (!ScriptParseKey(w[2], &vk, &shift, &ctrl, &alt)) {
        *error = "unknown key " + ScriptQuote(w[2]);
        return nullptr;
    }
    auto s = Make(Kind::Press, w, 2, usage, error);
    if (!s) return nullptr;
    s->value = w[2];
    return s;
}

std::unique_ptr<ScriptStep> ParseCheck(const std::vector<std::string>& w, std::string* error) {
    const char* usage = "check <dialog> <id> [on|off]";
    if (w.size() != 2 && w.size() != 3) {
        *error = std::string("expected: ") + usage;
        return nullptr;
    }
    auto s = Make(Kind::Check, w, 2, usage, error);
    if (!s) return nullptr;
    // Without the third word "on" keeps its default, so a bare "check" means "check on".
    if (w.size() == 3) {
        std::string v = ScriptLower(w[2]);
        if (v != "on" && v != "off") {
            *error = std::string("expected: ") + usage;
            return nullptr;
        }
        s->on = v == "on";
    }
    return s;
}

std::unique_ptr<ScriptStep> ParseUncheck(const std::vector<std::string>& w, std::string* error) {
    if (w.size() != 2) {
        *error = "expected: uncheck <dialog> <id>";
        return nullptr;
    }
    auto s = Make(Kind::Check, w, 2, "uncheck <dialog> <id>", error);
    // There is no separate kind for this: "uncheck" gives the same step as "check" with "off".
    if (s) s->on = false;
    return s;
}

std::unique_ptr<ScriptStep> ParseSelectKind(Kind kind, const char* usage, const std::vector<std::string>& w,
                                            std::string* error) {
    // Four words are accepted only with "text" as the third, so a row whose text looks like a
    // number can be told from an index: 12 is a row number, text 12 is a row that reads 12.
    auto s = (w.size() == 3 || (w.size() == 4 && ScriptLower(w[2]) == "text")) ? Make(kind, w, 2, usage, error)
                                                                               : nullptr;
    if (!s) {
        // Make may have explained a bad id already, and that message is kept. This relies on the
        // error being empty on entry.
        if (error->empty()) *error = std::string("expected: ") + usage;
        return nullptr;
    }
    if (w.size() == 4) {
        s->byText = true;
        s->value = w[3];
        return s;
    }
    long row = 0;
    // A line that ends at the word "text" also arrives here with three words, and gets this
    // message because "text" is not a number.
    if (!ScriptParseNumber(w[2], &row) || row < 0) {
        *error = "a row is a number from 0 (or text \"<row text>\"), not " + ScriptQuote(w[2]);
        return nullptr;
    }
    s->row = static_cast<int>(row);
    return s;
}

std::unique_ptr<ScriptStep> ParseSelect(const std::vector<std::string>& w, std::string* e) {
    return ParseSelectKind(Kind::Select, "select <dialog> <id> <row> | select <dialog> <id> text \"<row text>\"", w, e);
}
std::unique_ptr<ScriptStep> ParseDoubleSelect(const std::vector<std::string>& w, std::string* e) {
    return ParseSelectKind(Kind::DoubleSelect,
                           "dblselect <dialog> <id> <row> | dblselect <dialog> <id> text \"<row text>\"", w, e);
}

std::unique_ptr<ScriptStep> ParseScroll(const std::vector<std::string>& w, std::string* error) {
    const char* usage = "scroll <dialog> <id> up|down [<times>]";
    if (w.size() != 3 && w.size() != 4) {
        *error = std::string("expected: ") + usage;
        return nullptr;
    }
    auto s = Make(Kind::Scroll, w, 2, usage, error);
    if (!s) return nullptr;
    std::string dir = ScriptLower(w[2]);
    if (dir != "up" && dir != "down" && dir != "left" && dir != "right") {
        *error = std::string("expected: ") + usage;
        return nullptr;
    }
    // Up with left, and down with right, make the same step; the bar itself decides the direction
    // when the step runs.
    s->on = dir == "up" || dir == "left";
    if (w.size() == 4) {
        long n = 0;
        // The range is tested on the long value, so the cast to int below cannot lose anything.
        if (!ScriptParseNumber(w[3], &n) || n < 1 || n > 1000) {
            *error = "the times of a scroll step are 1 to 1000, not " + ScriptQuote(w[3]);
            return nullptr;
        }
        s->times = static_cast<int>(n);
    }
    return s;
}

std::unique_ptr<ScriptStep> ParseClose(const std::vector<std::string>& w, std::string* error) {
    if (w.size() != 1) {
        *error = "expected: close <dialog>";
        return nullptr;
    }
    return Make(Kind::Close, w, 1, "close <dialog>", error);
}

std::unique_ptr<ScriptStep> ParseDump(const std::vector<std::string>& w, std::string* error) {
    if (w.size() != 1) {
        *error = "expected: dump <dialog>";
        return nullptr;
    }
    return Make(Kind::Dump, w, 1, "dump <dialog>", error);
}

std::unique_ptr<ScriptStep> ParseHelp(const std::vector<std::string>& w, std::string* error) {
    if (w.size() == 1) return Make(Kind::Help, w, 1, "help <dialog> [<id>]", error);
    // Passing 2 makes Make read the second word as an id. With one word the id stays kNoControl,
    // which Perform takes as help for the control that has the focus.
    if (w.size() == 2) return Make(Kind::Help, w, 2, "help <dialog> [<id>]", error);
    *error = "expected: help <dialog> [<id>]";
    return nullptr;
}

std::unique_ptr<ScriptStep> ParseExpect(const std::vector<std::string>& w, std::string* error) {
    const char* usage =
        "expect <dialog> <id> text \"<t>\" | enabled | disabled | checked | unchecked | visible | hidden | focus | "
        "rows <n> | row <i> \"<t>\" | selection <i> | selected \"<t>\"; expect <dialog> caption \"<t>\" | open | "
        "closed";
    auto s = std::make_unique<DialogStep>();
    s->kind = Kind::Expect;
    if (w.size() >= 2) {
        s->dialog = w[0];
        std::string what = ScriptLower(w[1]);
        // The forms about the whole dialog have a keyword where the others have an id, so they are
        // tried before the second word is read as a number. They also require the exact word
        // count; otherwise the line goes on to the id test and fails there.
        if ((what == "open" || what == "closed") && w.size() == 2) {
            s->what = what;
            return s;
        }
        if (what == "caption" && w.size() == 3) {
            s->what = what;
            s->value = w[2];
            return s;
        }
    }
    if (w.size() < 3 || !ParseId(w[1], &s->id, error)) {
        // Too few words get the usage line; with enough words, the message about the bad id is
        // kept, as it is more exact.
        if (error->empty() || w.size() < 3) *error = std::string("expected: ") + usage;
        return nullptr;
    }
    s->what = ScriptLower(w[2]);
    // Refers to the string inside the step, which stays in place while the branches below fill in
    // the other fields.
    const std::string& what = s->what;
    // Set by the branches that take a number. Each tests the keyword and word count first, so a
    // wrong keyword, a wrong count and a bad number all end in the usage message.
    long n = 0;
    if ((what == "text" || what == "selected") && w.size() == 4) {
        s->value = w[3];
    } else if ((what == "rows" || what == "selection") && w.size() == 4 && ScriptParseNumber(w[3], &n)) {
        s->row = static_cast<int>(n);
    } else if (what == "row" && w.size() == 5 && ScriptParseNumber(w[3], &n) && n >= 0) {
        s->row = static_cast<int>(n);
        s->value = w[4];
    } else if ((what == "enabled" || what == "disabled" || what == "checked" || what == "unchecked" ||
                what == "visible" || what == "hidden" || what == "focus") &&
               w.size() == 3) {
    } else {
        *error = std::string("expected: ") + usage;
        return nullptr;
    }
    return s;
}

// Joins words into a line in script form, quoting those that would not read back as one word:
// click, My Dlg and 5 become click "My Dlg" 5.
std::string Words(std::initializer_list<std::string> words) {
    std::string out;
    for (const std::string& w : words) {
        if (!out.empty()) out += ' ';
        // An empty word is quoted as well, or it would vanish from the line and the words after it
        // would move up.
        bool plain = !w.empty();
        for (char c : w)
            if (c == ' ' || c == '"' || c == '\\' || c == '\t') plain = false;
        out += plain ? w : ScriptQuote(w);
    }
    return out;
}

// Takes the step over, sets the line that describes it and hands it on. The caller's pointer is
// empty afterwards.
void Add(std::unique_ptr<DialogStep> s, const std::string& text) {
    s->text = text;
    ScriptAdd(std::move(s));
}

// Fills in the fields directly. The tests that Make and the parsers apply to script words are not
// made for steps from C++.
std::unique_ptr<DialogStep> New(Kind kind, const std::string& dialog, int id) {
    auto s = std::make_unique<DialogStep>();
    s->kind = kind;
    s->dialog = dialog;
    s->id = id;
    return s;
}

}  // namespace

// Ties each step word to its parser. The functions below write the same words into a step's text,
// so renaming one here means changing it there too.
void RegisterDialogScriptSteps() {
    RegisterScriptStep("click", ParseClick);
    RegisterScriptStep("dblclick", ParseDoubleClick);
    RegisterScriptStep("rclick", ParseRightClick);
    RegisterScriptStep("type", ParseType);
    RegisterScriptStep("clear", ParseClear);
    RegisterScriptStep("press", ParsePress);
    RegisterScriptStep("check", ParseCheck);
    RegisterScriptStep("uncheck", ParseUncheck);
    RegisterScriptStep("select", ParseSelect);
    RegisterScriptStep("dblselect", ParseDoubleSelect);
    RegisterScriptStep("scroll", ParseScroll);
    RegisterScriptStep("close", ParseClose);
    RegisterScriptStep("help", ParseHelp);
    RegisterScriptStep("expect", ParseExpect);
    RegisterScriptStep("dump", ParseDump);
}

// --- Steps from C++ ----------------------------------------------------------

void ScriptClick(const std::string& dialog, int id) {
    Add(New(Kind::Click, dialog, id), Words({"click", dialog, std::to_string(id)}));
}

void ScriptClickAt(const std::string& dialog, int id, int x, int y) {
    auto s = New(Kind::Click, dialog, id);
    s->at = true;
    s->x = x;
    s->y = y;
    // Words reads the function's own arguments and not s, so it does not matter whether s is moved
    // before or after the text is built.
    Add(std::move(s), Words({"click", dialog, std::to_string(id), std::to_string(x), std::to_string(y)}));
}

void ScriptDoubleClick(const std::string& dialog, int id) {
    Add(New(Kind::DoubleClick, dialog, id), Words({"dblclick", dialog, std::to_string(id)}));
}

void ScriptRightClick(const std::string& dialog, int id) {
    Add(New(Kind::RightClick, dialog, id), Words({"rclick", dialog, std::to_string(id)}));
}

void ScriptType(const std::string& dialog, int id, const std::string& text) {
    auto s = New(Kind::Type, dialog, id);
    s->value = text;
    Add(std::move(s), Words({"type", dialog, std::to_string(id), text}));
}

void ScriptClear(const std::string& dialog, int id) {
    Add(New(Kind::Clear, dialog, id), Words({"clear", dialog, std::to_string(id)}));
}

void ScriptPress(const std::string& dialog, int id, const std::string& key) {
    auto s = New(Kind::Press, dialog, id);
    s->value = key;
    Add(std::move(s), Words({"press", dialog, std::to_string(id), key}));
}

void ScriptCheck(const std::string& dialog, int id, bool on) {
    auto s = New(Kind::Check, dialog, id);
    s->on = on;
    // Written as "check" with on or off in both cases, so the text never uses the word "uncheck".
    Add(std::move(s), Words({"check", dialog, std::to_string(id), on ? "on" : "off"}));
}

void ScriptSelectRow(const std::string& dialog, int id, int row) {
    auto s = New(Kind::Select, dialog, id);
    s->row = row;
    Add(std::move(s), Words({"select", dialog, std::to_string(id), std::to_string(row)}));
}

void ScriptSelectRowText(const std::string& dialog, int id, const std::string& text) {
    auto s = New(Kind::Select, dialog, id);
    // Perform ignores "row" once this is set, and the word "text" in the line below marks the same
    // choice in script form.
    s->byText = true;
    s->value = text;
    Add(std::move(s), Words({"select", dialog, std::to_string(id), "text", text}));
}

void ScriptDoubleClickRow(const std::string& dialog, int id, int row) {
    auto s = New(Kind::DoubleSelect, dialog, id);
    s->row = row;
    Add(std::move(s), Words({"dblselect", dialog, std::to_string(id), std::to_string(row)}));
}

void ScriptDoubleClickRowText(const std::string& dialog, int id, const std::string& text) {
    auto s = New(Kind::DoubleSelect, dialog, id);
    s->byText = true;
    s->value = text;
    Add(std::move(s), Words({"dblselect", dialog, std::to_string(id), "text", text}));
}

void ScriptScroll(const std::string& dialog, int id, bool up, int times) {
    auto s = New(Kind::Scroll, dialog, id);
    s->on = up;
    // Zero or a negative number becomes one click. The text below is built from this corrected
    // number, so it agrees with what the step does.
    s->times = std::max(1, times);
    // The text first: the step is moved away as Add's argument.
    std::string text = Words({"scroll", dialog, std::to_string(id), up ? "up" : "down", std::to_string(s->times)});
    Add(std::move(s), text);
}

void ScriptClose(const std::string& dialog) { Add(New(Kind::Close, dialog, kNoControl), Words({"close", dialog})); }

void ScriptHelp(const std::string& dialog, int id) {
    Add(New(Kind::Help, dialog, id),
        id == kNoControl ? Words({"help", dialog}) : Words({"help", dialog, std::to_string(id)}));
}

void ScriptExpect(const std::string& dialog, int id, const std::string& what, const std::string& value, int row) {
    auto s = New(Kind::Expect, dialog, id);
    // PerformExpect compares with lower-case words, so the expectation is lowered here as
    // ParseExpect does it.
    s->what = ScriptLower(what);
    s->value = value;
    s->row = row;
    if (s->what == "rows" || s->what == "selection") s->value.clear();
    std::string text = id == kNoControl ? Words({"expect", dialog, what})
                                        : Words({"expect", dialog, std::to_string(id), what});
    // The number goes before the value, in the order ParseExpect reads them: dialog Dlg, id 5,
    // "row", value abc and row 2 give: expect Dlg 5 row 2 abc.
    if (s->what == "rows" || s->what == "selection" || s->what == "row") text += " " + std::to_string(row);
    if (!value.empty()) text += " " + Words({value});
    Add(std::move(s), text);
}

// --- Inspectors ----------------------------------------------------------------

HWND FindScriptDialog(const std::string& dialog, std::string* error) {
    std::string first;
    // ScriptFindWindow has the first say. The search by template name is tried only when it finds
    // nothing, so a window it knows by this name hides a dialog whose template has the same name.
    if (HWND h = ScriptFindWindow(dialog, &first)) return h;
    for (HWND top = GetTopWindow(nullptr); top; top = GetWindow(top, GW_HWNDNEXT)) {
        if (!IsWindowVisible(top)) continue;
        if (HWND h = FindByTemplate(top, dialog)) return h;
    }
    // The first lookup's own message is preferred when it gave one. A caller that only wants the
    // handle can pass no error string.
    if (error) *error = first.empty() ? "no window " + ScriptQuote(dialog) + " is open" : first;
    return nullptr;
}

HWND FindScriptControl(const std::string& dialog, int id, std::string* error) {
    // When the dialog is missing, its message is already in error and is passed on unchanged.
    HWND dlg = FindScriptDialog(dialog, error);
    if (!dlg) return nullptr;
    HWND h = FindById(dlg, id);
    if (!h && error) *error = ScriptQuote(dialog) + " has no control " + std::to_string(id);
    return h;
}

// A missing control and one without text both give an empty string; FindScriptControl tells them
// apart.
std::string ControlText(const std::string& dialog, int id) {
    HWND h = FindScriptControl(dialog, id);
    return h ? WindowTextOf(h) : std::string();
}

// False also when the control does not exist, so it does not prove that a control is there and
// disabled.
bool ControlEnabled(const std::string& dialog, int id) {
    HWND h = FindScriptControl(dialog, id);
    return h && IsWindowEnabled(h);
}

bool ControlVisible(const std::string& dialog, int id) {
    HWND h = FindScriptControl(dialog, id);
    return h && IsWindowVisible(h);
}

bool ControlHasFocus(const std::string& dialog, int id) {
    HWND h = FindScriptControl(dialog, id);
    return h && GetFocus() == h;
}

// Gives -1 for a missing control, otherwise the button's state as BM_GETCHECK reports it, so an
// indeterminate box is neither 0 nor 1.
int ControlChecked(const std::string& dialog, int id) {
    HWND h = FindScriptControl(dialog, id);
    return h ? static_cast<int>(SendMessageA(h, BM_GETCHECK, 0, 0)) : -1;
}

std::vector<std::string> ListRows(const std::string& dialog, int id) {
    std::vector<std::string> rows;
    HWND h = FindScriptControl(dialog, id);
    // Goes through RowsOf like the steps do, so a control that holds one list box can be named by
    // its own id. A missing control, one without rows and an empty list all give an empty result.
    if (h) h = RowsOf(h);
    if (!h) return rows;
    int n = RowCount(h);
    for (int i = 0; i < n; ++i) rows.push_back(RowText(h, i));
    return rows;
}

int ListSelection(const std::string& dialog, int id) {
    HWND h = FindScriptControl(dialog, id);
    if (h) h = RowsOf(h);
    // -1 stands for a missing control or one without rows, and is also what the list answers when
    // nothing is selected.
    if (!h) return -1;
    return static_cast<int>(SendMessageA(h, IsCombo(h) ? CB_GETCURSEL : LB_GETCURSEL, 0, 0));
}

std::string DialogCaption(const std::string& dialog) {
    HWND h = FindScriptDialog(dialog);
    return h ? WindowTextOf(h) : std::string();
}
