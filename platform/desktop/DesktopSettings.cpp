/*
 * Answers a boolean desktop setting from one of two sources. A backend in the override slot is
 * asked first and settles the answer whatever the session is. Without one, the session's desktop
 * names must pass the GNOME check before the plug-in module's backend is fetched and asked. The
 * outcome of that fetch, a backend or null, is kept for the rest of the process.
 */
#include "platform/desktop/DesktopSettings.h"

#include "platform/base/PlugInModule.h"
#include "platform/log/LogHandle.h"

#include <cstdlib>
#include <string_view>

namespace platform {

namespace {

// The module's backend, loaded at the first call; null when it cannot be loaded.
DesktopSettingsBackend* gsettingsBackend()
{
    // The initialiser runs once, even when several threads arrive together, so a module path
    // override counts only if it is set before the first call gets here.
    static DesktopSettingsBackend* const backend = [] () -> DesktopSettingsBackend* {
        std::string path = DesktopSettings::modulePathOverride().get();
        if (path.empty())
            path = PlugInModule::path(DESKTOP_SETTINGS_GSETTINGS_MODULE);
        std::string failureReason;
        using Entry = DesktopSettingsBackend* (*)();
        auto entry = reinterpret_cast<Entry>(PlugInModule::openEntry(path, "platformDesktopSettingsGSettings", "desktop-settings module", &failureReason));
        if (!entry) {
            LogHandle::named("platform", "DesktopSettings").error("cannot load the desktop settings (%@): none are read", failureReason);
            return nullptr;
        }
        return entry();
    }();
    return backend;
}

}

OverrideSlot<std::shared_ptr<DesktopSettingsBackend>>& DesktopSettings::backendOverride()
{
    static OverrideSlot<std::shared_ptr<DesktopSettingsBackend>> slot;
    return slot;
}

OverrideSlot<std::string>& DesktopSettings::modulePathOverride()
{
    static auto* slot = new OverrideSlot<std::string>; // kept for the process's life
    return *slot;
}

bool DesktopSettings::isGnomeFamily(const char* currentDesktops)
{
    std::string_view rest = currentDesktops ? currentDesktops : "";
    while (!rest.empty()) {
        const size_t end = rest.find(':');
        const std::string_view name = rest.substr(0, end);
        // "ubuntu:GNOME" fails on "ubuntu" and matches on its second name; "GNOMEish" fails both
        // tests, since the prefix includes the hyphen.
        if (name == "GNOME" || name.starts_with("GNOME-"))
            return true;
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return false;
}

std::optional<bool> DesktopSettings::boolValue(const std::string& schema, const std::string& key)
{
    // The local shared_ptr keeps the backend alive until the call returns.
    if (auto backend = backendOverride().get())
        return backend->boolValue(schema, key);
    if (!isGnomeFamily(std::getenv("XDG_CURRENT_DESKTOP")))
        return std::nullopt;
    DesktopSettingsBackend* backend = gsettingsBackend();
    return backend ? backend->boolValue(schema, key) : std::nullopt;
}

} // namespace platform
