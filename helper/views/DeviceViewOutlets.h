#pragma once

#include "platform/appkit/ImageView.h"
#include "platform/appkit/InterfaceClass.h"
#include "platform/appkit/TextField.h"

namespace ampora {

// Adds the five outlets every device view of the helper connects in its interface file ("iconView",
// "deviceNameLabel", "batteryPercentageLabel", "batteryImageView", "isChargingImageView"), all
// required, to the description of `View`, a class with members of those names.
template<typename View>
void addDeviceViewOutlets(platform::InterfaceClass& description)
{
    using platform::ImageView;
    using platform::InterfaceClass;
    using platform::TextField;
    auto image = [](std::shared_ptr<ImageView> View::*member) {
        return InterfaceClass::outlet<View, ImageView>([member](View& view, std::shared_ptr<ImageView> outlet) { view.*member = std::move(outlet); });
    };
    auto label = [](std::shared_ptr<TextField> View::*member) {
        return InterfaceClass::outlet<View, TextField>([member](View& view, std::shared_ptr<TextField> outlet) { view.*member = std::move(outlet); });
    };
    description.outlets["iconView"] = image(&View::iconView);
    description.outlets["deviceNameLabel"] = label(&View::deviceNameLabel);
    description.outlets["batteryPercentageLabel"] = label(&View::batteryPercentageLabel);
    description.outlets["batteryImageView"] = image(&View::batteryImageView);
    description.outlets["isChargingImageView"] = image(&View::isChargingImageView);
}

}
