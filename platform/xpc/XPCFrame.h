#pragma once

#include "platform/foundation/ArchiveObject.h"
#include "platform/foundation/BinaryPlistView.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One unit on a connection's socket: a 4-byte big-endian length, then that many bytes of binary
// property list, a dictionary with "kind", "selector" (messages), "sequence" and "arguments"
// (an array of keyed archives, one per argument). The length is at most sizeLimit.
//
// Kinds: a message (its sequence is 0 when it expects no reply); the reply to the message with
// that sequence; "noReply", sent when the receiver dropped a message's reply block without
// calling it; "accepted", sent once by the accepting side when it resumes the connection, so that
// a client can tell a refused connection from one that worked and was then interrupted.
struct XPCFrame {
    enum class Kind : int64_t { message = 0, reply = 1, noReply = 2, accepted = 3 };
    static constexpr size_t headerSize = 4;
    static constexpr size_t sizeLimit = 8 << 20;

    // The arguments of a frame read by decode(): each one's archive, read where it lies in a copy
    // of the payload.
    class ReceivedArguments {
    public:
        ReceivedArguments(std::span<const uint8_t> payload, std::string* failureReason);
        ReceivedArguments(const ReceivedArguments&) = delete;
        ReceivedArguments& operator=(const ReceivedArguments&) = delete;

        size_t count() const { return m_archives.size(); }
        // The argument at `index` < count(), decoded with the classes allowed there.
        std::optional<ArchiveObject> unarchive(size_t index, const ArchiveClassSet& classes, Error* error) const;

    private:
        friend struct XPCFrame;
        std::vector<uint8_t> m_payload;
        // An XML payload, written as binary.
        std::vector<uint8_t> m_converted;
        std::optional<BinaryPlistView> m_list;
        std::vector<BinaryPlistView::Object> m_archives;
    };

    Kind kind = Kind::message;
    std::string selector;
    uint64_t sequence = 0;
    // What encode() writes: each argument's keyed archive as a property-list value.
    Value::Array arguments;
    // What decode() read, instead of `arguments`.
    std::shared_ptr<const ReceivedArguments> received;

    size_t argumentCount() const { return received ? received->count() : arguments.size(); }
    // Each argument's archive as a property-list value, read or to be written.
    Value::Array argumentValues() const;

    // The prefixed bytes; nullopt with a reason when the frame cannot be written or passes the limit.
    std::optional<std::vector<uint8_t>> encode(std::string* failureReason = nullptr) const;
    // The prefixed bytes of a frame whose arguments are the keyed archives of `objects`, archived
    // straight into the frame: the bytes of encode() on a frame holding KeyedArchiver::archive of
    // each, without building them.
    static std::optional<std::vector<uint8_t>> encodeArchiving(Kind, std::string_view selector, uint64_t sequence,
        std::span<const ArchiveObject> objects, std::string* failureReason = nullptr);
    // The frame in one payload (the bytes after the length); nullopt with a reason when the bytes
    // are not a frame. Payloads are outside input: any bytes give a frame or a reason.
    static std::optional<XPCFrame> decode(std::span<const uint8_t> payload, std::string* failureReason = nullptr);
};

} // namespace platform
