#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Where per-user files live. The user's home is $HOME (tests and runs point it at a temporary
// folder to get a private world); nothing else is consulted.
//
//   <home>/Library/Preferences/                       standard user-defaults suites
//   <home>/Library/Group Containers/<group>/          an app group's shared container
//
// Thread-safe (no shared state besides the environment, which callers must not change meanwhile).

// $HOME when it is set to an absolute path; nullopt otherwise.
std::optional<std::string> homeDirectory();

// <home>/Library/Preferences; nullopt without a home.
std::optional<std::string> userPreferencesDirectory();

// The path of the app group's container, without touching the disk. nullopt without a home or for
// a group name that is not a single file-name component.
std::optional<std::string> appGroupContainerPath(const std::string& group);

// A name that stays one component of a path: not empty, not "." or "..", no '/' and no NUL.
bool isSingleFileName(std::string_view name);

} // namespace platform
