#pragma once

#include <optional>

namespace platform {
class UserDefaults;
}

namespace ampora {

// "BatteryShowPercentage" of a defaults object, read as a boolean (absent: false) and written.
bool batteryShowPercentage(const platform::UserDefaults& defaults);
void setBatteryShowPercentage(platform::UserDefaults& defaults, bool shown);

// Whether the system shows the battery percentage in the menu bar (the Control Center choice):
// the desktop's own choice where it keeps one (GNOME's org.gnome.desktop.interface
// show-battery-percentage, in a GNOME session with its schema installed), else batteryShowPercentage of the
// user-defaults suite "com.apple.controlcenter". None when that suite cannot be opened either.
// Reads anew on every call; any thread.
std::optional<bool> controlCenterBatteryShowPercentage();

}
