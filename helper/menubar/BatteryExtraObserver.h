#pragma once

#include "platform/appkit/MenuDelegate.h"
#include "platform/base/Subscription.h"

#include <memory>
#include <string>

namespace platform {
class Bundle;
class Menu;
class View;
}

namespace ampora {

class BatteryExtra;
class BatteryExtraObserver;

// Told by BatteryExtraObserver of the extra's menus. Main thread.
class BatteryExtraObserverDelegate {
public:
    virtual ~BatteryExtraObserverDelegate() = default;
    // Each time the extra sets a new menu (after the observer became its delegate).
    virtual void batteryExtraObserverMenuDidUpdate(BatteryExtraObserver& observer, platform::Menu& menu) = 0;
    // Each time the extra's menu is about to open, after the extra heard of it.
    virtual void menuWillOpen(platform::Menu& menu) = 0;
};

// Hosts the system's battery menu extra: loads its bundle, makes its principal object
// ("BatteryExtra", see BatteryExtra), hands its view and menu to the delegate, becomes the delegate
// of each menu it publishes and passes every menu-delegate call on to the extra when it answers it
// (the neutral answer otherwise), so that the extra keeps its own items up to date.
//
// This platform ships no battery extra: with the bundle absent create() gives none. Tests give a
// bundle path of their own and register a class named "BatteryExtra".
//
// Main thread only; the delegate is held weakly, the extra strongly.
class BatteryExtraObserver final : public platform::MenuDelegate, public std::enable_shared_from_this<BatteryExtraObserver> {
public:
    static constexpr const char* bundlePath = "/System/Library/CoreServices/Menu Extras/Battery.menu";
    static constexpr const char* className = "BatteryExtra";

    // None when the extra cannot be hosted (bundle, class, initialiser, view or menu missing).
    static std::shared_ptr<BatteryExtraObserver> create(const std::string& path = bundlePath);

    std::shared_ptr<BatteryExtraObserverDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<BatteryExtraObserverDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<platform::View> menuBarView() const;
    std::shared_ptr<platform::Menu> menu() const;

    void menuNeedsUpdate(platform::Menu& menu) override;
    int numberOfItemsInMenu(platform::Menu& menu) override;
    bool menuUpdateItem(platform::Menu& menu, platform::MenuItem& item, int index, bool shouldCancel) override;
    bool menuHasKeyEquivalent(platform::Menu& menu, const platform::Event& event, std::weak_ptr<platform::ActionTarget>* target, std::string* action) override;
    void menuWillOpen(platform::Menu& menu) override;
    void menuDidClose(platform::Menu& menu) override;
    void menuWillHighlightItem(platform::Menu& menu, platform::MenuItem* item) override;
    platform::Rect confinementRectForMenu(platform::Menu& menu, const platform::Rect& screenFrame) override;

    explicit BatteryExtraObserver(std::shared_ptr<BatteryExtra> extra);

private:
    void extraMenuDidChange();
    bool extraAnswers(const char* selector) const;

    std::shared_ptr<BatteryExtra> m_batteryExtra;
    std::weak_ptr<BatteryExtraObserverDelegate> m_delegate;
    platform::Subscription m_menuObservation;
};

}
