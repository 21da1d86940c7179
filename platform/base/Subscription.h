#pragma once

#include <functional>

namespace platform {

// Keeps one registration alive: an observer, a watch, a callback. Destroying or resetting the
// token cancels the registration, exactly once; an empty token cancels nothing. Move-only.
//
//     m_watch = runLoop.addFileDescriptor(fd, [this] { readable(); });   // a Subscription
//     m_watch.reset();                                                   // no more callbacks
//
// The cancel function runs on the thread that destroys or resets the token. Whether a callback
// already running on another thread is waited for is the registering type's contract.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel);
    Subscription(Subscription&&) noexcept;
    Subscription& operator=(Subscription&&) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription();

    // Cancels now; later calls do nothing.
    void reset();
    explicit operator bool() const { return static_cast<bool>(m_cancel); }

private:
    std::function<void()> m_cancel;
};

} // namespace platform
