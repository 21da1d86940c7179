/*
 * openURLSetting reads an address from the bundle's dictionary and hands it to openURL, which logs
 * a failure from its callback; requiredSystemImage instead ends the process, so its callers never
 * receive a null image.
 */
#include "app/preferences/PaneResources.h"

#include "framework/support/Log.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/NamedImages.h"
#include "platform/workspace/Workspace.h"

#include <cstdlib>
#include <string>

namespace ampora {

std::shared_ptr<platform::Image> requiredSystemImage(std::string_view name)
{
    auto image = platform::NamedImages::image(name);
    if (!image) {
        Log::appLog().fault("the system image %@ is missing", std::string(name));
        std::abort();
    }
    return image;
}

void openURL(const std::string& url)
{
    // The callback owns a copy of the address, so it does not depend on how long the caller's
    // string lives.
    platform::Workspace::shared().openURL(url, [url](const std::optional<std::string>& error) {
        if (error)
            Log::appLog().error("cannot open %@: %@", url, *error);
    });
}

void openURLSetting(const platform::Bundle& bundle, const char* key)
{
    const auto* url = bundle.objectForInfoDictionaryKey(key);
    // A value that is not a string is logged like a missing one.
    if (url && url->stringValue() && !url->stringValue()->empty())
        openURL(*url->stringValue());
    else
        Log::appLog().error("the application bundle has no %@ setting", std::string(key));
}

}
