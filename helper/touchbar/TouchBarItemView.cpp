/*
 * Builds the view for one device from its interface file and copies the device's state into the
 * outlets. makeView() registers the class, loads the file, picks the view out of the loaded
 * objects and only then gives it a device, so the outlets are connected before updateContents()
 * writes to them. Styling that doesn't depend on the device is done once in awakeFromNib().
 * Failure to get a view ends the process, so callers needn't check for null.
 */
#include "helper/touchbar/TouchBarItemView.h"

#include "framework/images/BatteryComponent.h"
#include "framework/images/BatteryImageFactory.h"
#include "framework/support/LevelPercentageText.h"
#include "helper/views/DeviceViewOutlets.h"
#include "platform/appkit/ImageView.h"
#include "platform/appkit/InterfaceFile.h"
#include "platform/appkit/Layer.h"
#include "platform/appkit/TextField.h"
#include "platform/dispatch/ThreadChecks.h"

#include <cstdio>
#include <cstdlib>

namespace ampora {

namespace {

using platform::InterfaceClass;

void registerInterfaceClass()
{
    auto description = InterfaceClass::of<TouchBarItemView>("TouchBarItemView", "View", [] { return std::make_shared<TouchBarItemView>(); });
    addDeviceViewOutlets<TouchBarItemView>(description);
    platform::InterfaceClassRegistry::shared().registerClass(std::move(description));
}

[[noreturn]] void couldNotInstantiate()
{
    std::fputs("fatal: Couldn't instantiate TouchBarItemView\n", stderr);
    std::abort();
}

}

std::shared_ptr<TouchBarItemView> TouchBarItemView::makeView(std::shared_ptr<const Device> device, const platform::Bundle& bundle)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    // A static initialiser, so the class is registered once, before the first load needs to find
    // it by name.
    static const bool registered = (registerInterfaceClass(), true);
    (void)registered;
    std::vector<std::shared_ptr<platform::Object>> objects;
    try {
        objects = platform::InterfaceFile::load(interfaceFileName, bundle).instantiate(nullptr);
    } catch (const platform::InterfaceFileError&) {
        couldNotInstantiate();
    }
    // The file may yield other top-level objects; the first view of this class is taken.
    for (auto& object : objects) {
        if (auto view = std::dynamic_pointer_cast<TouchBarItemView>(object)) {
            view->setDevice(std::move(device));
            view->updateContents();
            return view;
        }
    }
    couldNotInstantiate();
}

void TouchBarItemView::updateContents()
{
    // Loading happens before makeView() sets the device, so an awakeFromNib() during it finds none
    // and leaves the outlets alone.
    if (!m_device)
        return;
    // The cast drops const for setImage(); the image still belongs to the device too, so it must
    // not be altered through the view.
    iconView->setImage(std::const_pointer_cast<platform::Image>(m_device->icon()));
    deviceNameLabel->setStringValue(m_device->deviceName());
    const auto level = m_device->batteryPercentLevel();
    // Level 0 leaves the text empty but still gets a glyph; 57 gives "57%".
    batteryPercentageLabel->setStringValue(level == 0 ? std::string() : levelPercentageText(level));
    batteryImageView->setImage(BatteryImageFactory::image(static_cast<std::uint8_t>(level), false, false));
    isChargingImageView->setHidden(!m_device->isCharging());
}

void TouchBarItemView::awakeFromNib()
{
    updateContents();
    setWantsLayer(true);
    layer()->setBackgroundColor(platform::Color { 54 / 255.0, 54 / 255.0, 54 / 255.0, 1.0 });
    layer()->setCornerRadius(5);
    // The glyphs are template images: drawn in white on the dark strip. The file cannot name the
    // charging mark, which is the battery glyph's bolt.
    batteryImageView->setContentTintColor(platform::Color::white());
    iconView->setContentTintColor(platform::Color::white());
    isChargingImageView->setContentTintColor(platform::Color::white());
    if (!isChargingImageView->image())
        isChargingImageView->setImage(image(BatteryComponent::bolt));
}

}
