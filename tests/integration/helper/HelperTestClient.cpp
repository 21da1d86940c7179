#include "framework/xpc/ConnectionConfiguration.h"
#include "framework/xpc/DeviceObserverRemoteDelegate.h"
#include "framework/xpc/DeviceObserverRemoteProxy.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/xpc/XPCConnection.h"

#include <cstdio>
#include <mutex>
#include <string>

// A client of the helper's device service for the integration tests. It connects, asks for the
// device list once and then prints, one line each on standard output:
//   devices <identifier>:<level>,...   the answer to its request
//   update <identifier>:<level>,...    every push of the helper
//   invalidated | interrupted | error <text>
namespace {

std::mutex s_outputMutex;

void print(const std::string& line)
{
    std::lock_guard lock(s_outputMutex);
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

std::string describe(const ampora::ConcreteDeviceList& devices)
{
    std::string text;
    for (auto& device : devices)
        text += (text.empty() ? "" : ",") + device->identifier() + ":" + std::to_string(device->batteryPercentLevel());
    return text;
}

class PrintingDelegate final : public ampora::DeviceObserverRemoteDelegate {
public:
    void didUpdateDevices(ampora::ConcreteDeviceList devices) override { print("update " + describe(devices)); }
};

}

int main()
{
    auto delegate = std::make_shared<PrintingDelegate>();
    auto connection = platform::XPCConnection::create("app.ampora.Ampora.Helper");
    ampora::configureClientConnection(*connection, delegate);
    connection->setInvalidationHandler([] { print("invalidated"); });
    connection->setInterruptionHandler([] { print("interrupted"); });
    connection->resume();
    ampora::DeviceObserverRemoteProxy(connection->remoteObjectProxyWithErrorHandler([](const platform::Error& error) {
        print("error " + error.localizedDescription());
    })).devices([](std::optional<ampora::ConcreteDeviceList> devices, std::optional<platform::Error>) {
        print("devices " + (devices ? describe(*devices) : std::string("none")));
    });
    platform::RunLoop::main().run();
}
