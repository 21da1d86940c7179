#pragma once

#include "platform/iokit/PowerSourcesBackend.h"
#include "platform/iokit/PowerSourcesWatchers.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>

namespace platform {

class PowerSupplyMonitor;

// The computer's batteries as the kernel lists them under a power_supply class folder (the
// system's, or a fixture tree in tests). Every supply of type "Battery" whose scope is not
// "Device" is a power source (a peripheral's battery belongs to its own device), in the order of
// the folder names. Its description:
//   "Name"                    the supply's folder name
//   "Type"                    "InternalBattery"
//   "Is Present"              `present` (true when the file is absent)
//   "Current Capacity"        `capacity` of "Max Capacity" 100, else `energy_now` of `energy_full`,
//   "Max Capacity"            else `charge_now` of `charge_full` (a full value above 0 only);
//                             both absent otherwise
//   "Is Charging"             `status` "Charging"; false for "Full", "Discharging", "Not charging"
//   "Is Charged"              `status` "Full"; false for the other three
//   "Power Source State"      "AC Power" while a mains, USB or wireless supply is online (without
//                             any such supply: while charging or full), else "Battery Power"
//   "Time to Empty"           minutes, while discharging: `time_to_empty_now`, else energy over
//                             power or charge over current
//   "Time to Full Charge"     minutes, while charging: `time_to_full_now`, else what is missing
//                             over power or current
//   "Hardware Serial Number"  `serial_number`, when not empty
// A missing, unreadable or non-numeric file leaves its keys out. watch() uses a
// PowerSupplyMonitor (udev events, a 30-second re-read, system wake; notifies on change only):
// one for every watch of the backend, made on the run loop of the first and kept while any watch
// is held, so a process reads and re-reads its batteries once however many watch them.
class PowerSourcesSysfs final : public PowerSourcesBackend {
public:
    static constexpr std::string_view systemRoot = "/sys/class/power_supply";

    explicit PowerSourcesSysfs(std::filesystem::path root);

    std::vector<Value> descriptions() const override;
    Subscription watch(RunLoop& runLoop, std::function<void()> changed) override;

    static std::vector<Value> read(const std::filesystem::path& root);

private:
    const std::filesystem::path m_root;
    const std::shared_ptr<PowerSourcesWatchers> m_watchers;
    std::mutex m_monitorLock;
    std::weak_ptr<PowerSupplyMonitor> m_monitor;
};

}
