// ampora-powersources: prints every power source that the power-source layer reports (the
// system's batteries, or the device world's when DEVICE_WORLD_FILE names one), with the readings
// the Mac source makes of it. --root reads another power_supply folder; --watch keeps printing
// after every change until interrupted.
#include "framework/sources/mac/MacDevice.h"
#include "framework/sources/mac/MacDeviceProvider.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/iokit/HostInfo.h"
#include "platform/iokit/PowerSources.h"
#include "platform/iokit/PowerSourcesSysfs.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace {

// The switch has no default, so a compiler can warn when an enumerator is added without a case.
// Values outside the enumeration also end as "unknown".
const char* typeName(ampora::MacDevice::PowerSourceType type)
{
    switch (type) {
    case ampora::MacDevice::PowerSourceType::battery:
        return "battery";
    case ampora::MacDevice::PowerSourceType::acPower:
        return "AC power";
    case ampora::MacDevice::PowerSourceType::unknown:
        break;
    }
    return "unknown";
}

class Printer final : public ampora::DeviceProviderDelegate {
public:
    // Prints the whole list anew on each call, not just what changed.
    void deviceProviderDidUpdateDeviceList(ampora::DeviceProvider& provider) override
    {
        auto devices = provider.connectedDevices();
        std::printf("%zu power source(s)\n", devices.size());
        for (const auto& device : devices) {
            // The cast is unchecked, so this delegate may only serve a provider whose devices are
            // all MacDevice objects, as main sets it up.
            const auto& mac = static_cast<const ampora::MacDevice&>(*device);
            std::printf("  %s\n", mac.iopsDescription().description().c_str());
            // The casts to unsigned and long match %u and %ld, since printf does not convert its
            // arguments to the format's types.
            std::printf("    identifier %s, name \"%s\", level %u%%, %s%s, %s, time to empty %ld min, to full %ld min\n",
                mac.identifier().c_str(), mac.deviceName().c_str(), unsigned(mac.batteryPercentLevel()),
                mac.isCharging() ? "charging" : "not charging", mac.isFullyCharged() ? " (full)" : "", typeName(mac.powerSourceType()),
                long(mac.timeToEmptyInMinutes()), long(mac.timeToFullyChargedInMinutes()));
        }
        // Output to a pipe or file is buffered, so without the flush a reader of --watch would see
        // changes late.
        std::fflush(stdout);
    }
};

}

int main(int argc, char** argv)
{
    bool watch = false;
    // Stays empty unless --root is given. It is declared at this level so that the override lasts
    // until main returns, past the parsing loop and through the provider's work. A second --root
    // replaces the first.
    std::optional<platform::ScopedOverride<std::shared_ptr<platform::PowerSourcesBackend>>> root;
    for (int index = 1; index < argc; ++index) {
        if (!std::strcmp(argv[index], "--watch")) {
            watch = true;
        } else if (!std::strcmp(argv[index], "--root") && index + 1 < argc) {
            root.emplace(platform::PowerSources::backendOverride(), std::make_shared<platform::PowerSourcesSysfs>(argv[++index]));
        } else {
            std::fprintf(stderr, "usage: ampora-powersources [--root <power_supply folder>] [--watch]\n");
            return 2;
        }
    }
    const std::string model = platform::HostInfo::hardwareModel();
    // A missing host name is printed as an empty pair of quotes.
    std::printf("model \"%s\", host name \"%s\"\n", model.c_str(), platform::HostInfo::localizedName().value_or("").c_str());

    auto printer = std::make_shared<Printer>();
    auto provider = ampora::MacDeviceProvider::create();
    // Set before start(), so that a list reported during that call already reaches the printer.
    provider->setDelegate(printer);
    provider->start();
    // Without --watch the run loop never runs, and only what is reported during start() gets
    // printed.
    if (watch)
        platform::RunLoop::main().run();
    return 0;
}
