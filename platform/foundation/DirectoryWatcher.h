#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace platform {

// Watches one file name inside a folder with inotify and calls a handler on a thread of its own
// whenever an entry of that name is written, renamed into place or removed (also when the event
// queue overflowed, since a change may have been lost). Events that arrive together give one call.
//
//   auto watcher = DirectoryWatcher::create(folder, "settings.plist", [weak] { ... }, &reason);
//
// The handler runs on the watcher's thread only, one call at a time, and must not throw (a thrown
// exception is logged and dropped). Destroying the watcher stops the thread and waits for it, except
// when that happens inside the handler itself: then the thread ends as soon as the handler returns.
class DirectoryWatcher {
public:
    // nullptr (with a reason) when the folder cannot be watched.
    static std::unique_ptr<DirectoryWatcher> create(const std::string& folder, const std::string& fileName,
        std::function<void()> handler, std::string* failureReason = nullptr);
    ~DirectoryWatcher();
    DirectoryWatcher(const DirectoryWatcher&) = delete;
    DirectoryWatcher& operator=(const DirectoryWatcher&) = delete;

    struct Descriptors;

private:
    DirectoryWatcher(std::shared_ptr<Descriptors>, std::string fileName, std::function<void()> handler);

    std::shared_ptr<Descriptors> m_descriptors;
    std::thread m_thread;
};

} // namespace platform
