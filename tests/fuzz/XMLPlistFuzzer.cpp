// Feeds arbitrary bytes to the XML property-list reader (never the binary one: a "bplist" header
// is taken away), and writes back and reads again whatever it accepts.

#include "platform/foundation/PropertyList.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (text.starts_with("bplist"))
        text.remove_prefix(1);
    auto value = platform::parsePlist(text);
    if (!value)
        return 0;
    // Whatever the reader accepts can be stored again in either format and reads back the same.
    for (auto format : { platform::PlistFormat::binary, platform::PlistFormat::xml }) {
        auto bytes = platform::serializePlist(*value, format);
        if (!bytes)
            __builtin_trap();
        auto again = platform::parsePlist(std::span<const uint8_t>(*bytes));
        if (!again || !(*again == *value || value->description() == again->description()))
            __builtin_trap();
    }
    return 0;
}
