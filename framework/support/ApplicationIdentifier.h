#pragma once

#include <string_view>

namespace ampora {

// The one reverse-DNS identifier every other identifier of the product is formed from: the
// helper's bundle identifier, the settings suite, the queue labels and the log subsystem.
inline constexpr std::string_view applicationIdentifier = "app.ampora.Ampora";

}
