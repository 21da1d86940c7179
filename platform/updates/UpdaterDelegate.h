#pragma once

#include <optional>
#include <string>

namespace platform {

class Updater;

// What an updater asks and tells its delegate, on the main thread. The defaults answer "no
// preference" and do nothing.
class UpdaterDelegate {
public:
    virtual ~UpdaterDelegate() = default;
    // The application to start again after an update; nullopt: the host bundle's.
    virtual std::optional<std::string> pathToRelaunchForUpdater(Updater&) { return std::nullopt; }
    // A check found an update that may be installed.
    virtual void updaterDidFindValidUpdate(Updater&) { }
    // The update is installed and the application is about to be started again.
    virtual void updaterWillRelaunchApplication(Updater&) { }
};

}
