#include "framework/support/FrameworkBundle.h"

namespace ampora {

namespace {

// Lives in libAmporaKit.so, so its address names the framework bundle.
const char frameworkMarker = 0;

}

const std::shared_ptr<platform::Bundle>& frameworkBundle()
{
    static const std::shared_ptr<platform::Bundle> bundle = platform::Bundle::forAddress(&frameworkMarker);
    return bundle;
}

}
