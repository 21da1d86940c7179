/*
 * Covers the URL test with a table of texts and the update checks through the lines they log. One
 * updater goes through both outcomes of a check, first without a feed and then with one.
 */
#include "platform/updates/Updater.h"

#include "platform/foundation/Bundle.h"
#include "platform/log/LogCapture.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Updater, IsValidURL)
{
    // The rejected texts fail in turn for: no colon (twice), nothing before the colon, nothing
    // after it, a digit first, a space in the scheme, a space after it, and a control character.
    const std::pair<const char*, bool> cases[] = {
        { "https://updates.example.org/feed.xml", true },
        { "file:///srv/feed.xml", true },
        { "x-feed+v2.1:rest", true },
        { "", false },
        { "feed.xml", false },
        { "://example.org", false },
        { "https:", false },
        { "1http://example.org", false },
        { "ht tp://example.org", false },
        { "https://example.org/a b", false },
        { "https://example.org/\n", false },
    };
    for (const auto& [text, valid] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Updater::isValidURL(text), valid);
    }
}

TEST(Updater, NeedsAHostBundleAndChecksWithoutTheNetwork)
{
    EXPECT_EQ(Updater::create(nullptr), nullptr);
    // A plain directory will do as host, since a check only reads the bundle's path for its log
    // line.
    auto updater = Updater::create(Bundle::atPath(std::filesystem::temp_directory_path().string()));
    ASSERT_NE(updater, nullptr);
    EXPECT_FALSE(updater->automaticallyChecksForUpdates());
    EXPECT_FALSE(updater->automaticallyDownloadsUpdates());

    LogCapture capture;
    updater->checkForUpdatesInBackground();
    EXPECT_TRUE(capture.contains("background update check"));
    EXPECT_TRUE(capture.contains("no update feed is set"));
    updater->setFeedURL("https://updates.example.org/feed.xml");
    updater->checkForUpdates();
    EXPECT_TRUE(capture.contains("interactive update check"));
    EXPECT_TRUE(capture.contains("against https://updates.example.org/feed.xml"));
}

}
}
