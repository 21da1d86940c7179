#pragma once

#include "framework/model/Device.h"
#include "platform/appkit/View.h"

#include <memory>

namespace platform {
class Bundle;
class ImageView;
class TextField;
}

namespace ampora {

// One device of the Touch Bar strip: its icon, name, percentage, battery glyph and charging mark
// on a dark grey rounded background. Loaded from the interface file "TouchBarItemView" of the
// helper bundle's resources, which connects the five outlets (all required: a file that leaves
// one out is a packaging error). Main thread only.
class TouchBarItemView final : public platform::View {
public:
    static constexpr const char* interfaceFileName = "TouchBarItemView";

    // A filled view for `device` from `bundle`'s interface file. A missing or unusable file ends
    // the process with "Couldn't instantiate TouchBarItemView".
    static std::shared_ptr<TouchBarItemView> makeView(std::shared_ptr<const Device> device, const platform::Bundle& bundle);

    std::string className() const override { return "TouchBarItemView"; }

    std::shared_ptr<const Device> device() const { return m_device; }
    void setDevice(std::shared_ptr<const Device> device) { m_device = std::move(device); }
    // Fills the outlets from the device; nothing without one.
    void updateContents();
    void awakeFromNib() override;

    std::shared_ptr<platform::ImageView> iconView;
    std::shared_ptr<platform::TextField> deviceNameLabel;
    std::shared_ptr<platform::TextField> batteryPercentageLabel;
    std::shared_ptr<platform::ImageView> batteryImageView;
    std::shared_ptr<platform::ImageView> isChargingImageView;

private:
    std::shared_ptr<const Device> m_device;
};

}
