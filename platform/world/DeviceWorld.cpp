/*
 * Turns a property list into timelines of steps. The environment's file is read into a Value,
 * fromValue() accepts it only as a dictionary, and timeline() parses a section afresh on each
 * call. Bad input is logged and yields null or fewer steps. The root is const, so the readers need
 * no lock.
 */
#include "platform/world/DeviceWorld.h"

#include "platform/foundation/PropertyList.h"
#include "platform/log/LogHandle.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace platform {

namespace {

const LogHandle& worldLog()
{
    static const LogHandle& log = LogHandle::named("platform", "DeviceWorld");
    return log;
}

std::shared_ptr<const DeviceWorld> readEnvironmentWorld()
{
    const char* path = std::getenv("DEVICE_WORLD_FILE");
    if (!path || !*path)
        return nullptr;
    std::string reason;
    auto root = readPlistFile(path, &reason);
    if (!root) {
        worldLog().error("Cannot read the device world %@: %@", path, reason);
        return nullptr;
    }
    auto world = DeviceWorld::fromValue(std::move(*root));
    if (world)
        worldLog().info("Playing the device world %@", path);
    return world;
}

std::optional<WorldStep> parseStep(const Value& step)
{
    const Value* at = step.find("at");
    const Value* state = step.find("state");
    // A boolean is refused by its type before realValue() is asked, so that true cannot count as
    // second 1.
    if (!at || !state || at->type() == Value::Type::boolean)
        return std::nullopt;
    auto seconds = at->realValue();
    // NaN would pass the `< 0` test, and then break the ordering that the sort in timeline()
    // depends on.
    if (!seconds || !std::isfinite(*seconds) || *seconds < 0)
        return std::nullopt;
    return WorldStep { *seconds, *state };
}

}

DeviceWorld::DeviceWorld(Value root)
    : m_root(std::move(root))
{
}

std::shared_ptr<const DeviceWorld> DeviceWorld::fromEnvironment()
{
    // The static is initialised once, even with several threads calling. A null result is kept
    // too, so a failed read is not tried again.
    static const std::shared_ptr<const DeviceWorld> world = readEnvironmentWorld();
    return world;
}

std::shared_ptr<const DeviceWorld> DeviceWorld::fromValue(Value root)
{
    if (!root.dictionaryValue()) {
        worldLog().error("A device world is a dictionary of sections, not %@", std::string(Value::typeName(root.type())));
        return nullptr;
    }
    return std::shared_ptr<const DeviceWorld>(new DeviceWorld(std::move(root)));
}

bool DeviceWorld::hasSection(std::string_view name) const
{
    // Only presence counts: an empty section, or one that is not an array, still answers true.
    return m_root.find(name);
}

std::vector<WorldStep> DeviceWorld::timeline(std::string_view name) const
{
    std::vector<WorldStep> steps;
    const Value* section = m_root.find(name);
    if (!section)
        return steps;
    const auto* array = section->arrayValue();
    if (!array) {
        worldLog().error("The device world's section %@ is not an array of steps", std::string(name));
        return steps;
    }
    for (size_t index = 0; index < array->size(); ++index) {
        // The index logged is the step's place in the file, as sorting comes later.
        if (auto step = parseStep((*array)[index]))
            steps.push_back(std::move(*step));
        else
            worldLog().error("Dropping step %zu of the device world's section %@: it needs a number \"at\" of at least 0 and a \"state\"", index, std::string(name));
    }
    std::stable_sort(steps.begin(), steps.end(), [](const WorldStep& a, const WorldStep& b) { return a.at < b.at; });
    return steps;
}

}
