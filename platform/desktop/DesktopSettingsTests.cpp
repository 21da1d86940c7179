#include "platform/desktop/DesktopSettings.h"

#include "platform/desktop/DesktopSettingsGSettings.h"
#include "platform/desktop/FakeDesktopSettings.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(DesktopSettings, MissingSchemasAndKeysAreNoAnswer)
{
    DesktopSettingsGSettings gsettings;
    // GSettings itself would abort on a schema it does not know.
    EXPECT_EQ(gsettings.boolValue("org.example.not.installed", "anything"), std::nullopt);
}

TEST(DesktopSettings, ATestBackendReplacesTheDesktop)
{
    auto fake = std::make_shared<FakeDesktopSettings>();
    fake->setBool("org.gnome.desktop.interface", "show-battery-percentage", true);
    ScopedOverride settings(DesktopSettings::backendOverride(), fake);
    EXPECT_EQ(DesktopSettings::boolValue("org.gnome.desktop.interface", "show-battery-percentage"), true);
    EXPECT_EQ(DesktopSettings::boolValue("org.gnome.desktop.interface", "clock-show-seconds"), std::nullopt);
}

} // namespace
} // namespace platform
