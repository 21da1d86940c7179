/*
 * Wraps a code and its description in an Error of the Cocoa domain.
 */
#include "platform/xpc/XPCError.h"

namespace platform {

Error XPCError::make(Code code, const std::string& description)
{
    return Error(domain, code, { { Error::localizedDescriptionKey, Value(description) } });
}

} // namespace platform
