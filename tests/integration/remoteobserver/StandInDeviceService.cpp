// A helper stand-in for the integration tests: records its process identifier in
// $HOME/service-starts, then serves DeviceObserverRemote under its bundle's identifier with one
// device named after that process, until it is killed.
#include "framework/model/FakeDevice.h"
#include "framework/xpc/ConnectionConfiguration.h"
#include "platform/foundation/Bundle.h"
#include "platform/xpc/XPCListener.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace {

// One instance is both the listener's delegate and the object behind each connection;
// shared_from_this() needs it to be owned by a shared_ptr, as main() does.
class StandInService final : public ampora::DeviceObserverRemote, public platform::XPCListenerDelegate, public std::enable_shared_from_this<StandInService> {
public:
    void devices(DevicesCompletionHandler completionHandler) override
    {
        ampora::ConcreteDeviceList devices;
        // The name tells processes apart: process 1234 answers "Keyboard of 1234", while
        // identifier and level stay the same.
        devices.push_back(ampora::ConcreteDevice::create(ampora::FakeDevice({
            .identifier = "keyboard", .deviceName = "Keyboard of " + std::to_string(getpid()), .batteryPercentLevel = 42 })));
        completionHandler(devices, std::nullopt);
    }
    void checkForUpdates() override { }

    bool listenerShouldAcceptNewConnection(platform::XPCListener&, const std::shared_ptr<platform::XPCConnection>& connection) override
    {
        ampora::configureServerConnection(*connection, shared_from_this());
        connection->resume();
        // Guards only the list, so the lock is taken after the connection is set up and resumed.
        std::lock_guard lock(m_mutex);
        m_connections.push_back(connection);
        return true;
    }

private:
    std::mutex m_mutex;
    // Holds a reference to every accepted connection until the process ends.
    std::vector<std::shared_ptr<platform::XPCConnection>> m_connections;
};

}

int main()
{
    const char* home = std::getenv("HOME");
    auto identifier = platform::Bundle::main()->bundleIdentifier();
    if (!home || !identifier)
        return 2;
    // Appending keeps one line per start, and the temporary stream closes here, so the line is
    // written before the listener exists.
    std::ofstream(std::filesystem::path(home) / "service-starts", std::ios::app) << getpid() << std::endl;

    auto service = std::make_shared<StandInService>();
    auto listener = platform::XPCListener::create(*identifier);
    listener->setDelegate(service);
    if (!listener->resume())
        return 1;
    // pause() returns after a handled signal, hence the loop; returning would destroy the listener
    // and service.
    for (;;)
        pause();
}
