#include "platform/iokit/HostInfo.h"

#include "platform/foundation/DirectoryWatcher.h"

#include <atomic>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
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
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
        return value.substr(1, value.size() - 2);
    if (value.size() < 2 || value.front() != '"' || value.back() != '"')
        return value;
    std::string result;
    for (size_t index = 1; index + 1 < value.size(); ++index) {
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
        if (line.starts_with(key))
            name = trimmed(unquoted(trimmed(line.substr(key.size()))));
    }
    return name;
}

std::optional<std::string> prettyHostNameElseHostName(const std::string& prettyName)
{
    if (!prettyName.empty())
        return prettyName;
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

std::optional<std::string> HostInfo::watchedLocalizedName(const std::filesystem::path& machineInfoPath)
{
    struct WatchedFile {
        std::atomic<bool> stale { true };
        std::unique_ptr<DirectoryWatcher> watcher;
        std::string prettyName;
    };
    static auto* lock = new std::mutex;
    static auto* files = new std::map<std::filesystem::path, std::unique_ptr<WatchedFile>>;
    std::lock_guard guard(*lock);
    auto& file = (*files)[machineInfoPath];
    if (!file) {
        file = std::make_unique<WatchedFile>();
        file->watcher = DirectoryWatcher::create(machineInfoPath.parent_path().string(), machineInfoPath.filename().string(),
            [stale = &file->stale] { stale->store(true); });
    }
    // Marked current before the read, so that a change made while reading is read next time.
    if (file->stale.exchange(false) || !file->watcher)
        file->prettyName = prettyHostName(machineInfoPath);
    return prettyHostNameElseHostName(file->prettyName);
}

}
