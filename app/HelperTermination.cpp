/*
 * Finds the helper processes of this session and force-terminates those that the rules select.
 * Candidates are gathered by bundle identifier, current and legacy, and filtered by runtime
 * folder. Each one then goes through a decision that depends only on its arguments, so the rules
 * can be tested without processes.
 */
#include "app/HelperTermination.h"

#include "framework/support/ApplicationIdentifier.h"
#include "framework/support/DeveloperTeamIdentifier.h"
#include "framework/support/Log.h"
#include "platform/appkit/RunningApplication.h"
#include "platform/foundation/Bundle.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace ampora {

std::string currentHelperBundleIdentifier()
{
    return std::string(applicationIdentifier) + ".Helper";
}

// Besides the team prefix, this differs from the current identifier in having no dot before
// "Helper".
std::string legacyHelperBundleIdentifier()
{
    return std::string(developerTeamIdentifier) + "." + std::string(applicationIdentifier) + "Helper";
}

bool isPathInsideFolder(const std::string& path, const std::string& folder)
{
    if (path.empty() || folder.empty())
        return false;
    // Splitting drops "." and the empty part that a trailing slash produces, so "/opt/Ampora.app/"
    // and "/opt/Ampora.app" give the same three parts: "/", "opt" and "Ampora.app". The root stays
    // a part, so a relative path does not match an absolute folder.
    auto components = [](const std::string& text) {
        std::vector<std::string> parts;
        for (const auto& part : std::filesystem::path(text))
            if (!part.empty() && part != ".")
                parts.push_back(part.string());
        return parts;
    };
    auto pathParts = components(path);
    auto folderParts = components(folder);
    // The size test must come first, because std::equal reads as many parts from the path as the
    // folder has. For "/opt" against "/opt/Ampora.app" that is 2 against 3, so the answer is false
    // without comparing.
    return folderParts.size() <= pathParts.size() && std::equal(folderParts.begin(), folderParts.end(), pathParts.begin());
}

bool shouldTerminateHelper(bool onlyStray, bool isLegacyHelper, const std::optional<std::string>& helperBundlePath,
    const std::string& mainBundlePath)
{
    if (!onlyStray || isLegacyHelper)
        return true;
    // A helper whose location is unknown cannot be shown to belong to this copy, so it counts as
    // stray.
    return !helperBundlePath || !isPathInsideFolder(*helperBundlePath, mainBundlePath);
}

namespace {

// The helpers of this session: those that serve the same runtime folder (their services live there).
std::vector<std::shared_ptr<platform::RunningApplication>> runningHelpersOfThisSession(const std::string& identifier)
{
    const char* runtimeDirectory = std::getenv("XDG_RUNTIME_DIR");
    // The optional keeps an unset variable apart from one set to an empty string. When it is unset
    // here, a helper that reports a value is left out.
    const auto ours = runtimeDirectory ? std::optional<std::string>(runtimeDirectory) : std::nullopt;
    auto helpers = platform::RunningApplication::runningApplicationsWithBundleIdentifier(identifier);
    std::erase_if(helpers, [&](const auto& helper) { return helper->environmentVariable("XDG_RUNTIME_DIR") != ours; });
    return helpers;
}

}

void terminateRunningHelpers(bool onlyStray)
{
    const auto current = currentHelperBundleIdentifier();
    auto helpers = runningHelpersOfThisSession(current);
    auto legacy = runningHelpersOfThisSession(legacyHelperBundleIdentifier());
    helpers.insert(helpers.end(), legacy.begin(), legacy.end());
    // Orders the joined lists by process identifier, so the two kinds of helper are handled in one
    // sequence that does not depend on how they were looked up.
    std::sort(helpers.begin(), helpers.end(), [](const auto& a, const auto& b) { return a->processIdentifier() < b->processIdentifier(); });

    const std::string mainBundlePath = platform::Bundle::main()->bundlePath();
    for (const auto& helper : helpers) {
        // The list holds just the two identifiers looked up above, so anything that is not current
        // is legacy.
        const bool isLegacy = helper->bundleIdentifier() != current;
        // An empty path becomes "none", which the decision treats as stray and the log shows as
        // "(null)".
        auto bundlePath = helper->bundlePath().empty() ? std::nullopt : std::optional(helper->bundlePath());
        if (!shouldTerminateHelper(onlyStray, isLegacy, bundlePath, mainBundlePath))
            continue;
        // The message fits only a current helper outside the main bundle. Legacy helpers and a
        // full termination have other reasons, so they are not logged here.
        if (onlyStray && !isLegacy)
            Log::appLog().info("killing helper that is not under Ampora.app: %@", bundlePath.value_or("(null)"));
        helper->forceTerminate();
    }
}

}
