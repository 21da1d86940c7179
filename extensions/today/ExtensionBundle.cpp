/*
 * Asks the override slot first and then the main bundle; the slot is a function-local static, so
 * it is built on first use.
 */
#include "extensions/today/ExtensionBundle.h"

#include "platform/foundation/Bundle.h"

namespace ampora {

std::shared_ptr<const platform::Bundle> ExtensionBundle::bundle()
{
    if (auto installed = bundleOverride().get())
        return installed;
    return platform::Bundle::main();
}

platform::OverrideSlot<std::shared_ptr<const platform::Bundle>>& ExtensionBundle::bundleOverride()
{
    static platform::OverrideSlot<std::shared_ptr<const platform::Bundle>> slot;
    return slot;
}

}
