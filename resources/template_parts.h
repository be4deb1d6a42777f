// Building dialog templates from parts: a group of fields moved to another
// place, and two groups joined into one item array.
#pragma once

#include <array>
#include <cstddef>

#include "platform/user/dialog.h"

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
