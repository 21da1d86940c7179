/*
 * Checks the name and model lookups against files written to temporary folders, so the results
 * don't depend on the machine's own configuration. Where no pretty name is available, the expected
 * value is the real host name, asked for in the test itself.
 */
#include "platform/iokit/HostInfo.h"

#include "platform/testsupport/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace platform {
namespace {

class TemporaryFile {
public:
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before a test reads it.
    explicit TemporaryFile(const std::string& contents) { std::ofstream(path()) << contents; }
    std::filesystem::path path() const { return m_folder.path() / "file"; }

private:
    TemporaryDirectory m_folder;
};

std::string hostName()
{
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

TEST(HostInfo, LocalizedNameIsThePrettyHostNameElseTheHostName)
{
    struct Case {
        const char* contents;
        std::string expected;
    };
    // The quoting forms each have a row; the last three rows have no usable pretty name and so
    // expect the host name.
    const Case cases[] = {
        { "PRETTY_HOSTNAME=\"Jane's Laptop\"\nCHASSIS=laptop\n", "Jane's Laptop" },
        { "CHASSIS=desktop\nPRETTY_HOSTNAME='Work Box'\n", "Work Box" },
        { "PRETTY_HOSTNAME=Plain\n", "Plain" },
        { "PRETTY_HOSTNAME=\"A \\\"quoted\\\" name\"\n", "A \"quoted\" name" },
        { "PRETTY_HOSTNAME=\"\"\n", hostName() },
        { "# no pretty name\nICON_NAME=computer\n", hostName() },
        { "", hostName() },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.contents);
        TemporaryFile file(test.contents);
        EXPECT_EQ(HostInfo::localizedName(file.path()), test.expected);
    }
    EXPECT_EQ(HostInfo::localizedName("/nonexistent/machine-info"), hostName());
}

TEST(HostInfo, TheCachedNameFollowsTheFile)
{
    TemporaryDirectory folder;
    const auto path = folder.path() / "machine-info";
    std::ofstream(path) << "PRETTY_HOSTNAME=First\n";
    EXPECT_EQ(HostInfo::cachedLocalizedName(path), "First");
    // The file is unchanged here, so this call takes the stored parse.
    EXPECT_EQ(HostInfo::cachedLocalizedName(path), "First");

    // Replaced as editors and hostnamectl do: a new file renamed into place.
    std::ofstream(folder.path() / "new") << "PRETTY_HOSTNAME=Second\n";
    // The rename gives the path another inode, so the stored identity no longer matches.
    std::filesystem::rename(folder.path() / "new", path);
    EXPECT_EQ(HostInfo::cachedLocalizedName(path), "Second");

    std::filesystem::remove(path);
    // stat() now fails, which differs from the stored identity and clears the cached name.
    EXPECT_EQ(HostInfo::cachedLocalizedName(path), hostName());
}

TEST(HostInfo, HardwareModelIsTheProductName)
{
    TemporaryFile file("MacBookPro18,3\n");
    EXPECT_EQ(HostInfo::hardwareModel(file.path()), "MacBookPro18,3");
    EXPECT_EQ(HostInfo::hardwareModel("/nonexistent/product_name"), "");
}

}
}
