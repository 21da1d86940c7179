#pragma once

#include <memory>
#include <string>

namespace platform {
class Bundle;
class XPCConnection;
}

namespace ampora {

// The main application's way to its helper: registers the helper bundle that ships at
// <main bundle>/Contents/Library/LoginItems/<fileName> as a login item (which starts it when it is
// not running) and makes a connection to the Mach service named by its bundle identifier.
//
//   try {
//       auto connection = makeLoginItemConnection(std::string(applicationIdentifier) + ".Helper.app");
//       configureClientConnection(connection, delegate);
//       connection->resume();
//   } catch (const platform::Error& error) { ... }
//
// Checks, in this order, stopping at the first that fails; each failure throws a platform::Error
// of the POSIX domain with code 22 (EINVAL) and a failure reason:
//   1. a bundle can be loaded from that folder            "failed to load bundle"
//   2. it has a bundle identifier                         "bundle has no identifier"
//   3. the identifier equals the file name without its    "bundle identifier does not match file name",
//      extension                                          with a description naming both
//   4. the login item can be enabled                      "SMLoginItemSetEnabled() failed"
// The first three also carry the helper bundle's file URL under the URL key. Nothing is logged.
//
// The connection has no interfaces, handlers or exported object and is not resumed. Any thread;
// blocks while the login item layer starts the helper.
std::shared_ptr<platform::XPCConnection> makeLoginItemConnection(const std::string& fileName);
// The same, for the application bundle given instead of the process's main bundle.
std::shared_ptr<platform::XPCConnection> makeLoginItemConnection(const std::string& fileName, const platform::Bundle& mainBundle);

}
