/*
 * Makes the view that shows one device in the status menu, choosing the kind by system version.
 * From 11.0 on it wraps the declarative row in a hosting view; before that it loads the row from
 * an interface file in the main bundle. Both kinds get the same accessibility label. Failing to
 * load the older row ends the process, so callers are not handed a null view.
 */
#include "helper/menubar/DeviceMenuItemFactory.h"

#include "framework/images/BatteryComponent.h"
#include "framework/model/Device.h"
#include "framework/support/LevelPercentageText.h"
#include "framework/support/Log.h"
#include "helper/menubar/DeviceMenuItemDeclarativeView.h"
#include "helper/menubar/LegacyDeviceMenuItemView.h"
#include "platform/appkit/InterfaceFile.h"
#include "platform/declarative/HostingView.h"
#include "platform/dispatch/ThreadChecks.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/NamedImages.h"
#include "platform/system/SystemVersion.h"

#include <cstdlib>

namespace ampora {

namespace {

[[noreturn]] void couldNotInstantiate()
{
    Log::helperLog().fault("Couldn't instantiate LegacyDeviceMenuItemView");
    std::abort();
}

// What the interface file names: the row's class and the charging mark's image.
void registerInterfaceFileNames()
{
    // A local static runs its initialiser once, so later rows skip the registration. If the bolt
    // image is missing, its name stays unregistered and the row's class is still registered.
    static const bool registered = [] {
        LegacyDeviceMenuItemView::registerInterfaceClass(platform::InterfaceClassRegistry::shared());
        if (auto bolt = image(BatteryComponent::bolt))
            platform::NamedImages::registerImage("BatteryChargingMark", std::move(bolt));
        return true;
    }();
    (void)registered;
}

std::shared_ptr<LegacyDeviceMenuItemView> makeLegacyView()
{
    // This has to come before the file is loaded, since the file refers to the class and the image
    // by name.
    registerInterfaceFileNames();
    auto bundle = platform::Bundle::main();
    if (!bundle)
        couldNotInstantiate();
    try {
        auto file = platform::InterfaceFile::load("LegacyDeviceMenuItemView", *bundle);
        for (const auto& object : file.instantiate(nullptr)) {
            // The file may hold other top-level objects; the first one of the row's class is
            // taken.
            if (auto view = std::dynamic_pointer_cast<LegacyDeviceMenuItemView>(object))
                return view;
        }
    } catch (const platform::InterfaceFileError& error) {
        Log::helperLog().error("%s", error.what());
    }
    // Reached both after a logged load error and when the file holds no object of the row's class.
    couldNotInstantiate();
}

}

std::shared_ptr<platform::View> DeviceMenuItemFactory::makeDeviceMenuItemView(std::shared_ptr<const Device> device)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    // What status areas that cannot show the view say in its place.
    const std::string label = device->deviceName() + " " + levelPercentageText(device->batteryPercentLevel());
    if (platform::SystemVersion::isAtLeast({ 11, 0, 0 })) {
        auto hosting = platform::declarative::HostingView::create(DeviceMenuItemDeclarativeView(std::move(device)));
        hosting->setAccessibilityLabel(label);
        return hosting;
    }
    auto view = makeLegacyView();
    // The device must be set before update(), which fills the row from it.
    view->device = std::move(device);
    view->update();
    view->setAccessibilityLabel(label);
    return view;
}

}
