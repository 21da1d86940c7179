#pragma once

#include "platform/foundation/Bundle.h"

#include <memory>

namespace ampora {

// The bundle that holds libAmporaKit.so (AmporaKit.framework), whichever program links it.
// Looked up once per process; empty only when the library is not inside its bundle folder.
const std::shared_ptr<platform::Bundle>& frameworkBundle();

}
