#pragma once

#include "platform/desktop/DesktopSettings.h"

#include <map>
#include <mutex>

struct _GSettings;

namespace platform {

// The GSettings backend: the schema is looked up among the installed ones, so a missing schema
// is an answer (none), never the fatal error that GSettings makes of it. One settings object per
// schema is made at its first read and kept: a read of a kept object still gives the current value,
// and making one anew at every read (a periodic poll) would wake GLib's worker thread each time.
class DesktopSettingsGSettings final : public DesktopSettingsBackend {
public:
    ~DesktopSettingsGSettings() override;
    std::optional<bool> boolValue(const std::string& schema, const std::string& key) override;

private:
    std::mutex m_mutex;
    // Schema name to its settings object (null for a schema that is not installed).
    std::map<std::string, _GSettings*> m_settings;
};

} // namespace platform
