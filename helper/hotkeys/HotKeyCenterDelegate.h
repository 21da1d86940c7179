#pragma once

#include "platform/eventtap/EventTap.h"

namespace ampora {

// Hears every change of the modifier keys that HotKeyCenter's tap sees, on the main thread.
class HotKeyCenterDelegate {
public:
    virtual ~HotKeyCenterDelegate() = default;
    virtual void didReceiveModifiersEvent(const platform::FlagsChangedEvent& event) = 0;
};

}
