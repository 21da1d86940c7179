#pragma once

#include "framework/model/Device.h"
#include "helper/hotkeys/HotKeyCenter.h"
#include "helper/touchbar/TouchBarControllerDelegate.h"
#include "platform/touchbar/ScrubberDataSource.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {
class Bundle;
class Scrubber;
class TouchBar;
}

namespace ampora {

// Shows the visible devices in the Touch Bar strip while the Control key is held alone for 1.5 s,
// whichever application is frontmost, and hides it as soon as the modifiers change. The setting
// "showInTouchBar" decides whether the controller listens to the modifier-key monitor at all:
// the application delegate writes shouldShowInTouchBar and calls applyShowInTouchBarPreference().
//
//     off      not the monitor's delegate                  apply(true) → armed
//     armed    delegate, strip hidden, nothing pending     Control alone → pending
//     pending  showTouchBar() scheduled in 1.5 s           any other change → armed (cancelled)
//     shown    strip presented with the devices of then    any other change → armed; apply(false) → off
//
// The devices of a shown strip stay as they were taken; the next showing takes a fresh list. The
// strip's items are TouchBarItemViews loaded from the interface file of `resources` (the helper
// bundle). Main thread only; the delegate is held weakly.
class TouchBarController final : public HotKeyCenterDelegate,
                                 public platform::ScrubberDataSource,
                                 public std::enable_shared_from_this<TouchBarController> {
public:
    using HotKeyCenterProvider = std::function<std::shared_ptr<HotKeyCenter>()>;

    static constexpr double holdTime = 1.5;
    static constexpr int presentationPlacement = 1;
    // The scrubber item: the application identifier in lower case and "-scrubber".
    static std::string customItemIdentifier();

    // `hotKeyCenter` hands out the monitor, made on its first call (HotKeyCenter::shared by default).
    static std::shared_ptr<TouchBarController> create(std::shared_ptr<const platform::Bundle> resources, HotKeyCenterProvider hotKeyCenter = HotKeyCenter::shared);
    ~TouchBarController() override;

    std::shared_ptr<TouchBarControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<TouchBarControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    bool shouldShowInTouchBar() const { return m_shouldShowInTouchBar; }
    void setShouldShowInTouchBar(bool show) { m_shouldShowInTouchBar = show; }

    void applyShowInTouchBarPreference();
    void didReceiveModifiersEvent(const platform::FlagsChangedEvent& event) override;
    // The target of the delayed perform "showTouchBar".
    void showTouchBar();

    int numberOfItems(platform::Scrubber&) override;
    std::shared_ptr<platform::View> viewForItemAt(platform::Scrubber&, int index) override;

    // For tests: whether the strip is (being) shown, and the bar once it was built.
    bool isShown() const { return m_isShown; }
    const std::shared_ptr<platform::TouchBar>& touchBar() const { return m_touchBar; }

private:
    TouchBarController(std::shared_ptr<const platform::Bundle>, HotKeyCenterProvider);
    void hideTouchBar();
    platform::Scrubber& scrubber();
    void makeTouchBar();

    std::weak_ptr<TouchBarControllerDelegate> m_delegate;
    bool m_isShown = false;
    DeviceList m_devices;
    bool m_isHotKeyRegistered = false;
    bool m_shouldShowInTouchBar = false;
    std::shared_ptr<platform::Scrubber> m_scrubber;
    std::shared_ptr<platform::TouchBar> m_touchBar;
    const std::shared_ptr<const platform::Bundle> m_resources;
    const HotKeyCenterProvider m_hotKeyCenter;
};

}
