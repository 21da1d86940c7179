/*
 * Holds both ends of a D-Bus echo on sd-bus: a service that answers one method with a prebuilt
 * byte array, and a client that reports the length it got back. Both join the bus through
 * connect() and meet at the same bus name, object path and interface. The service runs on one
 * thread, taking turns between handling messages and waiting for the bus or standard input.
 */
#include "bench/xpc/DBusEcho.h"

#include <cstdio>
#include <poll.h>
#include <stdexcept>
#include <systemd/sd-bus.h>
#include <unistd.h>
#include <vector>

namespace ampora::bench {

namespace {

constexpr const char* objectPath = "/app/ampora/bench/Echo";
constexpr const char* interfaceName = "app.ampora.bench.Echo";

sd_bus* connect(const std::string& address)
{
    sd_bus* bus = nullptr;
    // Being a bus client makes sd-bus greet the daemon and get a unique name, which requesting a
    // name needs. The chain stops at the first failure, and sd_bus_unref accepts null.
    if (sd_bus_new(&bus) < 0 || sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 || sd_bus_start(bus) < 0) {
        sd_bus_unref(bus);
        throw std::runtime_error("cannot connect to the private bus at " + address);
    }
    return bus;
}

// userData is the vector registered with the vtable, so it has to live as long as the service
// loop.
int replyWithDevices(sd_bus_message* call, void* userData, sd_bus_error*)
{
    const auto& reply = *static_cast<const std::vector<uint8_t>*>(userData);
    sd_bus_message* message = nullptr;
    int result = sd_bus_message_new_method_return(call, &message);
    if (result >= 0)
        result = sd_bus_message_append_array(message, 'y', reply.data(), reply.size());
    if (result >= 0)
        result = sd_bus_send(nullptr, message, nullptr);
    sd_bus_message_unref(message);
    return result;
}

const sd_bus_vtable echoTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Devices", "", "ay", replyWithDevices, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

}

int runDBusEchoService(const std::string& address, size_t replySize)
{
    std::vector<uint8_t> reply(replySize, 1);
    sd_bus* bus = connect(address);
    if (sd_bus_add_object_vtable(bus, nullptr, objectPath, interfaceName, echoTable, &reply) < 0 || sd_bus_request_name(bus, dbusEchoName, 0) < 0)
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    // A positive result means that more messages may be queued, so the loop polls only after
    // sd_bus_process returns 0.
    while (true) {
        int processed = sd_bus_process(bus, nullptr);
        if (processed < 0)
            break;
        if (processed > 0)
            continue;
        pollfd fds[2] = { { sd_bus_get_fd(bus), static_cast<short>(sd_bus_get_events(bus)), 0 }, { STDIN_FILENO, POLLIN, 0 } };
        if (poll(fds, 2, -1) < 0 || fds[1].revents)
            break;
    }
    sd_bus_flush_close_unref(bus);
    return 0;
}

struct DBusEchoClient::Bus {
    sd_bus* bus;
};

DBusEchoClient::DBusEchoClient(const std::string& address)
    : m_bus(std::make_unique<Bus>(Bus { connect(address) }))
{
}

DBusEchoClient::~DBusEchoClient()
{
    sd_bus_flush_close_unref(m_bus->bus);
}

size_t DBusEchoClient::call()
{
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    size_t size = 0;
    if (sd_bus_call_method(m_bus->bus, dbusEchoName, objectPath, interfaceName, "Devices", &error, &reply, "") >= 0) {
        // Points into the reply message, so it is valid only until the unref below.
        const void* bytes = nullptr;
        if (sd_bus_message_read_array(reply, 'y', &bytes, &size) < 0)
            size = 0;
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    return size;
}

}
