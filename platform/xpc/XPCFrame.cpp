/*
 * Writes frames as length-prefixed binary property lists and reads them back. Both encode
 * functions go through encodeFrame and differ only in how they fill the array of arguments: from
 * property-list values, or by archiving objects straight into the writer. Decoding checks the
 * fields around the arguments but leaves the archives unopened; they stay with a copy of the
 * payload in a shared ReceivedArguments, until unarchive() is called with the classes allowed for
 * one of them.
 */
#include "platform/xpc/XPCFrame.h"

#include "platform/foundation/BinaryPlistWriter.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/PropertyList.h"

namespace platform {

namespace {

std::optional<XPCFrame> fail(std::string* failureReason, const char* reason)
{
    if (failureReason)
        *failureReason = reason;
    return std::nullopt;
}

// The frame's dictionary, its keys in byte order; `addArguments` writes the elements of "arguments".
template <typename AddArguments>
std::optional<std::vector<uint8_t>> encodeFrame(XPCFrame::Kind kind, std::string_view selector, uint64_t sequence,
    AddArguments addArguments, std::string* failureReason)
{
    BinaryPlistWriter writer(plistDepthLimit);
    writer.beginDictionary();
    writer.addString("arguments");
    writer.beginArray();
    addArguments(writer);
    writer.endContainer();
    writer.addString("kind");
    writer.addInteger(static_cast<int64_t>(kind));
    // The selector is written for messages alone; decode() demands it for that kind and does not
    // look for it in the others.
    if (kind == XPCFrame::Kind::message) {
        writer.addString("selector");
        writer.addString(selector);
    }
    writer.addString("sequence");
    // Unsigned, because a sequence may use all 64 bits: UINT64_MAX does not fit an int64_t.
    writer.addUnsigned(sequence);
    writer.endContainer();
    // The first headerSize bytes of the result are room for the length, filled in below without
    // moving the body.
    std::optional<std::vector<uint8_t>> bytes = writer.finish(XPCFrame::headerSize, failureReason);
    if (!bytes)
        return std::nullopt;
    const size_t size = bytes->size() - XPCFrame::headerSize;
    if (size > XPCFrame::sizeLimit) {
        if (failureReason)
            *failureReason = "the frame of " + std::to_string(size) + " bytes passes the limit";
        return std::nullopt;
    }
    // Highest byte first: a size of 300 (0x12c) becomes 00 00 01 2c.
    for (size_t index = 0; index < XPCFrame::headerSize; ++index)
        (*bytes)[index] = static_cast<uint8_t>(size >> (8 * (XPCFrame::headerSize - 1 - index)));
    return bytes;
}

} // namespace

std::optional<std::vector<uint8_t>> XPCFrame::encode(std::string* failureReason) const
{
    return encodeFrame(kind, selector, sequence, [this](BinaryPlistWriter& writer) {
        for (const Value& argument : arguments)
            writer.add(argument);
    }, failureReason);
}

std::optional<std::vector<uint8_t>> XPCFrame::encodeArchiving(Kind kind, std::string_view selector, uint64_t sequence,
    std::span<const ArchiveObject> objects, std::string* failureReason)
{
    return encodeFrame(kind, selector, sequence, [objects](BinaryPlistWriter& writer) {
        for (const ArchiveObject& object : objects)
            KeyedArchiver::writeArchive(object, writer);
    }, failureReason);
}

// The view reads bytes held by m_payload or m_converted, so both must stay declared before m_list,
// and copying is disabled. If the bytes are no property list, m_list stays empty and decode()
// gives up.
XPCFrame::ReceivedArguments::ReceivedArguments(std::span<const uint8_t> payload, std::string* failureReason)
    : m_payload(payload.begin(), payload.end())
    , m_list(viewPlist(m_payload, m_converted, failureReason))
{
}

// Neither m_list nor `index` is checked here: decode() hands out only objects with a list, and the
// caller keeps `index` below count().
std::optional<ArchiveObject> XPCFrame::ReceivedArguments::unarchive(size_t index, const ArchiveClassSet& classes, Error* error) const
{
    return KeyedUnarchiver::unarchivedObject(classes, *m_list, m_archives[index], error);
}

// decode() leaves `arguments` empty, so the values of a received frame are built anew from the
// view on each call.
Value::Array XPCFrame::argumentValues() const
{
    if (!received)
        return arguments;
    Value::Array values;
    for (BinaryPlistView::Object archive : received->m_archives)
        values.push_back(received->m_list->value(archive));
    return values;
}

std::optional<XPCFrame> XPCFrame::decode(std::span<const uint8_t> payload, std::string* failureReason)
{
    // Shared, so that copies of the frame use one payload and the view's bytes stay in place.
    auto received = std::make_shared<ReceivedArguments>(payload, failureReason);
    if (!received->m_list)
        return std::nullopt;
    const BinaryPlistView& list = *received->m_list;
    const std::optional<BinaryPlistView::Object> kind = list.find(list.root(), "kind");
    const std::optional<BinaryPlistView::Object> sequence = list.find(list.root(), "sequence");
    const std::optional<BinaryPlistView::Object> arguments = list.find(list.root(), "arguments");
    const std::optional<int64_t> kindNumber = kind ? list.integerValue(*kind) : std::nullopt;
    // Checked before the cast to Kind. The upper bound is the last enumerator, so a kind added
    // after `accepted` must move it.
    if (!kindNumber || *kindNumber < 0 || *kindNumber > int64_t(Kind::accepted))
        return fail(failureReason, "the frame has no valid kind");
    if (!sequence || !list.unsignedValue(*sequence))
        return fail(failureReason, "the frame has no valid sequence number");
    if (!arguments || list.type(*arguments) != Value::Type::array)
        return fail(failureReason, "the frame has no arguments");
    XPCFrame frame;
    frame.kind = static_cast<Kind>(*kindNumber);
    frame.sequence = *list.unsignedValue(*sequence);
    for (size_t index = 0; index < list.count(*arguments); ++index)
        received->m_archives.push_back(list.element(*arguments, index));
    if (frame.kind == Kind::message) {
        const std::optional<BinaryPlistView::Object> selector = list.find(list.root(), "selector");
        std::optional<std::string> text = selector ? list.text(*selector) : std::nullopt;
        if (!text)
            return fail(failureReason, "the message has no selector");
        frame.selector = std::move(*text);
    }
    frame.received = std::move(received);
    return frame;
}

} // namespace platform
