/*
 * Checks the GSettings backend directly, then the choice between override, session and module that
 * DesktopSettings makes. The tests that write a value do so with a GSettings object of their own
 * on the memory backend, so the user's real settings stay untouched. They need the
 * org.gnome.desktop.interface schema installed, as g_settings_new ends the process without it.
 */
#include "platform/desktop/DesktopSettings.h"

#include "platform/desktop/DesktopSettingsGSettings.h"
#include "platform/desktop/FakeDesktopSettings.h"
#include "platform/testsupport/ScopedEnvironmentVariable.h"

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
    // The backend keeps the object made in the first round, so the second and third rounds show
    // that a kept object follows later writes.
    for (bool shown : { true, false, true }) {
        SCOPED_TRACE(shown);
        g_settings_set_boolean(writer, key, shown);
        EXPECT_EQ(gsettings.boolValue(schema, key), shown);
    }
    g_object_unref(writer);
    // This key exists in the schema but holds a string, so it gets past the key check and is
    // turned down by the type check.
    EXPECT_EQ(gsettings.boolValue(schema, "clock-format"), std::nullopt) << "not a boolean";
}

TEST(DesktopSettings, ATestBackendReplacesTheDesktop)
{
    auto fake = std::make_shared<FakeDesktopSettings>();
    fake->setBool("org.gnome.desktop.interface", "show-battery-percentage", true);
    ScopedOverride settings(DesktopSettings::backendOverride(), fake);
    EXPECT_EQ(DesktopSettings::boolValue("org.gnome.desktop.interface", "show-battery-percentage"), true);
    // A key the fake does not hold gives none: the desktop is not asked in its place.
    EXPECT_EQ(DesktopSettings::boolValue("org.gnome.desktop.interface", "clock-show-seconds"), std::nullopt);
}

TEST(DesktopSettings, GSettingsIsReadThroughItsModuleInGnomeSessionsOnly)
{
    setenv("GSETTINGS_BACKEND", "memory", 1);
    const char* schema = "org.gnome.desktop.interface";
    const char* key = "show-battery-percentage";
    GSettings* writer = g_settings_new(schema);
    // With true stored for every row, a none below can come only from the session check.
    g_settings_set_boolean(writer, key, true);
    const std::pair<const char*, std::optional<bool>> sessions[] = {
        { "KDE", std::nullopt },
        { "GNOME", true },
        { "ubuntu:GNOME", true },
        { "GNOME-Flashback:GNOME", true },
        { "GNOME-Classic", true },
        { "XFCE", std::nullopt },
        { "GNOMEish:X-Cinnamon", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& [desktop, expected] : sessions) {
        SCOPED_TRACE(desktop);
        ScopedEnvironmentVariable session("XDG_CURRENT_DESKTOP", desktop);
        EXPECT_EQ(DesktopSettings::boolValue(schema, key), expected);
    }
    g_object_unref(writer);
}

TEST(DesktopSettings, AModuleThatCannotBeLoadedIsNoAnswer)
{
    // The C maths library is a real file that has no desktop-settings entry function.
    ScopedOverride module(DesktopSettings::modulePathOverride(), std::string("libm.so.6"));
    ScopedEnvironmentVariable session("XDG_CURRENT_DESKTOP", "GNOME");
    EXPECT_EQ(DesktopSettings::boolValue("org.gnome.desktop.interface", "show-battery-percentage"), std::nullopt);
}

} // namespace
} // namespace platform
