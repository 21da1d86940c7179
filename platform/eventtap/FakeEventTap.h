#pragma once

#include "platform/eventtap/EventTap.h"

#include <map>
#include <utility>

namespace platform {

// A tap that tests drive: post() delivers a change to every live tap at once, as the input system
// would on the main run loop. Hot keys are recorded and pressed by hand; no key has a name.
//
//     auto fake = std::make_shared<FakeEventTap>();
//     ScopedOverride tap(EventTap::sharedOverride(), std::shared_ptr<EventTap>(fake));
//     fake->post(ModifierFlags::control);
//
// Main thread only.
class FakeEventTap : public EventTap {
public:
    Subscription tapFlagsChanged(FlagsChangedCallback callback) override;
    Subscription registerHotKey(std::uint32_t keyCode, std::uint32_t carbonModifiers, std::function<void()> pressed) override;
    std::optional<std::string> translateKeyCode(std::uint32_t, std::uint32_t) override { return std::nullopt; }

    void post(std::uint64_t flags);
    // Taps that exist now.
    size_t tapCount() const { return m_taps.size(); }
    size_t hotKeyCount() const { return m_hotKeys.size(); }
    // Presses a registered combination; false when none is registered.
    bool pressHotKey(std::uint32_t keyCode, std::uint32_t carbonModifiers);

private:
    std::uint64_t m_lastID = 0;
    std::map<std::uint64_t, FlagsChangedCallback> m_taps;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::function<void()>> m_hotKeys;
};

}
