/*
 * Makes one blocking call to the settings portal and maps the number in its reply to a colour
 * scheme. Each read opens its own bus connection and closes it before returning, so nothing is
 * shared between calls.
 */
#include "platform/appkit/DesktopColorScheme.h"

#include "platform/appkit/AppKitLog.h"

#include <systemd/sd-bus.h>

#include <cstdint>

namespace platform {

namespace {

constexpr uint64_t callTimeoutMicroseconds = 250'000;

// The portal answers Read with a variant holding the setting's variant; ReadOne (newer portals)
// answers the setting's variant directly. Either way the innermost value is an unsigned 32-bit number.
std::optional<uint32_t> readNestedUnsigned(sd_bus_message* reply)
{
    // A doubly wrapped number takes all three rounds: enter, enter, read. A singly wrapped one is
    // read in the second.
    for (int depth = 0; depth < 3; ++depth) {
        char type = 0;
        const char* contents = nullptr;
        // Zero means nothing is left to read and a negative result is an error; both end the
        // search.
        if (sd_bus_message_peek_type(reply, &type, &contents) <= 0)
            return std::nullopt;
        if (type == SD_BUS_TYPE_UINT32) {
            uint32_t value = 0;
            if (sd_bus_message_read_basic(reply, SD_BUS_TYPE_UINT32, &value) < 0)
                return std::nullopt;
            return value;
        }
        if (type != SD_BUS_TYPE_VARIANT || sd_bus_message_enter_container(reply, SD_BUS_TYPE_VARIANT, contents) < 0)
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::optional<ColorScheme> DesktopColorScheme::read()
{
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0)
        return std::nullopt;
    sd_bus_message* message = nullptr;
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    std::optional<uint32_t> value;
    // The chain stops at the first step that fails, leaving later pointers null. Only sd_bus_call
    // is given the error, so failing to build the message logs nothing.
    if (sd_bus_message_new_method_call(bus, &message, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings", "Read") >= 0
        && sd_bus_message_append(message, "ss", "org.freedesktop.appearance", "color-scheme") >= 0
        && sd_bus_call(bus, message, callTimeoutMicroseconds, &error, &reply) >= 0)
        value = readNestedUnsigned(reply);
    else if (sd_bus_error_is_set(&error))
        appKitLog().debug("no colour scheme from the settings portal: %s", error.message ? error.message : error.name);
    // The error is freed only after its text has been logged. The unref calls accept null, so this
    // cleanup serves success and failure alike.
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_message_unref(message);
    sd_bus_flush_close_unref(bus);
    // An empty optional equals no number, so a failed read falls through to the final return, as
    // do 0 and unknown settings.
    if (value == 1u)
        return ColorScheme::dark;
    if (value == 2u)
        return ColorScheme::light;
    return std::nullopt;
}

} // namespace platform
