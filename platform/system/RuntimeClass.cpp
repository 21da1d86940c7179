/*
 * Keeps one process-wide table of classes by name; lookups and changes take the same mutex.
 */
#include "platform/system/RuntimeClass.h"

#include <map>
#include <mutex>

namespace platform {

namespace {

std::mutex registryMutex;

// Built at first use, so static initialisers elsewhere can register classes. std::less<> lets
// find() take a string_view without making a string.
std::map<std::string, std::shared_ptr<RuntimeClass>, std::less<>>& registry()
{
    static std::map<std::string, std::shared_ptr<RuntimeClass>, std::less<>> classes;
    return classes;
}

} // namespace

std::shared_ptr<RuntimeClass> RuntimeClass::named(std::string_view name)
{
    std::lock_guard lock(registryMutex);
    auto found = registry().find(name);
    return found == registry().end() ? nullptr : found->second;
}

void RuntimeClass::registerClass(const std::string& name, std::shared_ptr<RuntimeClass> runtimeClass)
{
    std::lock_guard lock(registryMutex);
    if (runtimeClass)
        registry()[name] = std::move(runtimeClass);
    else
        registry().erase(name);
}

} // namespace platform
