/*
 * Reads and writes the battery percentage choice in a defaults object, and finds the system's own
 * choice by asking the desktop first and the Control Center suite second.
 */
#include "helper/menubar/BatteryShowPercentage.h"

#include "platform/desktop/DesktopSettings.h"
#include "platform/foundation/UserDefaults.h"

namespace ampora {

namespace {

constexpr const char* controlCenterSuite = "com.apple.controlcenter";
constexpr const char* batteryShowPercentageKey = "BatteryShowPercentage";

}

bool batteryShowPercentage(const platform::UserDefaults& defaults)
{
    return defaults.boolForKey(batteryShowPercentageKey);
}

void setBatteryShowPercentage(platform::UserDefaults& defaults, bool shown)
{
    defaults.setBool(shown, batteryShowPercentageKey);
}

std::optional<bool> controlCenterBatteryShowPercentage()
{
    // The condition tests whether a value is present, not what it is: a stored false is returned
    // and the suite is not consulted.
    if (auto desktop = platform::DesktopSettings::boolValue("org.gnome.desktop.interface", "show-battery-percentage"))
        return desktop;
    auto defaults = platform::UserDefaults::createWithSuiteName(controlCenterSuite);
    if (!defaults)
        return std::nullopt;
    return batteryShowPercentage(*defaults);
}

}
