#include "platform/widgetkit/WidgetReloadRecorder.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

std::atomic<WidgetReloadRecorder*> s_current { nullptr };

}

WidgetReloadRecorder::WidgetReloadRecorder()
{
    WidgetReloadRecorder* expected = nullptr;
    if (!s_current.compare_exchange_strong(expected, this)) {
        std::fputs("WidgetReloadRecorder: only one recorder may exist at a time\n", stderr);
        std::abort();
    }
}

WidgetReloadRecorder::~WidgetReloadRecorder()
{
    s_current.store(nullptr);
}

WidgetReloadRecorder* WidgetReloadRecorder::current()
{
    return s_current.load();
}

std::vector<std::string> WidgetReloadRecorder::reloadedKinds() const
{
    std::lock_guard lock(m_mutex);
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
