#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// Reader of string tables (.strings files), in the text form
//
//   /* Shown in the menu. */
//   "Battery Level" = "Batteriestand";
//   // a line comment
//   "Quote \"this\"\n" = "\U00e9";
//   unquotedKey = unquotedValue;
//
// in UTF-8 (an optional byte-order mark is dropped) or UTF-16 with a byte-order mark, or as an
// XML or binary property-list dictionary of strings. Escapes: \" \\ \' \n \t \r \a \b \f \v,
// octal \NNN and \UXXXX / \uXXXX (surrogate pairs joined). A key on its own (`"key";`) maps to itself.
// Later entries replace earlier ones.
//
// Malformed input is read up to the first error; the entries before it are kept and one error line
// is logged on foundationLog() naming `sourceName`. Never throws except std::bad_alloc; thread-safe.
class StringsFile {
public:
    using Table = std::map<std::string, std::string, std::less<>>;

    static Table parse(std::span<const uint8_t> bytes, std::string_view sourceName);
    // nullopt when the file cannot be read; otherwise parse() of its contents.
    static std::optional<Table> read(const std::string& path);
};

} // namespace platform
