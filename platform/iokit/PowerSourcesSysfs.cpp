/*
 * Builds power-source descriptions from the small text files of a power_supply folder. A read
 * first lists the supplies, splitting batteries from external power, and then describes each
 * battery, since its power state depends on the other supplies. Readings travel as optionals, so a
 * failed one moves on to the next source or leaves its key out. Watching shares one monitor, which
 * re-reads the same tree and posts to a common set of watchers.
 */
#include "platform/iokit/PowerSourcesSysfs.h"

#include "platform/iokit/PowerSourceKeys.h"
#include "platform/iokit/PowerSupplyMonitor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <optional>

namespace platform {

namespace {

namespace fs = std::filesystem;

// Attribute files hold one short line; anything longer is not one.
constexpr std::streamsize attributeSizeLimit = 4096;

// No value means the file is missing, empty, unreadable or too long; a file of blanks only gives
// an empty string instead.
std::optional<std::string> readAttribute(const fs::path& folder, const char* name)
{
    std::ifstream file(folder / name, std::ios::binary);
    if (!file)
        return std::nullopt;
    // One byte more than the limit is asked for, so an overlong file shows itself by its count
    // instead of passing as a cut-off value.
    std::string text(attributeSizeLimit + 1, '\0');
    file.read(text.data(), attributeSizeLimit + 1);
    const std::streamsize count = file.gcount();
    if (count <= 0 || count > attributeSizeLimit)
        return std::nullopt;
    text.resize(count);
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::optional<int64_t> readNumber(const fs::path& folder, const char* name)
{
    auto text = readAttribute(folder, name);
    if (!text)
        return std::nullopt;
    int64_t number = 0;
    const char* end = text->data() + text->size();
    auto [last, error] = std::from_chars(text->data(), end, number);
    // The whole text must be the number: "12a" parses as 12 but stops before the end and is
    // rejected.
    if (error != std::errc() || last != end)
        return std::nullopt;
    return number;
}

bool isExternalSupply(const std::string& type)
{
    return type == "Mains" || type == "Wireless" || type.starts_with("USB");
}

// Minutes for `amount` at `rate` per hour, when both make sense.
std::optional<int64_t> minutes(std::optional<int64_t> amount, std::optional<int64_t> rate)
{
    if (!amount || !rate || *amount < 0 || *rate == 0)
        return std::nullopt;
    // The rate's sign is ignored because some drivers report a negative current while discharging.
    // 30000000 at 10000000 per hour gives 180 minutes. The upper bound keeps the conversion to an
    // integer in range.
    const double result = double(*amount) * 60.0 / std::abs(double(*rate));
    if (!std::isfinite(result) || result > 1e9)
        return std::nullopt;
    return int64_t(result);
}

std::optional<int64_t> difference(std::optional<int64_t> full, std::optional<int64_t> now)
{
    if (!full || !now)
        return std::nullopt;
    // Negative when the battery reads above its full value; minutes() then gives no estimate.
    return *full - *now;
}

std::optional<int64_t> secondsAsMinutes(std::optional<int64_t> seconds)
{
    if (!seconds || *seconds < 0)
        return std::nullopt;
    // Whole minutes, rounded down: 3599 seconds give 59. A reported 0 is still a value, so the
    // callers do not go on to an estimate.
    return *seconds / 60;
}

struct Supplies {
    std::vector<fs::path> batteries;
    bool hasExternal = false;
    bool externalOnline = false;
};

Supplies listSupplies(const fs::path& root)
{
    Supplies supplies;
    std::error_code error;
    std::vector<fs::path> folders;
    // With the error code, a root that cannot be opened gives an empty range, and so no supplies,
    // instead of an exception.
    for (const auto& entry : fs::directory_iterator(root, error))
        folders.push_back(entry.path());
    // Directory iteration has no defined order; sorting keeps the list equal from one read to the
    // next when nothing changed.
    std::sort(folders.begin(), folders.end());
    for (const auto& folder : folders) {
        const auto type = readAttribute(folder, "type");
        // A supply without a scope file is kept, as the missing value does not equal "Device".
        if (!type || readAttribute(folder, "scope") == "Device")
            continue;
        if (*type == "Battery") {
            supplies.batteries.push_back(folder);
        } else if (isExternalSupply(*type)) {
            supplies.hasExternal = true;
            // One online supply is enough, and a missing or non-numeric online file counts as
            // offline.
            supplies.externalOnline = supplies.externalOnline || readNumber(folder, "online").value_or(0) != 0;
        }
    }
    return supplies;
}

// A pair of readings whose full value is positive. A full value of 0 (a gauge that has not
// learnt its capacity yet) would make the raw energy or charge count as the level itself.
bool isUsable(std::optional<int64_t> current, std::optional<int64_t> maximum)
{
    return current && maximum && *maximum > 0;
}

// Both numbers are replaced together at each fallback, so the level and its maximum come from the
// same pair of files and share a unit.
void addCapacity(Value::Dictionary& description, const fs::path& battery)
{
    std::optional<int64_t> current = readNumber(battery, "capacity");
    std::optional<int64_t> maximum = current ? std::optional<int64_t>(100) : std::nullopt;
    if (!current) {
        current = readNumber(battery, "energy_now");
        maximum = readNumber(battery, "energy_full");
    }
    if (!isUsable(current, maximum)) {
        current = readNumber(battery, "charge_now");
        maximum = readNumber(battery, "charge_full");
    }
    if (isUsable(current, maximum)) {
        description.emplace(PowerSourceKey::currentCapacity, *current);
        description.emplace(PowerSourceKey::maxCapacity, *maximum);
    }
}

std::optional<int64_t> timeToEmpty(const fs::path& battery)
{
    if (auto reported = secondsAsMinutes(readNumber(battery, "time_to_empty_now")))
        return reported;
    if (auto estimate = minutes(readNumber(battery, "energy_now"), readNumber(battery, "power_now")))
        return estimate;
    return minutes(readNumber(battery, "charge_now"), readNumber(battery, "current_now"));
}

std::optional<int64_t> timeToFull(const fs::path& battery)
{
    if (auto reported = secondsAsMinutes(readNumber(battery, "time_to_full_now")))
        return reported;
    if (auto estimate = minutes(difference(readNumber(battery, "energy_full"), readNumber(battery, "energy_now")), readNumber(battery, "power_now")))
        return estimate;
    return minutes(difference(readNumber(battery, "charge_full"), readNumber(battery, "charge_now")), readNumber(battery, "current_now"));
}

Value describe(const fs::path& battery, const Supplies& supplies)
{
    Value::Dictionary description {
        { std::string(PowerSourceKey::name), battery.filename().string() },
        { std::string(PowerSourceKey::type), PowerSourceKey::typeInternalBattery },
        { std::string(PowerSourceKey::isPresent), readNumber(battery, "present").value_or(1) != 0 },
    };
    addCapacity(description, battery);

    const auto status = readAttribute(battery, "status");
    const bool charging = status == "Charging";
    const bool full = status == "Full";
    // Other statuses, such as "Unknown", or a missing file leave both keys out, so readers can
    // tell "not charging" from "not known".
    if (charging || full || status == "Discharging" || status == "Not charging") {
        description.emplace(PowerSourceKey::isCharging, charging);
        description.emplace(PowerSourceKey::isCharged, full);
    }
    // Listed external supplies outrank the status: with all of them offline, a battery that says
    // "Charging" is still on battery power.
    const bool onAC = supplies.hasExternal ? supplies.externalOnline : (charging || full);
    description.emplace(PowerSourceKey::powerSourceState, onAC ? PowerSourceKey::stateACPower : PowerSourceKey::stateBatteryPower);

    // Only the time that fits the direction is looked up, so a full or idle battery has neither
    // key.
    if (status == "Discharging") {
        if (auto time = timeToEmpty(battery))
            description.emplace(PowerSourceKey::timeToEmpty, *time);
    } else if (charging) {
        if (auto time = timeToFull(battery))
            description.emplace(PowerSourceKey::timeToFullCharge, *time);
    }
    if (auto serial = readAttribute(battery, "serial_number"); serial && !serial->empty())
        description.emplace(PowerSourceKey::hardwareSerialNumber, *serial);
    return description;
}

}

PowerSourcesSysfs::PowerSourcesSysfs(std::filesystem::path root)
    : m_root(std::move(root))
    , m_watchers(std::make_shared<PowerSourcesWatchers>())
{
}

std::vector<Value> PowerSourcesSysfs::read(const std::filesystem::path& root)
{
    const Supplies supplies = listSupplies(root);
    std::vector<Value> descriptions;
    for (const auto& battery : supplies.batteries)
        descriptions.push_back(describe(battery, supplies));
    return descriptions;
}

std::vector<Value> PowerSourcesSysfs::descriptions() const
{
    return read(m_root);
}

Subscription PowerSourcesSysfs::watch(RunLoop& runLoop, std::function<void()> changed)
{
    // Held across the check and the creation, so two first watches at once cannot each make a
    // monitor.
    std::lock_guard lock(m_monitorLock);
    auto monitor = m_monitor.lock();
    if (!monitor) {
        // The callbacks capture the root by value and the watchers by shared pointer, not this, so
        // they stay valid if the backend goes before its subscriptions.
        monitor = PowerSupplyMonitor::create([root = m_root] { return read(root); }, runLoop, [watchers = m_watchers] { watchers->post(); });
        // Only a weak reference is stored; the subscriptions own the monitor, and the last one to
        // go ends it.
        m_monitor = monitor;
    }
    auto watcher = std::make_shared<Subscription>(m_watchers->add(runLoop, std::move(changed)));
    return Subscription([monitor, watcher]() mutable {
        // The watcher is removed first, so this callback is unregistered before the monitor may be
        // destroyed.
        watcher.reset();
        monitor.reset();
    });
}

}
