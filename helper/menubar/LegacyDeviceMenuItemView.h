#pragma once

#include "platform/appkit/View.h"

#include <memory>

namespace platform {
class ImageView;
class InterfaceClassRegistry;
class TextField;
}

namespace ampora {

class Device;

// The status menu's row for one device before the 11.0 generation, made from the interface file
// "LegacyDeviceMenuItemView" of the helper's bundle (DeviceMenuItemFactory): the device's icon at
// low contrast, its name, its level ("80%", empty at 0), the battery glyph in light grey drawn
// through a mask (never with a bolt), and a separate charging mark shown while charging.
//
// Main thread only.
class LegacyDeviceMenuItemView final : public platform::View {
public:
    explicit LegacyDeviceMenuItemView(const platform::Rect& frame = {});

    // The class and its five outlets, for interface files.
    static void registerInterfaceClass(platform::InterfaceClassRegistry& registry);

    std::string className() const override { return "LegacyDeviceMenuItemView"; }

    // update(), then a layer with a clear background.
    void awakeFromNib() override;
    // Fills the outlets from `device`; nothing while there is none. The charging mark's image is
    // turned into a mask the first time.
    void update();

    std::shared_ptr<const Device> device;
    std::shared_ptr<platform::ImageView> iconView;
    std::shared_ptr<platform::TextField> deviceNameLabel;
    std::shared_ptr<platform::TextField> batteryPercentageLabel;
    std::shared_ptr<platform::ImageView> batteryImageView;
    std::shared_ptr<platform::ImageView> isChargingImageView;

private:
    void updateIcon();
};

}
