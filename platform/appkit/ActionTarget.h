#pragma once

#include <functional>
#include <map>
#include <string>

namespace platform {

class MenuItem;
class Object;

// An object that controls and menu items can send actions to, by selector name
// ("toggleShowsInTouchBar:", "delete:"). A class lists its action methods in its constructor:
//
//     PreferencesPane::PreferencesPane()
//     {
//         addActionMethod("delete:", [this](Object* sender) { deleteSelection(sender); });
//     }
//
// The sender is the control or menu item that sends the action (none when code sends it), valid
// for the call only. Main thread only, like every user-interface object.
class ActionTarget {
public:
    using ActionMethod = std::function<void(Object* sender)>;

    virtual ~ActionTarget() = default;

    // Whether the object has an action method of that name.
    virtual bool respondsToSelector(const std::string& selector) const;
    // Calls the action method; false when there is none.
    virtual bool performAction(const std::string& selector, Object* sender);

    // Whether a menu item whose target this is (or that reaches this through the responder chain)
    // is enabled, when its menu enables items automatically. The default: yes.
    virtual bool validateMenuItem(const MenuItem& item);

protected:
    // Adds or replaces an action method.
    void addActionMethod(std::string selector, ActionMethod method);

private:
    std::map<std::string, ActionMethod, std::less<>> m_actionMethods;
};

} // namespace platform
