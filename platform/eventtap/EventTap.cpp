/*
 * The override is looked up on every call; without one, the display's tap is made once and kept.
 */
#include "platform/eventtap/EventTap.h"

#include "platform/dispatch/ThreadChecks.h"
#include "platform/eventtap/EventTapX11.h"

namespace platform {

OverrideSlot<std::shared_ptr<EventTap>>& EventTap::sharedOverride()
{
    static OverrideSlot<std::shared_ptr<EventTap>> slot;
    return slot;
}

std::shared_ptr<EventTap> EventTap::shared()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (auto chosen = sharedOverride().get())
        return chosen;
    // A null result is kept too, so the display is tried only once.
    static std::shared_ptr<EventTap> tap = EventTapX11::createOnDisplay();
    return tap;
}

}
