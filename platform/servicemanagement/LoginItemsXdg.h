#pragma once

#include "platform/servicemanagement/LoginItems.h"

#include <memory>
#include <string>

namespace platform {

class Bundle;

// Login items as an XDG desktop session knows them: an autostart entry per helper, plus starting
// the helper at once when its service is not up yet.
//
// setEnabled(identifier, true) looks for the helper bundle with that identifier in
// <application>/Contents/Library/LoginItems/ and its executable (Info.plist CFBundleExecutable in
// Contents/MacOS/), then
//   1. writes $XDG_CONFIG_HOME/autostart/<identifier>.desktop (default ~/.config/autostart), whole
//      and atomically, whose Exec runs that executable (quoted, never handed to a shell);
//   2. when nothing accepts connections on the socket of the Mach service named by the identifier
//      (XPCServiceDirectory), starts the executable as a process of its own session, standard input from /dev/null,
//      output and errors appended to $XDG_STATE_HOME/login-items/<identifier>.log (default
//      ~/.local/state), working folder /, and waits up to 5 seconds for the service to come up.
// The start runs under an exclusive lock on $XDG_STATE_HOME/login-items/<identifier>.lock, and the
// service is checked again once the lock is held, so callers in several processes at once start
// one helper. Answers false, with nothing written or started, when the bundle, its executable or
// the home folder is missing, and false when the entry cannot be written or the program not
// started. A helper that is running already is left alone.
//
// setEnabled(identifier, false) disables nothing: it logs and answers false.
//
// Thread-safe; setEnabled blocks while it waits for a helper it started.
class LoginItemsXdg : public LoginItems {
public:
    explicit LoginItemsXdg(std::string applicationBundlePath);

    bool setEnabled(const std::string& identifier, bool enabled) override;

private:
    std::shared_ptr<Bundle> helperBundle(const std::string& identifier) const;

    const std::string m_applicationBundlePath;
};

} // namespace platform
