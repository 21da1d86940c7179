#pragma once

// The D-Bus baseline of the device round trip: a service process on a private bus answers one
// method with a byte array as large as the helper's device reply, and a client calls it.

#include <cstddef>
#include <memory>
#include <string>

namespace ampora::bench {

inline constexpr const char* dbusEchoName = "app.ampora.bench.Echo";

// Serves the method on the bus at `address` until standard input closes; prints "ready" once its
// name is owned. Returns the process's exit status.
int runDBusEchoService(const std::string& address, size_t replySize);

// A connection to the bus at `address` that calls the echo service.
class DBusEchoClient {
public:
    explicit DBusEchoClient(const std::string& address);
    ~DBusEchoClient();
    DBusEchoClient(const DBusEchoClient&) = delete;
    DBusEchoClient& operator=(const DBusEchoClient&) = delete;

    // One call; the size of the byte array that came back, 0 on failure.
    size_t call();

private:
    struct Bus;
    std::unique_ptr<Bus> m_bus;
};

}
