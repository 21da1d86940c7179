#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// Facts about the computer that the system's configuration holds. Each call reads them again.
// Any thread. The paths are parameters so that tests can use fixture files.
class HostInfo {
public:
    HostInfo() = delete;

    // The hardware model identifier ("hw.model"): the firmware's product name, for example
    // "MacBookPro18,3"; empty when it cannot be read.
    static std::string hardwareModel(const std::filesystem::path& productNamePath = "/sys/class/dmi/id/product_name");

    // The computer's name for people: PRETTY_HOSTNAME of machine-info (shell-style quoting), else
    // the host name; none when both are empty.
    static std::optional<std::string> localizedName(const std::filesystem::path& machineInfoPath = "/etc/machine-info");
};

}
