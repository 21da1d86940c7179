#pragma once

#include "platform/graphics/Appearance.h"

#include <optional>

namespace platform {

// Reads the desktop's colour scheme: the freedesktop appearance setting
// ("org.freedesktop.appearance", "color-scheme") through the settings portal on the session bus,
// 1 dark, 2 light. None when there is no session bus, no portal answers within a short time, or it
// has no preference. Application::run() reads it once and hands it to Appearance. Any thread;
// blocks for at most the call's timeout.
class DesktopColorScheme {
public:
    static std::optional<ColorScheme> read();
};

} // namespace platform
