#pragma once

#include <cstdint>
#include <memory>

namespace platform {

class RunLoop;

// A file descriptor watched by a run loop (RunLoop::addFileDescriptor); destroying the watch ends the
// watching. Any thread; the watch may outlive its loop.
class FileDescriptorWatch {
public:
    ~FileDescriptorWatch();
    FileDescriptorWatch(const FileDescriptorWatch&) = delete;
    FileDescriptorWatch& operator=(const FileDescriptorWatch&) = delete;

    int fileDescriptor() const { return m_fd; }

private:
    friend class RunLoop;
    FileDescriptorWatch(std::weak_ptr<RunLoop>, uint64_t watchID, int fd);

    std::weak_ptr<RunLoop> m_runLoop;
    uint64_t m_watchID;
    int m_fd;
};

}
