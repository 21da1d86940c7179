/*
 * Drives the observer with a fake extra whose class is registered under the expected name and
 * whose set of answered selectors each test can choose. The first test removes one requirement of
 * create() at a time. The other two publish a menu through the fake, open it, and compare what
 * reached the extra with what reached the delegate. The registration is scoped, so it has to
 * outlive the create() call that looks the class up.
 */
#include "helper/menubar/BatteryExtraObserver.h"

#include "helper/menubar/FakeBatteryExtra.h"
#include "platform/appkit/Menu.h"
#include "platform/dispatch/TestEnvironment.h"
#include "platform/testsupport/TemporaryDirectory.h"

#include <gtest/gtest.h>

namespace ampora {
namespace {

// Keeps the address of each menu announced and counts openings; the addresses serve for comparing
// identity only.
class Recorder final : public BatteryExtraObserverDelegate {
public:
    void batteryExtraObserverMenuDidUpdate(BatteryExtraObserver&, platform::Menu& menu) override { updates.push_back(&menu); }
    void menuWillOpen(platform::Menu&) override { ++willOpen; }

    std::vector<platform::Menu*> updates;
    int willOpen = 0;
};

TEST(BatteryExtraObserver, WithoutTheBundleOrAUsableClassThereIsNone)
{
    platform::TestEnvironment environment;
    platform::TemporaryDirectory bundle;
    EXPECT_EQ(BatteryExtraObserver::create(), nullptr);
    EXPECT_EQ(BatteryExtraObserver::create(bundle.path().string()), nullptr) << "no class registered";
    // Each set lacks one required selector: first "initWithBundle:", then "menu", then "view".
    for (const std::set<std::string, std::less<>>& selectors : { std::set<std::string, std::less<>> { "view", "menu" }, { "initWithBundle:", "view" }, { "initWithBundle:", "menu" } }) {
        testing::ScopedBatteryExtraClass registered(std::make_shared<testing::FakeBatteryExtraClass>(selectors));
        EXPECT_EQ(BatteryExtraObserver::create(bundle.path().string()), nullptr);
    }
    // The class is now complete, so the missing path alone must make create() fail.
    testing::ScopedBatteryExtraClass registered(std::make_shared<testing::FakeBatteryExtraClass>());
    EXPECT_EQ(BatteryExtraObserver::create(bundle.path().string() + "/missing"), nullptr);
}

TEST(BatteryExtraObserver, NewMenusReachTheDelegateAndMenuCallsAreForwardedOrAnsweredNeutrally)
{
    platform::TestEnvironment environment;
    platform::TemporaryDirectory bundle;
    // "menuWillOpen:" is the one menu-delegate selector answered here, so a single test covers
    // both forwarding and the neutral answers.
    auto extraClass = std::make_shared<testing::FakeBatteryExtraClass>(std::set<std::string, std::less<>> { "initWithBundle:", "view", "menu", "menuWillOpen:" });
    testing::ScopedBatteryExtraClass registered(extraClass);
    auto observer = BatteryExtraObserver::create(bundle.path().string());
    ASSERT_TRUE(observer);
    auto recorder = std::make_shared<Recorder>();
    observer->setDelegate(recorder);
    EXPECT_TRUE(recorder->updates.empty()) << "no initial notification";

    auto menu = std::make_shared<platform::Menu>();
    extraClass->extra->setMenu(menu);
    ASSERT_EQ(recorder->updates, std::vector<platform::Menu*> { menu.get() });
    // The observer, not the extra, is the menu's delegate; without this the opening below would
    // reach neither counter.
    EXPECT_EQ(menu->delegate(), observer);

    menu->willOpen();
    EXPECT_EQ(extraClass->extra->willOpenCount, 1);
    EXPECT_EQ(recorder->willOpen, 1);
    // The extra has these but does not answer them: the neutral answers.
    EXPECT_EQ(observer->numberOfItemsInMenu(*menu), 0);
    EXPECT_EQ(observer->confinementRectForMenu(*menu, { 0, 0, 1280, 800 }), platform::Rect {});
}

TEST(BatteryExtraObserver, TheDelegateHearsOfAnOpeningTheExtraDoesNotAnswer)
{
    platform::TestEnvironment environment;
    platform::TemporaryDirectory bundle;
    auto extraClass = std::make_shared<testing::FakeBatteryExtraClass>();
    testing::ScopedBatteryExtraClass registered(extraClass);
    auto observer = BatteryExtraObserver::create(bundle.path().string());
    ASSERT_TRUE(observer);
    auto recorder = std::make_shared<Recorder>();
    observer->setDelegate(recorder);
    auto menu = std::make_shared<platform::Menu>();
    extraClass->extra->setMenu(menu);
    menu->willOpen();
    // The default selector set does not include "menuWillOpen:", so the extra must not be called
    // although it has the method.
    EXPECT_EQ(extraClass->extra->willOpenCount, 0);
    EXPECT_EQ(recorder->willOpen, 1);
}

}
}
