#include "platform/xpc/XPCFrame.h"

#include "platform/foundation/BinaryPlistWriter.h"
#include "platform/foundation/KeyedArchiver.h"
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
    if (kind == XPCFrame::Kind::message) {
        writer.addString("selector");
        writer.addString(selector);
    }
    writer.addString("sequence");
    writer.addUnsigned(sequence);
    writer.endContainer();
    std::optional<std::vector<uint8_t>> bytes = writer.finish(XPCFrame::headerSize, failureReason);
    if (!bytes)
        return std::nullopt;
    const size_t size = bytes->size() - XPCFrame::headerSize;
    if (size > XPCFrame::sizeLimit) {
        if (failureReason)
            *failureReason = "the frame of " + std::to_string(size) + " bytes passes the limit";
        return std::nullopt;
    }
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

std::optional<XPCFrame> XPCFrame::decode(std::span<const uint8_t> payload, std::string* failureReason)
{
    std::optional<Value> plist = parsePlist(payload, failureReason);
    if (!plist)
        return std::nullopt;
    const Value* kind = plist->find("kind");
    const Value* sequence = plist->find("sequence");
    const Value* arguments = plist->find("arguments");
    if (!kind || !kind->integerValue() || *kind->integerValue() < 0 || *kind->integerValue() > int64_t(Kind::accepted))
        return fail(failureReason, "the frame has no valid kind");
    if (!sequence || !sequence->unsignedValue())
        return fail(failureReason, "the frame has no valid sequence number");
    if (!arguments || !arguments->arrayValue())
        return fail(failureReason, "the frame has no arguments");
    XPCFrame frame;
    frame.kind = static_cast<Kind>(*kind->integerValue());
    frame.sequence = *sequence->unsignedValue();
    frame.arguments = *arguments->arrayValue();
    if (frame.kind == Kind::message) {
        const Value* selector = plist->find("selector");
        if (!selector || !selector->stringValue())
            return fail(failureReason, "the message has no selector");
        frame.selector = *selector->stringValue();
    }
    return frame;
}

} // namespace platform
