/*
 * Keeps booleans in a map keyed by schema and key together, so the same key name in two schemas
 * stays apart. The mutex lets a test change a value while other threads read.
 */
#pragma once

#include "platform/desktop/DesktopSettings.h"

#include <map>
#include <mutex>
#include <utility>

namespace platform {

// Desktop settings a test sets from code; a key never set is not installed.
class FakeDesktopSettings final : public DesktopSettingsBackend {
public:
    // A value of none removes the entry, so the key then reads as if it had never been set.
    void setBool(const std::string& schema, const std::string& key, std::optional<bool> value)
    {
        std::lock_guard lock(m_mutex);
        if (value)
            m_values[{ schema, key }] = *value;
        else
            m_values.erase({ schema, key });
    }

    std::optional<bool> boolValue(const std::string& schema, const std::string& key) override
    {
        std::lock_guard lock(m_mutex);
        auto found = m_values.find({ schema, key });
        return found == m_values.end() ? std::nullopt : std::optional(found->second);
    }

private:
    std::mutex m_mutex;
    std::map<std::pair<std::string, std::string>, bool> m_values;
};

} // namespace platform
