/*
 * Drives both controller variants through the status items they create. The base fixture supplies
 * the devices, a private home and a launcher that records commands instead of running them. One
 * derived fixture keeps the status item in the process, where tests open its menu directly and
 * compare it by shape(); the other puts it on a private bus, where the test acts as watcher and
 * host and reads the menu by D-Bus calls. Devices and power sources are faked separately, so the
 * summary's level does not come from the provider's list.
 */
#include "helper/menubar/MenuBarController.h"

#include "framework/model/FakeDevice.h"
#include "framework/observer/DeviceObserver.h"
#include "framework/observer/FakeDeviceProvider.h"
#include "helper/menubar/BatteryShowPercentage.h"
#include "helper/menubar/FakeBatteryExtra.h"
#include "platform/appkit/Menu.h"
#include "platform/appkit/MenuItem.h"
#include "platform/dbus/DBusConnection.h"
#include "platform/desktop/FakeDesktopSettings.h"
#include "platform/dispatch/TestEnvironment.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/iokit/FakePowerSources.h"
#include "platform/iokit/PowerSources.h"
#include "platform/log/LogCapture.h"
#include "platform/statusnotifier/StatusBar.h"
#include "platform/statusnotifier/StatusBarButton.h"
#include "platform/statusnotifier/StatusItem.h"
#include "platform/statusnotifier/StatusNotifierItem.h"
#include "platform/system/SystemVersion.h"
#include "platform/testsupport/PrivateBusDaemon.h"
#include "platform/testsupport/ScopedEnvironmentVariable.h"
#include "platform/testsupport/TemporaryDirectory.h"
#include "platform/workspace/Workspace.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace ampora {
namespace {

using Items = std::vector<std::shared_ptr<platform::MenuItem>>;

// What a menu holds, one word per item: "summary" (a custom view before any separator), "row",
// "separator" or the title.
std::vector<std::string> shape(const platform::Menu& menu)
{
    // The words so far decide between the two kinds of view: a view counts as the summary only as
    // the very first item. In the legacy menu, which starts with a titled item, device views are
    // therefore rows.
    std::vector<std::string> words;
    for (const auto& item : menu.items()) {
        if (item->isSeparatorItem())
            words.push_back("separator");
        else if (item->view())
            words.push_back(words.empty() ? "summary" : "row");
        else
            words.push_back(item->title());
    }
    return words;
}

// A temporary home (no percentage setting), a test status bar or one on a private bus, a power
// settings program on PATH and a device observer fed by a fake provider.
class MenuBarControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registered before a test sets its devices, so the observer already listens to the
        // provider.
        m_deviceObserver->registerDeviceProvider(m_provider);
        auto program = m_home.path() / "gnome-control-center";
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before its permissions change.
        std::ofstream(program) << "#!/bin/sh\n";
        // Gives the execute permission that a program looked up on PATH must have. The script
        // itself is not run, as m_launcher takes the command.
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    }

    // Opens the menu as a click would and runs the work this queues. The menu stays open: a test
    // that opens it again calls didClose() in between. The status item must have a menu already.
    std::shared_ptr<platform::Menu> open(MenuBarController& controller)
    {
        auto menu = controller.statusItem()->menu();
        menu->willOpen();
        m_environment.runUntilIdle();
        return menu;
    }

    void setShowPercentage(bool shown)
    {
        // Written below the temporary HOME, so the settings of the user running the tests stay
        // untouched.
        auto defaults = platform::UserDefaults::createWithSuiteName("com.apple.controlcenter");
        // Ends this helper only, not the test that called it.
        ASSERT_TRUE(defaults);
        setBatteryShowPercentage(*defaults, shown);
    }

    // The computer always comes first, followed by up to two other devices; `others` must not
    // exceed the two names. The computer's entry is there to show that it gets no row.
    static DeviceList devices(int others)
    {
        DeviceList list { FakeDevice::create({ .identifier = "mac", .deviceName = "MacBook", .batteryPercentLevel = 90, .type = DeviceType::mac }) };
        const char* names[] = { "Magic Mouse", "Magic Keyboard" };
        for (int index = 0; index < others; ++index)
            list.push_back(FakeDevice::create({ .identifier = names[index], .deviceName = names[index], .batteryPercentLevel = 80 }));
        return list;
    }

    // Declared first because HOME and PATH take its path; it is thereby also removed last, after
    // both variables have been restored.
    platform::TemporaryDirectory m_home;
    platform::ScopedEnvironmentVariable m_homeVariable { "HOME", m_home.path().string() };
    // The temporary folder alone, so that a settings program installed on the test machine is not
    // found.
    platform::ScopedEnvironmentVariable m_path { "PATH", m_home.path().string() };
    // Makes the preferences item look for gnome-control-center, the program that SetUp() writes.
    platform::ScopedEnvironmentVariable m_desktopVariable { "XDG_CURRENT_DESKTOP", "GNOME" };
    std::shared_ptr<platform::FakeDesktopSettings> m_desktop = std::make_shared<platform::FakeDesktopSettings>();
    platform::ScopedOverride<std::shared_ptr<platform::DesktopSettingsBackend>> m_desktopOverride { platform::DesktopSettings::backendOverride(), m_desktop };
    platform::TestEnvironment m_environment;
    // Has to precede m_launcher, whose function appends to it.
    std::vector<std::vector<std::string>> m_launched;
    // Reports success at once: the empty error is what the log then shows as "(null)".
    platform::ScopedOverride<platform::Workspace::Launcher> m_launcher { platform::Workspace::launcherOverride(),
        [this](const std::vector<std::string>& command, platform::Workspace::OpenCompletion completion) {
            m_launched.push_back(command);
            completion(std::nullopt);
        } };
    std::shared_ptr<FakeDeviceProvider> m_provider = std::make_shared<FakeDeviceProvider>();
    std::shared_ptr<DeviceObserver> m_deviceObserver = DeviceObserver::create();
};

// The status bar is created without a function that would put its items on a bus, so these tests
// need no daemon.
class TestBarMenuBarControllerTest : public MenuBarControllerTest {
protected:
    platform::ScopedOverride<std::shared_ptr<platform::StatusBar>> m_statusBar { platform::StatusBar::systemOverride(), platform::StatusBar::create(nullptr) };
};

TEST_F(TestBarMenuBarControllerTest, TheNewMenuHoldsTheSummaryTheOtherDevicesRowsAndPreferences)
{
    auto controller = MenuBarController::createNew(m_deviceObserver);
    const std::vector<std::pair<int, std::vector<std::string>>> cases = {
        { 0, { "summary", "separator", "Battery Preferences…" } },
        { 2, { "summary", "separator", "row", "row", "separator", "Battery Preferences…" } },
    };
    // One controller serves both cases, so the second opening also shows that the old items are
    // replaced and not added to.
    for (const auto& [others, expected] : cases) {
        SCOPED_TRACE(others);
        m_provider->setDevices(devices(others));
        auto menu = open(*controller);
        EXPECT_EQ(shape(*menu), expected);
        for (const auto& item : menu->items()) {
            // The first item is left out because the summary is enabled or sized by other rules
            // than the rows.
            if (item->view() && item != menu->items().front()) {
                EXPECT_FALSE(item->isEnabled());
                EXPECT_EQ(item->view()->frame(), (platform::Rect { 0, 0, 300, 20 }));
            }
        }
        EXPECT_TRUE(menu->items().back()->isEnabled());
        // The summary row is at least 300 wide, else as wide as it wants.
        const auto& summary = menu->items().front()->view();
        // A summary that wants 280 points gets 300, one that wants 340 gets 340.
        EXPECT_EQ(summary->frame().size.width, std::max(300.0, summary->intrinsicContentSize().width));
        // Closes the menu so that the next case opens it afresh.
        menu->didClose();
    }
}

TEST_F(TestBarMenuBarControllerTest, TheLengthFollowsThePercentageSettingWithinAPoll)
{
    auto controller = MenuBarController::createNew(m_deviceObserver);
    const auto& item = *controller->statusItem();
    // The length without a percentage, as the temporary home holds no setting yet.
    EXPECT_EQ(item.length(), 26);
    // On first and then off again, so that the item is seen both to grow and to shrink back.
    for (auto [shown, length] : { std::pair { true, 60.0 }, std::pair { false, 26.0 } }) {
        setShowPercentage(shown);
        // Moves the test's clock instead of waiting; 15 seconds are enough for the setting to be
        // polled once.
        m_environment.advanceBy(platform::seconds(15));
        EXPECT_EQ(item.length(), length);
        // The content view must follow the item's length, or the percentage would be cut off at 26
        // points.
        EXPECT_EQ(item.button()->subviews().back()->frame(), (platform::Rect { 0, 0, length, 22 }));
    }
}

TEST_F(TestBarMenuBarControllerTest, BatteryPreferencesOpensThePowerSettingsAndLogsTheOutcome)
{
    platform::LogCapture log;
    auto controller = MenuBarController::createNew(m_deviceObserver);
    // The preferences item is the last one, and it exists only after an opening has filled the
    // menu.
    open(*controller)->items().back()->performAction();
    m_environment.runUntilIdle();
    ASSERT_EQ(m_launched.size(), 1u);
    // The program is started by its full path in the temporary folder, with the name of the panel
    // as its argument.
    EXPECT_EQ(m_launched[0], (std::vector<std::string> { (m_home.path() / "gnome-control-center").string(), "power" }));
    EXPECT_TRUE(log.contains("opened battery preferences, err: (null)"));

    // Set after the controller was made: the changed outcome shows that the desktop is looked up
    // at each click and not once at creation.
    platform::ScopedEnvironmentVariable desktop("XDG_CURRENT_DESKTOP", "i3");
    // Uses the items of the earlier opening; no new one is needed for a click.
    controller->statusItem()->menu()->items().back()->performAction();
    m_environment.runUntilIdle();
    EXPECT_TRUE(log.contains("opened battery preferences, err: no power settings program for this desktop"));
}

TEST_F(TestBarMenuBarControllerTest, TheLegacyMenuIsTheExtrasWithOneSetOfRowsAtItsEnd)
{
    // Without this version the factory would make declarative rows; the bundle below supplies the
    // interface file that the legacy ones need.
    platform::ScopedOverride version(platform::SystemVersion::versionOverride(), std::optional(platform::SystemVersion { 10, 15, 7 }));
    platform::ScopedOverride bundle(platform::Bundle::mainOverride(), platform::Bundle::atPath(AMPORA_HELPER_BUNDLE));
    // Without the extra: a variable-length item with neither menu nor content.
    auto bare = MenuBarController::createLegacy(m_deviceObserver, nullptr);
    // Created with a null observer, so no menu ever arrives and the item keeps the state from
    // setUpStatusItem().
    EXPECT_EQ(bare->statusItem()->length(), platform::StatusItem::variableLength);
    EXPECT_EQ(bare->statusItem()->menu(), nullptr);
    EXPECT_TRUE(bare->statusItem()->button()->subviews().empty());

    auto extraClass = std::make_shared<testing::FakeBatteryExtraClass>();
    // In place before BatteryExtraObserver::create(), and declared before the controller so that
    // it outlives it.
    testing::ScopedBatteryExtraClass registered(extraClass);
    auto extraView = std::make_shared<platform::View>(platform::Rect { 0, 0, 40, 22 });
    // Set ahead of the menu, because the controller asks for the view when the menu is reported.
    extraClass->extra->setView(extraView);
    // The temporary home serves as the extra's bundle folder: it has to exist, as the fake refuses
    // a null bundle.
    auto controller = MenuBarController::createLegacy(m_deviceObserver, BatteryExtraObserver::create(m_home.path().string()));
    auto extraMenu = std::make_shared<platform::Menu>();
    extraMenu->addItem(std::make_shared<platform::MenuItem>("Power Source: Battery"));
    // Publishing the menu is what makes the controller adopt both the menu and the view.
    extraClass->extra->setMenu(extraMenu);
    // An assertion that ends the test, since open() below would otherwise use a null menu.
    ASSERT_EQ(controller->statusItem()->menu(), extraMenu);
    EXPECT_EQ(extraView->superview(), controller->statusItem()->button().get());

    m_provider->setDevices(devices(0));
    // With the computer alone the extra's menu is left as it was, without a separator.
    EXPECT_EQ(shape(*open(*controller)), std::vector<std::string> { "Power Source: Battery" });
    m_provider->setDevices(devices(2));
    open(*controller);
    extraMenu->didClose();
    // The second opening with the same devices still gives one separator and two rows, so the
    // first set was taken out.
    EXPECT_EQ(shape(*open(*controller)), (std::vector<std::string> { "Power Source: Battery", "separator", "row", "row" }));
}

// The item on a private session bus, with this test as the watcher and the host.
class BusMenuBarControllerTest : public MenuBarControllerTest {
protected:
    // Leaves the test owning the watcher's name with its object exported, so that an item created
    // afterwards finds a watcher to register with.
    void SetUp() override
    {
        MenuBarControllerTest::SetUp();
        // Item and host use separate connections, so their calls and signals really pass through
        // the daemon.
        m_itemBus = platform::DBusConnection::connect(m_daemon.address());
        m_host = platform::DBusConnection::connect(m_daemon.address());
        ASSERT_TRUE(m_itemBus && m_host);
        bool owned = false;
        // The answer arrives later through the callback; the loop has to run before `owned` can
        // become true.
        m_watcherName = m_host->requestName(platform::StatusNotifierItem::watcherName, [&](bool result) { owned = result; });
        m_watcher = m_host->exportObject("/StatusNotifierWatcher",
            { { platform::StatusNotifierItem::watcherName, {},
                { { "RegisterStatusNotifierItem", [this](const platform::DBusValue::Elements& arguments) {
                       // Keeps the bus name under which the item can be called. Tests wait for
                       // m_item to be filled before they send anything.
                       m_item = *arguments.at(0).stringValue();
                       return platform::DBusReply {};
                   } } } } });
        // A controller made before the name is owned might look for a watcher in vain.
        ASSERT_TRUE(m_environment.runUntil([&] { return owned; }));
    }

    // Sends one call to the item's menu and runs the loop until the answer is there, so tests can
    // read as if calls were synchronous. A call that gets no answer fails the test and returns an
    // empty reply, whose argument count the callers can check.
    platform::DBusReply menuCall(const std::string& member, platform::DBusValue::Elements arguments)
    {
        std::optional<platform::DBusReply> reply;
        // The returned handle is kept until the answer has come, as is the one in itemProperty().
        auto pending = m_host->call({ m_item, platform::StatusNotifierItem::menuPath, "com.canonical.dbusmenu", member, std::move(arguments) },
            [&](const platform::DBusReply& answer) { reply = answer; });
        EXPECT_TRUE(m_environment.runUntil([&] { return reply.has_value(); }));
        // The message is evaluated only when the expectation fails, which is the case where an
        // error exists.
        EXPECT_FALSE(reply && reply->error) << reply->error->message;
        return reply.value_or(platform::DBusReply {});
    }

    std::optional<platform::DBusValue> itemProperty(const std::string& name)
    {
        // Stays empty when the property cannot be read; `answered` is kept apart so that such an
        // answer also ends the wait.
        std::optional<platform::DBusValue> value;
        bool answered = false;
        auto pending = m_host->getProperty(m_item, platform::StatusNotifierItem::itemPath, platform::StatusNotifierItem::itemInterface, name,
            [&](const std::optional<platform::DBusValue>& result, const std::optional<platform::DBusError>&) {
                value = result;
                answered = true;
            });
        EXPECT_TRUE(m_environment.runUntil([&] { return answered; }));
        return value;
    }

    // The labels (or types) of the root's items, as GetLayout gives them.
    std::vector<std::string> layoutLabels()
    {
        // Asks for the root (0), all levels below it (-1) and, with the empty list, all
        // properties.
        auto layout = menuCall("GetLayout", { platform::DBusValue::int32(0), platform::DBusValue::int32(-1), platform::DBusValue::strings({}) });
        std::vector<std::string> labels;
        // Too short a reply gives no labels, so the caller's comparison fails instead of the
        // indexing below.
        if (layout.arguments.size() < 2)
            return labels;
        // The reply holds the revision and then the root as id, properties and children; index 1
        // followed by 2 reaches the children.
        for (const auto& child : *(*layout.arguments[1].elements())[2].elements()) {
            // Each child is wrapped in a variant, which has to be opened before its properties can
            // be taken from index 1.
            auto properties = (*child.unwrapped().elements())[1].propertiesValue().value();
            // The type is tried first because a separator is told by its type, not by a label.
            labels.push_back(*(properties.contains("type") ? properties["type"] : properties["label"]).stringValue());
        }
        return labels;
    }

    static platform::Value macBattery(int level)
    {
        return platform::Value::Dictionary { { "Current Capacity", level }, { "Max Capacity", 100 }, { "Power Source State", "Battery Power" } };
    }

    // Empty unless a test fills it; the computer's level is then the default, which the menu shows
    // as "Battery 0%".
    std::shared_ptr<platform::FakePowerSources> m_powerSources = std::make_shared<platform::FakePowerSources>();
    platform::ScopedOverride<std::shared_ptr<platform::PowerSourcesBackend>> m_powerSourcesOverride { platform::PowerSources::backendOverride(), m_powerSources };
    // Declared before the connections so that the daemon is still running when they are destroyed.
    platform::PrivateBusDaemon m_daemon;
    std::shared_ptr<platform::DBusConnection> m_itemBus;
    std::shared_ptr<platform::DBusConnection> m_host;
    platform::Subscription m_watcherName;
    platform::Subscription m_watcher;
    std::string m_item;
    // The function reads m_itemBus when an item is made, not here, where it is still null: SetUp()
    // connects it later.
    platform::ScopedOverride<std::shared_ptr<platform::StatusBar>> m_statusBar { platform::StatusBar::systemOverride(),
        platform::StatusBar::create([this](platform::StatusItem& item) { return std::make_unique<platform::StatusNotifierItem>(item, m_itemBus); }) };
};

TEST_F(BusMenuBarControllerTest, AHostReadsTheMenuAsHostsDoAndClicksBatteryPreferences)
{
    // Set before the controller exists, so the first menu a host asks for already has two rows to
    // show.
    m_provider->setDevices(devices(2));
    auto controller = MenuBarController::createNew(m_deviceObserver);
    ASSERT_TRUE(m_environment.runUntil([&] { return !m_item.empty(); }));
    std::vector<std::uint32_t> layoutUpdates;
    auto updates = m_host->matchSignal({ .interface = "com.canonical.dbusmenu", .member = "LayoutUpdated" },
        [&](const platform::DBusSignal& signal) { layoutUpdates.push_back(static_cast<std::uint32_t>(*signal.arguments.at(0).unsignedValue())); });
    // The condition is never met, so this simply runs the loop for 50 ms, time enough for the
    // signal match to take effect.
    m_environment.runUntil([] { return false; }, std::chrono::milliseconds(50));

    auto needsUpdate = menuCall("AboutToShowGroup", { platform::DBusValue::array("i", { platform::DBusValue::int32(0) }) });
    ASSERT_EQ(needsUpdate.arguments.size(), 2u);
    // The root is listed as needing an update because this request is what makes the controller
    // build its items.
    EXPECT_EQ(*needsUpdate.arguments[0].elements(), platform::DBusValue::Elements { platform::DBusValue::int32(0) });
    // The signal travels apart from the reply, so it may not have arrived yet.
    ASSERT_TRUE(m_environment.runUntil([&] { return !layoutUpdates.empty(); }));

    auto layout = menuCall("GetLayout", { platform::DBusValue::int32(0), platform::DBusValue::int32(-1), platform::DBusValue::strings({}) });
    ASSERT_EQ(layout.arguments.size(), 2u);
    // The layout read must carry the revision last signalled, or a host could take it for an
    // outdated one.
    EXPECT_EQ(layout.arguments[0].unsignedValue(), layoutUpdates.back());
    const auto& children = *(*layout.arguments[1].elements())[2].elements();
    // Summary, separator, two rows, separator and preferences make six.
    ASSERT_EQ(children.size(), 6u);

    // An empty list of ids asks for all items at once, each entry being an id with its properties.
    auto group = menuCall("GetGroupProperties", { platform::DBusValue::array("i", {}), platform::DBusValue::strings({}) });
    std::vector<std::string> labels;
    // Replaced when the preferences item is met in the loop; its id is needed for the click.
    std::int32_t preferencesID = -1;
    for (const auto& entry : *group.arguments.at(0).elements()) {
        const auto id = static_cast<std::int32_t>(*(*entry.elements())[0].signedValue());
        auto properties = (*entry.elements())[1].propertiesValue().value();
        if (properties.contains("type")) {
            labels.push_back(*properties["type"].stringValue());
            continue;
        }
        // Passes over entries with neither a type nor a label, which have no word in the expected
        // list.
        if (!properties.contains("label"))
            continue;
        labels.push_back(*properties["label"].stringValue());
        // Matches both device rows. A host cannot draw the row's view, so it must get a picture
        // that decodes as PNG, on an item that stays disabled.
        if (labels.back().starts_with("Magic")) {
            EXPECT_EQ(properties["enabled"], platform::DBusValue::boolean(false));
            EXPECT_TRUE(platform::Bitmap::fromPNGData(properties["icon-data"].bytesValue().value()));
        }
        if (labels.back() == "Battery Preferences…")
            preferencesID = id;
    }
    // devices() lists the mouse first, but rows keep the order of allConnectedDevices(), which
    // puts the keyboard ahead. The summary says 0% although the list's computer has 90%, because
    // its level comes from the power sources.
    EXPECT_EQ(labels, (std::vector<std::string> { "Battery 0%", "separator", "Magic Keyboard 80%", "Magic Mouse 80%", "separator", "Battery Preferences…" }));

    // A click as a host reports it: the item's id, the kind of event, unused data and a time stamp
    // of 0.
    menuCall("Event", { platform::DBusValue::int32(preferencesID), platform::DBusValue::string("clicked"), platform::DBusValue::variant(platform::DBusValue::int32(0)), platform::DBusValue::uint32(0) });
    m_environment.runUntilIdle();
    ASSERT_EQ(m_launched.size(), 1u);
    EXPECT_EQ(m_launched[0].back(), "power");
}

TEST_F(BusMenuBarControllerTest, AChangeOfTheComputersBatterySendsANewIconAndToolTip)
{
    // Set before the controller is made, so that the first icon and tool tip already stand for
    // 40%.
    m_powerSources->setDescriptions({ macBattery(40) });
    auto controller = MenuBarController::createNew(m_deviceObserver);
    ASSERT_TRUE(m_environment.runUntil([&] { return !m_item.empty(); }));
    std::vector<std::string> signals;
    auto watch = m_host->matchSignal({ .interface = platform::StatusNotifierItem::itemInterface }, [&](const platform::DBusSignal& signal) { signals.push_back(signal.member); });
    m_environment.runUntil([] { return false; }, std::chrono::milliseconds(50));
    // Kept for comparison: the signal alone would not prove that the picture itself changed.
    const auto before = itemProperty("IconPixmap");
    // The tool tip is a structure whose element at index 2 is the title.
    EXPECT_TRUE((*itemProperty("ToolTip")->elements())[2].stringValue()->starts_with("Battery 40%"));

    // Drops signals from the start, which could otherwise satisfy the wait for "NewIcon" too
    // early.
    signals.clear();
    m_powerSources->setDescriptions({ macBattery(55) });
    m_powerSources->postChange();
    // The host learns of the change by this signal; the properties are read only afterwards.
    ASSERT_TRUE(m_environment.runUntil([&] { return std::find(signals.begin(), signals.end(), "NewIcon") != signals.end(); }));
    EXPECT_NE(itemProperty("IconPixmap"), before);
    // Held in a variable because elements() is used on it twice, in the check and in its failure
    // message.
    const auto toolTip = itemProperty("ToolTip").value();
    EXPECT_TRUE((*toolTip.elements())[2].stringValue()->starts_with("Battery 55%")) << *(*toolTip.elements())[2].stringValue();
}

TEST_F(BusMenuBarControllerTest, ADeviceChangeSendsTheRebuiltLayoutAndANewIconToHostsThatReadTheMenuOnce)
{
    m_powerSources->setDescriptions({ macBattery(40) });
    m_provider->setDevices(devices(1));
    auto controller = MenuBarController::createNew(m_deviceObserver);
    ASSERT_TRUE(m_environment.runUntil([&] { return !m_item.empty(); }));
    std::vector<std::string> signals;
    // Matching by sender catches the signals of the menu as well as those of the item, which have
    // different interfaces.
    auto watch = m_host->matchSignal({ .sender = m_item }, [&](const platform::DBusSignal& signal) { signals.push_back(signal.member); });
    m_environment.runUntil([] { return false; }, std::chrono::milliseconds(50));
    auto count = [&](const char* member) { return std::count(signals.begin(), signals.end(), member); };

    // Before a host has read the menu, a refresh builds nothing.
    m_provider->report();
    m_environment.advanceBy(platform::seconds(1));
    m_environment.runUntil([] { return false; }, std::chrono::milliseconds(50));
    // The rows are not built for nobody: the menu stays empty until a host first asks for it.
    EXPECT_EQ(controller->statusItem()->menu()->numberOfItems(), 0);
    EXPECT_EQ(count("LayoutUpdated"), 0);

    // From here on a host holds a copy of the menu, so later changes have to be pushed to it.
    menuCall("AboutToShowGroup", { platform::DBusValue::array("i", { platform::DBusValue::int32(0) }) });
    EXPECT_EQ(layoutLabels(), (std::vector<std::string> { "Battery 40%", "separator", "Magic Mouse 80%", "separator", "Battery Preferences…" }));

    signals.clear();
    // The new device and the new battery level come together, so one rebuilt layout has to show
    // both.
    m_provider->setDevices(devices(2));
    m_provider->report();
    m_powerSources->setDescriptions({ macBattery(55) });
    m_powerSources->postChange();
    m_environment.advanceBy(platform::seconds(1));
    // Both signals are awaited, since the menu and the icon are announced separately and in no
    // fixed order.
    ASSERT_TRUE(m_environment.runUntil([&] { return count("LayoutUpdated") && count("NewIcon"); }));
    // Read without a new AboutToShowGroup call, as a host that asks only once would do.
    EXPECT_EQ(layoutLabels(),
        (std::vector<std::string> { "Battery 55%", "separator", "Magic Keyboard 80%", "Magic Mouse 80%", "separator", "Battery Preferences…" }));

    // A refresh that changes nothing rebuilds the same layout and wakes no host.
    m_environment.runUntil([] { return false; }, std::chrono::milliseconds(50));
    // Cleared only after the wait above, so that late signals of the previous change are not
    // counted.
    signals.clear();
    m_provider->report();
    m_environment.advanceBy(platform::seconds(1));
    // That no signal comes can be shown only by giving one time to arrive.
    m_environment.runUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(count("LayoutUpdated"), 0);
}

// Covers hosts that call GetLayout straight away: the first read must itself lead to the menu
// being built, or they would see an empty one.
TEST_F(BusMenuBarControllerTest, AHostThatReadsTheLayoutWithoutAskingToShowItFindsTheRows)
{
    m_provider->setDevices(devices(1));
    auto controller = MenuBarController::createNew(m_deviceObserver);
    ASSERT_TRUE(m_environment.runUntil([&] { return !m_item.empty(); }));
    EXPECT_EQ(layoutLabels(), (std::vector<std::string> { "Battery 0%", "separator", "Magic Mouse 80%", "separator", "Battery Preferences…" }));
}

}
}
