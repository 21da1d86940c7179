#pragma once

#include <string_view>

namespace ampora {

// The developer team identifier the product is signed with; it prefixes the app group and the
// shared settings suite ("<team>.<application identifier>").
inline constexpr std::string_view developerTeamIdentifier = "QZ7M3X9T4P";

}
