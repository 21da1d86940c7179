#pragma once

#include "platform/base/Subscription.h"

#include <functional>
#include <memory>
#include <vector>

namespace platform::declarative {

// The will-change publisher of an observable object: `send()` calls every subscriber, in the
// order they subscribed, before the object changes. Cancelling takes effect at once, also during
// a send (a subscriber may cancel itself); one that subscribes during a send is first called by
// the next send.
//
//     Subscription subscription = object->objectWillChange().sink([weak] { ... });
//
// Main thread only, like the views that observe it. The subscriptions may outlive the publisher.
class ObservableObjectPublisher {
public:
    ObservableObjectPublisher();
    ObservableObjectPublisher(const ObservableObjectPublisher&) = delete;
    ObservableObjectPublisher& operator=(const ObservableObjectPublisher&) = delete;

    [[nodiscard]] Subscription sink(std::function<void()> receive);
    void send();

private:
    struct Subscriber {
        std::function<void()> receive;
        bool isCancelled = false;
    };

    std::shared_ptr<std::vector<std::shared_ptr<Subscriber>>> m_subscribers;

};

} // namespace platform::declarative
