/*
 * Writes a desktop entry by applying two layers of escaping: quoteExecArgument() adds the Exec
 * quoting and passes its result through escapeString(), which handles plain values by itself.
 */
#include "platform/servicemanagement/DesktopEntry.h"

namespace platform {

std::string DesktopEntry::text() const
{
    return "[Desktop Entry]\nType=Application\nName=" + escapeString(name) + "\nExec=" + quoteExecArgument(program) + "\n";
}

std::string DesktopEntry::escapeString(std::string_view value)
{
    std::string escaped;
    for (char c : value) {
        switch (c) {
        case '\\': escaped += "\\\\"; break;
        case '\n': escaped += "\\n"; break;
        case '\t': escaped += "\\t"; break;
        case '\r': escaped += "\\r"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

std::string DesktopEntry::quoteExecArgument(std::string_view argument)
{
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
        // A single % would start a field code in Exec.
        if (c == '%')
            quoted += '%';
    }
    quoted += '"';
    // Quoting comes first, so its own backslashes are escaped as well: $ becomes \$ and then \\$.
    return escapeString(quoted);
}

} // namespace platform
