#pragma once

#include "platform/base/ScopedOverride.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {

// Where the desktop keeps a setting: answers one boolean key of a settings schema.
class DesktopSettingsBackend {
public:
    virtual ~DesktopSettingsBackend() = default;
    // None when the schema or the key is not installed, or the key is not a boolean.
    virtual std::optional<bool> boolValue(const std::string& schema, const std::string& key) = 0;
};

// The desktop's own settings (GSettings: dconf, or whichever backend the session uses), for a
// system setting that the desktop keeps itself, such as GNOME's
// org.gnome.desktop.interface show-battery-percentage. Each read asks the settings anew.
//
//     std::optional<bool> shown = DesktopSettings::boolValue("org.gnome.desktop.interface", "show-battery-percentage");
//
// Tests replace the backend:
//     ScopedOverride settings(DesktopSettings::backendOverride(), std::make_shared<FakeDesktopSettings>());
//
// Any thread.
class DesktopSettings {
public:
    static std::optional<bool> boolValue(const std::string& schema, const std::string& key);
    static OverrideSlot<std::shared_ptr<DesktopSettingsBackend>>& backendOverride();
};

} // namespace platform
