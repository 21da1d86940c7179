#pragma once

#include <memory>

namespace platform {
class View;
}

namespace ampora {

class Device;

// Makes the view of one device's row in the status menu, anew for every opening: from the 11.0
// system generation on a hosting view of DeviceMenuItemDeclarativeView, before it a
// LegacyDeviceMenuItemView from the helper bundle's interface file "LegacyDeviceMenuItemView"
// (a missing or unusable file stops the process: "Couldn't instantiate
// LegacyDeviceMenuItemView"). The caller sets the frame (300 × 20 points in the menu).
//
// Main thread only.
class DeviceMenuItemFactory {
public:
    DeviceMenuItemFactory() = delete;

    static std::shared_ptr<platform::View> makeDeviceMenuItemView(std::shared_ptr<const Device> device);
};

}
