#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// Facts about the computer that the system's configuration holds. Each call reads them again,
// except cachedLocalizedName. Any thread. The paths are parameters so that tests can use fixture files.
class HostInfo {
public:
    HostInfo() = delete;

    // The hardware model identifier ("hw.model"): the firmware's product name, for example
    // "MacBookPro18,3"; empty when it cannot be read.
    static std::string hardwareModel(const std::filesystem::path& productNamePath = "/sys/class/dmi/id/product_name");

    // The computer's name for people: PRETTY_HOSTNAME of machine-info (shell-style quoting), else
    // the host name; none when both are empty.
    static std::optional<std::string> localizedName(const std::filesystem::path& machineInfoPath = "/etc/machine-info");
    // The same, with the file parsed again only when a stat() of it tells that it changed (device,
    // inode, size, modification and change times), so that callers may ask for the name many
    // times per refresh. The host name is asked on every call that has no pretty name.
    static std::optional<std::string> cachedLocalizedName(const std::filesystem::path& machineInfoPath = "/etc/machine-info");
};

}
