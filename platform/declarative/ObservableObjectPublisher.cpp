/*
 * Keeps a list of callbacks and runs them in the order they subscribed. A subscription refers to
 * the list only weakly, so it may outlive the publisher.
 */
#include "platform/declarative/ObservableObjectPublisher.h"

#include "platform/dispatch/ThreadChecks.h"

#include <algorithm>

namespace platform::declarative {

ObservableObjectPublisher::ObservableObjectPublisher()
    : m_subscribers(std::make_shared<std::vector<std::shared_ptr<Subscriber>>>())
{
}

Subscription ObservableObjectPublisher::sink(std::function<void()> receive)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    auto subscriber = std::make_shared<Subscriber>(Subscriber { std::move(receive) });
    m_subscribers->push_back(subscriber);
    return Subscription([weakSubscribers = std::weak_ptr(m_subscribers), subscriber] {
        // Erasing is not enough during a send(), whose snapshot still holds the subscriber; the
        // flag makes the loop skip it.
        subscriber->isCancelled = true;
        if (auto subscribers = weakSubscribers.lock())
            std::erase(*subscribers, subscriber);
    });
}

void ObservableObjectPublisher::send()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    // A snapshot keeps every subscriber alive while it runs, even one that cancels itself.
    auto snapshot = *m_subscribers;
    // A callback added during this loop is not in the snapshot and first runs at the next send().
    for (const auto& subscriber : snapshot) {
        if (!subscriber->isCancelled)
            subscriber->receive();
    }
}

} // namespace platform::declarative
