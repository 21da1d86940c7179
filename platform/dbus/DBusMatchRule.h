#pragma once

#include <string>

namespace platform {

// The signals a match lets through; an empty field matches anything. `sender` may be a
// well-known name; `pathNamespace` matches the path and every path below it.
struct DBusMatchRule {
    std::string sender {};
    std::string path {};
    std::string pathNamespace {};
    std::string interface {};
    std::string member {};
    std::string arg0 {};

    // The rule in the bus's text form ("type='signal',sender='org.bluez',...").
    std::string text() const;
};

}
