#include "platform/desktop/DesktopSettings.h"

#include "platform/desktop/DesktopSettingsGSettings.h"
#include "platform/desktop/FakeDesktopSettings.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace platform {
namespace {

TEST(DesktopSettings, MissingSchemasAndKeysAreNoAnswer)
{
    DesktopSettingsGSettings gsettings;
    // GSettings itself would abort on a schema it does not know.
    EXPECT_EQ(gsettings.boolValue("org.example.not.installed", "anything"), std::nullopt);
}

TEST(DesktopSettings, EveryReadSeesTheCurrentValue)
{
    // GSettings's in-process backend, chosen before its first use in this process.
    setenv("GSETTINGS_BACKEND", "memory", 1);
    const char* schema = "org.gnome.desktop.interface";
    const char* key = "show-battery-percentage";
    DesktopSettingsGSettings gsettings;
    GSettings* writer = g_settings_new(schema);
    for (bool shown : { true, false, true }) {
        SCOPED_TRACE(shown);
        g_settings_set_boolean(writer, key, shown);
        EXPECT_EQ(gsettings.boolValue(schema, key), shown);
    }
    g_object_unref(writer);
    EXPECT_EQ(gsettings.boolValue(schema, "clock-format"), std::nullopt) << "not a boolean";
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
