#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace platform {

// The fake widget host, for tests: while it exists, WidgetCenter's reloads are recorded here, in
// call order. One recorder at a time; thread-safe.
class WidgetReloadRecorder {
public:
    WidgetReloadRecorder();
    ~WidgetReloadRecorder();
    WidgetReloadRecorder(const WidgetReloadRecorder&) = delete;
    WidgetReloadRecorder& operator=(const WidgetReloadRecorder&) = delete;

    static WidgetReloadRecorder* current();

    std::vector<std::string> reloadedKinds() const;
    void clear();
    void record(const std::string& kind);

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_kinds;
};

}
