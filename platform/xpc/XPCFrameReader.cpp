/*
 * Collects socket bytes in one buffer and cuts frames out of it. next() only moves m_offset past
 * what it took; append() reclaims that space before it adds more. One append can complete several
 * frames, so callers repeat next() until it returns something other than `frame`.
 */
#include "platform/xpc/XPCFrameReader.h"

namespace platform {

namespace {

// What a reader keeps allocated between frames; the memory of larger ones is given back.
constexpr size_t retainedCapacity = 256 << 10;

}

void XPCFrameReader::append(std::span<const uint8_t> bytes)
{
    if (m_offset && m_offset == m_buffer.size()) {
        // clear() would keep the capacity; swapping with an empty vector releases it.
        if (m_buffer.capacity() > retainedCapacity)
            std::vector<uint8_t>().swap(m_buffer);
        m_buffer.clear();
        m_offset = 0;
    } else if (m_offset > (1 << 16) && m_offset * 2 > m_buffer.size()) {
        // Done only when over half the buffer is used up, so a move copies fewer bytes than it
        // drops: at offset 100000 of 150000, 50000 bytes move.
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + ptrdiff_t(m_offset));
        m_offset = 0;
    }
    m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
}

XPCFrameReader::Status XPCFrameReader::next(XPCFrame& frame, std::string* failureReason)
{
    size_t available = m_buffer.size() - m_offset;
    if (available < XPCFrame::headerSize)
        return Status::needMore;
    size_t length = 0;
    for (size_t index = 0; index < XPCFrame::headerSize; ++index)
        length = (length << 8) | m_buffer[m_offset + index];
    if (length > XPCFrame::sizeLimit) {
        if (failureReason)
            *failureReason = "a frame of " + std::to_string(length) + " bytes passes the limit";
        return Status::invalid;
    }
    // The subtraction cannot wrap, as the header is known to be in.
    if (available - XPCFrame::headerSize < length) {
        // Room for the whole frame at once, instead of growing by doubling as the bytes come.
        m_buffer.reserve(m_offset + XPCFrame::headerSize + length);
        return Status::needMore;
    }
    std::span<const uint8_t> payload(m_buffer.data() + m_offset + XPCFrame::headerSize, length);
    m_offset += XPCFrame::headerSize + length;
    // decode() copies the payload, so the frame stays valid when m_buffer later changes.
    std::optional<XPCFrame> decoded = XPCFrame::decode(payload, failureReason);
    if (!decoded)
        return Status::invalid;
    frame = std::move(*decoded);
    return Status::frame;
}

} // namespace platform
