#pragma once

#include "platform/updates/UpdaterDelegate.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Bundle;

// Software-update glue for one host bundle: where its updates are announced (the feed URL), whether
// updates are checked for and downloaded on their own, and checks started in the background or by
// the user.
//
//     auto updater = platform::Updater::create(applicationBundle);
//     updater->setFeedURL(feedFromSettings);
//     updater->setAutomaticallyChecksForUpdates(true);
//     updater->checkForUpdatesInBackground();
//
// This platform has no update client: a check logs what it would check and finds nothing, and
// without a feed it logs that and does nothing. Nothing goes over the network, so the delegate is
// never called by the updater itself. Main thread only; the delegate is held weakly.
class Updater {
public:
    // nullptr when there is no host bundle.
    static std::shared_ptr<Updater> create(std::shared_ptr<Bundle> hostBundle);

    // An absolute URL: a scheme (a letter, then letters, digits, "+", "-" or "."), ":", and at least
    // one more character, with no white space or control characters.
    static bool isValidURL(std::string_view);

    const std::shared_ptr<Bundle>& hostBundle() const { return m_hostBundle; }

    void setDelegate(std::weak_ptr<UpdaterDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<UpdaterDelegate> delegate() const { return m_delegate.lock(); }

    const std::optional<std::string>& feedURL() const { return m_feedURL; }
    void setFeedURL(std::optional<std::string> url) { m_feedURL = std::move(url); }

    bool automaticallyChecksForUpdates() const { return m_automaticallyChecksForUpdates; }
    void setAutomaticallyChecksForUpdates(bool value) { m_automaticallyChecksForUpdates = value; }
    bool automaticallyDownloadsUpdates() const { return m_automaticallyDownloadsUpdates; }
    void setAutomaticallyDownloadsUpdates(bool value) { m_automaticallyDownloadsUpdates = value; }

    void checkForUpdatesInBackground();
    // The check a user asks for (no sender).
    void checkForUpdates();

    explicit Updater(std::shared_ptr<Bundle> hostBundle);

private:
    void check(std::string_view kind);

    const std::shared_ptr<Bundle> m_hostBundle;
    std::weak_ptr<UpdaterDelegate> m_delegate;
    std::optional<std::string> m_feedURL;
    bool m_automaticallyChecksForUpdates = false;
    bool m_automaticallyDownloadsUpdates = false;
};

}
