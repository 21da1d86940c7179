#pragma once

#include "platform/graphics/Rect.h"

#include <memory>
#include <string>

namespace platform {

class ActionTarget;
class Menu;
class MenuItem;
struct Event;

// What a menu tells its delegate, and may ask it, on the main thread. Every member has a neutral
// default, so that a delegate implements only what it needs and a forwarding delegate can answer
// what the object it forwards to does not implement.
class MenuDelegate {
public:
    virtual ~MenuDelegate() = default;

    // Before the menu is shown or searched for key equivalents: the place to rebuild items.
    virtual void menuNeedsUpdate(Menu&) { }
    // The number of items the menu should have for menuUpdateItem; 0 (the default) lets the menu be.
    virtual int numberOfItemsInMenu(Menu&) { return 0; }
    // Fills item `index`; answers whether to go on. `shouldCancel` is true when the update is to stop
    // early.
    virtual bool menuUpdateItem(Menu&, MenuItem&, int /*index*/, bool /*shouldCancel*/) { return false; }
    // Whether the event is a key equivalent of the menu; if so, sets the target and action to send.
    virtual bool menuHasKeyEquivalent(Menu&, const Event&, std::weak_ptr<ActionTarget>* /*target*/, std::string* /*action*/) { return false; }
    virtual void menuWillOpen(Menu&) { }
    virtual void menuDidClose(Menu&) { }
    // The item about to be highlighted, or none when the highlight leaves the items.
    virtual void menuWillHighlightItem(Menu&, MenuItem*) { }
    // The rectangle (screen points) the menu must stay in on the screen of `screenFrame`; the zero
    // rectangle for no limit.
    virtual Rect confinementRectForMenu(Menu&, const Rect& /*screenFrame*/) { return {}; }
};

} // namespace platform
