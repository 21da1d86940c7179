#pragma once

#include "platform/base/Subscription.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace platform {

class RunLoop;

// Waits for a file to appear at a path (created there, a socket bound there, or renamed into place)
// and then calls its handler once, on the run loop it watches on: how the usbmuxd backend waits for
// the mux daemon's socket without a thread of its own and without polling. The folder is watched with
// inotify from the run loop, so the loop wakes only when an entry of that folder is created.
//
//     m_watch = FileAppearanceWatch::create("/run/usbmuxd", RunLoop::main(), [weak] { ... }, &reason);
//
// When the file exists already, the handler runs at the loop's next turn. Create, destroy and let the
// handler run on the loop's thread; the handler may destroy the watch, and destroying the watch before
// the file appears cancels the call.
class FileAppearanceWatch : public std::enable_shared_from_this<FileAppearanceWatch> {
public:
    // Null, with the reason, when the path's folder cannot be watched (it does not exist, say).
    static std::shared_ptr<FileAppearanceWatch> create(const std::string& path, RunLoop&, std::function<void()> appeared, std::string* failureReason);
    ~FileAppearanceWatch();
    FileAppearanceWatch(const FileAppearanceWatch&) = delete;
    FileAppearanceWatch& operator=(const FileAppearanceWatch&) = delete;

private:
    FileAppearanceWatch(std::filesystem::path, int inotify, std::function<void()> appeared);
    bool readEvents();
    void fire();

    const std::filesystem::path m_path;
    const int m_inotify;
    std::function<void()> m_appeared;
    Subscription m_watch;
};

}
