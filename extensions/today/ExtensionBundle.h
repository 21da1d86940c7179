#pragma once

#include "platform/base/ScopedOverride.h"

#include <memory>

namespace platform {
class Bundle;
}

namespace ampora {

// The bundle that holds the Today extension's classes and interface files: the process's main
// bundle (the .appex), or the one a test installs. Any thread.
struct ExtensionBundle {
    static std::shared_ptr<const platform::Bundle> bundle();
    static platform::OverrideSlot<std::shared_ptr<const platform::Bundle>>& bundleOverride();
};

}
