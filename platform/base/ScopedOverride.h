#pragma once

#include <mutex>
#include <utility>

namespace platform {

// The one way a test replaces what a platform area would otherwise choose for itself (a backend,
// the system version, the screen's scale). The area keeps an OverrideSlot; a test holds a
// ScopedOverride, which installs its value in the constructor and puts the previous one back in
// the destructor, so overrides nest and never leak into the next test.
//
//     // in the area's header
//     static OverrideSlot<std::shared_ptr<PowerSourcesBackend>>& backendOverride();
//
//     // in a test
//     ScopedOverride backend(PowerSources::backendOverride(), fake);
//
// The slot's members may be called from any thread. An empty value (a null pointer, an empty
// optional) means "no override": the area makes its own choice.
template<typename Value>
class OverrideSlot {
public:
    Value get() const
    {
        std::lock_guard lock(m_mutex);
        return m_value;
    }

    Value exchange(Value value)
    {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_value, std::move(value));
    }

private:
    mutable std::mutex m_mutex;
    Value m_value {};
};

template<typename Value>
class ScopedOverride {
public:
    ScopedOverride(OverrideSlot<Value>& slot, Value value)
        : m_slot(slot)
        , m_previous(slot.exchange(std::move(value)))
    {
    }
    ~ScopedOverride() { m_slot.exchange(std::move(m_previous)); }
    ScopedOverride(const ScopedOverride&) = delete;
    ScopedOverride& operator=(const ScopedOverride&) = delete;

private:
    OverrideSlot<Value>& m_slot;
    Value m_previous;
};

template<typename Value, typename Argument>
ScopedOverride(OverrideSlot<Value>&, Argument) -> ScopedOverride<Value>;

} // namespace platform
