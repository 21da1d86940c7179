#include "framework/xpc/ConnectionConfiguration.h"
#include "framework/xpc/DeviceObserverRemoteDelegate.h"
#include "framework/xpc/DeviceObserverRemoteProxy.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/xpc/XPCConnection.h"
#include "tests/integration/support/DeviceListPrinter.h"

#include <string>

// A client of the helper's device service for the integration tests. It connects, asks for the
// device list once and then prints, one line each on standard output:
//   devices <identifier>:<level>,...   the answer to its request
//   update <identifier>:<level>,...    every push of the helper
//   invalidated | interrupted | error <text>
using namespace ampora::integration;

int main()
{
    auto delegate = std::make_shared<PrintingDelegate>();
    auto connection = platform::XPCConnection::create("app.ampora.Ampora.Helper");
    ampora::configureClientConnection(*connection, delegate);
    connection->setInvalidationHandler([] { printLine("invalidated"); });
    connection->setInterruptionHandler([] { printLine("interrupted"); });
    connection->resume();
    ampora::DeviceObserverRemoteProxy(connection->remoteObjectProxyWithErrorHandler([](const platform::Error& error) {
        printLine("error " + error.localizedDescription());
    })).devices([](std::optional<ampora::ConcreteDeviceList> devices, std::optional<platform::Error>) {
        printLine("devices " + (devices ? describe(*devices) : std::string("none")));
    });
    platform::RunLoop::main().run();
}
