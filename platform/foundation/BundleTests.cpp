/*
 * Checks bundle lookup, resource search and translation against a small real folder tree that the
 * fixture builds anew for each of its tests. The tests set language variables before looking
 * anything up, because the search order comes from them. Bundles and their string tables stay
 * cached for the life of the process, so the translation cases use a separate copy of the tree for
 * each language.
 */
#include "platform/foundation/Bundle.h"

#include "platform/foundation/PropertyList.h"

#include "platform/testsupport/ScopedEnvironmentVariable.h"
#include "platform/testsupport/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace platform {
namespace {

namespace fs = std::filesystem;

// Tool.app (application layout) and Kit.framework (framework layout) in a temporary folder.
class BundleTree : public testing::Test {
protected:
    TemporaryDirectory m_temporary;
    // The files are spread so that each search step has something only it can find: Help.txt
    // exists only in German, the Menus table only under Base, and Plain only directly in
    // Resources. The "tools" folder has neither Contents/ nor Resources/, which makes it a plain
    // folder, and "file" is there to be refused as a bundle.
    void SetUp() override
    {
        // Bundles report canonical paths. Without this, the path comparisons would fail wherever
        // the temporary folder is reached through a symlink.
        m_root = fs::canonical(m_temporary.path());
        fs::path app = m_root / "Tool.app" / "Contents";
        writePlist(app / "Info.plist", "org.example.Tool");
        write(app / "MacOS" / "Tool", "");
        write(app / "Resources" / "icon.png", "png");
        write(app / "Resources" / "en.lproj" / "Localizable.strings", "\"Hello\" = \"Hello!\"; \"Only English\" = \"Yes\";");
        write(app / "Resources" / "de.lproj" / "Localizable.strings", "\"Hello\" = \"Hallo!\";");
        write(app / "Resources" / "de.lproj" / "Help.txt", "Hilfe");
        write(app / "Resources" / "Base.lproj" / "Menus.strings", "\"Quit\" = \"Quit Tool\";");
        write(app / "Resources" / "Plain.strings", "\"Plain\" = \"Flat table\";");
        fs::path kit = m_root / "Kit.framework";
        writePlist(kit / "Resources" / "Info.plist", "org.example.Kit");
        write(kit / "libKit.so", "");
        write(kit / "Resources" / "en.lproj" / "Localizable.strings", "\"Hello\" = \"Hello from Kit\";");
        write(m_root / "tools" / "tool", "");
        write(m_root / "file", "");
    }

    // Creates the parent folders first, since a file stream does not. An existing file is
    // replaced, which the caching test relies on.
    static void write(const fs::path& path, const std::string& contents)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << contents;
    }
    static void writePlist(const fs::path& path, const std::string& identifier)
    {
        fs::create_directories(path.parent_path());
        // A failed ASSERT leaves only this helper, so SetUp goes on and the tests that need the
        // file fail as well.
        ASSERT_TRUE(writePlistFile(path.string(), Value(Value::Dictionary { { "CFBundleIdentifier", Value(identifier) } }), PlistFormat::xml));
    }

    fs::path m_root;
};

TEST_F(BundleTree, LayoutsAndInfoDictionaries)
{
    auto app = Bundle::atPath((m_root / "Tool.app").string());
    ASSERT_TRUE(app);
    EXPECT_EQ(app->layout(), Bundle::Layout::application);
    EXPECT_EQ(app->bundleIdentifier(), "org.example.Tool");
    EXPECT_EQ(app->resourcePath(), (m_root / "Tool.app" / "Contents" / "Resources").string());
    EXPECT_EQ(*app->objectForInfoDictionaryKey("CFBundleIdentifier"), Value("org.example.Tool"));
    EXPECT_EQ(app->objectForInfoDictionaryKey("Missing"), nullptr);
    // The trailing "." vanishes when the path is resolved, so both spellings reach the same
    // registry entry. This compares pointers, not contents.
    EXPECT_EQ(Bundle::atPath((m_root / "Tool.app" / ".").string()), app);

    auto kit = Bundle::atPath((m_root / "Kit.framework").string());
    ASSERT_TRUE(kit);
    EXPECT_EQ(kit->layout(), Bundle::Layout::framework);
    EXPECT_EQ(kit->bundleIdentifier(), "org.example.Kit");
    EXPECT_EQ(kit->resourcePath(), (m_root / "Kit.framework" / "Resources").string());

    auto folder = Bundle::atPath((m_root / "tools").string());
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->layout(), Bundle::Layout::plainFolder);
    EXPECT_TRUE(folder->infoDictionary().empty());
    EXPECT_EQ(folder->bundleIdentifier(), std::nullopt);

    // The first path cannot be resolved; the second resolves but is not a folder. Both end in
    // nullptr.
    EXPECT_EQ(Bundle::atPath((m_root / "missing").string()), nullptr);
    EXPECT_EQ(Bundle::atPath((m_root / "file").string()), nullptr);
}

TEST_F(BundleTree, ExecutablesBelongToTheirBundles)
{
    // Three routes: Contents/MacOS leads up to the .app folder, while the library and the plain
    // tool belong to the folder that holds them.
    EXPECT_EQ(Bundle::forExecutablePath((m_root / "Tool.app/Contents/MacOS/Tool").string())->bundlePath(), (m_root / "Tool.app").string());
    EXPECT_EQ(Bundle::forExecutablePath((m_root / "Kit.framework/libKit.so").string())->bundlePath(), (m_root / "Kit.framework").string());
    EXPECT_EQ(Bundle::forExecutablePath((m_root / "tools/tool").string())->bundlePath(), (m_root / "tools").string());

    // The test executable lies outside any bundle: its main bundle is its folder, without Info.plist.
    fs::path executable = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(Bundle::main()->bundlePath(), executable.parent_path().string());
    EXPECT_EQ(Bundle::main()->layout(), Bundle::Layout::plainFolder);
    EXPECT_EQ(Bundle::main(), Bundle::main());
    // Holds when the code of Bundle is linked into the test executable, and also when it is in a
    // library beside it, since both then lead to the same folder and registry entry.
    EXPECT_EQ(Bundle::forAddress(reinterpret_cast<const void*>(&Bundle::main)), Bundle::main());
}

TEST_F(BundleTree, ResourcePaths)
{
    ScopedEnvironmentVariable language("LANGUAGE", std::nullopt);
    ScopedEnvironmentVariable all("LC_ALL", std::nullopt);
    ScopedEnvironmentVariable lang("LANG", "de_DE.UTF-8");
    auto app = Bundle::atPath((m_root / "Tool.app").string());
    fs::path resources = m_root / "Tool.app/Contents/Resources";
    EXPECT_EQ(app->pathForResource("icon", "png"), (resources / "icon.png").string());
    EXPECT_EQ(app->pathForResource("icon.png", ""), (resources / "icon.png").string());
    // Not found directly in Resources, so the language folders are tried: de_DE.lproj and
    // de-DE.lproj do not exist, de.lproj has the file.
    EXPECT_EQ(app->pathForResource("Help", "txt"), (resources / "de.lproj/Help.txt").string());
    EXPECT_EQ(app->pathForResource("icon", "gif"), std::nullopt);
}

TEST_F(BundleTree, LocalizedStrings)
{
    ScopedEnvironmentVariable language("LANGUAGE", std::nullopt);
    ScopedEnvironmentVariable all("LC_ALL", std::nullopt);
    ScopedEnvironmentVariable messages("LC_MESSAGES", std::nullopt);
    struct Case {
        const char* lang;
        std::string bundle;
        std::string key;
        std::string value;
        std::string table;
        std::string expected;
    };
    // The first language folder that has the table supplies all of it; tables are not merged.
    // "Only English" under German therefore gives the key back, although en.lproj translates it.
    // French has no folder, so "Hello" comes from en, "Quit" from Base and "Plain" from the flat
    // file. "C" contributes no names and starts at en.
    const Case cases[] = {
        { "de_DE.UTF-8", "Tool.app", "Hello", "", "", "Hallo!" },
        { "de_DE.UTF-8", "Tool.app", "Only English", "", "", "Only English" },
        { "fr_FR.UTF-8", "Tool.app", "Hello", "", "Localizable", "Hello!" },
        { "fr_FR.UTF-8", "Tool.app", "Missing key", "", "", "Missing key" },
        { "fr_FR.UTF-8", "Tool.app", "Missing key", "Fallback", "", "Fallback" },
        { "fr_FR.UTF-8", "Tool.app", "Quit", "", "Menus", "Quit Tool" },
        { "fr_FR.UTF-8", "Tool.app", "Plain", "", "Plain", "Flat table" },
        { "fr_FR.UTF-8", "Tool.app", "Hello", "", "NoSuchTable", "Hello" },
        { "C", "Kit.framework", "Hello", "", "", "Hello from Kit" },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.lang + (" " + testCase.bundle + " " + testCase.key + " " + testCase.table));
        // Must be set before the lookup below, which loads the table for whatever language is
        // current and keeps it.
        ScopedEnvironmentVariable lang("LANG", testCase.lang);
        // A fresh copy of the tree per language, since tables are cached per bundle.
        fs::path copy = m_root / (std::string("copy-") + testCase.lang);
        // Cases with the same language share one copy, and so one bundle with its cached tables.
        // That does no harm, as the search order is the same for them.
        if (!fs::exists(copy)) {
            fs::create_directories(copy);
            fs::copy(m_root / testCase.bundle, copy / testCase.bundle, fs::copy_options::recursive);
        } else if (!fs::exists(copy / testCase.bundle)) {
            // Serves a language that already has its folder but meets this bundle for the first
            // time.
            fs::copy(m_root / testCase.bundle, copy / testCase.bundle, fs::copy_options::recursive);
        }
        auto bundle = Bundle::atPath((copy / testCase.bundle).string());
        ASSERT_TRUE(bundle);
        EXPECT_EQ(bundle->localizedString(testCase.key, testCase.value, testCase.table), testCase.expected);
    }
}

TEST(Bundle, PreferredLocalizations)
{
    // LANGUAGE adds "pt_BR", "pt-BR", "pt" and "fr". LANG then loses ".UTF-8@euro" and adds its
    // three forms, and the two fallbacks close the list.
    ScopedEnvironmentVariable language("LANGUAGE", "pt_BR:fr");
    ScopedEnvironmentVariable all("LC_ALL", std::nullopt);
    ScopedEnvironmentVariable messages("LC_MESSAGES", std::nullopt);
    ScopedEnvironmentVariable lang("LANG", "de_DE.UTF-8@euro");
    EXPECT_EQ(Bundle::preferredLocalizations(),
        (std::vector<std::string> { "pt_BR", "pt-BR", "pt", "fr", "de_DE", "de-DE", "de", "en", "Base" }));
}

TEST_F(BundleTree, TablesLoadOnceFromManyThreads)
{
    ScopedEnvironmentVariable language("LANGUAGE", std::nullopt);
    ScopedEnvironmentVariable lang("LANG", "C");
    auto kit = Bundle::atPath((m_root / "Kit.framework").string());
    std::vector<std::thread> threads;
    std::atomic<int> matches { 0 };
    // No lookup comes before the threads start, so they compete for the first load. The variables
    // are set earlier because changing the environment while other threads read it is not
    // thread-safe.
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([&] {
            // Each match adds 1 to the atomic counter, so 4 threads with 100 rounds must reach
            // 400.
            for (int index = 0; index < 100; ++index)
                matches += kit->localizedString("Hello", "", "") == "Hello from Kit";
        });
    }
    // The threads use kit and matches by reference, so they must end before the count is read and
    // before those locals go away.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(matches.load(), 400);
    // Cached: a change on disk is not seen.
    write(m_root / "Kit.framework/Resources/en.lproj/Localizable.strings", "\"Hello\" = \"Changed\";");
    EXPECT_EQ(kit->localizedString("Hello", "", ""), "Hello from Kit");
}

} // namespace
} // namespace platform
