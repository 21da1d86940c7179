#include "platform/servicemanagement/LoginItems.h"

#include "platform/foundation/Bundle.h"
#include "platform/servicemanagement/LoginItemsXdg.h"

#include <mutex>

namespace platform {

namespace {

std::mutex& sharedMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<LoginItems>& installed()
{
    static auto* backend = new std::shared_ptr<LoginItems>; // kept for the process's life
    return *backend;
}

} // namespace

std::shared_ptr<LoginItems> LoginItems::shared()
{
    std::lock_guard lock(sharedMutex());
    auto& backend = installed();
    if (!backend)
        backend = std::make_shared<LoginItemsXdg>(Bundle::main()->bundlePath());
    return backend;
}

void LoginItems::setShared(std::shared_ptr<LoginItems> backend)
{
    std::lock_guard lock(sharedMutex());
    installed() = std::move(backend);
}

bool loginItemSetEnabled(const std::string& identifier, bool enabled)
{
    return LoginItems::shared()->setEnabled(identifier, enabled);
}

} // namespace platform
