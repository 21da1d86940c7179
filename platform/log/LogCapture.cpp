/*
 * Keeps a process-wide list of live captures and copies each recorded entry into all of them.
 * Construction adds a capture to the list and destruction removes it, both under the registry
 * lock. Recording takes the registry lock and then the capture's own, while the queries take only
 * the capture's own.
 */
#include "platform/log/LogCapture.h"

#include <algorithm>

namespace platform {

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<LogCapture*> captures;
};

Registry& registry()
{
    static Registry* shared = new Registry; // never destroyed: logging may run during exit
    return *shared;
}

} // namespace

LogCapture::LogCapture()
{
    std::lock_guard lock(registry().mutex);
    registry().captures.push_back(this);
}

LogCapture::~LogCapture()
{
    // Waits for a recordInAll() in progress, so no thread is still writing into this capture once
    // it has left the list.
    std::lock_guard lock(registry().mutex);
    std::erase(registry().captures, this);
}

bool LogCapture::recordInAll(const Entry& entry)
{
    // Held across the loop so that no capture is destroyed while being written to. Code that holds
    // a capture's mutex must not take this one, or the two orders could deadlock.
    std::lock_guard lock(registry().mutex);
    for (LogCapture* capture : registry().captures)
        capture->record(entry);
    return !registry().captures.empty();
}

bool LogCapture::isCapturing()
{
    std::lock_guard lock(registry().mutex);
    return !registry().captures.empty();
}

void LogCapture::record(const Entry& entry)
{
    std::lock_guard lock(m_mutex);
    m_entries.push_back(entry);
}

std::vector<LogCapture::Entry> LogCapture::entries() const
{
    std::lock_guard lock(m_mutex);
    return m_entries;
}

std::vector<std::string> LogCapture::messages() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> messages;
    for (const Entry& entry : m_entries)
        messages.push_back(entry.message);
    return messages;
}

bool LogCapture::contains(std::string_view substring) const
{
    // Takes no lock itself, because count() does and std::mutex is not recursive.
    return count(substring) > 0;
}

size_t LogCapture::count(std::string_view substring) const
{
    std::lock_guard lock(m_mutex);
    return std::count_if(m_entries.begin(), m_entries.end(), [&](const Entry& entry) {
        return entry.message.find(substring) != std::string::npos;
    });
}

void LogCapture::clear()
{
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

} // namespace platform
