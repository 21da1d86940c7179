#include "framework/xpc/RemoteDeviceObserver.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Error.h"
#include "tests/integration/support/DeviceListPrinter.h"

#include <cstdio>
#include <string>
#include <unistd.h>

// A client of the helper through RemoteDeviceObserver, for the integration tests. Placed in a
// bundle of the product's tree, it connects as that bundle's process does (the main application
// registers the login item, an extension connects by name). Its log goes to standard output with
// these lines, each <identifier>:<level>,... :
//   update <devices>    every list given to the observer's delegate
//   answer <devices>    (sync only) the answer to one devices() call after start(), or "answer none"
//   returned            (sync only) once that call has returned; then the client exits
// Usage: RemoteObserverTestClient async|sync   (async runs until it is killed)
using namespace ampora::integration;

int main(int argc, char** argv)
{
    const std::string mode = argc == 2 ? argv[1] : "";
    if (mode != "async" && mode != "sync") {
        std::fputs("usage: RemoteObserverTestClient async|sync\n", stderr);
        return 2;
    }
    ::dup2(STDOUT_FILENO, STDERR_FILENO);

    auto delegate = std::make_shared<PrintingDelegate>();
    auto observer = ampora::RemoteDeviceObserver::create(mode == "async");
    observer->setDelegate(delegate);
    observer->start();
    if (mode == "async")
        platform::RunLoop::main().run();

    observer->devices([](std::optional<ampora::ConcreteDeviceList> devices, std::optional<platform::Error>) {
        printLine("answer " + (devices ? describe(*devices) : std::string("none")));
    });
    printLine("returned");
    return 0;
}
