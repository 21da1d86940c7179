#pragma once

#include <functional>

struct inotify_event;

namespace platform {

// Reads every event queued on a non-blocking inotify descriptor and passes each one, in order, to
// `event` (its name, when it has one, is valid for the call only). Reading is retried when a signal
// interrupts it and stops once the queue is empty (or the read fails). Runs on the caller's thread.
void readInotifyEvents(int fd, const std::function<void(const inotify_event&)>& event);

} // namespace platform
