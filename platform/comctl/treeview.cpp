// The tree view ("SysTreeView32"): a hierarchy of items, each with a text, an
// item value, pictures from an image list and a button when it has (or says
// it has) children. The selection and expansion notices follow the
// platform's rules:
// - TVM_SELECTITEM notifies (TVC_UNKNOWN) and then makes the item visible;
//   a click on an item selects it with TVC_BYMOUSE, a key with
//   TVC_BYKEYBOARD; selecting the selected item sends nothing.
// - A user expand or collapse (the button, or a double click on the label that
//   NM_DBLCLK did not stop) always sends TVN_ITEMEXPANDINGA and ...EXPANDEDA.
//   TVM_EXPAND notifies only the first expansion of an item (no
//   TVIS_EXPANDEDONCE yet) that has children or says so; other programmatic
//   expands and every programmatic collapse are silent.
// - A collapse that hides the selection selects the collapsed item (with
//   its notices) before the item takes its new state.
// Items are kept by id and looked up again after every notice, so a handler
// may insert, delete, select, expand or collapse anything meanwhile.
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "platform/comctl/treeview.h"

#include "platform/comctl/commonctl_inspect.h"
#include "platform/comctl/commonctl_internal.h"
#include "platform/user/scrollbar.h"

namespace {

using namespace commonctl;

// Stores the hierarchy as a flat map from id to Node, with parents and children linked by id.
// CollectVisible flattens the expanded part into rows, and a row's index less Tree::top gives its
// place on screen, which Geometry turns into the rectangles used by painting and hit testing.
// Mouse, keyboard and messages lead into Select, Expand and DeleteItem, which do the notifying. A
// handler can change the tree or destroy the window during a notice, so these functions then call
// GetTree and Find again instead of keeping pointers. Paint brings the scroll bar up to date
// before it draws.
constexpr int kDefaultIndent = 19;
// Being odd, the size leaves a middle pixel for the one pixel strokes of plus and minus: a box
// from 0 to 9 has its centre at 4.
constexpr int kButtonSize = 9;
constexpr int kChildrenUnset = -2;  // cChildren never given: computed from the children
constexpr UINT kKnownMask = TVIF_TEXT | TVIF_IMAGE | TVIF_PARAM | TVIF_STATE | TVIF_HANDLE | TVIF_SELECTEDIMAGE |
                            TVIF_CHILDREN;

// Counting starts at 1 because 0 stands for no item: a parent of 0 is the top level and a caret of
// 0 is no selection.
uint32_t g_nextItemId = 1;  // item handles are unique across trees and never reused

struct Node {
    std::string text;
    bool textCallback = false;
    LPARAM param = 0;
    int image = 0;
    int selectedImage = 0;
    int children = kChildrenUnset;
    // The TVIS_SELECTED bit mirrors Tree::caret. Select changes the two together, so other code
    // should not set the bit by itself.
    UINT state = 0;
    // Has to agree with the list that holds this id, since Siblings picks that list by looking at
    // parent.
    uint32_t parent = 0;
    std::vector<uint32_t> kids;
};

struct Tree {
    // In a std::map a Node pointer stays valid while other items are added or removed, and ends
    // when its own node is erased.
    std::map<uint32_t, Node> nodes;
    std::vector<uint32_t> roots;
    uint32_t caret = 0;
    uint32_t dropHilite = 0;
    int top = 0;    // index of the first shown row among the visible rows
    int wheel = 0;  // the wheel's turn not yet scrolled (a part of a notch)
    int indent = kDefaultIndent;
    HFONT font = nullptr;
    HIMAGELIST images = nullptr;
    HIMAGELIST stateImages = nullptr;
    // Set by a first press and used up by the release, which then sends NM_CLICK. A double click
    // or the loss of the mouse capture clears it.
    bool pendingClick = false;
};

HTREEITEM ToHandle(uint32_t id) { return reinterpret_cast<HTREEITEM>(static_cast<uintptr_t>(id)); }
// A handle is the id itself in pointer form and must not be dereferenced. Values of 0xFFFFFFFF and
// above become 0, which Find treats as no item.
uint32_t ToId(HTREEITEM h) {
    uintptr_t v = reinterpret_cast<uintptr_t>(h);
    return v < 0xFFFFFFFFu ? static_cast<uint32_t>(v) : 0;
}

Tree* GetTree(HWND hwnd) { return State<Tree>(hwnd); }

// Accepts a null tree, so one call of Find(GetTree(hwnd), id) after a notice covers both a
// destroyed window and a deleted item.
Node* Find(Tree* t, uint32_t id) {
    if (!t || !id) return nullptr;
    auto it = t->nodes.find(id);
    return it == t->nodes.end() ? nullptr : &it->second;
}
Node* Find(Tree* t, HTREEITEM h) { return Find(t, ToId(h)); }

// The reference leads into the tree itself, so editing it edits the order of the items. The parent
// has to exist, because operator[] would otherwise add an empty node for it.
std::vector<uint32_t>& Siblings(Tree* t, const Node& n) {
    if (n.parent) return t->nodes[n.parent].kids;
    return t->roots;
}

// Real children count even if the owner said 0, and any nonzero value given by the owner counts
// even without children. An owner can thus show a button first and add the children when the item
// expands.
bool SaysHasChildren(const Node& n) { return !n.kids.empty() || (n.children != kChildrenUnset && n.children != 0); }

// What the owner gave wins here: an item with two children reports 1 when cChildren was never
// given, but 0 when the owner set 0.
int ReportedChildren(const Node& n) {
    if (n.children == kChildrenUnset) return n.kids.empty() ? 0 : 1;
    return n.children;
}

int Depth(Tree* t, const Node& n) {
    int d = 0;
    for (const Node* p = Find(t, n.parent); p; p = Find(t, p->parent)) ++d;
    return d;
}

// Looks at the ancestors alone, not at the item's own state, so a top-level item always passes.
bool AncestorsExpanded(Tree* t, const Node& n) {
    for (const Node* p = Find(t, n.parent); p; p = Find(t, p->parent))
        if (!(p->state & TVIS_EXPANDED)) return false;
    return true;
}

// An item is not its own descendant, so collapsing the selected item leaves the selection where it
// is.
bool IsDescendant(Tree* t, uint32_t id, uint32_t ancestor) {
    const Node* n = Find(t, id);
    while (n && n->parent) {
        if (n->parent == ancestor) return true;
        n = Find(t, n->parent);
    }
    return false;
}

// Walks parents before children. With A expanded over B and C, followed by D, the rows are A, B,
// C, D; with A collapsed they are A, D. Visible here means not hidden by a collapsed ancestor,
// whether or not the row is scrolled into the window.
void CollectVisible(Tree* t, const std::vector<uint32_t>& ids, std::vector<uint32_t>& out) {
    for (uint32_t id : ids) {
        const Node* n = Find(t, id);
        if (!n) continue;
        out.push_back(id);
        if (n->state & TVIS_EXPANDED) CollectVisible(t, n->kids, out);
    }
}

// Built anew on each call, so there is no cached list to keep in step, at the cost of a walk over
// the shown items.
std::vector<uint32_t> VisibleRows(Tree* t) {
    std::vector<uint32_t> rows;
    CollectVisible(t, t->roots, rows);
    return rows;
}

int RowOf(Tree* t, uint32_t id) {
    std::vector<uint32_t> rows = VisibleRows(t);
    auto it = std::find(rows.begin(), rows.end(), id);
    return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

void IconSize(HIMAGELIST list, int* w, int* h) {
    *w = *h = 0;
    if (list) ImageList_GetIconSize(list, w, h);
}

// A font height of 13 with 16 pixel images gives max(17, 18) = 18, and without images 17. The
// second term is 2 without images, which keeps the divisor in PageRows and HitTest above zero.
int RowHeight(HWND hwnd, Tree* t) {
    int iw = 0, ih = 0;
    IconSize(t->images, &iw, &ih);
    return std::max(FontHeight(hwnd, t->font) + 4, ih + 2);
}

// Counts whole rows: 100 pixels with rows of 18 hold 5, and the cut-off sixth does not count. The
// minimum of 1 keeps scrolling workable in a very low window.
int PageRows(HWND hwnd, Tree* t) {
    RECT c{};
    GetClientRect(hwnd, &c);
    return std::max(1, static_cast<int>(c.bottom) / RowHeight(hwnd, t));
}

// Twelve rows on a page of 5 allow a top of at most 7; three rows force it to 0. Needed after a
// change in the number of rows, the row height or the window size.
void ClampTop(HWND hwnd, Tree* t) {
    int rows = static_cast<int>(VisibleRows(t).size());
    int maxTop = std::max(0, rows - PageRows(hwnd, t));
    t->top = std::clamp(t->top, 0, maxTop);
}

// For a callback item this sends a notice on each call, so the caller's Tree and Node pointers may
// be stale afterwards and must be fetched again. It takes an id instead of a node for the same
// reason.
std::string TextOf(HWND hwnd, uint32_t id) {
    Tree* t = GetTree(hwnd);
    Node* n = Find(t, id);
    if (!n) return std::string();
    if (!n->textCallback) return n->text;
    LPARAM param = n->param;
    char buffer[260] = "";
    NMTVDISPINFOA nm{};
    nm.item.mask = TVIF_TEXT;
    nm.item.hItem = ToHandle(id);
    nm.item.pszText = buffer;
    nm.item.cchTextMax = static_cast<int>(sizeof buffer);
    nm.item.lParam = param;
    Notify(hwnd, &nm.hdr, TVN_GETDISPINFOA);
    // The handler may fill the buffer or point pszText at a string of its own, which is copied
    // below. If it left no usable pointer the text is empty.
    if (!nm.item.pszText || nm.item.pszText == LPSTR_TEXTCALLBACKA) return std::string();
    if (nm.item.pszText == buffer) {
        // Ends the text even if the handler filled all 260 bytes.
        buffer[sizeof buffer - 1] = '\0';
        return std::string(buffer);
    }
    return std::string(nm.item.pszText);
}

bool HasButton(HWND hwnd, const Node& n) {
    LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    // A top-level item gets a button only with TVS_LINESATROOT, because without that style there
    // is no column to its left to hold one.
    if (!(style & TVS_HASBUTTONS) || !SaysHasChildren(n)) return false;
    return n.parent != 0 || (style & TVS_LINESATROOT);
}

// Geometry of one row: the row, the button box, the icon and the label.
struct RowGeometry {
    RECT row{};
    RECT button{};
    RECT icon{};
    RECT label{};
    bool hasButton = false;
};

RowGeometry Geometry(HWND hwnd, Tree* t, uint32_t id, int rowIndex) {
    RowGeometry g;
    Node* n = Find(t, id);
    if (!n) return g;
    LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    RECT c{};
    GetClientRect(hwnd, &c);
    int height = RowHeight(hwnd, t);
    int y = (rowIndex - t->top) * height;
    g.row = RECT{0, y, c.right, y + height};
    // Lines or buttons at the root take one extra column. With an indent of 19, an item of depth 1
    // then has 2 levels and its icon starts at 38; without the root column it starts at 19.
    int levels = Depth(t, *n) + ((style & TVS_LINESATROOT) && (style & (TVS_HASLINES | TVS_HASBUTTONS)) ? 1 : 0);
    int x = levels * t->indent;
    g.hasButton = HasButton(hwnd, *n);
    if (g.hasButton) {
        // Centres the box in the column left of the icon: for x 38 and indent 19 it starts at 38 -
        // 19 + 5 = 24 and ends at 33.
        int bx = x - t->indent + (t->indent - kButtonSize) / 2;
        int by = y + (height - kButtonSize) / 2;
        g.button = RECT{bx, by, bx + kButtonSize, by + kButtonSize};
    }
    int iw = 0, ih = 0;
    IconSize(t->images, &iw, &ih);
    g.icon = RECT{x, y, x + iw, y + height};
    // Without an image list the icon rectangle is empty and the label starts right at x. A 16
    // pixel image moves it by 18.
    int lx = x + (iw ? iw + 2 : 0);
    int tw = static_cast<int>(MeasureText(hwnd, t->font, TextOf(hwnd, id)).cx);
    t = GetTree(hwnd);  // the text callback may have changed things
    // Four pixels more than the text, because Paint starts the text two pixels in.
    g.label = RECT{lx, y, lx + tw + 4, y + height};
    return g;
}

uint32_t HitTest(HWND hwnd, Tree* t, POINT p, UINT* flags) {
    RECT c{};
    GetClientRect(hwnd, &c);
    *flags = TVHT_NOWHERE;
    if (p.x < 0)
        *flags = TVHT_TOLEFT;
    else if (p.x >= c.right)
        *flags = TVHT_TORIGHT;
    if (p.y < 0)
        *flags |= TVHT_ABOVE;
    else if (p.y >= c.bottom)
        *flags |= TVHT_BELOW;
    if (*flags != TVHT_NOWHERE) return 0;
    std::vector<uint32_t> rows = VisibleRows(t);
    // With top 3 and rows of 18, a point at y 40 is in row 3 + 2 = 5. Below the last row the
    // answer is no item with TVHT_NOWHERE.
    int row = t->top + static_cast<int>(p.y) / RowHeight(hwnd, t);
    if (row < 0 || row >= static_cast<int>(rows.size())) return 0;
    uint32_t id = rows[static_cast<std::size_t>(row)];
    RowGeometry g = Geometry(hwnd, t, id, row);
    // The whole indent column at full row height counts as the button, not just the drawn box:
    // with the icon at 38 and an indent of 19 that is 19 up to 38. The gap between icon and label
    // counts as the icon.
    int columnLeft = g.icon.left - t->indent;
    if (g.hasButton && p.x >= columnLeft && p.x < g.icon.left)
        *flags = TVHT_ONITEMBUTTON;
    else if (p.x < g.icon.left)
        *flags = TVHT_ONITEMINDENT;
    else if (p.x < g.icon.right)
        *flags = TVHT_ONITEMICON;
    else if (p.x < g.label.left)
        *flags = TVHT_ONITEMICON;
    else if (p.x < g.label.right)
        *flags = TVHT_ONITEMLABEL;
    else
        *flags = TVHT_ONITEMRIGHT;
    return id;
}

// For id 0 or a deleted item the record stays as the caller zeroed it, so a null hItem tells the
// handler that there was no old or new item.
void FillNotifyItem(Tree* t, uint32_t id, TVITEMA* item) {
    Node* n = Find(t, id);
    if (!n) return;
    item->mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
    item->hItem = ToHandle(id);
    item->state = n->state;
    item->stateMask = 0xFFFF;
    item->lParam = n->param;
}

// Moves as little as needed. With top 3 and a page of 5, row 4 changes nothing, row 1 makes top 1,
// and row 9 makes top 9 - 5 + 1 = 5. Hidden items are ignored. Callers do the repaint.
void ScrollIntoView(HWND hwnd, Tree* t, uint32_t id) {
    int row = RowOf(t, id);
    if (row < 0) return;
    int page = PageRows(hwnd, t);
    if (row < t->top)
        t->top = row;
    else if (row >= t->top + page)
        t->top = row - page + 1;
    ClampTop(hwnd, t);
}

BOOL Select(HWND hwnd, uint32_t id, UINT action) {
    Tree* t = GetTree(hwnd);
    if (!t) return FALSE;
    if (id == t->caret) return TRUE;
    // An id of 0 is allowed and clears the selection.
    if (id && !Find(t, id)) return FALSE;
    NMTREEVIEWA nm{};
    nm.action = action;
    FillNotifyItem(t, t->caret, &nm.itemOld);
    FillNotifyItem(t, id, &nm.itemNew);
    if (Notify(hwnd, &nm.hdr, TVN_SELCHANGINGA)) return FALSE;
    t = GetTree(hwnd);
    if (!t || (id && !Find(t, id))) return FALSE;
    // Read after the notice, since the handler may itself have moved the selection. Clearing an
    // older caret would leave two items marked as selected.
    uint32_t old = t->caret;
    if (Node* o = Find(t, old)) o->state &= ~TVIS_SELECTED;
    t->caret = id;
    if (Node* n = Find(t, id)) {
        n->state |= TVIS_SELECTED;
        // Collapsed ancestors are not opened here, so the item may stay hidden; TVM_SELECTITEM
        // follows up with TVM_ENSUREVISIBLE.
        if (AncestorsExpanded(t, *n)) ScrollIntoView(hwnd, t, id);
    }
    InvalidateRect(hwnd, nullptr, TRUE);
    NMTREEVIEWA done{};
    done.action = action;
    FillNotifyItem(t, old, &done.itemOld);
    FillNotifyItem(t, id, &done.itemNew);
    Notify(hwnd, &done.hdr, TVN_SELCHANGEDA);
    return TRUE;
}

// Declared ahead because a collapse with TVE_COLLAPSERESET deletes the children.
void DeleteItem(HWND hwnd, uint32_t id);

BOOL Expand(HWND hwnd, uint32_t id, UINT code, bool byUser) {
    Tree* t = GetTree(hwnd);
    Node* n = Find(t, id);
    if (!n) return FALSE;
    bool reset = (code & TVE_COLLAPSERESET) != 0;
    // TVE_TOGGLE is the collapse and expand bits together, so the mask drops the modifiers and
    // keeps the action. A toggle is then resolved to one of the two by the current state, and an
    // action of 0 is refused.
    UINT kind = code & TVE_TOGGLE;
    bool expanded = (n->state & TVIS_EXPANDED) != 0;
    if (kind == TVE_TOGGLE) kind = expanded ? TVE_COLLAPSE : TVE_EXPAND;
    if (kind != TVE_EXPAND && kind != TVE_COLLAPSE) return FALSE;
    bool notify = false;
    if (kind == TVE_EXPAND) {
        // Applies to the user too: a double click on an item without children sends no expansion
        // notice.
        if (!SaysHasChildren(*n)) return FALSE;
        if (expanded && !byUser) return FALSE;
        notify = byUser || !(n->state & TVIS_EXPANDEDONCE);
    } else {
        // An item that is already collapsed goes on only with the reset flag, which still has
        // children to remove.
        if (!expanded && !reset) return FALSE;
        notify = byUser;
    }
    if (notify) {
        NMTREEVIEWA nm{};
        nm.action = kind;
        FillNotifyItem(t, id, &nm.itemNew);
        if (Notify(hwnd, &nm.hdr, TVN_ITEMEXPANDINGA)) return FALSE;
        t = GetTree(hwnd);
        if (!Find(t, id)) return FALSE;
    }
    if (kind == TVE_COLLAPSE && IsDescendant(t, t->caret, id)) {
        // The result is not tested: if a handler refuses the new selection, the collapse goes
        // ahead with the selection hidden. What matters afterwards is that the item still exists.
        Select(hwnd, id, TVC_UNKNOWN);
        t = GetTree(hwnd);
        if (!Find(t, id)) return FALSE;
    }
    n = Find(t, id);
    if (kind == TVE_EXPAND) {
        n->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    } else {
        n->state &= ~TVIS_EXPANDED;
        if (reset) {
            // A copy, because each DeleteItem takes its id out of n->kids while the loop runs.
            std::vector<uint32_t> kids = n->kids;
            for (uint32_t k : kids) DeleteItem(hwnd, k);
            t = GetTree(hwnd);
            n = Find(t, id);
            if (!n) return FALSE;
            // With this bit gone the next programmatic expansion notifies again, which lets the
            // owner refill the item.
            n->state &= ~TVIS_EXPANDEDONCE;
        }
    }
    // A collapse can leave fewer rows than top counts on, so top is corrected before the repaint.
    ClampTop(hwnd, t);
    InvalidateRect(hwnd, nullptr, TRUE);
    if (notify) {
        NMTREEVIEWA done{};
        done.action = kind;
        FillNotifyItem(t, id, &done.itemNew);
        Notify(hwnd, &done.hdr, TVN_ITEMEXPANDEDA);
    }
    return TRUE;
}

// Children come before their parent: A holding B (which holds C) and D gives C, B, D, A.
void CollectPostOrder(Tree* t, uint32_t id, std::vector<uint32_t>& out) {
    Node* n = Find(t, id);
    if (!n) return;
    for (uint32_t k : n->kids) CollectPostOrder(t, k, out);
    out.push_back(id);
}

// Deletes an item and its descendants, children first, each with its
// TVN_DELETEITEMA notice while it still exists.
void DeleteItem(HWND hwnd, uint32_t id) {
    // The order is fixed as ids before the first notice. Items that a handler deletes meanwhile
    // are skipped below, and those it adds under a dying item are dealt with as orphans.
    std::vector<uint32_t> order;
    CollectPostOrder(GetTree(hwnd), id, order);
    for (uint32_t d : order) {
        Tree* t = GetTree(hwnd);
        Node* n = Find(t, d);
        if (!n) continue;
        NMTREEVIEWA nm{};
        nm.itemOld.mask = TVIF_HANDLE | TVIF_PARAM;
        nm.itemOld.hItem = ToHandle(d);
        nm.itemOld.lParam = n->param;
        Notify(hwnd, &nm.hdr, TVN_DELETEITEMA);
        t = GetTree(hwnd);
        n = Find(t, d);
        if (!n) continue;
        std::vector<uint32_t>& sib = Siblings(t, *n);
        // The id leaves its sibling list while the node still exists, since Siblings needs the
        // node's parent to find that list.
        sib.erase(std::remove(sib.begin(), sib.end(), d), sib.end());
        for (uint32_t k : n->kids)
            if (Node* c = Find(t, k)) c->parent = 0;  // orphans of a handler's insert: removed below
        // Copied because erasing the node destroys its kids. It is normally empty, as the children
        // went first and each took itself off the list.
        std::vector<uint32_t> orphans = n->kids;
        t->nodes.erase(d);
        // Deleting the selected item clears the selection without a selection notice.
        if (t->caret == d) t->caret = 0;
        if (t->dropHilite == d) t->dropHilite = 0;
        for (uint32_t o : orphans) {
            t->roots.erase(std::remove(t->roots.begin(), t->roots.end(), o), t->roots.end());
            std::vector<uint32_t> rest;
            CollectPostOrder(t, o, rest);
            for (uint32_t r : rest) t->nodes.erase(r);
        }
    }
    if (Tree* t = GetTree(hwnd)) {
        ClampTop(hwnd, t);
        InvalidateRect(hwnd, nullptr, TRUE);
    }
}

void ApplyItem(Node& n, const TVITEMA& src) {
    if (src.mask & TVIF_TEXT) {
        n.textCallback = src.pszText == LPSTR_TEXTCALLBACKA;
        n.text = TextArgument(src.pszText);
    }
    if (src.mask & TVIF_PARAM) n.param = src.lParam;
    if (src.mask & TVIF_IMAGE) n.image = src.iImage;
    if (src.mask & TVIF_SELECTEDIMAGE) n.selectedImage = src.iSelectedImage;
    if (src.mask & TVIF_CHILDREN) n.children = src.cChildren;
    if (src.mask & TVIF_STATE) {
        // Selection and expansion are the control's own; the caller sets the rest.
        UINT mask = src.stateMask & ~static_cast<UINT>(TVIS_SELECTED);
        // Of the caller's mask only TVIS_SELECTED is taken out; TVIS_EXPANDED and the other bits
        // are written as given. With state 0x20, stateMask 0x22 and new bits 0x02, the mask
        // becomes 0x20 and the result is 0.
        n.state = (n.state & ~mask) | (src.state & mask);
    }
}

LRESULT InsertItem(HWND hwnd, Tree* t, const TVINSERTSTRUCTA* ins) {
    if (!ins || (ins->item.mask & ~kKnownMask)) return 0;
    uint32_t parent = 0;
    if (ins->hParent && ins->hParent != TVI_ROOT) {
        if (!Find(t, ins->hParent)) return 0;
        parent = ToId(ins->hParent);
    }
    std::vector<uint32_t>& sib = parent ? t->nodes[parent].kids : t->roots;
    Node node;
    node.parent = parent;
    ApplyItem(node, ins->item);
    node.state &= ~static_cast<UINT>(TVIS_SELECTED);
    std::size_t at = sib.size();
    HTREEITEM after = ins->hInsertAfter;
    if (after == TVI_FIRST) {
        at = 0;
    } else if (after == TVI_LAST || after == nullptr) {
        at = sib.size();
    } else if (after == TVI_SORT) {
        // Goes past texts that sort before or equal to the new one, so b added to a, b, c lands at
        // 2, after its equal. The comparison is by character value, which puts Z before a, and it
        // expects the siblings to be sorted already.
        at = 0;
        while (at < sib.size() && Find(t, sib[at]) && Find(t, sib[at])->text <= node.text) ++at;
    } else {
        // An insert-after item that is not among this parent's children refuses the whole insert.
        auto it = std::find(sib.begin(), sib.end(), ToId(after));
        if (it == sib.end()) return 0;
        at = static_cast<std::size_t>(it - sib.begin()) + 1;
    }
    // Taken after all the checks, so a refused insert uses up no id.
    uint32_t id = g_nextItemId++;
    std::vector<uint32_t>& list = parent ? t->nodes[parent].kids : t->roots;
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(at, list.size())), id);
    t->nodes.emplace(id, std::move(node));
    InvalidateRect(hwnd, nullptr, TRUE);
    return reinterpret_cast<LRESULT>(ToHandle(id));
}

BOOL GetItem(HWND hwnd, TVITEMA* item) {
    Tree* t = GetTree(hwnd);
    if (!item || (item->mask & ~kKnownMask)) return FALSE;
    uint32_t id = ToId(item->hItem);
    Node* n = Find(t, id);
    if (!n) return FALSE;
    if (item->mask & TVIF_TEXT) {
        if (!item->pszText || item->cchTextMax < 1) return FALSE;
        // The text comes first because asking for it can run a handler. The node is looked up
        // again, and the other fields are then read from its current state. Until that point
        // nothing in the caller's record has been written.
        std::string text = TextOf(hwnd, id);
        t = GetTree(hwnd);
        n = Find(t, id);
        if (!n) return FALSE;
        CopyTextOut(item->pszText, item->cchTextMax, text);
    }
    if (item->mask & TVIF_PARAM) item->lParam = n->param;
    if (item->mask & TVIF_IMAGE) item->iImage = n->image;
    if (item->mask & TVIF_SELECTEDIMAGE) item->iSelectedImage = n->selectedImage;
    // A stateMask of 0 is taken as a request for all of the low 16 bits.
    if (item->mask & TVIF_STATE) item->state = n->state & (item->stateMask ? item->stateMask : 0xFFFFu);
    if (item->mask & TVIF_CHILDREN) item->cChildren = ReportedChildren(*n);
    return TRUE;
}

LRESULT NextItem(Tree* t, WPARAM relation, HTREEITEM from) {
    auto result = [](uint32_t id) { return reinterpret_cast<LRESULT>(id ? ToHandle(id) : nullptr); };
    switch (relation) {
        case TVGN_ROOT: return result(t->roots.empty() ? 0 : t->roots.front());
        case TVGN_CARET: return result(t->caret);
        case TVGN_DROPHILITE: return result(t->dropHilite);
        case TVGN_FIRSTVISIBLE: {
            std::vector<uint32_t> rows = VisibleRows(t);
            return result(t->top < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(t->top)] : 0);
        }
        // The last row of the expanded tree, not the last one that fits in the window.
        case TVGN_LASTVISIBLE: {
            std::vector<uint32_t> rows = VisibleRows(t);
            return result(rows.empty() ? 0 : rows.back());
        }
        default: break;
    }
    // The relations above ignore the starting item; those below need one that exists, and give 0
    // otherwise.
    Node* n = Find(t, from);
    if (!n) return 0;
    uint32_t id = ToId(from);
    switch (relation) {
        case TVGN_NEXT:
        case TVGN_PREVIOUS: {
            const std::vector<uint32_t>& sib = Siblings(t, *n);
            auto it = std::find(sib.begin(), sib.end(), id);
            if (it == sib.end()) return 0;
            if (relation == TVGN_NEXT) return result(it + 1 == sib.end() ? 0 : *(it + 1));
            return result(it == sib.begin() ? 0 : *(it - 1));
        }
        case TVGN_PARENT: return result(n->parent);
        case TVGN_CHILD: return result(n->kids.empty() ? 0 : n->kids.front());
        case TVGN_NEXTVISIBLE:
        case TVGN_PREVIOUSVISIBLE: {
            std::vector<uint32_t> rows = VisibleRows(t);
            auto it = std::find(rows.begin(), rows.end(), id);
            // An item under a collapsed ancestor has no row, so it has no visible neighbour
            // either.
            if (it == rows.end()) return 0;
            if (relation == TVGN_NEXTVISIBLE) return result(it + 1 == rows.end() ? 0 : *(it + 1));
            return result(it == rows.begin() ? 0 : *(it - 1));
        }
        default: return 0;
    }
}

bool HasNextSibling(Tree* t, uint32_t id) {
    Node* n = Find(t, id);
    if (!n) return false;
    const std::vector<uint32_t>& sib = Siblings(t, *n);
    auto it = std::find(sib.begin(), sib.end(), id);
    return it != sib.end() && it + 1 != sib.end();
}

// The dotted lines of TVS_HASLINES for one row: the item's own branch, and a
// line through the row for every ancestor that has a later sibling.
void DrawRowLines(HDC hdc, HWND hwnd, Tree* t, uint32_t id, const RowGeometry& g) {
    LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    bool atRoot = (style & TVS_LINESATROOT) != 0;
    Node* n = Find(t, id);
    if (!n || (!atRoot && !n->parent)) return;
    int mid = (g.row.top + g.row.bottom) / 2;
    // The line runs through the middle of the button column: with the icon at 38 and an indent of
    // 19, x is 38 - 9 - 1 = 28, which is also the centre of a button from 24 to 33.
    int x = g.icon.left - t->indent / 2 - 1;
    MoveToEx(hdc, x, mid, nullptr);
    LineTo(hdc, g.icon.left - 1, mid);
    bool firstRoot = !n->parent && !t->roots.empty() && t->roots.front() == id;
    // The first top-level item has nothing above it, so its line starts at the middle. An item
    // without a later sibling ends there as well; the + 1 is needed because LineTo leaves out its
    // end point.
    MoveToEx(hdc, x, firstRoot ? mid : g.row.top, nullptr);
    LineTo(hdc, x, HasNextSibling(t, id) ? g.row.bottom : mid + 1);
    int ax = x;
    for (uint32_t pid = n->parent; Node* p = Find(t, pid); pid = p->parent) {
        // One column to the left per ancestor, from 28 to 9 for the parent. The step has to come
        // before the continue, or the ancestors further out would be drawn in the wrong column.
        ax -= t->indent;
        if ((!atRoot && !p->parent) || !HasNextSibling(t, pid)) continue;
        MoveToEx(hdc, ax, g.row.top, nullptr);
        LineTo(hdc, ax, g.row.bottom);
    }
}

// The vertical bar shows while there are more rows than fit.
void KeepBar(HWND hwnd, Tree* t) {
    // Corrects top first, so that the bar is given a position within its range.
    ClampTop(hwnd, t);
    KeepOwnScrollBar(hwnd, SB_VERT, static_cast<int>(VisibleRows(t).size()), PageRows(hwnd, t), t->top);
}

void ScrollTo(HWND hwnd, Tree* t, int top) {
    // Callers may pass a top that is out of range; the clamp corrects it, and a scroll that ends
    // where it began causes no repaint.
    const int old = t->top;
    t->top = top;
    ClampTop(hwnd, t);
    if (t->top != old) InvalidateRect(hwnd, nullptr, TRUE);
}

void Paint(HWND hwnd, Tree* t) {
    // Showing or hiding the bar changes the client area, so this comes before the rectangle and
    // the page size are read.
    KeepBar(hwnd, t);
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc) return;
    RECT c{};
    GetClientRect(hwnd, &c);
    FillSysColor(hdc, c, COLOR_WINDOW);
    HGDIOBJ oldFont = SelectObject(hdc, EffectiveFont(t->font));
    LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    bool showSelection = (style & TVS_SHOWSELALWAYS) || GetFocus() == hwnd;
    std::vector<uint32_t> rows = VisibleRows(t);
    // One row more than fits, to draw the row cut off at the bottom.
    int page = PageRows(hwnd, t) + 1;
    for (int r = t->top; r < static_cast<int>(rows.size()) && r < t->top + page; ++r) {
        uint32_t id = rows[static_cast<std::size_t>(r)];
        RowGeometry g = Geometry(hwnd, t, id, r);
        // Geometry may have asked the owner for the text, so the tree and node are fetched again,
        // and an item deleted meanwhile is skipped.
        t = GetTree(hwnd);
        Node* n = Find(t, id);
        if (!n) continue;
        if (style & TVS_HASLINES) {
            HPEN pen = CreatePen(PS_DOT, 1, GetSysColor(COLOR_BTNSHADOW));
            HGDIOBJ oldPen = SelectObject(hdc, pen);
            DrawRowLines(hdc, hwnd, t, id, g);
            // The pen must be out of the device context before it can be deleted.
            SelectObject(hdc, oldPen);
            DeleteObject(pen);
        }
        if (g.hasButton) {
            // Covers the dotted line that runs through the box, which is why the lines are drawn
            // first.
            FillSysColor(hdc, g.button, COLOR_WINDOW);
            FrameRect(hdc, &g.button, GetSysColorBrush(COLOR_BTNSHADOW));
            int my = (g.button.top + g.button.bottom) / 2, mx = (g.button.left + g.button.right) / 2;
            // For a box from 24 to 33 the stroke goes from 26 to 31. A collapsed item gets the
            // vertical stroke too, which makes it a plus.
            RECT minus{g.button.left + 2, my, g.button.right - 2, my + 1};
            FillRect(hdc, &minus, GetSysColorBrush(COLOR_WINDOWTEXT));
            if (!(n->state & TVIS_EXPANDED)) {
                RECT plus{mx, g.button.top + 2, mx + 1, g.button.bottom - 2};
                FillRect(hdc, &plus, GetSysColorBrush(COLOR_WINDOWTEXT));
            }
        }
        // Kept in a local because TextOf below may run a handler, after which n must not be used.
        bool selected = (n->state & TVIS_SELECTED) != 0;
        if (t->images) {
            int iw = 0, ih = 0;
            IconSize(t->images, &iw, &ih);
            int picture = selected ? n->selectedImage : n->image;
            if (picture >= 0)
                ImageList_Draw(t->images, picture, hdc, g.icon.left, g.icon.top + (g.icon.bottom - g.icon.top - ih) / 2,
                               ILD_TRANSPARENT);
        }
        std::string text = TextOf(hwnd, id);
        t = GetTree(hwnd);
        COLORREF color = GetSysColor(COLOR_WINDOWTEXT);
        // Without the focus the highlight shows only under TVS_SHOWSELALWAYS, but the selected
        // picture above is used either way.
        if (selected && showSelection) {
            FillSysColor(hdc, g.label, COLOR_HIGHLIGHT);
            color = GetSysColor(COLOR_HIGHLIGHTTEXT);
        }
        RECT tr{g.label.left + 2, g.label.top, g.label.right, g.label.bottom};
        DrawTextIn(hdc, text, tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE, color);
    }
    SelectObject(hdc, oldFont);
    EndPaint(hwnd, &ps);
}

void ButtonDown(HWND hwnd, POINT p, bool doubleClick) {
    SetFocus(hwnd);
    Tree* t = GetTree(hwnd);
    if (!t) return;
    UINT flags = 0;
    uint32_t id = HitTest(hwnd, t, p, &flags);
    if (!doubleClick) {
        // Set before Select or Expand, whose notices may destroy the window, so nothing touches t
        // after them. The capture brings the release here even when the mouse has left the
        // control.
        t->pendingClick = true;
        SetCapture(hwnd);
        // The button is an exact match, while TVHT_ONITEM is a set of bits that covers icon and
        // label. A press on the indent or to the right of the label changes nothing.
        if (id && flags == TVHT_ONITEMBUTTON)
            Expand(hwnd, id, TVE_TOGGLE, true);
        else if (id && (flags & TVHT_ONITEM))
            Select(hwnd, id, TVC_BYMOUSE);
        return;
    }
    // The second press of a double click: NM_DBLCLK, then the toggle unless the
    // parent answered nonzero (a press on the button toggles anyway).
    t->pendingClick = false;
    NMHDR nm{};
    LRESULT stop = Notify(hwnd, &nm, NM_DBLCLK);
    t = GetTree(hwnd);
    // The id comes from the hit test before the notice, so it is checked again. It is 0 for a
    // press on no item, which ends here too.
    if (!t || !Find(t, id)) return;
    if (flags == TVHT_ONITEMBUTTON)
        Expand(hwnd, id, TVE_TOGGLE, true);
    else if ((flags & TVHT_ONITEM) && !stop)
        Expand(hwnd, id, TVE_TOGGLE, true);
}

void ButtonUp(HWND hwnd) {
    Tree* t = GetTree(hwnd);
    if (!t) return;
    // Saved and cleared first, because ReleaseCapture sends WM_CAPTURECHANGED, whose handler may
    // clear the flag as well.
    bool click = t->pendingClick;
    t->pendingClick = false;
    if (GetCapture() == hwnd) ReleaseCapture();
    if (click) {
        NMHDR nm{};
        Notify(hwnd, &nm, NM_CLICK);
    }
}

// The keyboard: up and down move the selection through the shown items, left
// collapses or goes to the parent, right expands or goes to the first child,
// home and end go to the first and last shown item, + and - expand and
// collapse. Selections by key notify with TVC_BYKEYBOARD; expansions are the
// user's (both notices).
void KeyDown(HWND hwnd, UINT vk) {
    NMTVKEYDOWN nm{};
    nm.wVKey = static_cast<WORD>(vk);
    Notify(hwnd, &nm.hdr, TVN_KEYDOWN);
    Tree* t = GetTree(hwnd);
    if (!t) return;
    std::vector<uint32_t> rows = VisibleRows(t);
    if (rows.empty()) return;
    // Without a selection among the shown rows, row is -1, and both up and down pick row 0: max(0,
    // -2) and min(last, 0). At either end the same item is chosen again, which Select ignores
    // without a notice.
    auto it = std::find(rows.begin(), rows.end(), t->caret);
    int row = it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
    int last = static_cast<int>(rows.size()) - 1;
    Node* n = Find(t, t->caret);
    switch (vk) {
        case VK_UP: Select(hwnd, rows[static_cast<std::size_t>(std::max(0, row - 1))], TVC_BYKEYBOARD); break;
        case VK_DOWN: Select(hwnd, rows[static_cast<std::size_t>(std::min(last, row + 1))], TVC_BYKEYBOARD); break;
        case VK_HOME: Select(hwnd, rows.front(), TVC_BYKEYBOARD); break;
        case VK_END: Select(hwnd, rows.back(), TVC_BYKEYBOARD); break;
        case VK_LEFT:
            // One press collapses and the next goes to the parent. The right key mirrors this: it
            // expands first, then enters the first child.
            if (n && (n->state & TVIS_EXPANDED))
                Expand(hwnd, t->caret, TVE_COLLAPSE, true);
            else if (n && n->parent)
                Select(hwnd, n->parent, TVC_BYKEYBOARD);
            break;
        case VK_RIGHT:
            if (n && !(n->state & TVIS_EXPANDED) && SaysHasChildren(*n))
                Expand(hwnd, t->caret, TVE_EXPAND, true);
            else if (n && (n->state & TVIS_EXPANDED) && !n->kids.empty())
                Select(hwnd, n->kids.front(), TVC_BYKEYBOARD);
            break;
        case VK_ADD:
            if (n && !(n->state & TVIS_EXPANDED) && SaysHasChildren(*n)) Expand(hwnd, t->caret, TVE_EXPAND, true);
            break;
        case VK_SUBTRACT:
            if (n && (n->state & TVIS_EXPANDED)) Expand(hwnd, t->caret, TVE_COLLAPSE, true);
            break;
        default: break;
    }
}

LRESULT CALLBACK TreeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Tree* t = nullptr;
    LRESULT result = 0;
    // Everything below uses t without a null test and relies on this call to answer messages that
    // come while there is no state.
    if (StateLifecycle(hwnd, message, wParam, lParam, t, result)) return result;
    if (FontAndBackgroundMessage(hwnd, t->font, message, wParam, lParam, result)) return result;
    switch (message) {
        case WM_PAINT: Paint(hwnd, t); return 0;
        // A taller window may need a smaller top: with 12 rows and top 7, a page growing from 5 to
        // 8 gives 4.
        case WM_SIZE: ClampTop(hwnd, t); return 0;
        case WM_VSCROLL:
            if (LOWORD(wParam) != SB_ENDSCROLL)
                ScrollTo(hwnd, t,
                         ScrolledPosition(LOWORD(wParam), static_cast<SHORT>(HIWORD(wParam)), t->top, PageRows(hwnd, t),
                                          static_cast<int>(VisibleRows(t).size())));
            return 0;
        case WM_MOUSEWHEEL:
            if (int lines = WheelLines(wParam, &t->wheel)) ScrollTo(hwnd, t, t->top + lines);
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS: InvalidateRect(hwnd, nullptr, TRUE); return 0;
        case WM_LBUTTONDOWN: ButtonDown(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, false); return 0;
        case WM_LBUTTONDBLCLK: ButtonDown(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, true); return 0;
        case WM_LBUTTONUP: ButtonUp(hwnd); return 0;
        case WM_CAPTURECHANGED:
            // Another window taking the capture during a press cancels the click.
            if (reinterpret_cast<HWND>(lParam) != hwnd) t->pendingClick = false;
            return 0;
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_KEYDOWN: KeyDown(hwnd, static_cast<UINT>(wParam)); return 0;
        case WM_RBUTTONDOWN: SetFocus(hwnd); return 0;
        case WM_RBUTTONUP: {
            // NM_RCLICK; when the parent does not take it, the context menu request.
            NMHDR nm{};
            if (Notify(hwnd, &nm, NM_RCLICK) || !IsWindow(hwnd)) return 0;
            return DefWindowProcA(hwnd, message, wParam, lParam);
        }
        case TVM_INSERTITEMA: return InsertItem(hwnd, t, reinterpret_cast<const TVINSERTSTRUCTA*>(lParam));
        case TVM_DELETEITEM: {
            HTREEITEM h = reinterpret_cast<HTREEITEM>(lParam);
            if (!h || h == TVI_ROOT) {
                // A copy, because each deletion edits t->roots. After the loop t is not used
                // again, since a handler may have destroyed the window.
                std::vector<uint32_t> roots = t->roots;
                for (uint32_t r : roots) DeleteItem(hwnd, r);
                return TRUE;
            }
            if (!Find(t, h)) return FALSE;
            DeleteItem(hwnd, ToId(h));
            return TRUE;
        }
        case TVM_EXPAND: {
            if (!Find(t, reinterpret_cast<HTREEITEM>(lParam))) return FALSE;
            UINT code = static_cast<UINT>(wParam);
            // TVE_EXPANDPARTIAL is accepted but removed before the call, so it has no effect on
            // the expansion. Unknown bits refuse the message.
            if (code & ~static_cast<UINT>(TVE_TOGGLE | TVE_COLLAPSERESET | TVE_EXPANDPARTIAL)) return FALSE;
            return Expand(hwnd, ToId(reinterpret_cast<HTREEITEM>(lParam)), code & ~static_cast<UINT>(TVE_EXPANDPARTIAL),
                          false);
        }
        case TVM_GETITEMRECT: {
            RECT* r = reinterpret_cast<RECT*>(lParam);
            if (!r) return FALSE;
            // The caller passes the item's handle in the first bytes of the rectangle, so it must
            // be read before the result overwrites it.
            HTREEITEM h = *reinterpret_cast<HTREEITEM*>(r);
            uint32_t id = ToId(h);
            if (!Find(t, id)) return FALSE;
            int row = RowOf(t, id);
            if (row < 0) return FALSE;
            RowGeometry g = Geometry(hwnd, t, id, row);
            *r = wParam ? g.label : g.row;
            return TRUE;
        }
        case TVM_GETCOUNT: return static_cast<LRESULT>(t->nodes.size());
        case TVM_GETINDENT: return t->indent;
        case TVM_SETINDENT:
            // The minimum of 13 leaves two pixels on each side of the 9 pixel button box.
            t->indent = std::max(kButtonSize + 4, static_cast<int>(wParam));
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case TVM_GETIMAGELIST:
            if (wParam == TVSIL_NORMAL) return reinterpret_cast<LRESULT>(t->images);
            if (wParam == TVSIL_STATE) return reinterpret_cast<LRESULT>(t->stateImages);
            return 0;
        case TVM_SETIMAGELIST: {
            HIMAGELIST list = reinterpret_cast<HIMAGELIST>(lParam);
            HIMAGELIST old = nullptr;
            if (wParam == TVSIL_NORMAL) {
                old = t->images;
                t->images = list;
            } else if (wParam == TVSIL_STATE) {
                old = t->stateImages;
                t->stateImages = list;
            } else {
                return 0;
            }
            // Images of another size change the row height, and with it how many rows fit.
            ClampTop(hwnd, t);
            InvalidateRect(hwnd, nullptr, TRUE);
            return reinterpret_cast<LRESULT>(old);
        }
        case TVM_GETNEXTITEM: return NextItem(t, wParam, reinterpret_cast<HTREEITEM>(lParam));
        case TVM_SELECTITEM: {
            HTREEITEM h = reinterpret_cast<HTREEITEM>(lParam);
            if (h && !Find(t, h)) return FALSE;
            uint32_t id = ToId(h);
            switch (wParam) {
                case TVGN_CARET:
                    // The new selection is then made visible: collapsed
                    // ancestors expand (by the programmatic rules) and it is scrolled to.
                    if (!Select(hwnd, id, TVC_UNKNOWN)) return FALSE;
                    // The selection notices may have destroyed the window, so it is tested before
                    // the message is sent. A handle of null cleared the selection and leaves
                    // nothing to show.
                    if (id && IsWindow(hwnd))
                        SendMessageA(hwnd, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(ToHandle(id)));
                    return TRUE;
                case TVGN_DROPHILITE:
                    if (Node* o = Find(t, t->dropHilite)) o->state &= ~TVIS_DROPHILITED;
                    t->dropHilite = id;
                    if (Node* n = Find(t, id)) n->state |= TVIS_DROPHILITED;
                    InvalidateRect(hwnd, nullptr, TRUE);
                    return TRUE;
                case TVGN_FIRSTVISIBLE: {
                    int row = RowOf(t, id);
                    if (row < 0) return FALSE;
                    // The item becomes the first row only if enough rows follow it: with 12 rows
                    // and a page of 5, asking for row 10 gives a top of 7.
                    t->top = row;
                    ClampTop(hwnd, t);
                    InvalidateRect(hwnd, nullptr, TRUE);
                    return TRUE;
                }
                default: return FALSE;
            }
        }
        case TVM_GETITEMA: return GetItem(hwnd, reinterpret_cast<TVITEMA*>(lParam));
        case TVM_SETITEMA: {
            const TVITEMA* item = reinterpret_cast<const TVITEMA*>(lParam);
            if (!item || (item->mask & ~kKnownMask)) return FALSE;
            Node* n = Find(t, item->hItem);
            if (!n) return FALSE;
            ApplyItem(*n, *item);
            // New item data can include the expanded bit, which changes the number of rows.
            ClampTop(hwnd, t);
            InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        }
        case TVM_GETVISIBLECOUNT: return PageRows(hwnd, t);
        case TVM_GETITEMHEIGHT: return RowHeight(hwnd, t);
        case TVM_HITTEST: {
            TVHITTESTINFO* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
            if (!info) return 0;
            uint32_t id = HitTest(hwnd, t, info->pt, &info->flags);
            info->hItem = id ? ToHandle(id) : nullptr;
            return reinterpret_cast<LRESULT>(info->hItem);
        }
        case TVM_ENSUREVISIBLE: {
            uint32_t id = ToId(reinterpret_cast<HTREEITEM>(lParam));
            Node* n = Find(t, id);
            if (!n) return FALSE;
            // Ancestors are gathered from the inside out and expanded in reverse, outermost first.
            // They are kept as ids because each expansion may notify. If one is refused, the item
            // stays hidden, ScrollIntoView does nothing, and the answer is still TRUE.
            std::vector<uint32_t> chain;
            for (uint32_t p = n->parent; p; p = Find(t, p) ? Find(t, p)->parent : 0) chain.push_back(p);
            for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
                Tree* now = GetTree(hwnd);
                Node* a = Find(now, *it);
                if (a && !(a->state & TVIS_EXPANDED)) Expand(hwnd, *it, TVE_EXPAND, false);
            }
            t = GetTree(hwnd);
            if (!Find(t, id)) return FALSE;
            ScrollIntoView(hwnd, t, id);
            InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        }
        default: return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

void InspectNodes(HWND hwnd, Tree* t, const std::vector<uint32_t>& ids, const std::vector<uint32_t>& rows,
                  std::vector<TreeItemInfo>& out) {
    // Builds one record per item, with the children nested inside it. The rows were collected once
    // by InspectTree and are shared by the whole recursion.
    for (uint32_t id : ids) {
        Node* n = Find(t, id);
        if (!n) continue;
        TreeItemInfo info;
        info.handle = ToHandle(id);
        info.text = n->textCallback ? TextOf(hwnd, id) : n->text;
        n = Find(GetTree(hwnd), id);
        if (!n) continue;
        info.param = n->param;
        info.image = n->image;
        info.selectedImage = n->selectedImage;
        info.hasButton = SaysHasChildren(*n);
        info.expanded = (n->state & TVIS_EXPANDED) != 0;
        info.expandedOnce = (n->state & TVIS_EXPANDEDONCE) != 0;
        info.selected = (n->state & TVIS_SELECTED) != 0;
        auto it = std::find(rows.begin(), rows.end(), id);
        info.visible = it != rows.end();
        if (info.visible) {
            int row = static_cast<int>(it - rows.begin());
            int page = PageRows(hwnd, t);
            // Rectangles are filled in only for rows inside the window; an item that is visible
            // but scrolled away keeps the defaults.
            if (row >= t->top && row < t->top + page) {
                RowGeometry g = Geometry(hwnd, t, id, row);
                info.rect = g.label;
                info.button = g.button;
            }
        }
        std::vector<uint32_t> kids = n->kids;
        InspectNodes(hwnd, t, kids, rows, info.children);
        out.push_back(std::move(info));
    }
}

// Has to be true before the functions below call GetTree, since they use its result without a null
// test.
bool IsTree(HWND hwnd) { return StateOfClass<Tree>(hwnd, WC_TREEVIEWA) != nullptr; }

}  // namespace

void RegisterTreeViewClass() { RegisterControlClass(WC_TREEVIEWA, TreeProc, CS_GLOBALCLASS | CS_DBLCLKS); }

std::vector<TreeItemInfo> InspectTree(HWND hwnd) {
    std::vector<TreeItemInfo> out;
    if (!IsTree(hwnd)) return out;
    Tree* t = GetTree(hwnd);
    std::vector<uint32_t> roots = t->roots;
    InspectNodes(hwnd, t, roots, VisibleRows(t), out);
    return out;
}

// Follows a path such as Root/Child, one text per level. The first sibling with the right text is
// taken and later ones are not tried if the rest of the path fails. Items with callback text never
// match, and a text that contains a slash cannot be reached.
HTREEITEM FindTreeItemByPath(HWND hwnd, const std::string& path) {
    if (!IsTree(hwnd) || path.empty()) return nullptr;
    Tree* t = GetTree(hwnd);
    const std::vector<uint32_t>* level = &t->roots;
    uint32_t found = 0;
    std::size_t start = 0;
    for (;;) {
        std::size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        found = 0;
        for (uint32_t id : *level) {
            Node* n = Find(t, id);
            if (n && !n->textCallback && n->text == part) {
                found = id;
                break;
            }
        }
        if (!found) return nullptr;
        if (slash == std::string::npos) break;
        // Points into the found node's own list, which is sound because the loop neither changes
        // the tree nor sends a notice.
        level = &Find(t, found)->kids;
        start = slash + 1;
    }
    return ToHandle(found);
}

namespace commonctl {

bool TreeItemPoint(HWND hwnd, HTREEITEM item, bool button, POINT* client, std::string* error) {
    if (!IsTree(hwnd)) {
        *error = "the control is not a tree view";
        return false;
    }
    Tree* t = GetTree(hwnd);
    Node* n = Find(t, item);
    if (!n) {
        *error = "the item does not exist";
        return false;
    }
    // Refuses instead of expanding, because an item without a row has no point to give.
    if (!AncestorsExpanded(t, *n)) {
        *error = "the item's parent is not expanded";
        return false;
    }
    uint32_t id = ToId(item);
    // Scrolls first, since the geometry depends on top and the point should lie in the window. For
    // a button from 24 to 33 the x returned is 28.
    ScrollIntoView(hwnd, t, id);
    InvalidateRect(hwnd, nullptr, TRUE);
    RowGeometry g = Geometry(hwnd, t, id, RowOf(t, id));
    if (button) {
        if (!g.hasButton) {
            *error = "the item has no button";
            return false;
        }
        *client = POINT{(g.button.left + g.button.right) / 2, (g.button.top + g.button.bottom) / 2};
    } else {
        *client = POINT{(g.label.left + g.label.right) / 2, (g.label.top + g.label.bottom) / 2};
    }
    return true;
}

// An expanded A over a selected B, followed by C, reads: tree: 3 items; shown: "A"[-] >"B"* "C".
// Each > is one level of depth. Callback texts get a placeholder, so a dump sends no notices.
std::string DescribeTree(HWND hwnd) {
    std::string out;
    if (!IsTree(hwnd)) return out;
    Tree* t = GetTree(hwnd);
    std::vector<uint32_t> rows = VisibleRows(t);
    out = "tree: " + std::to_string(t->nodes.size()) + " items; shown:";
    for (uint32_t id : rows) {
        Node* n = Find(t, id);
        if (!n) continue;
        out += " ";
        out.append(static_cast<std::size_t>(Depth(t, *n)), '>');
        out += '"';
        out += n->textCallback ? std::string("<callback>") : n->text;
        out += '"';
        if (SaysHasChildren(*n)) out += (n->state & TVIS_EXPANDED) ? "[-]" : "[+]";
        if (n->state & TVIS_SELECTED) out += "*";
    }
    return out;
}

}  // namespace commonctl
