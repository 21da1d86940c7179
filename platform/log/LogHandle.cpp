/*
 * Hands out named handles and routes their finished messages. write() offers a message to
 * LogCapture first, then decides from environment variables whether it also becomes a timestamped
 * line on standard error. The variables are read again at each decision, so a change to them takes
 * effect from the next message on.
 */
#include "platform/log/LogHandle.h"

#include "platform/log/LogCapture.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <unistd.h>

namespace platform {

namespace {

// Only the exact text "1" turns a flag on; an unset variable, "0" or "true" leaves it off.
bool environmentFlag(const char* name)
{
    const char* value = std::getenv(name);
    return value && std::strcmp(value, "1") == 0;
}

std::string wallTime()
{
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local {};
    localtime_r(&seconds, &local);
    char buffer[40];
    size_t length = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    // The date and time take 19 characters, so the dot, three digits and the terminator fit well
    // within the 40 bytes.
    std::snprintf(buffer + length, sizeof buffer - length, ".%03d", static_cast<int>(milliseconds));
    return buffer;
}

void writeToStandardError(const std::string& line)
{
    size_t written = 0;
    // write() may accept only part of the line, so the loop resumes after the bytes already taken.
    // A result of zero or less drops the remainder.
    while (written < line.size()) {
        ssize_t result = ::write(STDERR_FILENO, line.data() + written, line.size() - written);
        if (result <= 0)
            return;
        written += result;
    }
}

} // namespace

const LogHandle& LogHandle::named(std::string_view subsystem, std::string_view category)
{
    // Kept for the process's life, like the handles in it.
    static auto* mutex = new std::mutex;
    static auto* handles = new std::map<std::pair<std::string, std::string>, const LogHandle*>;
    std::pair<std::string, std::string> key(subsystem, category);
    std::lock_guard lock(*mutex);
    // A new pair gets a null entry, which marks the handle as still to be made. The map holds its
    // own copy of the key, so the strings can be moved out of it below.
    auto& handle = (*handles)[key];
    if (!handle)
        handle = new LogHandle(std::move(key.first), std::move(key.second));
    return *handle;
}

LogHandle::LogHandle(std::string subsystem, std::string category)
    : m_names(std::make_shared<const Names>(Names { std::move(subsystem), std::move(category) }))
{
}

const std::string& LogHandle::subsystem() const
{
    return m_names->subsystem;
}

const std::string& LogHandle::category() const
{
    return m_names->category;
}

bool LogHandle::isEnabled(LogLevel level) const
{
    // Debug must count as enabled during a capture, or log() would drop the message before write()
    // could record it.
    return level != LogLevel::debug || environmentFlag("PLATFORM_LOG_DEBUG") || LogCapture::isCapturing();
}

void LogHandle::write(LogLevel level, std::string_view message) const
{
    try {
        bool captured = LogCapture::recordInAll({ level, m_names->subsystem, m_names->category, std::string(message) });
        if (captured && !environmentFlag("PLATFORM_LOG_ECHO"))
            return;
        // Needed although log() has already asked isEnabled(): write() can be called directly, and
        // an echoed debug message passes isEnabled() merely because a capture exists.
        if (level == LogLevel::debug && !environmentFlag("PLATFORM_LOG_DEBUG"))
            return;
        std::string line = wallTime();
        line += ' ';
        line += logLevelName(level);
        line += ' ';
        line += m_names->subsystem;
        line += '[';
        line += m_names->category;
        line += "] ";
        line += message;
        line += '\n';
        writeToStandardError(line);
    } catch (...) {
    }
}

} // namespace platform
