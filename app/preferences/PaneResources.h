#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace platform {
class Bundle;
class Image;
}

namespace ampora {

// What both preference panes take from the system and from the application bundle. Main thread.

// The system image of that name; a missing one is a packaging error: logged as a fault, then the
// process stops.
std::shared_ptr<platform::Image> requiredSystemImage(std::string_view name);

// Opens `url` through the workspace; a failure is logged as an error.
void openURL(const std::string& url);

// Opens the URL that the bundle's Info.plist holds under `key` (the home page, the help page);
// logs an error when the setting is missing or empty.
void openURLSetting(const platform::Bundle& bundle, const char* key);

}
