#pragma once

#include "platform/foundation/Error.h"

#include <string>

namespace platform {

// The errors that connections hand to proxy error handlers.
//
// The layer's one error idiom: a step that can fail inside the layer answers with an empty
// optional (or false) and says why in a `std::string* failureReason` out-parameter, which the
// caller logs or folds into a message; what reaches a caller's handler is an Error made here.
struct XPCError {
    static constexpr const char* domain = "NSCocoaErrorDomain";
    enum Code : int64_t {
        // The peer went away after the connection had worked; a new connection may reach it again.
        interrupted = 4097,
        // The service does not exist, the peer refused the connection, or it was invalidated.
        invalid = 4099,
        // The peer answered with a reply that could not be used, or did not answer in time.
        replyInvalid = 4101,
    };

    static Error make(Code code, const std::string& description);
};

} // namespace platform
