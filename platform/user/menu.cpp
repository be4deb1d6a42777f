// Menus: menu handles with their items (strings, separators, submenus), menus
// loaded from a module's resources, and popup menus tracked modally, the
// choice coming from the interaction hooks.
#include <strings.h>
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/kernel/interaction.h"
#include "platform/kernel/resources.h"
#include "platform/kernel/textcopy.h"
#include "platform/user/winstate_internal.h"

namespace {

// Keeps menus as records in one map, g_menus, and hands out each record's number as its HMENU.
// Items name their submenus by handle, so a tree is walked by looking every level up again, and a
// menu must exist before it can be inserted as a submenu. The building calls end in InsertMenuA,
// while the calls that query or change an item go mostly through FindItem, by position or by
// command id. TrackPopupMenu lets the owner prepare the menu, puts it to the interaction hooks as
// a modal question, then returns the chosen id or posts it as WM_COMMAND.
constexpr uint32_t kFirstMenuId = 0x02000000u;

// An item is either a command with an id, a separator or a submenu; MF_SEPARATOR and MF_POPUP in
// flags tell which, and the other fields have to be read accordingly.
struct MenuItem {
    UINT flags = 0;  // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_SEPARATOR, MF_POPUP, MF_DEFAULT
    // Stays 0 for a submenu item, so code that compares ids tests MF_POPUP first.
    UINT id = 0;
    std::string text;
    // Set only together with MF_POPUP. It is a handle and not a pointer, so it can outlive the
    // menu it names, and users must go through FindMenu.
    HMENU popup = nullptr;
};

struct Menu {
    bool popup = false;
    std::vector<MenuItem> items;
};

// A std::map keeps its nodes in place, so a Menu pointer stays good while other menus are added,
// and ends only with its own entry. Pointers to items are weaker: any insert or erase in that menu
// can invalidate them.
std::map<uint32_t, Menu> g_menus;
uint32_t g_nextMenu = kFirstMenuId;

// Gives nullptr for a null, unknown or destroyed handle, which is how the calls below detect a bad
// menu.
Menu* FindMenu(HMENU h) {
    auto it = g_menus.find(IdFromHandle(h));
    return it == g_menus.end() ? nullptr : &it->second;
}

HMENU NewMenu(bool popup) {
    // Numbers only go up, even across ResetMenus, so the handle of a destroyed menu does not come
    // to name a newer one.
    uint32_t id = g_nextMenu++;
    g_menus[id].popup = popup;
    return HandleFromId<HMENU>(id);
}

// The item at a position or with a command id (searched through submenus).
MenuItem* FindItem(HMENU menu, UINT item, UINT flags, HMENU* owner = nullptr) {
    Menu* m = FindMenu(menu);
    if (!m) return nullptr;
    // A position counts in this menu alone and can name a separator or a submenu; only the search
    // by command id goes deeper.
    if (flags & MF_BYPOSITION) {
        if (item >= m->items.size()) return nullptr;
        if (owner) *owner = menu;
        return &m->items[item];
    }
    // Commands at this level are tried before any submenu is entered, so with duplicate ids the
    // one nearest the top wins. Separators and submenu items never match an id.
    for (auto& it : m->items) {
        if (!(it.flags & MF_POPUP) && !(it.flags & MF_SEPARATOR) && it.id == item) {
            if (owner) *owner = menu;
            return &it;
        }
    }
    for (auto& it : m->items)
        if (it.flags & MF_POPUP)
            if (MenuItem* found = FindItem(it.popup, item, flags, owner)) return found;
    return nullptr;
}

MenuItem MakeItem(UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
    MenuItem it;
    // The mask keeps lasting attributes only. Call options such as MF_BYPOSITION, which
    // AppendMenuA adds, would otherwise be stored and show up in GetMenuState.
    it.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_POPUP | MF_DEFAULT | MF_MENUBREAK |
                        MF_MENUBARBREAK);
    if (flags & MF_POPUP)
        it.popup = reinterpret_cast<HMENU>(idOrPopup);
    else
        it.id = static_cast<UINT>(idOrPopup);
    // With MF_BITMAP or MF_OWNERDRAW the text argument carries a bitmap handle or program data
    // instead of a string, so reading it as text would follow a bad pointer.
    if (text && !(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW))) it.text = text;
    return it;
}

// Works depth first: a submenu is complete before its handle is appended, because InsertMenuA
// rejects a popup handle that does not exist yet.
HMENU BuildFromResource(const MenuResourceItem* items, std::size_t count, bool popup) {
    HMENU h = NewMenu(popup);
    for (std::size_t i = 0; i < count; ++i) {
        const MenuResourceItem& r = items[i];
        if (r.popup) {
            HMENU sub = BuildFromResource(r.popup, r.popupCount, true);
            AppendMenuA(h, MF_POPUP | (r.flags & ~static_cast<UINT>(MF_POPUP)), reinterpret_cast<UINT_PTR>(sub),
                        r.text);
        } else {
            AppendMenuA(h, r.flags, r.id, r.text);
        }
    }
    return h;
}

// Reduces an item's text to the name a user reads: "&Open\tCtrl+O" becomes "Open", and "Cut &&
// Paste" becomes "Cut & Paste". An ampersand at the very end is kept.
std::string WithoutAccelerators(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&' && i + 1 < s.size() && s[i + 1] != '&') continue;
        // Steps over the first of a doubled ampersand, so the second one is copied below as a
        // plain character.
        if (s[i] == '&' && i + 1 < s.size()) ++i;
        if (s[i] == '\t') break;  // the accelerator text after a tab is not part of the name
        out += s[i];
    }
    return out;
}

void DescribeMenu(HMENU menu, std::string& out) {
    Menu* m = FindMenu(menu);
    if (!m) return;
    for (auto& it : m->items) {
        // The test for '[' keeps a comma from appearing before the first item of a submenu. A
        // result looks like: 101 "Open", -, "Recent" [102 "a.txt"].
        if (!out.empty() && out.back() != '[') out += ", ";
        if (it.flags & MF_SEPARATOR) {
            out += "-";
        } else if (it.flags & MF_POPUP) {
            out += "\"" + it.text + "\" [";
            DescribeMenu(it.popup, out);
            out += "]";
        } else {
            out += std::to_string(it.id) + " \"" + it.text + "\"";
            if (it.flags & (MF_GRAYED | MF_DISABLED)) out += " (disabled)";
        }
    }
}

// Both sides are stripped of accelerators and compared without case, so "open" finds
// "&Open\tCtrl+O". As in FindItem, this level's commands come before those in submenus.
MenuItem* FindByText(HMENU menu, const std::string& text) {
    Menu* m = FindMenu(menu);
    if (!m) return nullptr;
    for (auto& it : m->items)
        if (!(it.flags & (MF_SEPARATOR | MF_POPUP)) &&
            strcasecmp(WithoutAccelerators(it.text).c_str(), WithoutAccelerators(text).c_str()) == 0)
            return &it;
    for (auto& it : m->items)
        if (it.flags & MF_POPUP)
            if (MenuItem* found = FindByText(it.popup, text)) return found;
    return nullptr;
}

}  // namespace

namespace winstate {
// Handles held by items or by the program simply stop resolving; g_nextMenu is left alone so that
// they stay dead.
void ResetMenus() { g_menus.clear(); }
}  // namespace winstate

HMENU WINAPI CreateMenu() { return NewMenu(false); }
HMENU WINAPI CreatePopupMenu() { return NewMenu(true); }
BOOL WINAPI IsMenu(HMENU menu) { return FindMenu(menu) ? TRUE : FALSE; }

BOOL WINAPI DestroyMenu(HMENU menu) {
    Menu* m = FindMenu(menu);
    if (!m) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    // The submenu handles are copied out first because erasing the record destroys its items.
    // Erasing before the recursion also means that a menu reached again through its own submenus
    // is no longer found, which ends the descent.
    std::vector<HMENU> subs;
    for (auto& it : m->items)
        if (it.flags & MF_POPUP) subs.push_back(it.popup);
    g_menus.erase(IdFromHandle(menu));
    for (HMENU s : subs) DestroyMenu(s);
    return TRUE;
}

HMENU WINAPI LoadMenuA(HINSTANCE instance, LPCSTR name) {
    const ModuleResources* res = FindModuleResources(instance);
    if (res) {
        for (std::size_t i = 0; i < res->menuCount; ++i) {
            const MenuResource& r = res->menus[i];
            // Each load builds a new tree with its own handles, so changes to one loaded copy do
            // not reach another.
            if (ResourceNameMatches(name, r.id, r.name)) return BuildFromResource(r.items, r.count, false);
        }
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

BOOL WINAPI InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
    Menu* m = FindMenu(menu);
    if (!m) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    if ((flags & MF_POPUP) && !FindMenu(reinterpret_cast<HMENU>(idOrPopup))) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    MenuItem item = MakeItem(flags, idOrPopup, text);
    std::size_t at = m->items.size();
    // Position -1 appends whatever the flags say. A position past the end is cut back to the end:
    // 9 in a menu of three items gives 3.
    if (position != static_cast<UINT>(-1)) {
        if (flags & MF_BYPOSITION) {
            at = std::min<std::size_t>(position, m->items.size());
        } else {
            // By command id the new item goes in front of the match. Only this menu's own items
            // are compared, and without a match the item is appended.
            for (std::size_t i = 0; i < m->items.size(); ++i)
                if (!(m->items[i].flags & (MF_POPUP | MF_SEPARATOR)) && m->items[i].id == position) {
                    at = i;
                    break;
                }
        }
    }
    m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(at), item);
    return TRUE;
}

BOOL WINAPI AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
    return InsertMenuA(menu, static_cast<UINT>(-1), flags | MF_BYPOSITION, idOrPopup, text);
}

namespace {
BOOL RemoveItem(HMENU menu, UINT position, UINT flags, bool destroySub) {
    // A command id may be found in a submenu, so FindItem reports the menu that really holds the
    // item, and the erase has to happen there.
    HMENU owner = nullptr;
    MenuItem* item = FindItem(menu, position, flags, &owner);
    if (!item) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    // Taken before the erase, after which item no longer points at this entry. It can be set only
    // for removal by position, since an id never matches a submenu item.
    HMENU sub = (item->flags & MF_POPUP) ? item->popup : nullptr;
    Menu* m = FindMenu(owner);
    m->items.erase(m->items.begin() + (item - m->items.data()));
    if (destroySub && sub) DestroyMenu(sub);
    return TRUE;
}
}  // namespace

BOOL WINAPI DeleteMenu(HMENU menu, UINT position, UINT flags) { return RemoveItem(menu, position, flags, true); }
// Detaches a submenu but leaves it alive, so the program can insert it again and remains
// responsible for destroying it.
BOOL WINAPI RemoveMenu(HMENU menu, UINT position, UINT flags) { return RemoveItem(menu, position, flags, false); }

HMENU WINAPI GetSubMenu(HMENU menu, int position) {
    Menu* m = FindMenu(menu);
    if (!m || position < 0 || static_cast<std::size_t>(position) >= m->items.size()) return nullptr;
    const MenuItem& it = m->items[static_cast<std::size_t>(position)];
    return (it.flags & MF_POPUP) ? it.popup : nullptr;
}

int WINAPI GetMenuItemCount(HMENU menu) {
    Menu* m = FindMenu(menu);
    if (!m) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return -1;
    }
    return static_cast<int>(m->items.size());
}

UINT WINAPI GetMenuItemID(HMENU menu, int position) {
    Menu* m = FindMenu(menu);
    if (!m || position < 0 || static_cast<std::size_t>(position) >= m->items.size()) return static_cast<UINT>(-1);
    const MenuItem& it = m->items[static_cast<std::size_t>(position)];
    // A submenu item has no command id and reports -1, the same value as a bad menu or position.
    return (it.flags & MF_POPUP) ? static_cast<UINT>(-1) : it.id;
}

UINT WINAPI GetMenuState(HMENU menu, UINT item, UINT flags) {
    MenuItem* it = FindItem(menu, item, flags);
    if (!it) return static_cast<UINT>(-1);
    UINT state = it->flags & ~static_cast<UINT>(MF_POPUP);
    // For a submenu the item count goes above the low byte: three items give 0x300 combined with
    // MF_POPUP and the other flags.
    if (it->flags & MF_POPUP) state |= MF_POPUP | (static_cast<UINT>(GetMenuItemCount(it->popup)) << 8);
    return state;
}

int WINAPI GetMenuStringA(HMENU menu, UINT item, LPSTR out, int size, UINT flags) {
    MenuItem* it = FindItem(menu, item, flags);
    // Emptied before the lookup result is tested, so a caller that ignores a return of 0 still
    // reads a terminated string.
    if (out && size > 0) out[0] = 0;
    if (!it) return 0;
    // Without a usable buffer the call reports the full text length, which lets a caller size one.
    if (!out || size <= 0) return static_cast<int>(it->text.size());
    return static_cast<int>(CopyTextOut(out, size, it->text));
}

DWORD WINAPI CheckMenuItem(HMENU menu, UINT item, UINT flags) {
    MenuItem* it = FindItem(menu, item, flags);
    if (!it) return static_cast<DWORD>(-1);
    DWORD old = it->flags & MF_CHECKED;
    if (flags & MF_CHECKED)
        it->flags |= MF_CHECKED;
    else
        it->flags &= ~static_cast<UINT>(MF_CHECKED);
    return old;
}

BOOL WINAPI EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    MenuItem* it = FindItem(menu, item, flags);
    // -1 means that there is no such item, while 0 means that it was enabled before.
    if (!it) return -1;
    BOOL old = static_cast<BOOL>(it->flags & (MF_GRAYED | MF_DISABLED));
    // Both bits are replaced together, so flags with neither of them enable the item.
    it->flags = (it->flags & ~static_cast<UINT>(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return old;
}

BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int /*reserved*/, HWND owner, const RECT* /*rect*/) {
    if (!FindMenu(menu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    if (!IsWindow(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    bool returnCommand = (flags & TPM_RETURNCMD) != 0;
    // The owner may add, grey or remove items in this handler, so the description is made only
    // afterwards.
    if (!(flags & TPM_NONOTIFY)) SendMessageA(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    // The handler may also have destroyed the menu.
    if (!FindMenu(menu)) return FALSE;
    std::string items;
    DescribeMenu(menu, items);
    std::string what = "popup menu at (" + std::to_string(x) + "," + std::to_string(y) + ") with items " + items;
    ModalRequest request;
    request.kind = ModalKind::PopupMenu;
    request.what = what;
    request.owner = owner;
    request.menu = menu;
    request.x = x;
    request.y = y;
    ModalAnswer choice;
    // The description is listed only while the question is open; the push and the pop must stay
    // paired around AskModal.
    winstate::OpenModals().push_back(what);
    bool chosen = AskModal(request, &choice);
    winstate::OpenModals().pop_back();
    // A dismissed menu is not a failure: it gives 0 when the caller asked for the command and TRUE
    // otherwise.
    if (!chosen || !FindMenu(menu)) return returnCommand ? 0 : TRUE;
    // An answer may name the item in three ways; a position of 0 or more takes precedence, then
    // the text, then the command id.
    MenuItem* item = choice.menuPosition >= 0 ? FindItem(menu, static_cast<UINT>(choice.menuPosition), MF_BYPOSITION)
                     : choice.menuByText      ? FindByText(menu, choice.menuText)
                                              : FindItem(menu, choice.menuId, MF_BYCOMMAND);
    // A position can land on a separator or a submenu, neither of which is a command that can be
    // chosen.
    if (item && (item->flags & (MF_SEPARATOR | MF_POPUP))) item = nullptr;
    if (!item) {
        RefuseModalAnswer("the menu has no such item; it holds " + items);
        return returnCommand ? 0 : TRUE;
    }
    if (item->flags & (MF_GRAYED | MF_DISABLED)) {
        RefuseModalAnswer("the menu item \"" + item->text + "\" is disabled");
        return returnCommand ? 0 : TRUE;
    }
    UINT id = item->id;
    if (returnCommand) return static_cast<BOOL>(id);
    // The command arrives after TrackPopupMenu has returned, as a posted WM_COMMAND.
    PostMessageA(owner, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    return TRUE;
}
