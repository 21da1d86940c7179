/*
 * Ends the watch on destruction by asking the run loop to remove it, if that loop still exists.
 */
#include "platform/dispatch/FileDescriptorWatch.h"

#include "platform/dispatch/RunLoop.h"

namespace platform {

FileDescriptorWatch::FileDescriptorWatch(std::weak_ptr<RunLoop> runLoop, uint64_t watchID, int fd)
    : m_runLoop(std::move(runLoop))
    , m_watchID(watchID)
    , m_fd(fd)
{
}

FileDescriptorWatch::~FileDescriptorWatch()
{
    if (auto runLoop = m_runLoop.lock())
        runLoop->removeFileDescriptor(m_watchID, m_fd);
}

}
