#pragma once

#include <string_view>

namespace platform {

// What a view is to assistive technology. Each control answers its role, a name (its label or
// title) and a value, so that windows can be exported to an accessibility bus later without
// changing the controls.
enum class AccessibilityRole {
    none,
    group,
    window,
    dialog,
    staticText,
    image,
    button,
    checkBox,
    link,
    slider,
    table,
    row,
    cell,
    columnHeader,
    grid,
    toolbar,
    menu,
    menuItem,
    separator,
};

// "button", "check box", ...: the names that accessibility buses use.
std::string_view accessibilityRoleName(AccessibilityRole role);

} // namespace platform
