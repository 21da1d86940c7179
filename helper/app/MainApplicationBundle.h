#pragma once

#include <memory>
#include <string>

namespace platform {
class Bundle;
}

namespace ampora {

// The main application's bundle as the helper sees it: the helper bundle lies in the main
// application's "Contents/Library/LoginItems" folder, so it is the helper bundle's folder with its
// last four path components removed. nullptr when the helper bundle does not lie in such a folder
// or no application bundle is there. Any thread.
std::shared_ptr<platform::Bundle> mainApplicationBundle();
std::shared_ptr<platform::Bundle> mainApplicationBundle(const platform::Bundle& helperBundle);

// What the desktop shows as the sender of the helper's notifications: the main application's
// "CFBundleName", else the application identifier.
std::string mainApplicationName(const platform::Bundle* mainApplicationBundle);

}
