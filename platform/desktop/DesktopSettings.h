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
// GSettings is the GNOME family's store: it is read only in a session whose XDG_CURRENT_DESKTOP
// names a GNOME desktop (GNOME, GNOME-Classic, GNOME-Flashback, "ubuntu:GNOME", ...); elsewhere
// every read is none, as the desktop keeps no such setting there. GIO lives in the framework's
// plug-in module DesktopSettingsGSettings.so, loaded at the first read in such a session (PlugInModule),
// so that a process elsewhere never maps GIO or starts its threads. A module that cannot be
// loaded is logged once, and every read is then none.
//
//     std::optional<bool> shown = DesktopSettings::boolValue("org.gnome.desktop.interface", "show-battery-percentage");
//
// Tests replace the backend (which then answers in any session):
//     ScopedOverride settings(DesktopSettings::backendOverride(), std::make_shared<FakeDesktopSettings>());
// or the module's file:
//     ScopedOverride module(DesktopSettings::modulePathOverride(), std::string(path));
//
// Any thread.
class DesktopSettings {
public:
    static std::optional<bool> boolValue(const std::string& schema, const std::string& key);
    static OverrideSlot<std::shared_ptr<DesktopSettingsBackend>>& backendOverride();
    static OverrideSlot<std::string>& modulePathOverride();

    // Whether `currentDesktops` (XDG_CURRENT_DESKTOP's value: names separated by ':') names a
    // desktop of the GNOME family.
    static bool isGnomeFamily(const char* currentDesktops);
};

} // namespace platform
