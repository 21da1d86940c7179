/*
 * Builds input events stamped with the current time and tells mouse events from keyboard ones.
 */
#include "platform/appkit/Event.h"

namespace platform {

Event Event::mouse(Type type, Point locationInWindow, std::uint64_t modifierFlags)
{
    Event event;
    event.type = type;
    event.locationInWindow = locationInWindow;
    event.modifierFlags = modifierFlags;
    event.timestamp = Clock::now();
    // Presses and releases start as single clicks; a double click needs the caller to raise the
    // count.
    event.clickCount = type == Type::leftMouseDown || type == Type::leftMouseUp || type == Type::rightMouseDown || type == Type::rightMouseUp ? 1 : 0;
    return event;
}

Event Event::key(Type type, std::string characters, SpecialKey specialKey, std::uint64_t modifierFlags)
{
    Event event;
    event.type = type;
    event.characters = std::move(characters);
    event.specialKey = specialKey;
    event.modifierFlags = modifierFlags;
    event.timestamp = Clock::now();
    return event;
}

bool Event::isMouseEvent() const
{
    switch (type) {
    case Type::keyDown:
    case Type::keyUp:
    case Type::flagsChanged:
        return false;
    // Scrolling counts as a mouse event, and so will a newly added type unless it is listed above.
    default:
        return true;
    }
}

} // namespace platform
