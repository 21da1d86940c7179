// A stand-in login item for the tests: records its start, then accepts connections on
// $XDG_RUNTIME_DIR/mach/<identifier> until it is killed. The identifier is the name of the bundle
// it lies in (<identifier>.app/Contents/MacOS/<program>).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

int main()
{
    namespace fs = std::filesystem;
    fs::path bundle = fs::read_symlink("/proc/self/exe").parent_path().parent_path().parent_path();
    const char* home = std::getenv("HOME");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!home || !runtime)
        return 2;
    std::ofstream(fs::path(home) / "service-starts", std::ios::app) << getpid() << std::endl;

    fs::path socketPath = fs::path(runtime) / "mach" / bundle.stem();
    mkdir(socketPath.parent_path().c_str(), 0700);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(listener, 16) != 0) {
        std::perror("bind");
        return 1;
    }
    std::printf("serving %s\n", socketPath.c_str());
    std::fflush(stdout);
    for (;;) {
        int connection = accept(listener, nullptr, nullptr);
        if (connection >= 0)
            close(connection);
    }
}
