/*
 * Derives per-user paths from the HOME variable by joining strings, without looking at the disk.
 */
#include "platform/foundation/FileLocations.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace platform {

std::optional<std::string> homeDirectory()
{
    const char* home = std::getenv("HOME");
    // A relative HOME would make the paths depend on the current directory, so it counts as no
    // home.
    if (!home || home[0] != '/')
        return std::nullopt;
    return std::string(home);
}

std::optional<std::string> userPreferencesDirectory()
{
    auto home = homeDirectory();
    if (!home)
        return std::nullopt;
    return (std::filesystem::path(*home) / "Library" / "Preferences").string();
}

std::optional<std::string> appGroupContainerPath(const std::string& group)
{
    auto home = homeDirectory();
    // A group such as "../x" or "/x" would lead out of Group Containers: appending an absolute
    // path replaces what stands before it.
    if (!home || !isSingleFileName(group))
        return std::nullopt;
    return (std::filesystem::path(*home) / "Library" / "Group Containers" / group).string();
}

bool isSingleFileName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos
        && name.find('\0') == std::string_view::npos;
}

} // namespace platform
