/*
 * Runs the status item and its menu from two observers. createNew makes the controller and then
 * calls setUpStatusItem, which needs an owned object for its weak references. From then on a
 * battery change posts a new layout and new texts to the main queue, while a change of the
 * percentage setting resizes the button at once. updateMenu refills the menu, reusing one cached
 * summary row whose view is made on first need.
 */
#include "helper/menubar/MenuBarController.h"

#include "framework/support/LevelPercentageText.h"
#include "framework/support/Localization.h"
#include "framework/support/Log.h"
#include "helper/menubar/BatteryShowPercentage.h"
#include "helper/menubar/BatteryShowPercentageObserver.h"
#include "helper/menubar/MacDeviceObserver.h"
#include "helper/menubar/MenuBarDeviceView.h"
#include "helper/menubar/MenuItemStatusButtonBatteryView.h"
#include "platform/appkit/Menu.h"
#include "platform/appkit/MenuItem.h"
#include "platform/declarative/HostingView.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/statusnotifier/StatusBar.h"
#include "platform/statusnotifier/StatusBarButton.h"
#include "platform/statusnotifier/StatusItem.h"
#include "platform/workspace/Workspace.h"

#include <algorithm>

namespace ampora {

namespace {

// Button widths in points. Setup and updateStatusItemLength both choose between these two, so the
// item and its content keep the same width.
constexpr double lengthWithPercentage = 60;
constexpr double lengthWithoutPercentage = 26;

// From the 11.0 generation: draws the computer's battery in the status button and builds the
// menu anew on every opening: the battery summary, the device rows, "Battery Preferences…".
class NewMenuBarController final : public MenuBarController, public std::enable_shared_from_this<NewMenuBarController> {
public:
    explicit NewMenuBarController(std::shared_ptr<DeviceObserver> deviceObserver)
        : MenuBarController(std::move(deviceObserver))
        , m_macDeviceObserver(MacDeviceObserver::create())
        , m_batteryShowPercentageObserver(BatteryShowPercentageObserver::create())
    {
        // The name must match the action given to the preferences item in updateMenu.
        addActionMethod("openBatteryPreferencesMenu", [this](platform::Object*) { openBatteryPreferencesMenu(); });
    }

    // Kept out of the constructor because weak_from_this() yields an empty pointer until a
    // shared_ptr owns the object. Must run before the menu is updated or any text is set, since
    // those use m_statusItem.
    void setUpStatusItem() override
    {
        // The handler posts its work instead of doing it in place, so the device is read after the
        // notification has returned. The weak reference lets the controller go while the
        // subscription exists.
        m_deviceObserverCancellable = m_macDeviceObserver->objectWillChange().sink([weak = weak_from_this()] {
            if (auto self = weak.lock()) {
                // A summary not made yet has nothing to re-measure: the menu's build lays it out
                // when it makes it, so a helper whose menu is never read measures no text.
                if (self->m_batteryInfoView)
                    self->scheduleBatteryInfoLayout();
                self->scheduleStatusTexts();
            }
        });
        // Read directly, so the first width is right before the observer reports anything. A
        // setting that cannot be read counts as off and gives 26 points.
        const double length = controlCenterBatteryShowPercentage().value_or(false) ? lengthWithPercentage : lengthWithoutPercentage;
        m_statusItem = platform::StatusBar::system()->statusItemWithLength(length);
        auto menu = std::make_shared<platform::Menu>();
        menu->setDelegate(weak_from_this());
        m_statusItem->setMenu(menu);
        if (auto button = m_statusItem->button()) {
            // The view shares the controller's observers, so button, summary and texts draw on the
            // same state.
            auto content = platform::declarative::HostingView::create(MenuItemStatusButtonBatteryView(m_macDeviceObserver, m_batteryShowPercentageObserver));
            content->setWantsLayer(true);
            content->setFrame({ 0, 0, length, platform::StatusItem::height });
            button->addSubview(content);
        }
        // The controller owns the observer and the observer holds this function, so a strong
        // capture would make a cycle and neither would be freed.
        m_batteryShowPercentageObserver->onChange = [weak = weak_from_this()](bool showPercentage) {
            if (auto self = weak.lock())
                self->updateStatusItemLength(showPercentage);
        };
        // Exact comparison of doubles works here because length is a copy of one of the two
        // constants.
        updateStatusTexts(length == lengthWithPercentage);
    }

private:
    const std::shared_ptr<platform::declarative::HostingView>& batteryInfoView()
    {
        if (!m_batteryInfoView) {
            m_batteryInfoView = platform::declarative::HostingView::create(MenuBarDeviceView(m_macDeviceObserver));
            // updateStatusTexts skips a view that does not exist yet, so a new one picks up the
            // last stored text here.
            m_batteryInfoView->setAccessibilityLabel(m_summaryText);
        }
        return m_batteryInfoView;
    }

    // One item is made and kept for the controller's lifetime, so the hosting view inside it
    // outlives each refill of the menu.
    const std::shared_ptr<platform::MenuItem>& batteryInfoMenuItem()
    {
        if (!m_batteryInfoMenuItem) {
            m_batteryInfoMenuItem = std::make_shared<platform::MenuItem>();
            m_batteryInfoMenuItem->setView(batteryInfoView());
        }
        return m_batteryInfoMenuItem;
    }

    // Sizes the summary to its content on a later turn of the main queue. A row narrower than
    // rowWidth is widened to it, a wider one keeps its width, and the height follows the number of
    // lines. Makes the view if it is missing, which is why the battery handler tests for it first.
    void scheduleBatteryInfoLayout()
    {
        platform::DispatchQueue::main()->async([weak = weak_from_this()] {
            auto self = weak.lock();
            if (!self)
                return;
            const auto& view = self->batteryInfoView();
            const platform::Size size = view->intrinsicContentSize();
            view->setFrame({ 0, 0, std::max(rowWidth, size.width), size.height });
        });
    }

    void updateStatusItemLength(bool showPercentage)
    {
        m_statusItem->setLength(showPercentage ? lengthWithPercentage : lengthWithoutPercentage);
        auto button = m_statusItem->button();
        // The last subview is the content added in setUpStatusItem. Adding another after it would
        // make this resize the wrong one.
        if (button && !button->subviews().empty())
            button->subviews().back()->setFrame({ 0, 0, m_statusItem->length(), platform::StatusItem::height });
        updateStatusTexts(showPercentage);
    }

    // Status areas squeeze a wide icon into a square, so the percentage also goes beside it as
    // text, and the summary's text into the tool tip and the summary row's label (hosts that draw
    // the menu themselves show that label).
    void scheduleStatusTexts()
    {
        // The setting is read when the block runs, not when it is posted, so a change in between
        // is taken into account.
        platform::DispatchQueue::main()->async([weak = weak_from_this()] {
            if (auto self = weak.lock())
                self->updateStatusTexts(self->m_batteryShowPercentageObserver->shouldShowBatteryPercentage);
        });
    }

    // Writes title, tool tip and row label from one reading of the device, so they agree. Takes
    // the setting as a parameter because callers know it from different places: setup from the
    // chosen width, the change handler from its argument.
    void updateStatusTexts(bool showPercentage)
    {
        auto button = m_statusItem->button();
        const auto& device = m_macDeviceObserver->device.get();
        // Without a button or a device nothing is changed, and the earlier texts stay.
        if (!button || !device)
            return;
        const std::string level = levelPercentageText(device->batteryPercentLevel());
        // An empty title clears a level shown before the setting was turned off.
        button->setTitle(showPercentage ? level : std::string());
        const auto status = MenuBarDeviceView::statusLine(*device);
        // At 87 % with 125 minutes left this gives "Battery 87%", a line break and "2h 5m
        // remaining"; without a status line there is no line break either.
        m_summaryText = localized("Battery") + " " + level + (status ? "\n" + *status : std::string());
        button->setToolTip(m_summaryText);
        if (m_batteryInfoView)
            m_batteryInfoView->setAccessibilityLabel(m_summaryText);
    }

    void updateMenu(platform::Menu& menu) override
    {
        // The cached summary item is still in the menu from the last time, so the menu is emptied
        // before that item is added again.
        menu.removeAllItems();
        menu.addItem(batteryInfoMenuItem());
        // Follows batteryInfoMenuItem(), so the view exists by now; its content may have changed
        // since it was last measured.
        scheduleBatteryInfoLayout();
        for (auto& item : makeDeviceMenuItems())
            menu.addItem(std::move(item));
        menu.addItem(platform::MenuItem::separatorItem());
        auto preferences = std::make_shared<platform::MenuItem>(localized("Battery Preferences…"), "openBatteryPreferencesMenu", "");
        preferences->setTarget(weak_from_this());
        preferences->setEnabled(true);
        menu.addItem(std::move(preferences));
        // shared_from_this() needs a menu owned by a shared_ptr, as the one made in
        // setUpStatusItem is.
        m_statusItem->setMenu(menu.shared_from_this());
    }

    void openBatteryPreferencesMenu()
    {
        platform::Workspace::shared().openURL(platform::Workspace::batterySettingsURL, [](const std::optional<std::string>& error) {
            // Logs success too: without an error the line ends in "(null)".
            Log::frameworkLog().info("opened battery preferences, err: %@", error.value_or("(null)"));
        });
    }

    const std::shared_ptr<MacDeviceObserver> m_macDeviceObserver;
    // Holds the battery subscription for as long as the controller lives. Declared after the
    // observer, so it is destroyed first.
    platform::Subscription m_deviceObserverCancellable;
    const std::shared_ptr<BatteryShowPercentageObserver> m_batteryShowPercentageObserver;
    std::shared_ptr<platform::declarative::HostingView> m_batteryInfoView;
    // The last text written by updateStatusTexts, kept for a summary view made later.
    std::string m_summaryText;
    std::shared_ptr<platform::MenuItem> m_batteryInfoMenuItem;
};

}

std::shared_ptr<MenuBarController> MenuBarController::createNew(std::shared_ptr<DeviceObserver> deviceObserver)
{
    auto controller = std::make_shared<NewMenuBarController>(std::move(deviceObserver));
    controller->setUpStatusItem();
    return controller;
}

}
