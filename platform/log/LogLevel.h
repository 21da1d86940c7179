#pragma once

#include <string_view>

namespace platform {

// Severity of a log message, from least to most severe.
enum class LogLevel { debug, info, error, fault };

// The lower-case name written in log lines: "debug", "info", "error", "fault".
constexpr std::string_view logLevelName(LogLevel level)
{
    switch (level) {
    case LogLevel::debug: return "debug";
    case LogLevel::info: return "info";
    case LogLevel::error: return "error";
    case LogLevel::fault: return "fault";
    }
    return "?";
}

} // namespace platform
