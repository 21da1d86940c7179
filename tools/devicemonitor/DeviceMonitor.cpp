// Prints the helper's device list every time the helper pushes one, as a client inside the
// product's bundle (the helper serves only its own bundle tree). Runs until it is stopped.
// Usage: ampora-devices

#include "framework/xpc/RemoteDeviceObserver.h"
#include "platform/dispatch/RunLoop.h"

#include <cstdio>
#include <ctime>
#include <string>

namespace {

std::string describe(const ampora::ConcreteDevice& device)
{
    return device.deviceName() + " " + std::to_string(device.batteryPercentLevel()) + "%" + (device.isCharging() ? " (charging)" : "");
}

class PrintingDelegate final : public ampora::DeviceObserverRemoteDelegate {
public:
    void didUpdateDevices(ampora::ConcreteDeviceList devices) override
    {
        std::string line;
        for (const auto& device : devices)
            line += (line.empty() ? "" : ", ") + describe(*device);
        char time[16];
        std::time_t now = std::time(nullptr);
        std::strftime(time, sizeof time, "%H:%M:%S", std::localtime(&now));
        std::printf("%s devices: %s\n", time, line.empty() ? "none" : line.c_str());
        std::fflush(stdout);
    }
};

}

int main()
{
    auto delegate = std::make_shared<PrintingDelegate>();
    auto observer = ampora::RemoteDeviceObserver::create(true);
    observer->setDelegate(delegate);
    observer->start();
    platform::RunLoop::main().run();
    return 0;
}
