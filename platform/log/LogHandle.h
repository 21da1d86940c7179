#pragma once

#include "platform/log/LogFormat.h"
#include "platform/log/LogLevel.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform {

// A unified-logging handle: every message written through it carries its subsystem and category.
//
//   const platform::LogHandle& log = platform::LogHandle::named("org.example.App", "Network");
//   log.info("connected to %@ after %d attempts", peerName, attempts);
//
// Formats are those of formatLog (LogFormat.h). Messages go to standard error, one line each:
//   2026-12-19 04:01:02.123 info org.example.App[Network] connected to host after 2 attempts
// Debug messages are shown only when the environment has PLATFORM_LOG_DEBUG=1. While a LogCapture
// exists, every message (debug included) is recorded there instead, and also goes to standard
// error only when the environment has PLATFORM_LOG_ECHO=1.
//
// Cheap to copy (the names are shared and immutable); every member may be called from any thread.
// Logging never fails towards the caller: no member throws.
class LogHandle {
public:
    // The process's handle of these names: made on first use, the same one on every later call,
    // and never destroyed, so threads still running while the process exits may log through it.
    static const LogHandle& named(std::string_view subsystem, std::string_view category);

    LogHandle(std::string subsystem, std::string category);

    const std::string& subsystem() const;
    const std::string& category() const;

    template <typename... Args>
    void debug(std::string_view format, const Args&... args) const { log(LogLevel::debug, format, args...); }
    template <typename... Args>
    void info(std::string_view format, const Args&... args) const { log(LogLevel::info, format, args...); }
    template <typename... Args>
    void error(std::string_view format, const Args&... args) const { log(LogLevel::error, format, args...); }
    template <typename... Args>
    void fault(std::string_view format, const Args&... args) const { log(LogLevel::fault, format, args...); }

    // Writes a message that is already formatted.
    void write(LogLevel level, std::string_view message) const;

    // Whether a message of this level would go anywhere now (lets callers skip costly work).
    bool isEnabled(LogLevel level) const;

private:
    template <typename... Args>
    void log(LogLevel level, std::string_view format, const Args&... args) const noexcept
    {
        try {
            if (isEnabled(level))
                write(level, formatLog(format, args...));
        } catch (...) {
        }
    }

    struct Names {
        std::string subsystem;
        std::string category;
    };
    std::shared_ptr<const Names> m_names;
};

} // namespace platform
