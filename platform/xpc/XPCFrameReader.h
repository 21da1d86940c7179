#pragma once

#include "platform/xpc/XPCFrame.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {

// Splits the bytes read from a socket into frames. A length beyond XPCFrame::sizeLimit is refused
// as soon as the length is in, without waiting for the body. The memory of a large frame is given
// back once it is taken. One reader per connection, used by one thread.
class XPCFrameReader {
public:
    enum class Status { frame, needMore, invalid };

    void append(std::span<const uint8_t> bytes);
    // The next complete frame into `frame`; `invalid` with a reason when the stream is not frames
    // (the reader is then of no further use).
    Status next(XPCFrame& frame, std::string* failureReason = nullptr);
    // Bytes appended and not yet taken as frames: a frame that has started and is not complete.
    size_t bufferedSize() const { return m_buffer.size() - m_offset; }

private:
    std::vector<uint8_t> m_buffer;
    size_t m_offset = 0;
};

} // namespace platform
