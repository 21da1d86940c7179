#pragma once

#include "platform/base/ThreadSafety.h"

#include <memory>

namespace platform {

// A delegate held weakly behind a mutex of its own, for objects whose delegate may be set and
// read from any thread. get() is none when no delegate is set or it is gone.
//
//     std::shared_ptr<FooDelegate> Foo::delegate() const { return m_delegate.get(); }
//     void Foo::setDelegate(std::weak_ptr<FooDelegate> delegate) { m_delegate.set(std::move(delegate)); }
template<typename Delegate>
class WeakDelegate {
public:
    std::shared_ptr<Delegate> get() const
    {
        MutexLocker lock(m_mutex);
        return m_delegate.lock();
    }

    void set(std::weak_ptr<Delegate> delegate)
    {
        MutexLocker lock(m_mutex);
        m_delegate = std::move(delegate);
    }

private:
    mutable Mutex m_mutex;
    std::weak_ptr<Delegate> m_delegate PLATFORM_GUARDED_BY(m_mutex);
};

} // namespace platform
