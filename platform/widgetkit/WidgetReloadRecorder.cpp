/*
 * Stores the recorded kinds under a mutex, repeats included, and owns the process-wide slot that
 * holds the recorder.
 */
#include "platform/widgetkit/WidgetReloadRecorder.h"

namespace platform {

OverrideSlot<WidgetReloadRecorder*>& WidgetReloadRecorder::recorderOverride()
{
    static auto* slot = new OverrideSlot<WidgetReloadRecorder*>; // kept for the process's life
    return *slot;
}

std::vector<std::string> WidgetReloadRecorder::reloadedKinds() const
{
    std::lock_guard lock(m_mutex);
    // Copied under the lock, so the caller can read it while others record.
    return m_kinds;
}

void WidgetReloadRecorder::clear()
{
    std::lock_guard lock(m_mutex);
    m_kinds.clear();
}

void WidgetReloadRecorder::record(const std::string& kind)
{
    std::lock_guard lock(m_mutex);
    m_kinds.push_back(kind);
}

}
