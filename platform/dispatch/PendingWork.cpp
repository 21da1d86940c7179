/*
 * Keeps a locked count of unfinished work and wakes waiters when it reaches zero.
 */
#include "platform/dispatch/PendingWork.h"

namespace platform {

PendingWork& PendingWork::shared()
{
    // Never destroyed, so threads still running at process exit can use it.
    static auto* pendingWork = new PendingWork;
    return *pendingWork;
}

void PendingWork::add()
{
    std::lock_guard lock(m_mutex);
    ++m_count;
}

void PendingWork::finish()
{
    std::lock_guard lock(m_mutex);
    if (--m_count == 0)
        m_changed.notify_all();
}

void PendingWork::notify()
{
    // The lock keeps this wake-up from falling between a waiter's check and its sleep.
    std::lock_guard lock(m_mutex);
    m_changed.notify_all();
}

bool PendingWork::waitUntilIdleOr(const std::function<bool()>& ready)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_count == 0 || ready(); });
    return m_count == 0;
}

}
