// The scripted user's steps for the common controls. Each names a dialog and
// a control id within it, as the dialog steps do (platform/script/dlgscript.h), and
// turns into the mouse input a person would give:
//   headerClick <window> <id> <item>           press and release in the item's middle
//   headerDrag <window> <id> <item> <width>    drag the item's right divider to left + width
//   selectTab <window> <id> <index or "label"> click in the middle of the tab
//   upDown <window> <id> -1|+1                 click the upper (-1) or lower (+1) arrow
//   treeExpand / treeCollapse <window> <id> "<A/B/C>"   click the item's button
//   treeSelect <window> <id> "<A/B/C>"         click the item's label
//   treeDoubleClick <window> <id> "<A/B/C>"    double click the item's label
//   listViewClick / listViewDoubleClick <window> <id> <row>   row -1: a point on no row
// A step whose control, item, tab or row does not exist fails with the
// control's description.
#include "platform/script/commonctl_script.h"

#include <cstdlib>

#include "platform/comctl/commonctl_inspect.h"
#include "platform/comctl/commonctl_internal.h"
#include "platform/comctl/treeview.h"
#include "platform/script/dlgscript.h"
#include "platform/script/script.h"
#include "platform/user/winstate_internal.h"

namespace {

using namespace commonctl;

// One value for each plain-text keyword. It serves as the template argument of Parse and as the
// run-time choice in ControlStep, so a new value needs its case in KeywordOf, ClassOf, Act and
// Add, and a line in RegisterCommonControlSteps.
enum class Kind {
    HeaderClick,
    HeaderDrag,
    SelectTab,
    UpDown,
    TreeExpand,
    TreeCollapse,
    TreeSelect,
    TreeDoubleClick,
    ListClick,
    ListDoubleClick
};

// These strings go into error messages and the step's text; they have to equal the ones registered
// in RegisterCommonControlSteps. The switch covers every enumerator, so the empty string after it
// is only for a value outside the enum.
const char* KeywordOf(Kind k) {
    switch (k) {
        case Kind::HeaderClick: return "headerClick";
        case Kind::HeaderDrag: return "headerDrag";
        case Kind::SelectTab: return "selectTab";
        case Kind::UpDown: return "upDown";
        case Kind::TreeExpand: return "treeExpand";
        case Kind::TreeCollapse: return "treeCollapse";
        case Kind::TreeSelect: return "treeSelect";
        case Kind::TreeDoubleClick: return "treeDoubleClick";
        case Kind::ListClick: return "listViewClick";
        case Kind::ListDoubleClick: return "listViewDoubleClick";
    }
    return "";
}

// The default stands for the four tree kinds. A new kind for another control needs its own case,
// or Perform would demand a tree view for it.
const char* ClassOf(Kind k) {
    switch (k) {
        case Kind::HeaderClick:
        case Kind::HeaderDrag: return WC_HEADERA;
        case Kind::SelectTab: return WC_TABCONTROLA;
        case Kind::UpDown: return UPDOWN_CLASSA;
        case Kind::ListClick:
        case Kind::ListDoubleClick: return WC_LISTVIEWA;
        default: return WC_TREEVIEWA;
    }
}

// One class serves all kinds: Parse fills the fields, Perform finds and checks the control, and
// Act turns the target into mouse input. Control, item and row are looked up only when the step is
// performed, so a step can be added before its window exists. Success means that the input was
// handed over, not that the control reacted to it.
class ControlStep : public ScriptStep {
public:
    Kind kind = Kind::HeaderClick;
    std::string window;
    int id = 0;
    std::string target;  // item, index, label, path or row
    long number = 0;     // the target as a number when it is one
    bool isNumber = false;
    // Used by HeaderDrag only: the wanted width in pixels, measured from the item's left edge.
    long width = 0;

    bool Perform(std::string* error) override {
        HWND control = FindScriptControl(window, id, error);
        if (!control) return false;
        char name[32] = "";
        GetClassNameA(control, name, sizeof name);
        // This has to come before Act, whose inspectors and messages are meant for one control
        // class each.
        if (std::string(name) != ClassOf(kind)) {
            *error = "control " + std::to_string(id) + " is a \"" + name + "\", not a \"" + ClassOf(kind) + "\"";
            return false;
        }
        // A person could not click such a control, so the step fails instead of sending input to
        // that spot.
        if (!IsWindowVisible(control) || !IsWindowEnabled(control)) {
            *error = "control " + std::to_string(id) + " is hidden or disabled: " + DescribeCommonControl(control);
            return false;
        }
        std::string why;
        // Act gives just the reason; the control's description is added here once, so each of its
        // failures shows the state the control was in.
        if (!Act(control, &why)) {
            *error = why + "; control " + std::to_string(id) + ": " + DescribeCommonControl(control);
            return false;
        }
        return true;
    }

private:
    // Converts a copy of the client point to screen coordinates. Only the screen point is passed
    // on, not the control, so the point has to lie on a part of the control that can be reached.
    static void Post(HWND control, UINT message, POINT client) {
        POINT screen = client;
        ClientToScreen(control, &screen);
        ScriptPostMouse(message, screen);
    }
    // The move comes first, as with a real pointer. A double click gives move, down, up, down, up
    // in all, with no move between the two presses.
    static void Click(HWND control, POINT p, bool twice) {
        Post(control, WM_MOUSEMOVE, p);
        Post(control, WM_LBUTTONDOWN, p);
        Post(control, WM_LBUTTONUP, p);
        if (twice) {
            // The mark applies to the next press, so it belongs between the first release and the
            // second press.
            winstate::MarkNextDownAsSecondClick();
            Post(control, WM_LBUTTONDOWN, p);
            Post(control, WM_LBUTTONUP, p);
        }
    }
    // Integer division drops the half: left 10 and right 25 give x = 17.
    static POINT Middle(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

    // Every failing path returns before the first Post, so a failed step leaves no half-finished
    // click or drag behind.
    bool Act(HWND control, std::string* why) {
        switch (kind) {
            case Kind::HeaderClick:
            case Kind::HeaderDrag: {
                std::vector<HeaderItemInfo> items = InspectHeader(control);
                // The range is tested on the signed number before the cast; a negative one would
                // otherwise become a huge index.
                if (!isNumber || number < 0 || number >= static_cast<long>(items.size())) {
                    *why = "the header has no item " + target;
                    return false;
                }
                const RECT& r = items[static_cast<std::size_t>(number)].rect;
                if (kind == Kind::HeaderClick) {
                    // At a width of 10 the middle is 5 pixels from both edges; in a narrower item
                    // the click would come closer to a divider, where a press can start a resize.
                    if (r.right - r.left < 10) {
                        *why = "header item " + target + " is too narrow to click away from its dividers";
                        return false;
                    }
                    Click(control, Middle(r), false);
                    return true;
                }
                // The press is exactly on the right edge and the release at left + width, so the
                // pointer travels just the change in width. An item from 100 to 150 dragged to
                // width 80 is pressed at 150 and released at 180.
                POINT from{r.right, (r.top + r.bottom) / 2};
                POINT to{r.left + static_cast<LONG>(width), from.y};
                Post(control, WM_MOUSEMOVE, from);
                Post(control, WM_LBUTTONDOWN, from);
                // The move with the button held has to come before the release, since it is what
                // makes this a drag.
                Post(control, WM_MOUSEMOVE, to);
                Post(control, WM_LBUTTONUP, to);
                return true;
            }
            case Kind::SelectTab: {
                TabControlInfo info = InspectTabControl(control);
                int index = -1;
                // A target that reads as a number is an index from 0, even when a tab carries that
                // number as its label.
                if (isNumber) {
                    index = static_cast<int>(number);
                } else {
                    // Labels are compared exactly. The loop doesn't stop at a match, so of several
                    // tabs with the same label the last one is clicked.
                    for (std::size_t i = 0; i < info.tabs.size(); ++i)
                        if (info.tabs[i].text == target) index = static_cast<int>(i);
                }
                // Catches a label that was not found, which leaves -1, as well as a numeric index
                // out of range.
                if (index < 0 || index >= static_cast<int>(info.tabs.size())) {
                    *why = "the tab control has no tab " + target;
                    return false;
                }
                Click(control, Middle(info.tabs[static_cast<std::size_t>(index)].rect), false);
                return true;
            }
            case Kind::UpDown: {
                // Parse has already removed a leading plus, so +1 arrives here as 1; 0 and larger
                // steps are refused.
                if (!isNumber || (number != -1 && number != 1)) {
                    *why = "the arrow must be -1 (upper) or +1 (lower), not " + target;
                    return false;
                }
                UpDownInfo info = InspectUpDown(control);
                Click(control, Middle(number < 0 ? info.upArrow : info.downArrow), false);
                return true;
            }
            case Kind::TreeExpand:
            case Kind::TreeCollapse:
            case Kind::TreeSelect:
            case Kind::TreeDoubleClick: {
                HTREEITEM item = FindTreeItemByPath(control, target);
                if (!item) {
                    *why = "the tree has no item \"" + target + "\"";
                    return false;
                }
                if (kind == Kind::TreeExpand || kind == Kind::TreeCollapse) {
                    // Asks the tree itself for the item's expanded bit; the mask leaves out the
                    // other state bits.
                    TVITEMA tv{};
                    tv.mask = TVIF_STATE;
                    tv.hItem = item;
                    tv.stateMask = TVIS_EXPANDED;
                    SendMessageA(control, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
                    bool expanded = (tv.state & TVIS_EXPANDED) != 0;
                    // A click on the button toggles the item, so clicking one already in the
                    // wanted state would do the opposite. The two sides are equal in just that
                    // case: an expand step on an expanded item, or a collapse step on a collapsed
                    // one.
                    if (expanded == (kind == Kind::TreeExpand)) {
                        *why = "item \"" + target + "\" is already " + (expanded ? "expanded" : "collapsed");
                        return false;
                    }
                }
                POINT p{};
                // Expand and collapse aim at the item's button, select and double click at its
                // label. When there is no such point, TreeItemPoint's reason is kept and the
                // item's path put in front of it.
                bool button = kind == Kind::TreeExpand || kind == Kind::TreeCollapse;
                if (!TreeItemPoint(control, item, button, &p, why)) {
                    *why = "item \"" + target + "\": " + *why;
                    return false;
                }
                Click(control, p, kind == Kind::TreeDoubleClick);
                return true;
            }
            case Kind::ListClick:
            case Kind::ListDoubleClick: {
                if (!isNumber) {
                    *why = "the row must be a number, not " + target;
                    return false;
                }
                std::vector<ListViewRowInfo> rows = InspectListView(control);
                POINT p{};
                // -1 is a valid target here, unlike for headers and tabs: it asks for a click
                // beside all rows. Other negative numbers fall to the range test below.
                if (number == -1) {
                    if (!EmptyPoint(control, &p)) {
                        *why = "the list view has no point on no row";
                        return false;
                    }
                } else if (number < 0 || number >= static_cast<long>(rows.size())) {
                    *why = "the list view has no row " + target;
                    return false;
                } else {
                    p = Middle(rows[static_cast<std::size_t>(number)].label);
                    RECT c{};
                    GetClientRect(control, &c);
                    // Scrolls only when the middle of the label is outside the client area, so a
                    // row that can be clicked as it is leaves the scroll position alone.
                    if (!PointIn(c, p)) {
                        SendMessageA(control, LVM_ENSUREVISIBLE, static_cast<WPARAM>(number), FALSE);
                        // The positions in rows date from before the scroll, so the list is
                        // inspected again. SendMessageA returns only after the message is handled,
                        // which makes the new position available at once.
                        p = Middle(InspectListView(control)[static_cast<std::size_t>(number)].label);
                    }
                }
                Click(control, p, kind == Kind::ListDoubleClick);
                return true;
            }
        }
        return false;
    }

    // A point of the client area on no row: searched from the bottom right.
    static bool EmptyPoint(HWND control, POINT* out) {
        RECT c{};
        GetClientRect(control, &c);
        // Tries a grid of points 4 pixels apart, starting 2 pixels inside the bottom right corner,
        // since rows fill a list from the top. With a client height of 100, y runs 98, 94, down to
        // 2. A gap narrower than the grid can be missed, and an empty client area gives false
        // without a test.
        for (LONG y = c.bottom - 2; y >= 0; y -= 4) {
            for (LONG x = c.right - 2; x >= 0; x -= 4) {
                LVHITTESTINFO info{};
                info.pt = POINT{x, y};
                // The hit test returns the index of the row at the point, or -1 when there is
                // none.
                if (SendMessageA(control, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)) < 0) {
                    *out = info.pt;
                    return true;
                }
            }
        }
        return false;
    }
};

// Having the kind as a template argument gives each keyword a plain function of the signature
// RegisterScriptStep takes. The words come without the keyword: window, control id, target and,
// for headerDrag, the width.
template <Kind K>
std::unique_ptr<ScriptStep> Parse(const std::vector<std::string>& words, std::string* error) {
    std::size_t need = K == Kind::HeaderDrag ? 4 : 3;
    if (words.size() != need) {
        *error = std::string(KeywordOf(K)) + " takes " +
                 (K == Kind::HeaderDrag ? "a window, a control id, an item and a width"
                                        : "a window, a control id and a target");
        return nullptr;
    }
    long id = 0;
    if (!ScriptParseNumber(words[1], &id)) {
        *error = "\"" + words[1] + "\" is not a control id";
        return nullptr;
    }
    auto step = std::make_unique<ControlStep>();
    step->kind = K;
    step->window = words[0];
    step->id = static_cast<int>(id);
    step->target = words[2];
    // A leading plus is removed for the number only, so "+1" gives 1 while target keeps its text
    // for messages; a lone "+" stays as it is. A target that is not a number is no error yet,
    // since labels and tree paths are valid; Act decides by kind.
    step->isNumber = ScriptParseNumber(words[2].size() > 1 && words[2][0] == '+' ? words[2].substr(1) : words[2],
                                       &step->number);
    // The kind is tested first because words[3] exists only for headerDrag.
    if (K == Kind::HeaderDrag && !ScriptParseNumber(words[3], &step->width)) {
        *error = "\"" + words[3] + "\" is not a width";
        return nullptr;
    }
    // Every word is quoted, numbers too, so a drag reads headerDrag "Main" "5" "0" "80".
    step->text = std::string(KeywordOf(K));
    for (const std::string& w : words) step->text += " \"" + w + "\"";
    return step;
}

// Turns the run-time kind into the matching Parse instantiation, so steps added from C++ get the
// same checks and the same text as plain-text ones. A parse error is reported at once through
// ScriptFail and no step is added.
void Add(Kind kind, const std::vector<std::string>& words) {
    std::string error;
    std::unique_ptr<ScriptStep> step;
    switch (kind) {
        case Kind::HeaderClick: step = Parse<Kind::HeaderClick>(words, &error); break;
        case Kind::HeaderDrag: step = Parse<Kind::HeaderDrag>(words, &error); break;
        case Kind::SelectTab: step = Parse<Kind::SelectTab>(words, &error); break;
        case Kind::UpDown: step = Parse<Kind::UpDown>(words, &error); break;
        case Kind::TreeExpand: step = Parse<Kind::TreeExpand>(words, &error); break;
        case Kind::TreeCollapse: step = Parse<Kind::TreeCollapse>(words, &error); break;
        case Kind::TreeSelect: step = Parse<Kind::TreeSelect>(words, &error); break;
        case Kind::TreeDoubleClick: step = Parse<Kind::TreeDoubleClick>(words, &error); break;
        case Kind::ListClick: step = Parse<Kind::ListClick>(words, &error); break;
        case Kind::ListDoubleClick: step = Parse<Kind::ListDoubleClick>(words, &error); break;
    }
    if (!step) {
        ScriptFail(error);
        return;
    }
    ScriptAdd(std::move(step));
}

}  // namespace

// Each keyword must be paired with the Parse of its own kind: the compiler accepts a mix-up, and
// the step would then act as another one.
void RegisterCommonControlSteps() {
    RegisterScriptStep("headerClick", Parse<Kind::HeaderClick>);
    RegisterScriptStep("headerDrag", Parse<Kind::HeaderDrag>);
    RegisterScriptStep("selectTab", Parse<Kind::SelectTab>);
    RegisterScriptStep("upDown", Parse<Kind::UpDown>);
    RegisterScriptStep("treeExpand", Parse<Kind::TreeExpand>);
    RegisterScriptStep("treeCollapse", Parse<Kind::TreeCollapse>);
    RegisterScriptStep("treeSelect", Parse<Kind::TreeSelect>);
    RegisterScriptStep("treeDoubleClick", Parse<Kind::TreeDoubleClick>);
    RegisterScriptStep("listViewClick", Parse<Kind::ListClick>);
    RegisterScriptStep("listViewDoubleClick", Parse<Kind::ListDoubleClick>);
}

// This and the helpers below write their numbers as words, which Parse reads back. Whether the
// item, tab or row exists is not known until the step is performed, so a bad number fails then and
// not in this call.
void ScriptHeaderClick(const std::string& window, int id, int item) {
    Add(Kind::HeaderClick, {window, std::to_string(id), std::to_string(item)});
}
void ScriptHeaderDrag(const std::string& window, int id, int item, int width) {
    Add(Kind::HeaderDrag, {window, std::to_string(id), std::to_string(item), std::to_string(width)});
}
void ScriptSelectTab(const std::string& window, int id, int index) {
    Add(Kind::SelectTab, {window, std::to_string(id), std::to_string(index)});
}
// The label goes through the same number test as a plain-text target, so "2" selects the tab with
// index 2.
void ScriptSelectTab(const std::string& window, int id, const std::string& label) {
    Add(Kind::SelectTab, {window, std::to_string(id), label});
}
// Values other than -1 and 1 are accepted here and refused by Act.
void ScriptUpDown(const std::string& window, int id, int arrow) {
    Add(Kind::UpDown, {window, std::to_string(id), std::to_string(arrow)});
}
void ScriptTreeExpand(const std::string& window, int id, const std::string& path) {
    Add(Kind::TreeExpand, {window, std::to_string(id), path});
}
void ScriptTreeCollapse(const std::string& window, int id, const std::string& path) {
    Add(Kind::TreeCollapse, {window, std::to_string(id), path});
}
void ScriptTreeSelect(const std::string& window, int id, const std::string& path) {
    Add(Kind::TreeSelect, {window, std::to_string(id), path});
}
void ScriptTreeDoubleClick(const std::string& window, int id, const std::string& path) {
    Add(Kind::TreeDoubleClick, {window, std::to_string(id), path});
}
void ScriptListViewClick(const std::string& window, int id, int row) {
    Add(Kind::ListClick, {window, std::to_string(id), std::to_string(row)});
}
void ScriptListViewDoubleClick(const std::string& window, int id, int row) {
    Add(Kind::ListDoubleClick, {window, std::to_string(id), std::to_string(row)});
}
