#pragma once

#include "framework/model/ConcreteDevice.h"
#include "platform/appkit/ImageView.h"
#include "platform/appkit/ViewController.h"

#include <memory>

namespace platform {
class InterfaceClassRegistry;
}

namespace ampora {

// One device row of the Today view, loaded from the interface file "ListRowViewController" of the
// extension's bundle. The file binds the battery glyph, the percentage and the name to
// representedObject.batteryPercentLevel and representedObject.deviceName (the list sets the
// represented object to the row's device), so they follow the device's in-place updates; the
// device's icon is set once, when the file has been loaded.
//
//     auto row = ListRowViewController::create(device);   // the only way to make one
//
// Main thread only (checked in debug builds).
class ListRowViewController : public platform::ViewController {
public:
    static constexpr const char* interfaceFileName = "ListRowViewController";

    // Both outlets empty; `batteryStatusProvider` is the row's device for good.
    static std::shared_ptr<ListRowViewController> create(std::shared_ptr<ConcreteDevice> batteryStatusProvider);
    // The class for interface files: owner of "ListRowViewController", with the optional outlets
    // "batteryImageView" and "deviceImageView". A file that makes one itself (decoding) stops the
    // process with "use init(batteryStatusProvider:) instead".
    static void registerInterfaceClass(platform::InterfaceClassRegistry& registry);

    std::optional<std::string> nibName() const override { return interfaceFileName; }
    const platform::Bundle* nibBundle() const override { return m_bundle.get(); }

    std::shared_ptr<platform::ImageView> batteryImageView() const { return m_batteryImageView.lock(); }
    std::shared_ptr<platform::ImageView> deviceImageView() const { return m_deviceImageView.lock(); }
    const std::shared_ptr<ConcreteDevice>& device() const { return m_device; }

    // The device's icon into deviceImageView, when that is connected (none without an icon).
    void awakeFromNib() override;

private:
    explicit ListRowViewController(std::shared_ptr<ConcreteDevice> batteryStatusProvider);

    std::weak_ptr<platform::ImageView> m_batteryImageView;
    std::weak_ptr<platform::ImageView> m_deviceImageView;
    const std::shared_ptr<ConcreteDevice> m_device;
    const std::shared_ptr<const platform::Bundle> m_bundle;
};

}
