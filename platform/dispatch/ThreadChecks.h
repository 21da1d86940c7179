#pragma once

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"

namespace platform {

// Ends the process with a message naming the rule and the place that broke it.
[[noreturn]] void threadCheckFailed(const char* rule, const char* file, int line);

} // namespace platform

// Checks of the threading rule a header states ("main thread only", "on the object's queue"),
// active in debug builds and compiled away when NDEBUG is set.
//
//     void View::setNeedsDisplay() { PLATFORM_ASSERT_MAIN_THREAD(); ... }
//     void Source::update() { PLATFORM_ASSERT_ON_QUEUE(m_synchronizationQueue); ... }
#ifdef NDEBUG
#define PLATFORM_ASSERT_MAIN_THREAD() ((void)0)
#define PLATFORM_ASSERT_ON_QUEUE(queue) ((void)0)
#else
#define PLATFORM_ASSERT_MAIN_THREAD() \
    (::platform::RunLoop::isMainThread() ? (void)0 : ::platform::threadCheckFailed("on the main thread", __FILE__, __LINE__))
#define PLATFORM_ASSERT_ON_QUEUE(queue) \
    ((queue)->isCurrent() ? (void)0 : ::platform::threadCheckFailed("on queue " #queue, __FILE__, __LINE__))
#endif
