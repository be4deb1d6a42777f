// Building dialog templates from parts: the styles and font that the setup
// dialogs' templates share, a group of fields moved to another place, and
// two groups joined into one item array.
#pragma once

#include <array>
#include <cstddef>

#include "controls/hypertext.h"
#include "platform/user/dialog.h"
#include "platform/win.h"

// The styles of the setup dialogs' templates (a module takes them with a
// using-directive inside its own unnamed namespace).
namespace setup_dialog_styles {
inline constexpr DWORD kModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT;
inline constexpr DWORD kTab = WS_TABSTOP;
inline constexpr DWORD kPush = BS_PUSHBUTTON | kTab;
inline constexpr DWORD kDefault = BS_DEFPUSHBUTTON | kTab;
inline constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | kTab;
inline constexpr DWORD kLink = kHyperTextLink | kTab;
inline constexpr const char kFont[] = "MS Sans Serif";
}  // namespace setup_dialog_styles

// The same group of fields at another place of another template.
template <std::size_t N>
constexpr std::array<DialogItemTemplate, N> Moved(const std::array<DialogItemTemplate, N>& items, short dx, short dy) {
    std::array<DialogItemTemplate, N> moved = items;
    for (DialogItemTemplate& item : moved) {
        item.x = static_cast<short>(item.x + dx);
        item.y = static_cast<short>(item.y + dy);
    }
    return moved;
}

// The items of a, then those of b.
template <std::size_t A, std::size_t B>
constexpr std::array<DialogItemTemplate, A + B> Joined(const std::array<DialogItemTemplate, A>& a,
                                                       const std::array<DialogItemTemplate, B>& b) {
    std::array<DialogItemTemplate, A + B> all{};
    for (std::size_t i = 0; i < A; ++i) all[i] = a[i];
    for (std::size_t i = 0; i < B; ++i) all[A + i] = b[i];
    return all;
}
