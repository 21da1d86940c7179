// The baseline of StatusItemBench: a status item made with sd-bus alone. Owns
// org.kde.StatusNotifierItem-<pid>-1 on the session bus, exports /StatusNotifierItem with a 26 x 22
// pixmap (and its double), registers with the watcher, prints "ready" and serves the bus until it
// is ended.
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

// Four bytes per pixel: 2288 bytes here and 9152 for the double size.
static uint8_t pixels1x[26 * 22 * 4];
static uint8_t pixels2x[52 * 44 * 4];

// Appends one (width, height, bytes) structure. Each step runs only if the one before succeeded,
// so the first negative sd-bus error is what the caller gets.
static int appendPixmap(sd_bus_message* reply, int width, int height, const uint8_t* pixels)
{
    int result = sd_bus_message_open_container(reply, 'r', "iiay");
    if (result >= 0)
        result = sd_bus_message_append(reply, "ii", width, height);
    // The byte count must match the array passed in: 26 x 22 x 4 is the whole of pixels1x. The
    // cast makes the multiplication run in size_t.
    if (result >= 0)
        result = sd_bus_message_append_array(reply, 'y', pixels, (size_t)width * height * 4);
    if (result >= 0)
        result = sd_bus_message_close_container(reply);
    return result;
}

static int iconPixmap(sd_bus* bus, const char* path, const char* interface, const char* property, sd_bus_message* reply, void* userdata, sd_bus_error* error)
{
    (void)bus, (void)path, (void)interface, (void)property, (void)userdata, (void)error;
    int result = sd_bus_message_open_container(reply, 'a', "(iiay)");
    if (result >= 0)
        result = appendPixmap(reply, 26, 22, pixels1x);
    if (result >= 0)
        result = appendPixmap(reply, 52, 44, pixels2x);
    if (result >= 0)
        result = sd_bus_message_close_container(reply);
    return result;
}

// One getter for three properties. Status has a fixed answer; Id and Category both return the user
// data given at registration in main, so both read "Hardware".
static int text(sd_bus* bus, const char* path, const char* interface, const char* property, sd_bus_message* reply, void* userdata, sd_bus_error* error)
{
    (void)bus, (void)path, (void)interface, (void)error;
    if (strcmp(property, "Status") == 0)
        return sd_bus_message_append(reply, "s", "Active");
    return sd_bus_message_append(reply, "s", (const char*)userdata);
}

// Handles Activate and ContextMenu alike: the coordinates are not read and an empty reply is sent,
// so the caller does not wait for a timeout.
static int activate(sd_bus_message* call, void* userdata, sd_bus_error* error)
{
    (void)userdata, (void)error;
    return sd_bus_reply_method_return(call, "");
}

static const sd_bus_vtable itemVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Id", "s", text, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Category", "s", text, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Status", "s", text, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("IconPixmap", "a(iiay)", iconPixmap, 0, SD_BUS_VTABLE_PROPERTY_EMITS_INVALIDATION),
    SD_BUS_METHOD("Activate", "ii", "", activate, 0),
    SD_BUS_METHOD("ContextMenu", "ii", "", activate, 0),
    SD_BUS_VTABLE_END,
};

int main(void)
{
    // Pixels are sent as ARGB with alpha first, so setting every fourth byte from 0 makes them
    // opaque; the static arrays leave the colours at zero, which is black.
    for (size_t index = 0; index < sizeof pixels1x; index += 4)
        pixels1x[index] = 255;
    for (size_t index = 0; index < sizeof pixels2x; index += 4)
        pixels2x[index] = 255;
    sd_bus* bus = NULL;
    char name[64];
    snprintf(name, sizeof name, "org.kde.StatusNotifierItem-%d-1", (int)getpid());
    // The order matters: the object is exported before the name is taken and the watcher told, so
    // a host that reacts at once finds its properties. The first failure skips the remaining
    // steps.
    if (sd_bus_open_user(&bus) < 0
        || sd_bus_add_object_vtable(bus, NULL, "/StatusNotifierItem", "org.kde.StatusNotifierItem", itemVtable, (void*)"Hardware") < 0
        || sd_bus_request_name(bus, name, 0) < 0
        || sd_bus_call_method(bus, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
               "RegisterStatusNotifierItem", NULL, NULL, "s", name) < 0) {
        fprintf(stderr, "BareStatusItem: cannot show the item on the session bus\n");
        return 1;
    }
    printf("ready\n");
    // Output to a pipe is buffered in blocks, so without the flush a parent waiting for the line
    // would not see it.
    fflush(stdout);
    for (;;) {
        // A positive result means something was handled and more may be queued, so the loop goes
        // round without waiting. Zero means idle: it then sleeps until there is traffic, with no
        // timeout of its own. An error ends the program.
        int result = sd_bus_process(bus, NULL);
        if (result == 0)
            result = sd_bus_wait(bus, UINT64_MAX);
        if (result < 0)
            break;
    }
    sd_bus_flush_close_unref(bus);
    return 0;
}
