#pragma once

#include "platform/base/ScopedOverride.h"

#include <memory>
#include <string>

namespace platform {

// Login items: helper applications that ship inside the calling application's bundle, at
// <application>/Contents/Library/LoginItems/<name>.app, and that the session starts at every login.
//
//   if (!platform::loginItemSetEnabled("org.example.Tool.Helper", true))
//       log.error("the helper could not be registered");
//
// Enabling registers the helper whose bundle identifier is given and makes sure it runs now, so that
// the service it offers under that identifier becomes reachable. The process-wide backend is the
// XDG autostart one (LoginItemsXdg) for the main bundle; tests install a FakeLoginItems or a
// backend for a bundle tree of their own.
//
// Every member may be called from any thread.
class LoginItems {
public:
    virtual ~LoginItems() = default;

    // Whether the login item with this bundle identifier is now registered and enabled (true), or
    // disabled (false). Answers whether that succeeded.
    virtual bool setEnabled(const std::string& identifier, bool enabled) = 0;

    // The backend loginItemSetEnabled uses: the override a test holds, else the XDG backend for
    // the main bundle.
    static std::shared_ptr<LoginItems> shared();
    static OverrideSlot<std::shared_ptr<LoginItems>>& backendOverride();
};

// LoginItems::shared()->setEnabled(identifier, enabled).
bool loginItemSetEnabled(const std::string& identifier, bool enabled);

} // namespace platform
