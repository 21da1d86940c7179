#pragma once

#include <optional>
#include <string>

namespace ampora {

// Force-termination of running helper processes: at start-up those that do not belong to this
// copy of the application (onlyStray true), and after the Touch Bar switch every one of them
// (onlyStray false), so that the login item starts a fresh helper.
//
// Helpers are the processes of this session (the user's, serving the same XDG_RUNTIME_DIR, where
// their services live: a private world of a test or another login is left alone) whose bundle
// identifier is the current helper's
// (applicationIdentifier + ".Helper") or the legacy one (team identifier + "." +
// applicationIdentifier + "Helper"). With onlyStray, a current helper survives when its bundle lies
// inside the main bundle, compared by whole path components (/opt/Ampora.app.old is not inside
// /opt/Ampora.app); others are logged ("killing helper that is not under Ampora.app: %@") and
// terminated. Legacy helpers are always terminated. Termination is requested once and not waited
// for. Main thread.
void terminateRunningHelpers(bool onlyStray);

std::string currentHelperBundleIdentifier();
std::string legacyHelperBundleIdentifier();

// Whether `path` is `folder` or lies inside it, by whole path components of the two paths as
// written (neither is resolved). Empty paths are inside nothing.
bool isPathInsideFolder(const std::string& path, const std::string& folder);

// The decision for one helper: its identifier is the legacy one or not, its bundle path (none when
// unknown) and the main bundle's path.
bool shouldTerminateHelper(bool onlyStray, bool isLegacyHelper, const std::optional<std::string>& helperBundlePath,
    const std::string& mainBundlePath);

}
