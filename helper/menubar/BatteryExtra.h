#pragma once

#include "platform/appkit/MenuDelegate.h"
#include "platform/foundation/Object.h"
#include "platform/system/RuntimeObject.h"

#include <memory>
#include <string_view>

namespace platform {
class Bundle;
class Menu;
class View;
}

namespace ampora {

// The principal object of a battery menu extra, as the helper reaches it by name at run time: made
// by the class "BatteryExtra" of the extra's bundle (RuntimeClass "alloc"), set up with
// initWithBundle, then read for its view and menu. It announces a new menu under the key "menu"
// (key-value observing) and may answer menu-delegate calls; respondsToSelector says which of
// "initWithBundle:", "view", "menu" and the menu-delegate selectors it answers.
//
// Main thread only.
class BatteryExtra : public platform::RuntimeObject, public platform::Object, public platform::MenuDelegate {
public:
    virtual bool respondsToSelector(std::string_view selector) const = 0;
    // The object ready for use, or none when it cannot be set up.
    virtual std::shared_ptr<BatteryExtra> initWithBundle(std::shared_ptr<platform::Bundle> bundle) = 0;
    virtual std::shared_ptr<platform::View> view() const = 0;
    virtual std::shared_ptr<platform::Menu> menu() const = 0;
};

}
