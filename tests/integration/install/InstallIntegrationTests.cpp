/*
 * Installs the build tree into temporary folders and checks the result with the system's own
 * tools, then does the same for the Debian package made from that build tree. Free functions run a
 * program and turn its text into lists, maps and sizes, and the tests compare those with what the
 * build laid out. Two tests rename the prefix after installing, so a path fixed at install time
 * shows up as a missing library or a wrong entry. The helper test depends on order: environment
 * first, then the helper, its socket, a client from the bundle, one from outside, and the shutdown
 * before the log is counted.
 */
#include "platform/appkit/XcbLibrary.h"
#include "platform/foundation/PropertyList.h"
#include "platform/testsupport/ChildProcess.h"
#include "platform/testsupport/ScopedEnvironmentVariable.h"
#include "platform/testsupport/TemporaryDirectory.h"

#include <algorithm>
#include <dlfcn.h>
#include <filesystem>
#include <link.h>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Both paths must stay relative: joined to a bundle folder with `/`, an absolute path would
// replace the folder instead of extending it.
const fs::path helperInBundle = "Contents/Library/LoginItems/app.ampora.Ampora.Helper.app/Contents/MacOS/AmporaHelper";
const fs::path mainProgramInBundle = "Contents/MacOS/Ampora";

// The status is -1 when no exit status could be had, so a comparison with 0 fails. The text ends
// each line with a newline, the last one too.
struct Output {
    int status;
    std::string text;
};

// Runs a program to its end; its output and errors together.
Output run(const std::vector<std::string>& arguments)
{
    // The shell is there to merge the two streams. The program becomes `$0` and its arguments
    // `$@`, both quoted, so a path such as "first prefix" arrives as one argument and a `$` in it
    // is not expanded.
    std::vector<std::string> shell { "/bin/sh", "-c", "\"$0\" \"$@\" 2>&1" };
    shell.insert(shell.end(), arguments.begin(), arguments.end());
    platform::ChildProcess process(shell);
    process.closeInput();
    std::string text;
    // The limit holds for each line, not for the whole run, so a long install may take longer in
    // total as long as it keeps printing.
    while (auto line = process.readLine(150s))
        text += *line + "\n";
    return { process.waitForExit(10s).value_or(-1), text };
}

// Empty lines inside the text are kept, but a newline at the very end adds no empty line after it.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        result.push_back(line);
    return result;
}

// A file that cannot be opened gives an empty string rather than an error. The callers build on
// this: it is then no ELF file, has no desktop entry values and has a PNG size of 0 by 0.
std::string contents(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Every file and link under `root`, relative to it.
std::set<std::string> filesUnder(const fs::path& root)
{
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // `is_directory` follows links, so a link to a directory needs the second test to be
        // counted. Plain directories are left out, and so an empty one makes no difference when
        // two trees are compared.
        if (!entry.is_directory() || entry.is_symlink())
            files.insert(fs::relative(entry.path(), root).string());
    }
    return files;
}

bool isElf(const fs::path& path)
{
    // The literal is split because a hex escape takes in every hex digit after it, and the E of
    // ELF is one.
    return !fs::is_symlink(path) && fs::is_regular_file(path) && contents(path).starts_with("\x7f" "ELF");
}

std::vector<fs::path> elfFilesUnder(const fs::path& root)
{
    std::vector<fs::path> files;
    for (const auto& file : filesUnder(root)) {
        if (isElf(root / file))
            files.push_back(root / file);
    }
    return files;
}

// The values of the dynamic section's entries of one kind ("NEEDED", "RUNPATH", "RPATH").
std::vector<std::string> dynamicEntries(const fs::path& elf, const std::string& kind)
{
    std::vector<std::string> values;
    // A line such as `0x0000000000000001 (NEEDED) Shared library: [libc.so.6]` gives `libc.so.6`.
    // A run path with several folders stays one string with colons in it.
    for (const auto& line : lines(run({ "readelf", "-d", "-W", elf.string() }).text)) {
        if (line.find("(" + kind + ")") == std::string::npos)
            continue;
        auto open = line.find('['), close = line.rfind(']');
        if (open != std::string::npos && close > open)
            values.push_back(line.substr(open + 1, close - open - 1));
    }
    return values;
}

// Where the dynamic linker finds each library the program needs ("not found" when it does not).
std::map<std::string, std::string> resolvedLibraries(const fs::path& elf)
{
    std::map<std::string, std::string> libraries;
    for (const auto& line : lines(run({ "ldd", elf.string() }).text)) {
        auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos)
            continue;
        // "name => path (address)", or "path (address)" for the dynamic linker itself.
        auto arrow = line.find(" => ");
        // `libz.so.1 => /lib/libz.so.1 (0x7f...)` gives the name `libz.so.1` and the target
        // `/lib/libz.so.1`. `libz.so.1 => not found` has no " (", so the target is the whole rest,
        // "not found". Without an arrow the file name of the path serves as the name, which
        // matches how a NEEDED entry spells it.
        auto target = line.substr(arrow == std::string::npos ? start : arrow + 4);
        target = target.substr(0, target.find(" ("));
        auto name = arrow == std::string::npos ? fs::path(target).filename().string() : line.substr(start, arrow - start);
        libraries[name] = target;
    }
    return libraries;
}

// The PNG's pixel size from its header.
std::pair<int, int> pngSize(const fs::path& path)
{
    auto data = contents(path);
    // The width and height are the four-byte numbers at 16 and 20, after the signature and the
    // length and type of the first chunk, so 24 bytes must be there. The 0 by 0 result equals no
    // expected icon size.
    if (data.size() < 24 || !data.starts_with("\x89PNG"))
        return { 0, 0 };
    auto number = [&](size_t at) {
        // The most significant byte comes first: 00 00 01 00 is 256. The casts matter where `char`
        // is signed, since the byte 80 of a width of 128 would otherwise count as -128.
        return (static_cast<unsigned char>(data[at]) << 24) | (static_cast<unsigned char>(data[at + 1]) << 16)
            | (static_cast<unsigned char>(data[at + 2]) << 8) | static_cast<unsigned char>(data[at + 3]);
    };
    return { number(16), number(20) };
}

// Returns the first match as it stands in the file, with its escapes and quotes, or an empty
// string when the key or the file is missing.
std::string desktopEntryValue(const fs::path& entry, const std::string& key)
{
    for (const auto& line : lines(contents(entry))) {
        if (line.starts_with(key + "="))
            return line.substr(key.size() + 1);
    }
    return {};
}

// A failed assertion leaves just this function, so callers wrap the call in
// `ASSERT_NO_FATAL_FAILURE` to stop as well.
void install(const fs::path& prefix)
{
    auto output = run({ AMPORA_CMAKE, "--install", AMPORA_BUILD_TREE, "--prefix", prefix.string() });
    ASSERT_EQ(output.status, 0) << output.text;
}

// googletest builds a new fixture object for each test, so each one installs into a folder of its
// own.
class InstalledTree : public testing::Test {
protected:
    platform::TemporaryDirectory m_folder;
};

// What the build lays out is what the install lays out, and every program finds the framework
// inside the tree wherever the tree is moved.
TEST_F(InstalledTree, HoldsTheWholeBundleTreeAndMovesAsAWhole)
{
    const fs::path prefix = m_folder.path() / "first prefix";
    ASSERT_NO_FATAL_FAILURE(install(prefix));
    const fs::path bundle = prefix / AMPORA_INSTALLED_BUNDLE;
    auto installed = filesUnder(bundle);
    for (const char* file : { "Contents/Info.plist", "Contents/MacOS/Ampora",
             "Contents/Frameworks/AmporaKit.framework/libAmporaKit.so",
             "Contents/Library/LoginItems/app.ampora.Ampora.Helper.app/Contents/Info.plist",
             "Contents/Library/LoginItems/app.ampora.Ampora.Helper.app/Contents/MacOS/AmporaHelper" })
        EXPECT_TRUE(installed.contains(file)) << file;
    EXPECT_EQ(installed, filesUnder(AMPORA_APP_BUNDLE));

    const auto elves = elfFilesUnder(bundle);
    // The program, the helper and the framework library make three. Without this check an empty
    // list would let the loop below pass without testing anything.
    EXPECT_GE(elves.size(), 3u);
    for (const auto& elf : elves) {
        SCOPED_TRACE(elf);
        EXPECT_TRUE(dynamicEntries(elf, "RPATH").empty());
        // The dynamic linker replaces `$ORIGIN` with the folder of the file itself, so the path
        // moves along with the tree. A colon would mean a second folder, which might lie outside
        // it.
        for (const auto& runPath : dynamicEntries(elf, "RUNPATH"))
            EXPECT_TRUE(runPath.starts_with("$ORIGIN/") && runPath.find(':') == std::string::npos) << runPath;
    }

    const fs::path moved = m_folder.path() / "moved";
    fs::rename(prefix, moved);
    // The names were collected before the move but are relative to the bundle, so they hold for
    // the new place too.
    for (const auto& file : installed) {
        const fs::path elf = moved / AMPORA_INSTALLED_BUNDLE / file;
        if (!isElf(elf))
            continue;
        SCOPED_TRACE(elf);
        for (const auto& [library, path] : resolvedLibraries(elf)) {
            EXPECT_NE(path, "not found") << library;
            if (library == "libAmporaKit.so") {
                // The linker may report a path with `..` in it, from a run path relative to
                // `$ORIGIN`; both sides are made canonical before they are compared.
                EXPECT_EQ(fs::canonical(path), fs::canonical(moved / AMPORA_INSTALLED_BUNDLE / "Contents/Frameworks/AmporaKit.framework/libAmporaKit.so"));
            }
        }
    }
}

// A prefix with characters that an Exec key must escape still opens the installed program.
TEST_F(InstalledTree, DesktopEntryIsValidAndOpensTheInstalledApplicationWithOurIcon)
{
    const fs::path prefix = m_folder.path() / "Ampora 100% $x";
    ASSERT_NO_FATAL_FAILURE(install(prefix));
    const fs::path entry = prefix / "share/applications/app.ampora.Ampora.desktop";
    ASSERT_TRUE(fs::exists(entry));
    auto validation = run({ "desktop-file-validate", entry.string() });
    EXPECT_EQ(validation.status, 0) << validation.text;
    // The validator can print warnings and still exit with 0, so its output must be empty too.
    EXPECT_EQ(validation.text, "");

    // The value as written in the file: `%` is doubled because it starts a field code, and `$`
    // takes a backslash inside quotes, which is itself doubled by the escaping of string values.
    // The C++ literal doubles both again, so four backslashes here are two in the file.
    const std::string program = (m_folder.path() / "Ampora 100%% \\\\$x" / AMPORA_INSTALLED_BUNDLE / mainProgramInBundle).string();
    EXPECT_EQ(desktopEntryValue(entry, "Exec"), "\"" + program + "\"");
    EXPECT_TRUE(fs::is_regular_file(prefix / AMPORA_INSTALLED_BUNDLE / mainProgramInBundle));

    const std::string icon = desktopEntryValue(entry, "Icon");
    EXPECT_EQ(icon, "app.ampora.Ampora");
    for (int pixels : { 16, 22, 24, 32, 48, 64, 128, 256, 512 }) {
        SCOPED_TRACE(pixels);
        const std::string size = std::to_string(pixels) + "x" + std::to_string(pixels);
        EXPECT_EQ(pngSize(prefix / "share/icons/hicolor" / size / "apps" / (icon + ".png")), std::make_pair(pixels, pixels));
    }
}

// Only the level varies. The serial number stays the same, so successive steps describe one
// battery, and with a maximum of 100 the level is a percentage.
platform::Value battery(int level)
{
    return platform::Value::Dictionary {
        { "Name", "BAT0" }, { "Type", "InternalBattery" }, { "Is Present", true },
        { "Current Capacity", level }, { "Max Capacity", 100 }, { "Is Charging", false }, { "Is Charged", false },
        { "Power Source State", "Battery Power" }, { "Hardware Serial Number", "SIM-BAT" },
    };
}

// A battery that loses a percent every second, so that the helper pushes a list each second.
platform::Value drainingWorld()
{
    platform::Value::Array steps;
    // Step 0 has a level of 90 and step 59 one of 31.
    for (int second = 0; second < 60; ++second)
        steps.push_back(platform::Value::Dictionary { { "at", second }, { "state", platform::Value::Array { battery(90 - second) } } });
    return platform::Value::Dictionary { { "powerSources", steps } };
}

// The installed helper, moved with its tree, in a private home: a program of the installed bundle
// registers the login item and is served; the same kind of client outside the bundle is refused.
TEST_F(InstalledTree, HelperServesAProgramOfTheInstalledBundleAndRefusesOneOutside)
{
    ASSERT_NO_FATAL_FAILURE(install(m_folder.path() / "prefix"));
    fs::rename(m_folder.path() / "prefix", m_folder.path() / "moved");
    const fs::path bundle = m_folder.path() / "moved" / AMPORA_INSTALLED_BUNDLE;
    const fs::path home = m_folder.path() / "home", runtime = m_folder.path() / "runtime", world = m_folder.path() / "world.plist";
    fs::create_directories(home);
    fs::create_directories(runtime);
    // The XDG rules want the runtime directory open to its owner alone.
    fs::permissions(runtime, fs::perms::owner_all);
    ASSERT_TRUE(platform::writePlistFile(world.string(), drainingWorld(), platform::PlistFormat::xml));
    // Set before the first child starts, so that the helper and both clients inherit the same
    // values. With `XDG_CONFIG_HOME` unset the configuration folder falls back to `.config` in the
    // private home, where the autostart entry is looked for below.
    platform::ScopedEnvironmentVariable homeVariable("HOME", home.string());
    platform::ScopedEnvironmentVariable runtimeVariable("XDG_RUNTIME_DIR", runtime.string());
    platform::ScopedEnvironmentVariable configVariable("XDG_CONFIG_HOME", std::nullopt);
    platform::ScopedEnvironmentVariable stateVariable("XDG_STATE_HOME", std::nullopt);
    platform::ScopedEnvironmentVariable worldVariable("DEVICE_WORLD_FILE", world.string());
    platform::ScopedEnvironmentVariable busVariable("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    platform::ScopedEnvironmentVariable displayVariable("DISPLAY", std::nullopt);
    platform::ScopedEnvironmentVariable debugVariable("PLATFORM_LOG_DEBUG", "1");

    // The shell prints the helper's process identifier, then its log.
    platform::ChildProcess helper({ "/bin/sh", "-c", "\"$0\" 2>&1 & echo $!; wait $!", (bundle / helperInBundle).string() });
    const int pid = std::stoi(helper.readLine().value_or("0"));
    // Guards the `kill` at the end as well: a process identifier of 0 would signal the whole
    // process group of the test.
    ASSERT_GT(pid, 0);
    std::vector<std::string> helperLines;
    const fs::path socket = runtime / "mach/app.ampora.Ampora.Helper";
    // The socket's appearance shows that the helper can be reached. Reading with a short limit
    // serves as the pause between checks and keeps the early log lines for the counts at the end.
    for (auto deadline = std::chrono::steady_clock::now() + 30s; !fs::exists(socket) && std::chrono::steady_clock::now() < deadline;) {
        if (auto line = helper.readLine(20ms))
            helperLines.push_back(*line);
    }
    ASSERT_TRUE(fs::exists(socket)) << testing::PrintToString(helperLines);

    // Ended before the helper, so that it does not start a helper of its own when its connection goes.
    auto inside = std::make_unique<platform::ChildProcess>(std::vector<std::string> { (bundle / "Contents/MacOS/ampora-devices").string() });
    auto served = inside->readLine(30s);
    ASSERT_TRUE(served);
    EXPECT_NE(served->find(" devices: "), std::string::npos) << *served;
    EXPECT_NE(served->find("%"), std::string::npos) << *served;
    const fs::path autostart = home / ".config/autostart/app.ampora.Ampora.Helper.desktop";
    EXPECT_EQ(desktopEntryValue(autostart, "Exec"), "\"" + (bundle / helperInBundle).string() + "\"");

    platform::ChildProcess outside({ HELPER_TEST_CLIENT });
    std::vector<std::string> refused;
    // The client stays in its run loop after it has been refused, so the loop ends at
    // "invalidated" instead of waiting for the output to close.
    while (auto line = outside.readLine(10s)) {
        refused.push_back(*line);
        if (*line == "invalidated")
            break;
    }
    ASSERT_FALSE(refused.empty());
    EXPECT_EQ(refused.back(), "invalidated");
    for (const auto& line : refused)
        EXPECT_FALSE(line.starts_with("devices") || line.starts_with("update")) << line;

    inside.reset();
    // The signal goes to the helper itself, not to the shell around it. The shell's `wait` then
    // returns and the output ends, so the loop below gathers the rest of the log before anything
    // is counted.
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    while (auto line = helper.readLine(30s))
        helperLines.push_back(*line);
    // Counts lines that contain the text, not occurrences of it.
    auto count = [&](const std::string& text) {
        return std::count_if(helperLines.begin(), helperLines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    EXPECT_GE(count("did accept new connection"), 1);
    EXPECT_EQ(count("refusing connection"), 1);
}

// Package names in a Depends field, without versions or alternatives' separators.
std::set<std::string> dependedOnPackages(const std::string& depends)
{
    std::set<std::string> packages;
    std::string name;
    bool inName = true;
    // The added comma flushes the last name. "libc6 (>= 2.34), libxcb1 | libx" gives libc6,
    // libxcb1 and libx, so each alternative counts as declared.
    for (char character : depends + ",") {
        if (character == ',' || character == '|') {
            if (!name.empty())
                packages.insert(name);
            name.clear();
            inName = true;
        } else if (character == ' ' || character == '(') {
            // A space before a name changes nothing, while a space or parenthesis after one ends
            // it: what follows, such as ">= 2.34)", is skipped up to the next separator.
            inName = inName && name.empty();
        } else if (inName) {
            name += character;
        }
    }
    return packages;
}

// Where the dynamic linker finds the library of `soname`; empty when it finds none.
std::string openedLibraryPath(const char* soname)
{
    void* library = ::dlopen(soname, RTLD_LAZY | RTLD_LOCAL);
    link_map* map = nullptr;
    // The path is copied into the string before `dlclose`, because the link map may go away with
    // the library.
    std::string path = library && ::dlinfo(library, RTLD_DI_LINKMAP, &map) == 0 && map ? map->l_name : "";
    if (library)
        ::dlclose(library);
    return path;
}

// The Debian package that cpack makes from this build tree (what `cpack --preset release` does for
// the release build): unpacked, it holds what an install under /usr holds, and it depends on the
// package of every library that a program links, and of the X client libraries that it opens.
TEST(DebianPackage, HoldsTheInstalledTreeAndDependsOnEveryLinkedOrOpenedLibrary)
{
    platform::TemporaryDirectory folder;
    auto made = run({ AMPORA_CPACK, "--config", std::string(AMPORA_BUILD_TREE) + "/CPackConfig.cmake", "-B", (folder.path() / "out").string() });
    ASSERT_EQ(made.status, 0) << made.text;
    std::vector<fs::path> packages;
    // Looks at the top level of the output folder alone, not into folders that cpack may leave
    // beside the package.
    for (const auto& entry : fs::directory_iterator(folder.path() / "out")) {
        if (entry.path().extension() == ".deb")
            packages.push_back(entry.path());
    }
    ASSERT_EQ(packages.size(), 1u) << made.text;
    const fs::path package = packages.front();
    EXPECT_TRUE(package.filename().string().starts_with("ampora_")) << package;

    const fs::path root = folder.path() / "root";
    auto unpacked = run({ "dpkg-deb", "-x", package.string(), root.string() });
    ASSERT_EQ(unpacked.status, 0) << unpacked.text;
    ASSERT_NO_FATAL_FAILURE(install(folder.path() / "usr"));
    EXPECT_EQ(filesUnder(root / "usr"), filesUnder(folder.path() / "usr"));
    // The entry must name the final place under /usr, although the package is unpacked in a
    // temporary folder here.
    EXPECT_EQ(desktopEntryValue(root / "usr/share/applications/app.ampora.Ampora.desktop", "Exec"),
        "\"/usr/" + (fs::path(AMPORA_INSTALLED_BUNDLE) / mainProgramInBundle).string() + "\"");

    auto depends = run({ "dpkg-deb", "-f", package.string(), "Depends" });
    ASSERT_EQ(depends.status, 0) << depends.text;
    // Cut at the newline, which would otherwise become part of the last package name.
    const auto declared = dependedOnPackages(depends.text.substr(0, depends.text.find('\n')));

    // Every library a program of the package needs, found where the dynamic linker finds it.
    std::map<std::string, std::string> outsideLibraries;
    const auto elves = elfFilesUnder(root);
    ASSERT_GE(elves.size(), 3u);
    for (const auto& elf : elves) {
        auto resolved = resolvedLibraries(elf);
        // `ldd` also lists what the libraries themselves need; the NEEDED entries narrow this to
        // what the file links directly.
        for (const auto& library : dynamicEntries(elf, "NEEDED")) {
            ASSERT_TRUE(resolved.contains(library) && resolved[library] != "not found") << elf << " " << library;
            const fs::path path = fs::canonical(resolved[library]);
            // A library inside the unpacked tree comes with the package itself and needs no
            // dependency.
            if (path.string().starts_with(fs::canonical(root).string()))
                continue;
            outsideLibraries[library] = resolved[library];
        }
    }
    ASSERT_FALSE(outsideLibraries.empty());
    const platform::XcbLibrary::Sonames opened;
    // Libraries opened at run time leave no NEEDED entry, so they are added by name.
    for (const char* soname : { opened.xcb, opened.randr, opened.xkb, opened.xkbcommon, opened.xkbcommonX11 }) {
        outsideLibraries[soname] = openedLibraryPath(soname);
        ASSERT_FALSE(outsideLibraries[soname].empty()) << soname;
    }
    // The packages that hold them, whichever of the merged /usr spellings dpkg recorded.
    std::vector<std::string> query { "dpkg", "-S" };
    for (const auto& [library, path] : outsideLibraries) {
        // `/usr/lib/a.so` is also asked for as `/lib/a.so`, and the other way round. One of the
        // two may be unknown to dpkg, which is why the exit status of the query is not checked.
        const std::string spelling = path.starts_with("/usr/") ? path.substr(4) : "/usr" + path;
        query.push_back(path);
        query.push_back(spelling);
    }
    std::map<std::string, std::string> owners;
    for (const auto& line : lines(run(query).text)) {
        auto separator = line.find(": /");
        if (separator == std::string::npos)
            continue;
        auto owner = line.substr(0, separator);
        // `libxcb1:amd64: /usr/lib/libxcb.so.1` gives the owner `libxcb1` for `libxcb.so.1`. The
        // file name is the key because dpkg may answer with the other spelling of the path.
        owners[fs::path(line.substr(separator + 2)).filename().string()] = owner.substr(0, owner.find(':'));
    }
    for (const auto& [library, path] : outsideLibraries) {
        SCOPED_TRACE(library);
        const auto owner = owners.find(fs::path(path).filename().string());
        ASSERT_NE(owner, owners.end()) << path;
        EXPECT_TRUE(declared.contains(owner->second)) << owner->second << " is not in " << depends.text;
    }
}

} // namespace
