#pragma once

#include "platform/desktop/DesktopSettings.h"

namespace platform {

// The GSettings backend: the schema is looked up among the installed ones, so a missing schema
// is an answer (none), never the fatal error that GSettings makes of it.
class DesktopSettingsGSettings final : public DesktopSettingsBackend {
public:
    std::optional<bool> boolValue(const std::string& schema, const std::string& key) override;
};

} // namespace platform
