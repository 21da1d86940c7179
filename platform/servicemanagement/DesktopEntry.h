#pragma once

#include <string>
#include <string_view>

namespace platform {

// An XDG desktop entry that starts one program with no arguments, as an autostart folder holds:
//
//   [Desktop Entry]
//   Type=Application
//   Name=<name>
//   Exec="<program>"
//
// A value type.
struct DesktopEntry {
    std::string name;
    // Absolute path of the program; any bytes but NUL.
    std::string program;

    // The file's contents, every value escaped so that a reader gets `name` and `program` back.
    std::string text() const;

    // A value of type string: backslash, newline, tab and carriage return escaped.
    static std::string escapeString(std::string_view value);
    // One argument of an Exec key: in double quotes, with ", `, $ and \ escaped by a backslash and %
    // doubled, then escaped as a string value (so a literal backslash is written as four).
    static std::string quoteExecArgument(std::string_view argument);
};

} // namespace platform
