#pragma once

#include <compare>

namespace ui {

// A control's handle: the window's identifier and the control's identifier within it; (0, 0) is empty.
struct Handle {
    int window = 0;
    int control = 0;

    bool empty() const { return window == 0 && control == 0; }
    auto operator<=>(const Handle&) const = default;
};

} // namespace ui
