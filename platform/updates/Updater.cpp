/*
 * Tests feed URLs and answers update checks with a log line. Both public checks pass their kind to
 * one shared routine, which branches only on whether a feed is set and changes no state. The URL
 * test stands apart: the checks do not consult it.
 */
#include "platform/updates/Updater.h"

#include "platform/dispatch/ThreadChecks.h"
#include "platform/foundation/Bundle.h"
#include "platform/log/LogHandle.h"

#include <algorithm>
#include <cctype>

namespace platform {

namespace {

const LogHandle& updatesLog()
{
    static const LogHandle& log = LogHandle::named("platform", "Updates");
    return log;
}

bool isSchemeCharacter(unsigned char c)
{
    return std::isalnum(c) || c == '+' || c == '-' || c == '.';
}

}

std::shared_ptr<Updater> Updater::create(std::shared_ptr<Bundle> hostBundle)
{
    if (!hostBundle)
        return nullptr;
    return std::make_shared<Updater>(std::move(hostBundle));
}

Updater::Updater(std::shared_ptr<Bundle> hostBundle)
    : m_hostBundle(std::move(hostBundle))
{
}

bool Updater::isValidURL(std::string_view text)
{
    const auto colon = text.find(':');
    // Rejecting a colon at 0 also guarantees that scheme[0] exists below. "https:" fails the last
    // test: colon 5, size 6.
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size())
        return false;
    const auto scheme = text.substr(0, colon);
    if (!std::isalpha(static_cast<unsigned char>(scheme[0])) || !std::all_of(scheme.begin(), scheme.end(), [](char c) { return isSchemeCharacter(c); }))
        return false;
    // Scans the whole text, scheme included. Without the unsigned cast, UTF-8 bytes from 0x80 up
    // could be negative and be rejected as control characters.
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= ' ' || byte == 0x7f;
    });
}

void Updater::checkForUpdatesInBackground()
{
    check("background");
}

void Updater::checkForUpdates()
{
    check("interactive");
}

void Updater::check(std::string_view kind)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    // The dereference of the feed below relies on this return.
    if (!m_feedURL) {
        updatesLog().info("%@ update check for %@: no update feed is set; nothing to check", kind, m_hostBundle->bundlePath());
        return;
    }
    updatesLog().info("%@ update check for %@ against %@: updates are not fetched on this platform; no update found", kind, m_hostBundle->bundlePath(), *m_feedURL);
}

}
