#pragma once

#include "platform/log/LogLevel.h"

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class LogHandle;

// Records log messages for tests. While a LogCapture exists, every message of every LogHandle in
// the process (all levels, debug included) is recorded in it, in the order written; several
// captures alive at once each record everything. Standard error stays quiet meanwhile unless the
// environment has PLATFORM_LOG_ECHO=1.
//
//   platform::LogCapture capture;
//   codeUnderTest();
//   EXPECT_TRUE(capture.contains("connection invalidated"));
//
// Thread-safe: messages may arrive on any thread while the test reads the capture.
class LogCapture {
public:
    struct Entry {
        LogLevel level;
        std::string subsystem;
        std::string category;
        std::string message;
        bool operator==(const Entry&) const = default;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Entry> entries() const;
    std::vector<std::string> messages() const;
    // Whether any recorded message contains the substring.
    bool contains(std::string_view substring) const;
    // How many recorded messages contain the substring.
    size_t count(std::string_view substring) const;
    void clear();

private:
    friend class LogHandle;
    // Records the entry in every live capture; answers whether there was one.
    static bool recordInAll(const Entry&);
    static bool isCapturing();
    void record(const Entry&);

    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

} // namespace platform
