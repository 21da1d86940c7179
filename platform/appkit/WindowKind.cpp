/*
 * Gives each window kind a fixed hyphenated name; the switch covers every enumerator without a
 * default, so only a value outside the enumeration falls through to "window".
 */
#include "platform/appkit/WindowKind.h"

namespace platform {

std::string_view windowKindName(WindowKind kind)
{
    switch (kind) {
    case WindowKind::titled: return "titled";
    case WindowKind::modalDialog: return "modal-dialog";
    case WindowKind::popupMenu: return "popup-menu";
    case WindowKind::strip: return "strip";
    case WindowKind::desktopWidget: return "desktop-widget";
    case WindowKind::panel: return "panel";
    case WindowKind::statusPanel: return "status-panel";
    }
    return "window";
}

} // namespace platform
