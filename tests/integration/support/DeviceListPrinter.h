#pragma once

// What the integration tests' client programs print: one line at a time on standard output, from
// any thread, with device lists as <identifier>:<level>,...

#include "framework/xpc/DeviceObserverRemoteDelegate.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace ampora::integration {

inline void printLine(const std::string& line)
{
    static std::mutex outputMutex;
    std::lock_guard lock(outputMutex);
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

inline std::string describe(const ConcreteDeviceList& devices)
{
    std::string text;
    for (auto& device : devices)
        text += (text.empty() ? "" : ",") + device->identifier() + ":" + std::to_string(device->batteryPercentLevel());
    return text;
}

// Prints "update <devices>" for every list the helper pushes.
class PrintingDelegate final : public DeviceObserverRemoteDelegate {
public:
    void didUpdateDevices(ConcreteDeviceList devices) override { printLine("update " + describe(devices)); }
};

}
