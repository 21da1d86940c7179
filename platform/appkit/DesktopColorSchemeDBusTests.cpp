/*
 * Runs DesktopColorScheme::read() against a real bus connection, with a small portal served from a
 * second thread. read() takes no address, so the tests rely on PrivateSessionBus making its bus
 * the one that sd-bus finds for the user session. They cover known and unknown settings, an
 * unreachable bus and a bus on which no portal was started.
 */
#include "platform/appkit/DesktopColorScheme.h"

#include "platform/testsupport/PrivateSessionBus.h"
#include "platform/testsupport/ScopedEnvironmentVariable.h"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <atomic>
#include <thread>

namespace platform {
namespace {

// A settings portal on a private session bus that answers the appearance setting with `scheme`
// (or an error for any other setting), served on a thread of the test.
class SettingsPortal {
public:
    explicit SettingsPortal(uint32_t scheme)
        : m_scheme(scheme)
    {
        // The object is added before the name is requested, so a caller that finds the name also
        // finds the object. All this happens before the thread starts, because a bus connection
        // must not be used from two threads at once.
        if (sd_bus_new(&m_bus) < 0 || sd_bus_set_address(m_bus, m_session.address().c_str()) < 0 || sd_bus_set_bus_client(m_bus, 1) < 0 || sd_bus_start(m_bus) < 0
            || sd_bus_add_object_vtable(m_bus, nullptr, "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings", s_vtable, this) < 0
            || sd_bus_request_name(m_bus, "org.freedesktop.portal.Desktop", 0) < 0)
            throw std::runtime_error("cannot serve the settings portal");
        m_serving = std::thread([this] {
            while (!m_stop) {
                // Zero means there was nothing to process. The wait is limited to 20 ms so that
                // the loop soon notices m_stop.
                if (sd_bus_process(m_bus, nullptr) == 0)
                    sd_bus_wait(m_bus, 20'000);
            }
        });
    }
    ~SettingsPortal()
    {
        m_stop = true;
        // The join must come before the close, since the thread uses the bus until it ends.
        m_serving.join();
        sd_bus_flush_close_unref(m_bus);
    }

private:
    static int read(sd_bus_message* message, void* self, sd_bus_error* error)
    {
        const char* nameSpace = nullptr;
        const char* key = nullptr;
        if (sd_bus_message_read(message, "ss", &nameSpace, &key) < 0)
            return -EINVAL;
        if (std::string(nameSpace) != "org.freedesktop.appearance" || std::string(key) != "color-scheme")
            return sd_bus_error_set(error, "org.freedesktop.portal.Error.NotFound", "no such setting");
        sd_bus_message* reply = nullptr;
        sd_bus_message_new_method_return(message, &reply);
        // Builds a variant that holds a variant that holds the number, the double wrapping that
        // read() has to unpack.
        sd_bus_message_open_container(reply, SD_BUS_TYPE_VARIANT, "v");
        sd_bus_message_append(reply, "v", "u", static_cast<SettingsPortal*>(self)->m_scheme);
        sd_bus_message_close_container(reply);
        int result = sd_bus_send(nullptr, reply, nullptr);
        sd_bus_message_unref(reply);
        return result;
    }

    static constexpr sd_bus_vtable s_vtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("Read", "ss", "v", read, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END,
    };

    // Declared before the connection and thread, so the bus exists when the constructor asks for
    // its address and outlives the destructor's close.
    PrivateSessionBus m_session;
    uint32_t m_scheme;
    sd_bus* m_bus = nullptr;
    std::atomic<bool> m_stop { false };
    std::thread m_serving;
};

TEST(DesktopColorScheme, ReadsTheAppearanceSettingThroughThePortal)
{
    const struct {
        uint32_t setting;
        // 0 and 7 stand for settings other than dark and light, and both must come back as no
        // preference.
        std::optional<ColorScheme> expected;
    } cases[] = { { 1, ColorScheme::dark }, { 2, ColorScheme::light }, { 0, std::nullopt }, { 7, std::nullopt } };
    for (const auto& sample : cases) {
        SCOPED_TRACE(sample.setting);
        SettingsPortal portal(sample.setting);
        EXPECT_EQ(DesktopColorScheme::read(), sample.expected);
    }
}

TEST(DesktopColorScheme, NoPreferenceWithoutABusOrAPortal)
{
    {
        // Nothing listens at this path, so opening the bus fails. The enclosing block ends the
        // override before the next case.
        ScopedEnvironmentVariable noBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        EXPECT_EQ(DesktopColorScheme::read(), std::nullopt);
    }
    // Here the bus can be opened but the call finds no portal, which exercises the later failure
    // path.
    PrivateSessionBus empty;
    EXPECT_EQ(DesktopColorScheme::read(), std::nullopt);
}

} // namespace
} // namespace platform
