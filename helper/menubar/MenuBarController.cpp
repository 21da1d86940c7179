/*
 * Holds what both variants share: the opening of a menu leads to the variant's updateMenu(), which
 * takes its device rows from makeDeviceMenuItems(). Refreshes of the device observer only mark the
 * status item's menu as outdated.
 */
#include "helper/menubar/MenuBarController.h"

#include "framework/observer/DeviceObserver.h"
#include "helper/menubar/DeviceMenuItemFactory.h"
#include "platform/appkit/Menu.h"
#include "platform/appkit/MenuItem.h"
#include "platform/appkit/View.h"
#include "platform/dispatch/ThreadChecks.h"
#include "platform/statusnotifier/StatusItem.h"

namespace ampora {

// The callback holds a bare `this`. That works because m_deviceRefreshes is the last member and so
// is destroyed first, while the status item still exists.
MenuBarController::MenuBarController(std::shared_ptr<DeviceObserver> deviceObserver)
    : m_deviceObserver(std::move(deviceObserver))
    , m_deviceRefreshes(m_deviceObserver->observeRefreshes([this] {
        // No item exists until setUpStatusItem() has run, which is after this constructor.
        if (m_statusItem)
            m_statusItem->setMenuNeedsUpdate();
    }))
{
}

MenuBarController::~MenuBarController() = default;

void MenuBarController::menuWillOpen(platform::Menu& menu)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    updateMenu(menu);
}

std::vector<std::shared_ptr<platform::MenuItem>> MenuBarController::makeDeviceMenuItems() const
{
    std::vector<std::shared_ptr<platform::MenuItem>> items;
    for (const auto& device : m_deviceObserver->allConnectedDevices()) {
        if (device->type() == DeviceType::mac)
            continue;
        auto item = std::make_shared<platform::MenuItem>();
        item->setEnabled(false);
        auto view = DeviceMenuItemFactory::makeDeviceMenuItemView(device);
        view->setFrame({ 0, 0, rowWidth, rowHeight });
        item->setView(std::move(view));
        items.push_back(std::move(item));
    }
    // Added last, since skipping the computer can leave no rows: two devices give three items,
    // none give none.
    if (!items.empty())
        items.insert(items.begin(), platform::MenuItem::separatorItem());
    return items;
}

}
