#pragma once

#include "platform/foundation/ArchiveClass.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What one side of a connection exports, or expects of the other: every selector with its
// object arguments, whether it takes a reply block and with how many arguments, and for each
// argument the classes that may arrive there. A selector's arguments are its objects in order,
// followed by the reply block when it has one.
//
//   XPCInterface greeter("Greeter", {
//       // selector            type encoding      object arguments   reply block's arguments
//       { "greet:withReply:",  "v32@0:8@16@?24",  1,                 1 },
//       { "wave",              "v16@0:8",         0,                 std::nullopt },
//   });
//   greeter.setClasses({ &ArchiveClass::array(), &Card::archiveClass() }, "greet:withReply:", 0, true);
//
// Every place starts with defaultClasses(), the property-list kinds and errors; setClasses
// replaces that set. A value type; set up on one thread, then read from any.
class XPCInterface {
public:
    struct Method {
        std::string selector;
        std::string typeEncoding;
        size_t argumentCount = 0;
        std::optional<size_t> replyArgumentCount;
    };

    XPCInterface(std::string name, std::vector<Method> methods);

    static const ArchiveClassSet& defaultClasses();

    const std::string& name() const { return m_name; }
    // nullptr for a selector the interface does not have.
    const Method* method(std::string_view selector) const;
    std::vector<Method> methods() const;

    // Throws std::invalid_argument for a selector or an argument the interface does not have.
    void setClasses(ArchiveClassSet classes, std::string_view selector, size_t argumentIndex, bool ofReply);
    const ArchiveClassSet& classes(std::string_view selector, size_t argumentIndex, bool ofReply) const;

private:
    struct Entry {
        Method method;
        std::vector<ArchiveClassSet> argumentClasses;
        std::vector<ArchiveClassSet> replyClasses;
    };
    const Entry* entry(std::string_view selector) const;
    const ArchiveClassSet& place(std::string_view selector, size_t argumentIndex, bool ofReply) const;

    std::string m_name;
    std::vector<Entry> m_entries;
};

} // namespace platform
