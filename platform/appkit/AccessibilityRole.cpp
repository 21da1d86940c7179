/*
 * Maps each role to a fixed name. The names are string literals, so the returned views stay valid
 * for the whole run.
 */
#include "platform/appkit/AccessibilityRole.h"

namespace platform {

std::string_view accessibilityRoleName(AccessibilityRole role)
{
    // There is no default label, which lets compilers warn when a new role is left out.
    switch (role) {
    case AccessibilityRole::none: return "unknown";
    case AccessibilityRole::group: return "panel";
    case AccessibilityRole::window: return "frame";
    case AccessibilityRole::dialog: return "dialog";
    case AccessibilityRole::staticText: return "label";
    case AccessibilityRole::image: return "image";
    case AccessibilityRole::button: return "push button";
    case AccessibilityRole::checkBox: return "check box";
    case AccessibilityRole::link: return "link";
    case AccessibilityRole::slider: return "slider";
    case AccessibilityRole::table: return "table";
    case AccessibilityRole::row: return "table row";
    case AccessibilityRole::cell: return "table cell";
    case AccessibilityRole::columnHeader: return "column header";
    // The same name as for group, so a name can't be turned back into a role.
    case AccessibilityRole::grid: return "panel";
    case AccessibilityRole::toolbar: return "tool bar";
    case AccessibilityRole::menu: return "menu";
    case AccessibilityRole::menuItem: return "menu item";
    case AccessibilityRole::separator: return "separator";
    }
    // Reached for a value outside the enumerators, which gets the same name as none.
    return "unknown";
}

} // namespace platform
