/*
 * Drains an inotify descriptor into a callback, reading batches of records into one stack buffer
 * and walking each batch by record size until a read brings nothing more.
 */
#include "platform/foundation/ReadInotifyEvents.h"

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace platform {

void readInotifyEvents(int fd, const std::function<void(const inotify_event&)>& event)
{
    alignas(inotify_event) char buffer[16384];
    while (true) {
        const ssize_t length = ::read(fd, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            return;
        for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(inotify_event)) <= length;) {
            const auto* queued = reinterpret_cast<const inotify_event*>(buffer + offset);
            event(*queued);
            // Records vary in length: the fixed header is followed by `len` bytes that hold the
            // name.
            offset += static_cast<ssize_t>(sizeof(inotify_event) + queued->len);
        }
    }
}

} // namespace platform
