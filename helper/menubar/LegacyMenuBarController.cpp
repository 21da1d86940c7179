/*
 * Ties the battery extra's menu and view to the status item. createLegacy() makes the item and
 * becomes the observer's delegate; when the observer reports a menu, the item takes it over and
 * the extra's view goes into the item's button. On opening, updateMenu() exchanges the device
 * rows, using m_currentMenuItems to know which items of the shared menu are its own.
 */
#include "helper/menubar/MenuBarController.h"

#include "helper/menubar/BatteryExtraObserver.h"
#include "platform/appkit/LayoutConstraint.h"
#include "platform/appkit/Menu.h"
#include "platform/appkit/MenuItem.h"
#include "platform/statusnotifier/StatusBar.h"
#include "platform/statusnotifier/StatusBarButton.h"
#include "platform/statusnotifier/StatusItem.h"

namespace ampora {

namespace {

// Below the 11.0 generation: the system's battery extra draws the status content and owns the
// menu; the device rows go at the end of its menu on every opening.
class LegacyMenuBarController final : public MenuBarController,
                                      public BatteryExtraObserverDelegate,
                                      public std::enable_shared_from_this<LegacyMenuBarController> {
public:
    // The observer may be null; the status item then stays without a menu or content.
    LegacyMenuBarController(std::shared_ptr<DeviceObserver> deviceObserver, std::shared_ptr<BatteryExtraObserver> batteryExtraObserver)
        : MenuBarController(std::move(deviceObserver))
        , m_batteryExtraObserver(std::move(batteryExtraObserver))
    {
    }

    void setUpStatusItem() override
    {
        // The item comes before the delegate, because batteryExtraObserverMenuDidUpdate() uses it
        // unchecked.
        m_statusItem = platform::StatusBar::system()->statusItemWithLength(platform::StatusItem::variableLength);
        if (m_batteryExtraObserver)
            m_batteryExtraObserver->setDelegate(weak_from_this());
    }

    void batteryExtraObserverMenuDidUpdate(BatteryExtraObserver& observer, platform::Menu& menu) override
    {
        m_statusItem->setMenu(menu.shared_from_this());
        m_statusItem->button()->setWantsLayer(true);
        embedMenuBarView(observer.menuBarView());
    }

    void menuWillOpen(platform::Menu& menu) override { MenuBarController::menuWillOpen(menu); }

private:
    void embedMenuBarView(const std::shared_ptr<platform::View>& view)
    {
        auto button = m_statusItem->button();
        if (!view || !button)
            return;
        // Leaves the extra's view as the button's only content.
        button->setImage(nullptr);
        button->addSubview(view);
        // The horizontal constants are equal, so the button gets the view's width, 40 for a view
        // 40 wide, with both edges 4 points further along than the view's.
        platform::LayoutConstraint::activate({
            button->bottomAnchor().constraintEqualToAnchor(view->bottomAnchor()),
            button->topAnchor().constraintEqualToAnchor(view->topAnchor()),
            button->trailingAnchor().constraintEqualToAnchor(view->trailingAnchor(), 4),
            button->leadingAnchor().constraintEqualToAnchor(view->leadingAnchor(), 4),
        });
    }

    void updateMenu(platform::Menu& menu) override
    {
        // Without this the rows would pile up with each opening. Items are removed by identity,
        // not by position, as the rest of the menu belongs to the extra.
        for (const auto& item : m_currentMenuItems)
            menu.removeItem(*item);
        // Empty when no device but the computer is connected; the extra's menu then gets no
        // trailing separator.
        m_currentMenuItems = makeDeviceMenuItems();
        for (const auto& item : m_currentMenuItems)
            menu.addItem(item);
    }

    std::shared_ptr<BatteryExtraObserver> m_batteryExtraObserver;
};

}

std::shared_ptr<MenuBarController> MenuBarController::createLegacy(std::shared_ptr<DeviceObserver> deviceObserver,
    std::shared_ptr<BatteryExtraObserver> batteryExtraObserver)
{
    // Set-up waits until make_shared has returned: inside the constructor weak_from_this() would
    // still be empty and the observer would get no delegate.
    auto controller = std::make_shared<LegacyMenuBarController>(std::move(deviceObserver), std::move(batteryExtraObserver));
    controller->setUpStatusItem();
    return controller;
}

}
