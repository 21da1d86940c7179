#pragma once

#include "framework/model/FakeDevice.h"
#include "helper/touchbar/TouchBarControllerDelegate.h"
#include "platform/foundation/Bundle.h"

#include <filesystem>
#include <string>

namespace ampora {

// For the strip's tests (header only): the built helper bundle, whose resources hold the item's
// interface file (test programs lie in <build>/tests/), and a delegate that answers a list the
// test changes.
inline std::shared_ptr<platform::Bundle> builtHelperBundle()
{
    const auto build = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
    return platform::Bundle::atPath((build / "Ampora.app/Contents/Library/LoginItems/app.ampora.Ampora.Helper.app").string());
}

class ListDelegate : public TouchBarControllerDelegate {
public:
    DeviceList devicesToShow() const override { return devices; }

    void add(std::string name, std::uint16_t level, bool charging = false, std::shared_ptr<const platform::Image> icon = nullptr)
    {
        devices.push_back(FakeDevice::create({ .identifier = name, .deviceName = name, .batteryPercentLevel = level, .isCharging = charging, .icon = std::move(icon) }));
    }

    DeviceList devices;
};

}
