#pragma once

#include "platform/desktop/DesktopSettings.h"

#include <map>
#include <mutex>

struct _GSettings;
struct _GSettingsSchema;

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
    // A settings object with the schema it was made of (both null for a schema that is not
    // installed); the schema answers which keys exist and their types.
    struct Entry {
        _GSettings* settings { nullptr };
        _GSettingsSchema* schema { nullptr };
    };
    static Entry makeEntry(const std::string& schema);

    std::mutex m_mutex;
    std::map<std::string, Entry> m_settings;
};

} // namespace platform
