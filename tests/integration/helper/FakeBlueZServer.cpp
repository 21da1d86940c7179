#include "platform/bluetooth/FakeBlueZService.h"
#include "platform/dbus/DBusConnection.h"
#include "platform/dispatch/RunLoop.h"

#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>

// The tests' own BlueZ as a process, for the helper's end-to-end tests: FakeBlueZServer <address>
// takes org.bluez on the bus at <address> with a paired headset, AA:BB:CC:DD:EE:01, whose
// Battery1 reads 25, prints "ready" once it owns the name, then follows commands on standard
// input, one per line:
//   battery <address> <percentage>
// It ends at the end of its input.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: FakeBlueZServer <bus address>\n";
        return 2;
    }
    auto bus = platform::DBusConnection::connect(argv[1]);
    if (!bus) {
        std::cerr << "FakeBlueZServer: cannot connect to " << argv[1] << "\n";
        return 1;
    }
    platform::FakeBlueZService bluez(bus, true, [] { std::cout << "ready" << std::endl; });
    bluez.addDevice({ .address = "AA:BB:CC:DD:EE:01", .name = "Headset", .deviceClass = 0x240404, .battery = 25 });

    auto& loop = platform::RunLoop::main();

    std::string pending;
    auto input = loop.addFileDescriptor(STDIN_FILENO, [&] {
        char buffer[256];
        ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            loop.stop();
            return;
        }
        pending.append(buffer, count);
        for (auto newline = pending.find('\n'); newline != std::string::npos; newline = pending.find('\n')) {
            std::istringstream command(pending.substr(0, newline));
            pending.erase(0, newline + 1);
            std::string verb, address;
            int percentage = 0;
            if (command >> verb >> address >> percentage && verb == "battery")
                bluez.setBattery(address, static_cast<std::uint8_t>(percentage));
            else
                std::cerr << "FakeBlueZServer: unknown command\n";
        }
    });
    loop.run();
}
