#include "platform/dbus/DBusMatchRule.h"

#include <utility>

namespace platform {

std::string DBusMatchRule::text() const
{
    std::string rule = "type='signal'";
    const std::pair<const char*, const std::string*> fields[] = {
        { "sender", &sender }, { "path", &path }, { "path_namespace", &pathNamespace },
        { "interface", &interface }, { "member", &member }, { "arg0", &arg0 },
    };
    for (const auto& [key, value] : fields) {
        if (value->empty())
            continue;
        rule += std::string(",") + key + "='";
        // A quote inside a value ends the quoted text, adds an escaped quote and opens it again.
        for (char c : *value)
            rule += c == '\'' ? std::string("'\\''") : std::string(1, c);
        rule += "'";
    }
    return rule;
}

}
