#pragma once

#include "platform/appkit/ActionTarget.h"
#include "platform/appkit/MenuDelegate.h"
#include "platform/base/Subscription.h"

#include <memory>
#include <vector>

namespace platform {
class Menu;
class MenuItem;
class StatusItem;
}

namespace ampora {

class BatteryExtraObserver;
class DeviceObserver;

// Owns the helper's status item and its menu: the separator and one disabled 300 × 20 row per
// device other than the computer itself, below what the variant puts above them. Two variants, made
// by the factories: the new one (from the 11.0 system generation) draws its own status content
// and rebuilds its menu on every opening; the legacy one hosts the system's battery extra and
// appends the rows to the extra's menu.
//
// setUpStatusItem() runs as part of creation, so the status item exists from then on; the helper's
// application delegate only switches its visibility. After each refresh of the device observer the
// status item is told that its menu would hold other rows (StatusItem::setMenuNeedsUpdate), for
// the status areas that keep a copy of the menu.
//
// Main thread only.
class MenuBarController : public platform::MenuDelegate, public platform::ActionTarget {
public:
    static constexpr double rowWidth = 300;
    static constexpr double rowHeight = 20;

    static std::shared_ptr<MenuBarController> createNew(std::shared_ptr<DeviceObserver> deviceObserver);
    static std::shared_ptr<MenuBarController> createLegacy(std::shared_ptr<DeviceObserver> deviceObserver,
        std::shared_ptr<BatteryExtraObserver> batteryExtraObserver);

    ~MenuBarController() override;

    const std::shared_ptr<platform::StatusItem>& statusItem() const { return m_statusItem; }

    // Calls updateMenu with the menu about to open.
    void menuWillOpen(platform::Menu& menu) override;

protected:
    explicit MenuBarController(std::shared_ptr<DeviceObserver> deviceObserver);

    virtual void setUpStatusItem() { }
    virtual void updateMenu(platform::Menu&) { }
    // None when no device other than the computer is connected; else a separator and the rows.
    std::vector<std::shared_ptr<platform::MenuItem>> makeDeviceMenuItems() const;

    std::shared_ptr<platform::StatusItem> m_statusItem;
    const std::shared_ptr<DeviceObserver> m_deviceObserver;
    std::vector<std::shared_ptr<platform::MenuItem>> m_currentMenuItems;

private:
    platform::Subscription m_deviceRefreshes;
};

}
