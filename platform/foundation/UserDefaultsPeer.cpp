// A second process on a user-defaults suite, driven by the tests and the settings benchmark.
//
//   UserDefaultsPeer write <group> <key> <count>      sets the key to 1 ... count, one write each
//   UserDefaultsPeer parse <path>                     parses the file until standard input closes,
//                                                     then prints "reads=<n> failures=<n>"
//   UserDefaultsPeer write-on-request <group> <key>   prints "ready"; for every input line writes
//                                                     the next integer and prints the monotonic
//                                                     clock (ns) before and after the write
//   UserDefaultsPeer set-bool <group> <key> <0|1>     one write

#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"

#include <cstdio>
#include <ctime>
#include <iostream>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

long long monotonicNanoseconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

bool inputClosed()
{
    pollfd polled { STDIN_FILENO, POLLIN, 0 };
    if (::poll(&polled, 1, 0) <= 0)
        return false;
    char byte;
    return ::read(STDIN_FILENO, &byte, 1) <= 0;
}

int parseUntilInputCloses(const std::string& path)
{
    long reads = 0, failures = 0;
    while (!inputClosed()) {
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0)
            continue;
        std::string reason;
        auto value = platform::readPlistFile(path, &reason);
        ++reads;
        if (!value || !value->dictionaryValue()) {
            ++failures;
            std::fprintf(stderr, "parse failed: %s\n", reason.c_str());
        }
    }
    std::printf("reads=%ld failures=%ld\n", reads, failures);
    return 0;
}

}

int main(int argc, char** argv)
{
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "parse" && argc == 3)
        return parseUntilInputCloses(argv[2]);
    if (argc < 4)
        return 2;
    auto defaults = platform::UserDefaults::createWithAppGroup(argv[2]);
    if (!defaults)
        return 3;
    std::string key = argv[3];
    if (command == "write" && argc == 5) {
        int count = std::stoi(argv[4]);
        for (int value = 1; value <= count; ++value)
            defaults->setInteger(value, key);
        return defaults->synchronize() ? 0 : 1;
    }
    if (command == "set-bool" && argc == 5) {
        defaults->setBool(std::string(argv[4]) == "1", key);
        return defaults->synchronize() ? 0 : 1;
    }
    if (command == "write-on-request") {
        std::cout << "ready" << std::endl;
        std::string line;
        for (int64_t value = 1; std::getline(std::cin, line); ++value) {
            long long before = monotonicNanoseconds();
            defaults->setInteger(value, key);
            long long after = monotonicNanoseconds();
            std::cout << before << ' ' << after << std::endl;
        }
        return 0;
    }
    return 2;
}
