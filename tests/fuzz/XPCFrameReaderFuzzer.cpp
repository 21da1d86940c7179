// Feeds arbitrary bytes, as a socket would deliver them, to the frame reader.

#include "platform/xpc/XPCFrameReader.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Inputs may be as large as the largest frame the reader takes, unless -max_len says otherwise.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    for (int index = 1; index < *argc; ++index) {
        if (std::strncmp((*argv)[index], "-max_len=", 9) == 0)
            return 0;
    }
    static std::string maxLength = "-max_len=" + std::to_string(platform::XPCFrame::headerSize + platform::XPCFrame::sizeLimit);
    static std::vector<char*> arguments((*argv), (*argv) + *argc);
    arguments.insert(arguments.begin() + 1, maxLength.data());
    arguments.push_back(nullptr);
    *argv = arguments.data();
    ++*argc;
    return 0;
}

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
