#include "platform/xpc/XPCFrame.h"

#include "platform/foundation/PropertyList.h"

namespace platform {

namespace {

std::optional<XPCFrame> fail(std::string* failureReason, const char* reason)
{
    if (failureReason)
        *failureReason = reason;
    return std::nullopt;
}

}

std::optional<std::vector<uint8_t>> XPCFrame::encode(std::string* failureReason) const
{
    Value::Dictionary fields {
        { "kind", Value(static_cast<int64_t>(kind)) },
        { "sequence", Value(sequence) },
        { "arguments", Value(arguments) },
    };
    if (kind == Kind::message)
        fields.emplace("selector", Value(selector));
    auto payload = serializePlist(Value(std::move(fields)), PlistFormat::binary, failureReason);
    if (!payload)
        return std::nullopt;
    if (payload->size() > sizeLimit) {
        if (failureReason)
            *failureReason = "the frame of " + std::to_string(payload->size()) + " bytes passes the limit";
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(headerSize);
    uint32_t size = static_cast<uint32_t>(payload->size());
    for (size_t index = 0; index < headerSize; ++index)
        bytes[index] = static_cast<uint8_t>(size >> (8 * (headerSize - 1 - index)));
    bytes.insert(bytes.end(), payload->begin(), payload->end());
    return bytes;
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
