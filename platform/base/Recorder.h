#pragma once

#include "platform/base/ScopedOverride.h"

#include <mutex>

namespace platform {

// The base of a fake that records what an area is asked to do, for tests. While a recorder
// exists it is the area's current one (installed through the area's
// `static OverrideSlot<Derived*>& recorderOverride()`, as any ScopedOverride), and the area sends
// its calls to it instead of the system; destroying it puts the previous recorder (or none) back.
//
//     class WidgetReloadRecorder final : public Recorder<WidgetReloadRecorder> { ... };
//     if (auto* recorder = WidgetReloadRecorder::current()) recorder->record(kind);
//
// The derived class keeps its records under `m_mutex`, so any thread may record and read.
template<typename Derived>
class Recorder {
public:
    // The recorder in use, or nullptr.
    static Derived* current() { return Derived::recorderOverride().get(); }

    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

protected:
    Recorder()
        : m_installed(Derived::recorderOverride(), static_cast<Derived*>(this))
    {
    }
    ~Recorder() = default;

    mutable std::mutex m_mutex;

private:
    ScopedOverride<Derived*> m_installed;
};

} // namespace platform
