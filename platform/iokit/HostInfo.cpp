/*
 * Turns small system text files into names for the computer. The pretty name is taken out of an
 * assignment file by trimming, matching the key and unquoting, and an empty result falls through
 * to gethostname(). The cached variant keeps one parse result per path in a process-wide map
 * behind a mutex and compares the file's stat() identity before it parses again. Only the pretty
 * name is cached, so a changed host name shows on the next call.
 */
#include "platform/iokit/HostInfo.h"

#include <cstdint>
#include <fstream>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <tuple>
#include <limits.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr size_t lineLengthLimit = 4096;

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The value of an environment-style assignment: unquoted, 'single' or "double" quoted with
// backslash escapes.
std::string unquoted(const std::string& value)
{
    // The size check keeps a lone quote character from counting as both the opening and the
    // closing quote.
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
        return value.substr(1, value.size() - 2);
    if (value.size() < 2 || value.front() != '"' || value.back() != '"')
        return value;
    std::string result;
    for (size_t index = 1; index + 1 < value.size(); ++index) {
        // A backslash is dropped and the next character kept, so \" gives ". One directly before
        // the closing quote has nothing to escape and stays.
        if (value[index] == '\\' && index + 2 < value.size())
            ++index;
        result.push_back(value[index]);
    }
    return result;
}

std::string prettyHostName(const std::filesystem::path& machineInfoPath)
{
    std::ifstream file(machineInfoPath);
    std::string line;
    std::string name;
    constexpr std::string_view key = "PRETTY_HOSTNAME=";
    while (std::getline(file, line)) {
        if (line.size() > lineLengthLimit)
            continue;
        line = trimmed(line);
        // A later assignment overwrites an earlier one, as in a shell, even when the later one is
        // empty.
        if (line.starts_with(key))
            name = trimmed(unquoted(trimmed(line.substr(key.size()))));
    }
    return name;
}

std::optional<std::string> prettyHostNameElseHostName(const std::string& prettyName)
{
    if (!prettyName.empty())
        return prettyName;
    // Zero-filled and passed one byte short, so the name is terminated even if gethostname()
    // truncates it.
    char hostName[HOST_NAME_MAX + 1] = {};
    if (gethostname(hostName, sizeof hostName - 1) == 0 && hostName[0])
        return std::string(hostName);
    return std::nullopt;
}

}

std::string HostInfo::hardwareModel(const std::filesystem::path& productNamePath)
{
    std::ifstream file(productNamePath);
    std::string line;
    if (!std::getline(file, line) || line.size() > lineLengthLimit)
        return {};
    return trimmed(line);
}

std::optional<std::string> HostInfo::localizedName(const std::filesystem::path& machineInfoPath)
{
    return prettyHostNameElseHostName(prettyHostName(machineInfoPath));
}

std::optional<std::string> HostInfo::cachedLocalizedName(const std::filesystem::path& machineInfoPath)
{
    struct Parsed {
        std::optional<std::tuple<dev_t, ino_t, off_t, std::int64_t, std::int64_t>> identity;
        std::string prettyName;
    };
    // Allocated and not deleted, so calls made during static destruction still find them.
    static auto* lock = new std::mutex;
    static auto* parsed = new std::map<std::filesystem::path, Parsed>;
    struct stat status {};
    std::optional<std::tuple<dev_t, ino_t, off_t, std::int64_t, std::int64_t>> identity;
    // The identity is taken before the file is read: if the file changes in between, the stored
    // identity is the older one and the next call parses again.
    if (::stat(machineInfoPath.c_str(), &status) == 0) {
        auto nanoseconds = [](const timespec& time) { return std::int64_t(time.tv_sec) * 1'000'000'000 + time.tv_nsec; };
        identity = std::tuple(status.st_dev, status.st_ino, status.st_size, nanoseconds(status.st_mtim), nanoseconds(status.st_ctim));
    }
    std::lock_guard guard(*lock);
    auto [entry, isNew] = parsed->try_emplace(machineInfoPath);
    // A missing file has no identity, which equals itself, so its absence is remembered too until
    // the file appears.
    if (isNew || entry->second.identity != identity)
        entry->second = { identity, identity ? prettyHostName(machineInfoPath) : std::string() };
    return prettyHostNameElseHostName(entry->second.prettyName);
}

}
