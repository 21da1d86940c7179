// Feeds arbitrary bytes, as a socket would deliver them, to the frame reader.

#include "platform/xpc/XPCFrameReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::XPCFrameReader reader;
    size_t half = size / 2;
    reader.append(std::span(data, half));
    platform::XPCFrame frame;
    while (reader.next(frame) == platform::XPCFrameReader::Status::frame) { }
    reader.append(std::span(data + half, size - half));
    while (reader.next(frame) == platform::XPCFrameReader::Status::frame) { }
    return 0;
}
