#pragma once

#include "helper/hotkeys/HotKey.h"
#include "helper/hotkeys/HotKeyCenterDelegate.h"
#include "platform/base/Subscription.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace ampora {

// The helper's modifier-key monitor and the registry of its hot keys. It taps every change of the
// modifier keys system-wide (platform::EventTap, listen-only) and hands each one to its delegate
// first; then it tracks chords and double taps of a single modifier (a second press of the same
// one within 0.3 s), which invoke the double-tap hot keys of that modifier. Hot keys of a key
// combination are grabs of the input system.
//
//     HotKeyCenter::shared()->setDelegate(touchBarController);   // makes the centre and its tap
//
// When no tap can be made the centre works on without one, silently: no change ever arrives.
// shared() is made on first use and kept for the life of the process; create() makes a centre of
// its own (tests). Main thread only; the delegate is held weakly.
class HotKeyCenter : public std::enable_shared_from_this<HotKeyCenter> {
public:
    static std::shared_ptr<HotKeyCenter> shared();
    static std::shared_ptr<HotKeyCenter> create();

    std::shared_ptr<HotKeyCenterDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<HotKeyCenterDelegate> delegate) { m_delegate = std::move(delegate); }

    // False for a hot key whose identifier is registered or that equals a registered one, or whose
    // combination the input system refuses.
    bool registerHotKey(const std::shared_ptr<HotKey>&);
    void unregisterHotKey(const std::shared_ptr<HotKey>&);
    void unregisterHotKey(const std::string& identifier);
    void unregisterAll();

private:
    HotKeyCenter() = default;
    void installEventHandlers();
    void handleModifierFlagsEvent(const platform::FlagsChangedEvent&);
    void handleHotKeyEvent(std::uint32_t hotKeyId);
    void invokeDoubleTapHotKeys(CarbonModifiers);

    std::weak_ptr<HotKeyCenterDelegate> m_delegate;
    std::map<std::string, std::shared_ptr<HotKey>> m_hotKeys;
    std::map<std::uint32_t, std::shared_ptr<HotKey>> m_hotKeyMap;
    std::uint32_t m_hotKeyCount = 0;
    CocoaModifiers m_tappedModifierKey = 0;
    bool m_multiModifiers = false;
    platform::Subscription m_eventTap;
};

}
