/*
 * Runs a stored cancel function at most once, by emptying the holder before or while handing the
 * function on.
 */
#include "platform/base/Subscription.h"

#include <utility>

namespace platform {

Subscription::Subscription(std::function<void()> cancel)
    : m_cancel(std::move(cancel))
{
}

Subscription::Subscription(Subscription&& other) noexcept
    : m_cancel(std::exchange(other.m_cancel, nullptr))
{
}

Subscription& Subscription::operator=(Subscription&& other) noexcept
{
    if (this != &other) {
        reset();
        m_cancel = std::exchange(other.m_cancel, nullptr);
    }
    return *this;
}

Subscription::~Subscription()
{
    reset();
}

void Subscription::reset()
{
    // Emptied before the call, so a cancel function that resets this token again finds nothing to
    // run.
    if (auto cancel = std::exchange(m_cancel, nullptr))
        cancel();
}

} // namespace platform
