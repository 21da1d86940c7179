// The module that holds the GSettings backend (see DesktopSettings.h): it links GIO, and nothing
// else of the platform layer.
#include "platform/desktop/DesktopSettingsGSettings.h"

extern "C" __attribute__((visibility("default"))) platform::DesktopSettingsBackend* platformDesktopSettingsGSettings()
{
    static platform::DesktopSettingsGSettings* const settings = new platform::DesktopSettingsGSettings; // kept for the process's life
    return settings;
}
