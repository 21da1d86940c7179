#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// Why an interface file could not be loaded or instantiated; what() names the file and the fault.
// Programs treat it as a packaging error (the file ships with them).
class InterfaceFileError : public std::runtime_error {
public:
    enum class Code {
        // No <name>.interface.plist in the bundle's resources.
        missingFile,
        // Not a property list of the documented form.
        malformed,
        // A class, or the owner's class, that no registered class answers to.
        unknownClass,
        // A required outlet that the file does not connect.
        unconnectedOutlet,
        // An outlet, property, action, binding or constraint that the objects do not take.
        invalidConnection,
    };

    InterfaceFileError(Code code, const std::string& message)
        : std::runtime_error(message)
        , m_code(code)
    {
    }

    Code code() const { return m_code; }

private:
    Code m_code;
};

}
