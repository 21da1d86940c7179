/*
 * Picks the login-item backend anew on each call: an override held at that moment wins; otherwise
 * one XDG backend for the main bundle serves, built by the first call that finds no override and
 * shared from then on.
 */
#include "platform/servicemanagement/LoginItems.h"

#include "platform/foundation/Bundle.h"
#include "platform/servicemanagement/LoginItemsXdg.h"


namespace platform {

std::shared_ptr<LoginItems> LoginItems::shared()
{
    if (auto backend = backendOverride().get())
        return backend;
    static auto* chosen = new std::shared_ptr<LoginItems>(std::make_shared<LoginItemsXdg>(Bundle::main()->bundlePath())); // kept for the process's life
    return *chosen;
}

OverrideSlot<std::shared_ptr<LoginItems>>& LoginItems::backendOverride()
{
    static auto* slot = new OverrideSlot<std::shared_ptr<LoginItems>>; // kept for the process's life
    return *slot;
}

bool loginItemSetEnabled(const std::string& identifier, bool enabled)
{
    return LoginItems::shared()->setEnabled(identifier, enabled);
}

} // namespace platform
