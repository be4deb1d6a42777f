// The tooltip window ("tooltips_class32"). The layer has no timers, so no tip
// is ever shown: the window keeps the tools it is given (TTM_ADDTOOLA) for
// tests and dumps to read, answers TTM_GETTOOLCOUNT, TTM_ENUMTOOLSA,
// TTM_GETTOOLINFOA and TTM_DELTOOLA, and stays hidden. It is always a popup
// window (owned by the window given as its parent), as on the platform.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/comctl/tooltip.h"

#include "platform/comctl/commonctl_inspect.h"
#include "platform/comctl/commonctl_internal.h"

namespace {

using namespace commonctl;

// Keeps a list of tool records for each tooltip window and hands them back on request. TooltipProc
// allocates the Tooltip in WM_NCCREATE, stores its pointer in the window's extra bytes and frees
// it in WM_NCDESTROY. Tool messages carry a TOOLINFOA whose size is checked first; FindTool then
// looks a tool up by its window and id, MakeTool turns a record into a Tool, and FillInfo writes
// one back. InspectTooltip and DescribeTooltip read the same list from outside.
struct Tool {
    UINT flags = 0;
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    RECT rect{};
    HINSTANCE hinst = nullptr;
    // MakeTool fills at most one of textCallback, resourceText and text; FillInfo tests them in
    // that order.
    bool textCallback = false;
    LPSTR resourceText = nullptr;  // a string-table id given with MAKEINTRESOURCE
    std::string text;
    LPARAM param = 0;
};

struct Tooltip {
    std::vector<Tool> tools;
    bool active = true;
    HFONT font = nullptr;
};

// The size tells which layout of the record the caller was built with, and so whether lParam
// exists. With another size the layout is unknown and the message is refused.
bool KnownSize(UINT size) {
    return size == TTTOOLINFOA_V1_SIZE || size == TTTOOLINFOA_V2_SIZE || size == TTTOOLINFOA_V3_SIZE;
}

constexpr UINT kKnownFlags = TTF_IDISHWND | TTF_CENTERTIP | TTF_RTLREADING | TTF_SUBCLASS | TTF_TRACK | TTF_ABSOLUTE |
                             TTF_TRANSPARENT | TTF_PARSELINKS | TTF_DI_SETITEM;

// A window and id pair names a tool. TTM_ADDTOOLA does not look for an existing pair, so with
// duplicates the one added first is found, and deleting it brings the next one into reach.
int FindTool(const Tooltip* t, const TOOLINFOA& info) {
    for (std::size_t i = 0; i < t->tools.size(); ++i)
        if (t->tools[i].hwnd == info.hwnd && t->tools[i].id == info.uId) return static_cast<int>(i);
    return -1;
}

void FillInfo(const Tool& tool, TOOLINFOA* out) {
    out->uFlags = tool.flags;
    out->hwnd = tool.hwnd;
    out->uId = tool.id;
    out->rect = tool.rect;
    out->hinst = tool.hinst;
    // The shortest record ends before lParam, so writing it there would run past the caller's
    // memory.
    if (out->cbSize >= TTTOOLINFOA_V2_SIZE) out->lParam = tool.param;
    // The text is copied only when the caller gave a buffer; its size is not
    // passed with the record, so it is taken as the 80 characters tips allow.
    if (tool.textCallback)
        out->lpszText = LPSTR_TEXTCALLBACKA;
    else if (tool.resourceText)
        out->lpszText = tool.resourceText;
    else if (out->lpszText && out->lpszText != LPSTR_TEXTCALLBACKA && !IS_INTRESOURCE(out->lpszText))
        CopyTextOut(out->lpszText, 80, tool.text);
}

Tool MakeTool(const TOOLINFOA& info) {
    Tool tool;
    tool.flags = info.uFlags;
    tool.hwnd = info.hwnd;
    tool.id = info.uId;
    tool.rect = info.rect;
    tool.hinst = info.hinst;
    // The order matters: the callback marker is not a readable string, and a resource id is a
    // small number in a pointer, such as 101. Both have to be sorted out before the pointer is
    // read as text. Null would also pass IS_INTRESOURCE, hence the separate test for it.
    if (info.lpszText == LPSTR_TEXTCALLBACKA)
        tool.textCallback = true;
    else if (info.lpszText && IS_INTRESOURCE(info.lpszText))
        tool.resourceText = info.lpszText;
    else
        tool.text = TextArgument(info.lpszText);
    if (info.cbSize >= TTTOOLINFOA_V2_SIZE) tool.param = info.lParam;
    return tool;
}

LRESULT CALLBACK TooltipProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Tooltip* t = State<Tooltip>(hwnd);
    if (message == WM_NCCREATE) {
        // On failed allocation the FALSE makes the window creation fail, so no window of this
        // class is created without its state.
        t = new (std::nothrow) Tooltip();
        if (!t) return FALSE;
        SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(t));
        // A tip window is a bordered popup without a caption, whatever style it was given.
        LONG style = GetWindowLongA(hwnd, GWL_STYLE);
        // WS_CAPTION contains the WS_BORDER bit, so clearing it removes the border as well, and
        // WS_BORDER has to be set again afterwards. A child window keeps the style it was given.
        if (!(style & WS_CHILD)) {
            style &= ~static_cast<LONG>(WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
            SetWindowLongA(hwnd, GWL_STYLE, style | static_cast<LONG>(WS_POPUP | WS_BORDER));
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    if (!t) return DefWindowProcA(hwnd, message, wParam, lParam);
    const TOOLINFOA* in = reinterpret_cast<const TOOLINFOA*>(lParam);
    switch (message) {
        case WM_NCDESTROY:
            // The pointer is cleared before the delete, so a later message finds no state and goes
            // to DefWindowProcA.
            SetWindowLongPtrA(hwnd, 0, 0);
            delete t;
            return 0;
        case WM_SETFONT: t->font = reinterpret_cast<HFONT>(wParam); return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(t->font);
        case TTM_ACTIVATE: t->active = wParam != 0; return 0;
        case TTM_SETDELAYTIME: return 0;
        case TTM_ADDTOOLA:
            if (!in || !KnownSize(in->cbSize) || (in->uFlags & ~kKnownFlags)) return FALSE;
            t->tools.push_back(MakeTool(*in));
            return TRUE;
        case TTM_DELTOOLA: {
            if (!in || !KnownSize(in->cbSize)) return 0;
            int i = FindTool(t, *in);
            if (i >= 0) t->tools.erase(t->tools.begin() + i);
            return 0;
        }
        case TTM_NEWTOOLRECTA: {
            if (!in || !KnownSize(in->cbSize)) return 0;
            int i = FindTool(t, *in);
            if (i >= 0) t->tools[static_cast<std::size_t>(i)].rect = in->rect;
            return 0;
        }
        case TTM_SETTOOLINFOA: {
            if (!in || !KnownSize(in->cbSize) || (in->uFlags & ~kKnownFlags)) return 0;
            int i = FindTool(t, *in);
            // The whole tool is replaced at its place in the list. Nothing is merged, so a record
            // in the shortest layout sets param back to 0.
            if (i >= 0) t->tools[static_cast<std::size_t>(i)] = MakeTool(*in);
            return 0;
        }
        case TTM_GETTOOLINFOA: {
            TOOLINFOA* out = reinterpret_cast<TOOLINFOA*>(lParam);
            if (!out || !KnownSize(out->cbSize)) return FALSE;
            int i = FindTool(t, *out);
            if (i < 0) return FALSE;
            FillInfo(t->tools[static_cast<std::size_t>(i)], out);
            return TRUE;
        }
        case TTM_GETTOOLCOUNT: return static_cast<LRESULT>(t->tools.size());
        case TTM_ENUMTOOLSA: {
            TOOLINFOA* out = reinterpret_cast<TOOLINFOA*>(lParam);
            // The index is unsigned and counts from 0, so a caller can enumerate upwards until
            // FALSE comes back.
            if (!out || !KnownSize(out->cbSize) || wParam >= t->tools.size()) return FALSE;
            FillInfo(t->tools[wParam], out);
            return TRUE;
        }
        case WM_SHOWWINDOW: return 0;
        default: return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

// Must be true before the two functions below use State<Tooltip>, because they do so without a
// null test.
bool IsTooltip(HWND hwnd) { return StateOfClass<Tooltip>(hwnd, TOOLTIPS_CLASSA) != nullptr; }

}  // namespace

void RegisterTooltipClass() { RegisterControlClass(TOOLTIPS_CLASSA, TooltipProc, CS_GLOBALCLASS | CS_SAVEBITS); }

// Copies each tool. One whose text is a resource id appears with an empty text and textCallback
// false.
std::vector<ToolInfo> InspectTooltip(HWND hwnd) {
    std::vector<ToolInfo> out;
    if (!IsTooltip(hwnd)) return out;
    for (const Tool& tool : State<Tooltip>(hwnd)->tools)
        out.push_back(
            ToolInfo{tool.flags, tool.hwnd, tool.id, tool.rect, tool.hinst, tool.textCallback, tool.text, tool.param});
    return out;
}

namespace commonctl {

std::string DescribeTooltip(HWND hwnd) {
    if (!IsTooltip(hwnd)) return std::string();
    std::string out = "tooltip: " + std::to_string(State<Tooltip>(hwnd)->tools.size()) + " tools";
    for (const Tool& tool : State<Tooltip>(hwnd)->tools) {
        // The longest line takes 55 characters, with 8 hex digits of flags, 16 of id and the
        // callback note, so it fits with its terminator.
        char line[96];
        std::snprintf(line, sizeof line, " [flags 0x%x id 0x%llx%s]", tool.flags,
                      static_cast<unsigned long long>(tool.id), tool.textCallback ? " text callback" : "");
        out += line;
    }
    return out;
}

}  // namespace commonctl
