/*
 * Looks texts up in the framework bundle, and returns the key itself when there is no such bundle.
 */
#include "framework/support/Localization.h"

#include "framework/support/FrameworkBundle.h"

namespace ampora {

std::string localized(std::string_view key)
{
    const auto& bundle = frameworkBundle();
    if (!bundle)
        return std::string(key);
    return bundle->localizedString(std::string(key), "", "");
}

}
