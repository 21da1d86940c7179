/*
 * Finds the application that contains the helper by walking up from the helper's bundle path, and
 * supplies a name for it that falls back to the application identifier.
 */
#include "helper/app/MainApplicationBundle.h"

#include "framework/support/ApplicationIdentifier.h"
#include "platform/foundation/Bundle.h"

#include <filesystem>

namespace ampora {

std::shared_ptr<platform::Bundle> mainApplicationBundle()
{
    return mainApplicationBundle(*platform::Bundle::main());
}

std::shared_ptr<platform::Bundle> mainApplicationBundle(const platform::Bundle& helperBundle)
{
    // For "/A/Main.app/Contents/Library/LoginItems/Helper.app" the three parents end in
    // "LoginItems", "Library" and "Contents", and the folder above is "/A/Main.app". Checking all
    // three names keeps a helper stored elsewhere from claiming an unrelated folder.
    const auto loginItems = std::filesystem::path(helperBundle.bundlePath()).lexically_normal().parent_path();
    const auto library = loginItems.parent_path();
    const auto contents = library.parent_path();
    if (loginItems.filename() != "LoginItems" || library.filename() != "Library" || contents.filename() != "Contents")
        return nullptr;
    auto bundle = platform::Bundle::atPath(contents.parent_path().string());
    if (!bundle || bundle->layout() != platform::Bundle::Layout::application)
        return nullptr;
    return bundle;
}

std::string mainApplicationName(const platform::Bundle* mainApplicationBundle)
{
    auto* name = mainApplicationBundle ? mainApplicationBundle->objectForInfoDictionaryKey("CFBundleName") : nullptr;
    return name && name->stringValue() ? *name->stringValue() : std::string(applicationIdentifier);
}

}
