#include "platform/desktop/DesktopSettings.h"

#include "platform/desktop/DesktopSettingsGSettings.h"

namespace platform {

OverrideSlot<std::shared_ptr<DesktopSettingsBackend>>& DesktopSettings::backendOverride()
{
    static OverrideSlot<std::shared_ptr<DesktopSettingsBackend>> slot;
    return slot;
}

std::optional<bool> DesktopSettings::boolValue(const std::string& schema, const std::string& key)
{
    if (auto backend = backendOverride().get())
        return backend->boolValue(schema, key);
    static DesktopSettingsGSettings gsettings;
    return gsettings.boolValue(schema, key);
}

} // namespace platform
