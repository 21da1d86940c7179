// Serves the device service under a given name with a fixed list of snapshots, pushes the list to
// every client it accepts, and prints "ready" once it listens:
//
//     WireTestServer <service name> <number of devices>

#include "framework/model/FakeDevice.h"
#include "framework/xpc/ConnectionConfiguration.h"
#include "framework/xpc/DeviceObserverRemoteDelegateProxy.h"
#include "platform/xpc/XPCListener.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unistd.h>

namespace {

using namespace ampora;

// Must be owned by a shared_ptr, because accepting a connection calls shared_from_this(). The
// device list does not change after construction, so it is read without the lock, which guards the
// connections.
class Service final : public DeviceObserverRemote, public platform::XPCListenerDelegate, public std::enable_shared_from_this<Service> {
public:
    explicit Service(ConcreteDeviceList devices)
        : m_devices(std::move(devices))
    {
    }

    void devices(DevicesCompletionHandler completionHandler) override { completionHandler(m_devices, std::nullopt); }
    void checkForUpdates() override { }

    bool listenerShouldAcceptNewConnection(platform::XPCListener&, const std::shared_ptr<platform::XPCConnection>& connection) override
    {
        // The connection is configured before it is resumed, so that the first request finds its
        // handler, and the push goes out after that.
        configureServerConnection(*connection, shared_from_this());
        connection->resume();
        DeviceObserverRemoteDelegateProxy(connection->remoteObjectProxy()).didUpdateDevices(m_devices);
        std::lock_guard lock(m_mutex);
        m_connections.push_back(connection);
        return true;
    }

private:
    ConcreteDeviceList m_devices;
    std::mutex m_mutex;
    // Keeps the accepted connections alive for as long as the service lives.
    std::vector<std::shared_ptr<platform::XPCConnection>> m_connections;
};

}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <service name> <number of devices>\n", argv[0]);
        return 2;
    }
    ConcreteDeviceList devices;
    // atoi gives 0 for text that is no number, so such an argument serves an empty list.
    for (int index = 0, count = std::atoi(argv[2]); index < count; ++index) {
        devices.push_back(ConcreteDevice::create(*FakeDevice::create({ .identifier = "device-" + std::to_string(index),
            .deviceName = "Device " + std::to_string(index), .batteryPercentLevel = std::uint16_t(index * 10), .isCharging = index % 2 == 0 })));
    }
    auto service = std::make_shared<Service>(std::move(devices));
    auto listener = platform::XPCListener::create(argv[1]);
    listener->setDelegate(service);
    // The delegate is already set when clients can arrive. On failure the process ends without
    // printing "ready".
    if (!listener->resume())
        return 1;
    std::printf("ready\n");
    // Output to a pipe is buffered, and this process does not exit by itself, so without the flush
    // the line would not reach the reader.
    std::fflush(stdout);
    while (true)
        pause();
}
