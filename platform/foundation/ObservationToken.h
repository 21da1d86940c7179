#pragma once

#include <cstdint>
#include <memory>

namespace platform {

class ObserverList;

// Keeps one key-value observer registered (see Object::addObserver); destroying or resetting the
// token removes it. Movable, not copyable; safe to destroy after the observed object is gone.
// Removal does not wait for a call of the handler that is running on another thread.
class ObservationToken {
public:
    ObservationToken() = default;
    ObservationToken(std::weak_ptr<ObserverList>, uint64_t identifier);
    ObservationToken(ObservationToken&&) noexcept;
    ObservationToken& operator=(ObservationToken&&) noexcept;
    ObservationToken(const ObservationToken&) = delete;
    ObservationToken& operator=(const ObservationToken&) = delete;
    ~ObservationToken();

    // Removes the observer now; later calls do nothing.
    void reset();

private:
    std::weak_ptr<ObserverList> m_list;
    uint64_t m_identifier { 0 };
};

} // namespace platform
