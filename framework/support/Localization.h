#pragma once

#include <string>
#include <string_view>

namespace ampora {

// The translation of `key` from the framework bundle's default strings table ("Localizable"),
// or `key` itself when the table has no entry. The framework bundle, never the calling
// program's main bundle, is looked up once per process on the first call. Any thread.
std::string localized(std::string_view key);

}
