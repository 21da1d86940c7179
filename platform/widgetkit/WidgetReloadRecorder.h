#pragma once

#include "platform/base/Recorder.h"

#include <string>
#include <vector>

namespace platform {

// The fake widget host, for tests: while it exists, WidgetCenter's reloads are recorded here, in
// call order. A recorder made while another exists takes over until it is destroyed; thread-safe.
class WidgetReloadRecorder final : public Recorder<WidgetReloadRecorder> {
public:
    static OverrideSlot<WidgetReloadRecorder*>& recorderOverride();

    std::vector<std::string> reloadedKinds() const;
    void clear();
    void record(const std::string& kind);

private:
    std::vector<std::string> m_kinds;
};

}
