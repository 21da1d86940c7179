// The device request over a real socket against a raw AF_UNIX echo of a frame of the same size,
// and the keyed archiving of device lists against plain property-list work on the same archive.
// The round trips run twice: within this process (the service on its own threads) and between two
// processes (this program started again as the service), where they are also compared with a
// D-Bus method call of the same reply size through a private dbus-daemon the benchmark starts.

#include "bench/support/BaselineComparison.h"
#include "bench/xpc/DBusEcho.h"
#include "framework/model/FakeDevice.h"
#include "framework/xpc/ConnectionConfiguration.h"
#include "framework/xpc/DeviceObserverRemoteProxy.h"
#include "framework/xpc/RemoteInterfaces.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/PropertyList.h"
#include "platform/testsupport/ChildProcess.h"
#include "platform/testsupport/ScopedEnvironmentVariable.h"
#include "platform/testsupport/TemporaryDirectory.h"
#include "platform/xpc/XPCChannel.h"
#include "platform/xpc/XPCFrame.h"
#include "platform/xpc/XPCListener.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>

#include <filesystem>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace ampora;

// Levels equal the index and each third device charges: of 10 snapshots, those at 0, 3, 6 and 9.
ConcreteDeviceList snapshots(int count)
{
    ConcreteDeviceList devices;
    for (int index = 0; index < count; ++index) {
        devices.push_back(ConcreteDevice::create(*FakeDevice::create({ .identifier = "00-11-22-33-44-" + std::to_string(index),
            .deviceName = "Magic Keyboard " + std::to_string(index), .batteryPercentLevel = std::uint16_t(index), .isCharging = index % 3 == 0 })));
    }
    return devices;
}

// Both the listener's delegate and the object each connection serves. It has to be owned by a
// shared_ptr before a client connects, since shared_from_this() throws otherwise.
class Service final : public DeviceObserverRemote, public platform::XPCListenerDelegate, public std::enable_shared_from_this<Service> {
public:
    void devices(DevicesCompletionHandler completionHandler) override { completionHandler(m_devices, std::nullopt); }
    void checkForUpdates() override { }
    bool listenerShouldAcceptNewConnection(platform::XPCListener&, const std::shared_ptr<platform::XPCConnection>& connection) override
    {
        // The connection gets its served object before resume() starts it.
        configureServerConnection(*connection, shared_from_this());
        connection->resume();
        m_connections.push_back(connection);
        return true;
    }

private:
    // Built once, so a timed request does not pay for making snapshots. The count of 10 has to
    // agree with replyFrameSize() and the check in measureDeviceRequests().
    ConcreteDeviceList m_devices = snapshots(10);
    // Keeps the accepted connections alive as long as the service; none is removed earlier.
    std::vector<std::shared_ptr<platform::XPCConnection>> m_connections;
};

// The bytes of the reply to "devicesWithCompletionHandler:" with 10 snapshots.
size_t replyFrameSize()
{
    platform::XPCFrame frame;
    frame.kind = platform::XPCFrame::Kind::reply;
    frame.sequence = 1;
    // The two arguments mirror what Service::devices passes to its handler: the list and an absent
    // error.
    frame.arguments = { platform::KeyedArchiver::archive(RemoteInterfaces::archivedDevices(snapshots(10))), platform::KeyedArchiver::archive({}) };
    return frame.encode()->size();
}

// Times synchronous device requests on a new connection to the service.
void measureDeviceRequests(benchmark::State& state, const std::string& serviceName)
{
    auto connection = platform::XPCConnection::create(serviceName);
    configureClientConnection(*connection, nullptr);
    connection->resume();
    DeviceObserverRemoteProxy proxy(connection->synchronousRemoteObjectProxyWithErrorHandler([&](const platform::Error& error) {
        state.SkipWithError(error.localizedDescription().c_str());
    }));
    for (auto _ : state) {
        size_t count = 0;
        // The handler writes to a local by reference and count is read right after, which works
        // only because the proxy is synchronous. Count starts at 0 in each iteration, so a reply
        // without a list fails the check too.
        proxy.devices([&](std::optional<ConcreteDeviceList> devices, std::optional<platform::Error>) { count = devices ? devices->size() : 0; });
        if (count != 10)
            state.SkipWithError("the reply did not hold 10 snapshots");
    }
    connection->invalidate();
}

// The listener lives in this process, so the figure includes the socket and the archiving but no
// switch to another process.
void BM_DevicesRoundTrip(benchmark::State& state)
{
    platform::TemporaryDirectory runtime;
    // Declared after the directory and so destroyed before it: the variable does not outlast the
    // directory it names.
    platform::ScopedEnvironmentVariable variable("XDG_RUNTIME_DIR", runtime.path().string());
    auto service = std::make_shared<Service>();
    auto listener = platform::XPCListener::create("bench.devices");
    listener->setDelegate(service);
    listener->resume();
    measureDeviceRequests(state, "bench.devices");
    listener->invalidate();
}

// A write may take only part of the buffer, so the rest is sent in further turns. Size 0 succeeds
// at once.
bool writeAll(int fd, const uint8_t* bytes, size_t size)
{
    while (size) {
        ssize_t written = write(fd, bytes, size);
        if (written <= 0)
            return false;
        bytes += written;
        size -= size_t(written);
    }
    return true;
}

// A stream socket keeps no message boundaries: if 40 of 64 bytes arrive, the pointer moves on by
// 40 and the next read asks for 24. End of stream before the last byte gives false.
bool readAll(int fd, uint8_t* bytes, size_t size)
{
    while (size) {
        ssize_t got = read(fd, bytes, size);
        if (got <= 0)
            return false;
        bytes += got;
        size -= size_t(got);
    }
    return true;
}

// A small request goes out and a frame as large as the device reply comes back, as in the round trip.
void BM_RawEcho(benchmark::State& state)
{
    int fds[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
    const size_t size = replyFrameSize();
    // The thread owns neither descriptor; it gets a copy of fds[1], which stays open until after
    // the join.
    std::thread echo([fd = fds[1], size] {
        std::vector<uint8_t> request(64), reply(size, 1);
        while (readAll(fd, request.data(), request.size()) && writeAll(fd, reply.data(), reply.size())) { }
    });
    std::vector<uint8_t> request(64, 2), reply(size);
    for (auto _ : state) {
        writeAll(fds[0], request.data(), request.size());
        readAll(fds[0], reply.data(), reply.size());
    }
    state.counters["frame bytes"] = double(size);
    // Makes the echo thread's blocked read return 0, which ends its loop; without it the join
    // would wait forever.
    shutdown(fds[0], SHUT_RDWR);
    echo.join();
    close(fds[0]);
    close(fds[1]);
}

// The child's listener and the parent's connection both use this name, so they have to agree.
constexpr const char* devicesService = "bench.devices";
// Both ends of the two-process echo count on this size: a server waiting for more bytes than the
// client sends would leave both blocked.
constexpr size_t requestSize = 64;

// The link names the running binary, whatever the working directory or argv[0].
std::string benchProgram()
{
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

// This program started again with `arguments`, once it has printed "ready".
std::unique_ptr<platform::ChildProcess> startService(benchmark::State& state, std::vector<std::string> arguments)
{
    // Afterwards arguments[0] is the program and arguments[1] the role that main() looks at, which
    // is also what the error below names.
    arguments.insert(arguments.begin(), benchProgram());
    auto process = std::make_unique<platform::ChildProcess>(arguments);
    // Waiting for the line keeps the client from connecting before the service listens. After an
    // error here the caller's timing loop runs no iterations.
    if (process->readLine() != "ready")
        state.SkipWithError(("the service did not start: " + arguments[1]).c_str());
    return process;
}

// The service side of the two-process round trip: serves the device list until standard input closes.
int serveDevices()
{
    auto service = std::make_shared<Service>();
    auto listener = platform::XPCListener::create(devicesService);
    listener->setDelegate(service);
    listener->resume();
    std::printf("ready\n");
    // Standard output is fully buffered when it is a pipe, so without the flush the parent would
    // keep waiting for the line.
    std::fflush(stdout);
    char ignored;
    // This thread only waits: input is dropped, and end of file or an error ends the service.
    while (read(STDIN_FILENO, &ignored, 1) > 0) { }
    listener->invalidate();
    return 0;
}

void BM_DevicesRoundTripTwoProcesses(benchmark::State& state)
{
    platform::TemporaryDirectory runtime;
    platform::ScopedEnvironmentVariable variable("XDG_RUNTIME_DIR", runtime.path().string());
    // Started after the variable is set, so that the child can take over the same runtime
    // directory, and destroyed before the variable and the directory.
    auto service = startService(state, { "--serve-devices" });
    measureDeviceRequests(state, devicesService);
}

// The service side of the raw echo: one connection on a socket at `path`, a reply of `size` bytes
// for every request, until the client hangs up.
int serveEcho(const std::string& path, size_t size)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // Bounded by the size of sun_path, and terminated in any case.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    int listening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listening < 0 || bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listening, 1) != 0)
        return 1;
    // Comes after listen(), so the client may connect at once: the kernel queues it until accept()
    // takes it.
    std::printf("ready\n");
    std::fflush(stdout);
    int fd = accept(listening, nullptr, nullptr);
    std::vector<uint8_t> request(requestSize), reply(size, 1);
    // A failed accept() leaves fd at -1, which skips the loop.
    while (fd >= 0 && readAll(fd, request.data(), request.size()) && writeAll(fd, reply.data(), reply.size())) { }
    return 0;
}

void BM_RawEchoTwoProcesses(benchmark::State& state)
{
    platform::TemporaryDirectory runtime;
    const std::string path = (runtime.path() / "echo").string();
    const size_t size = replyFrameSize();
    auto service = startService(state, { "--serve-echo", path, std::to_string(size) });
    std::string reason;
    int fd = platform::XPCChannel::connectSocket(path, &reason);
    // Clearing the status flags makes the socket blocking. On a non-blocking one, readAll() would
    // take "no data yet" for a failure and return early.
    if (fd < 0 || fcntl(fd, F_SETFL, 0) != 0) {
        state.SkipWithError(reason.c_str());
        return;
    }
    std::vector<uint8_t> request(requestSize, 2), reply(size);
    for (auto _ : state) {
        writeAll(fd, request.data(), request.size());
        readAll(fd, reply.data(), reply.size());
    }
    state.counters["frame bytes"] = double(size);
    // The child's readAll() then meets end of stream and its loop ends.
    close(fd);
}

void BM_DBusRoundTrip(benchmark::State& state)
{
    platform::TemporaryDirectory runtime;
    // With --nofork the daemon stays the process started here, and --print-address=1 writes its
    // address to standard output once it is listening.
    platform::ChildProcess daemon({ "/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1",
        "--address=unix:path=" + (runtime.path() / "bus").string() });
    // The printed address is both the sign that the daemon is up and what the service and the
    // client connect to.
    auto address = daemon.readLine();
    if (!address) {
        state.SkipWithError("dbus-daemon did not start");
        return;
    }
    const size_t size = replyFrameSize();
    auto service = startService(state, { "--serve-dbus-echo", *address, std::to_string(size) });
    // Declared last, so it disconnects before the service and the daemon go away.
    ampora::bench::DBusEchoClient client(*address);
    for (auto _ : state) {
        // call() gives 0 on failure, which cannot equal the size of an encoded frame, so one
        // comparison covers errors and short replies.
        if (client.call() != size)
            state.SkipWithError("the D-Bus reply did not hold the device reply's bytes");
    }
    state.counters["reply bytes"] = double(size);
}

// The list is made outside the loop; each iteration goes from archivable objects to finished
// bytes.
void BM_ArchiveEncode(benchmark::State& state)
{
    auto list = RemoteInterfaces::archivedDevices(snapshots(100));
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::KeyedArchiver::archivedData(list));
}

// Starts from the finished archive and only serializes it, so the ratio to BM_ArchiveEncode shows
// what the keyed archiving adds.
void BM_PlistWrite(benchmark::State& state)
{
    auto archive = platform::KeyedArchiver::archive(RemoteInterfaces::archivedDevices(snapshots(100)));
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::serializePlist(archive, platform::PlistFormat::binary));
}

// Times the whole way back, from bytes through the unarchived objects to the device list. The
// check tests root before using it.
void BM_ArchiveDecode(benchmark::State& state)
{
    auto data = *platform::KeyedArchiver::archivedData(RemoteInterfaces::archivedDevices(snapshots(100)));
    for (auto _ : state) {
        auto root = platform::KeyedUnarchiver::unarchivedObject(RemoteInterfaces::deviceListClasses(), data);
        if (!root || RemoteInterfaces::devicesFromArchive(*root)->size() != 100)
            state.SkipWithError("decoding failed");
    }
}

// Parses the same bytes as BM_ArchiveDecode but stops at the property list, which leaves out
// rebuilding the objects.
void BM_PlistRead(benchmark::State& state)
{
    auto data = *platform::KeyedArchiver::archivedData(RemoteInterfaces::archivedDevices(snapshots(100)));
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::parsePlist(data));
}

// Wall-clock time, because a round trip is mostly spent waiting for another thread or process,
// which this thread's CPU time would miss.
BENCHMARK(BM_DevicesRoundTrip)->UseRealTime();
BENCHMARK(BM_RawEcho)->UseRealTime();
// The two-process figures run five times and report only aggregates, whose median the comparison
// uses.
BENCHMARK(BM_DevicesRoundTripTwoProcesses)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_RawEchoTwoProcesses)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_DBusRoundTrip)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ArchiveEncode);
BENCHMARK(BM_PlistWrite);
BENCHMARK(BM_ArchiveDecode);
BENCHMARK(BM_PlistRead);

}

int main(int argc, char** argv)
{
    // The role is settled before the benchmark library sees the arguments. Both echo roles need
    // argc 4: program, role, path or address, and reply size.
    const std::string role = argc > 1 ? argv[1] : "";
    if (role == "--serve-devices")
        return serveDevices();
    if (role == "--serve-echo" && argc == 4)
        return serveEcho(argv[2], std::stoul(argv[3]));
    if (role == "--serve-dbus-echo" && argc == 4)
        return ampora::bench::runDBusEchoService(argv[2], std::stoul(argv[3]));
    // Each pair is measured first, baseline second, and the names have to match the registered
    // functions. The two-process device request appears twice, against the raw echo and against
    // D-Bus.
    return ampora::bench::runComparingWithBaselines(argc, argv,
        { { "BM_DevicesRoundTrip", "BM_RawEcho" }, { "BM_DevicesRoundTripTwoProcesses", "BM_RawEchoTwoProcesses" },
            { "BM_DevicesRoundTripTwoProcesses", "BM_DBusRoundTrip" }, { "BM_DBusRoundTrip", "BM_RawEchoTwoProcesses" },
            { "BM_ArchiveEncode", "BM_PlistWrite" }, { "BM_ArchiveDecode", "BM_PlistRead" } });
}
