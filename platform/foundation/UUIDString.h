#pragma once

#include <string>

namespace platform {

// The string form of a freshly generated random (version 4) UUID, upper-case hexadecimal in the
// 8-4-4-4-12 grouping: "6F1C2A40-93B1-4E0D-8A5C-0123456789AB". Any thread.
std::string randomUUIDString();

} // namespace platform
