#pragma once

#include "platform/xpc/XPCFrame.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {

// Splits the bytes read from a socket into frames. A length beyond XPCFrame::sizeLimit is refused
// as soon as the length is in, without waiting for the body. One reader per connection, used by
// one thread.
class XPCFrameReader {
public:
    enum class Status { frame, needMore, invalid };

    void append(std::span<const uint8_t> bytes);
    // The next complete frame into `frame`; `invalid` with a reason when the stream is not frames
    // (the reader is then of no further use).
    Status next(XPCFrame& frame, std::string* failureReason = nullptr);

private:
    std::vector<uint8_t> m_buffer;
    size_t m_offset = 0;
};

} // namespace platform
