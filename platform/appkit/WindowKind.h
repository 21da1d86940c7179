#pragma once

#include <string_view>

namespace platform {

// The seven kinds of window, and what each means to a window system:
//
//     titled         a normal window with a title bar, resizable and closable, in the task bar
//     modalDialog    a dialog with a title bar that belongs to the application (alerts)
//     popupMenu      a menu: no decoration, above other windows, no focus (override-redirect)
//     strip          a borderless strip along the bottom edge of the primary screen, above every
//                    other window, that never takes the focus (override-redirect)
//     desktopWidget  undecorated, below other windows, on every workspace, not in the task bar or
//                    pager
//     panel          a utility window with a title bar that stays above its application's windows
//     statusPanel    a panel shown near the status area: undecorated, above other windows, on every
//                    workspace, not in the task bar or pager; it takes the focus
enum class WindowKind { titled, modalDialog, popupMenu, strip, desktopWidget, panel, statusPanel };

std::string_view windowKindName(WindowKind kind);

} // namespace platform
