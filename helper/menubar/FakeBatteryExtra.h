/*
 * A registered class hands out the one extra it owns: perform("alloc") returns it and
 * initWithBundle() returns it again. A test therefore reaches, through `extra`, the very object
 * the code under test works on. setMenu() announces its change and setView() does not, so a view
 * has to be set before the menu whose arrival makes the controller fetch it.
 */
#pragma once

// For the menu bar's tests: a battery extra that answers the selectors it is given, registered
// as the class "BatteryExtra" while a FakeBatteryExtraClass lives, and a bundle folder for it.

#include "helper/menubar/BatteryExtra.h"
#include "helper/menubar/BatteryExtraObserver.h"
#include "platform/appkit/Menu.h"
#include "platform/appkit/View.h"
#include "platform/system/RuntimeClass.h"

#include <set>
#include <string>

namespace ampora::testing {

// Has to be owned by a shared_ptr, as initWithBundle() calls shared_from_this();
// FakeBatteryExtraClass makes it that way.
class FakeBatteryExtra final : public BatteryExtra, public std::enable_shared_from_this<FakeBatteryExtra> {
public:
    explicit FakeBatteryExtra(std::set<std::string, std::less<>> selectors)
        : m_selectors(std::move(selectors))
    {
    }

    // Governs the answer alone: the methods work whatever the set holds. Selectors are spelled
    // with their colons, as in "initWithBundle:".
    bool respondsToSelector(std::string_view selector) const override { return m_selectors.contains(selector); }
    std::shared_ptr<BatteryExtra> initWithBundle(std::shared_ptr<platform::Bundle> bundle) override { return bundle ? shared_from_this() : nullptr; }
    std::shared_ptr<platform::View> view() const override { return m_view; }
    std::shared_ptr<platform::Menu> menu() const override { return m_menu; }

    // Publishes a new menu, as the extra does.
    void setMenu(std::shared_ptr<platform::Menu> menu)
    {
        // The two calls must enclose the assignment: during the first an observer still reads the
        // old menu, during the second the new one.
        willChangeValueForKey("menu");
        m_menu = std::move(menu);
        didChangeValueForKey("menu");
    }
    void setView(std::shared_ptr<platform::View> view) { m_view = std::move(view); }

    void menuWillOpen(platform::Menu&) override { ++willOpenCount; }
    int numberOfItemsInMenu(platform::Menu&) override { return 7; }

    int willOpenCount = 0;

private:
    std::set<std::string, std::less<>> m_selectors;
    std::shared_ptr<platform::View> m_view;
    std::shared_ptr<platform::Menu> m_menu;
};

class FakeBatteryExtraClass final : public platform::RuntimeClass {
public:
    // With the default set, respondsToSelector() denies the menu delegate's methods until a test
    // passes their selectors too.
    explicit FakeBatteryExtraClass(std::set<std::string, std::less<>> selectors = { "initWithBundle:", "view", "menu" })
        : extra(std::make_shared<FakeBatteryExtra>(std::move(selectors)))
    {
    }

    bool conformsToObjectProtocol() const override { return true; }
    // Repeated "alloc" calls give the same object, not a new one; other selectors give null.
    std::shared_ptr<platform::RuntimeObject> perform(std::string_view selector) const override { return selector == "alloc" ? extra : nullptr; }
    bool isInstance(const platform::RuntimeObject& object) const override { return &object == extra.get(); }

    const std::shared_ptr<FakeBatteryExtra> extra;
};

// Registers the class for the lifetime of the object.
class ScopedBatteryExtraClass {
public:
    explicit ScopedBatteryExtraClass(std::shared_ptr<FakeBatteryExtraClass> extraClass)
    {
        platform::RuntimeClass::registerClass(BatteryExtraObserver::className, std::move(extraClass));
    }
    // Does not bring back a class registered earlier under this name, so two of these should not
    // overlap.
    ~ScopedBatteryExtraClass() { platform::RuntimeClass::registerClass(BatteryExtraObserver::className, nullptr); }
};

}
