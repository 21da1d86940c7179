/*
 * Builds small application and helper bundles on disk and runs makeLoginItemConnection against
 * them, with a fake in place of the login-item layer. One test covers each failing check and one
 * covers success. They compare whole errors, including the user info, and the recorded calls,
 * which shows whether registration was reached.
 */
#include "framework/xpc/LoginItemConnection.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/PropertyList.h"
#include "platform/servicemanagement/FakeLoginItems.h"
#include "platform/testsupport/TemporaryDirectory.h"
#include "platform/xpc/XPCConnection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace ampora {
namespace {

namespace fs = std::filesystem;

constexpr const char* helperFileName = "app.ampora.Ampora.Helper.app";

// An application bundle in a folder whose name needs percent-encoding in a URL, and a recording
// login-item layer.
class LoginItemConnection : public testing::Test {
protected:
    platform::TemporaryDirectory m_temporary;
    // canonical() needs an existing path, so m_temporary has to be declared, and thereby created,
    // before this member.
    fs::path m_application = fs::canonical(m_temporary.path()) / "My Apps" / "Ampora.app";
    fs::path m_helper = m_application / "Contents" / "Library" / "LoginItems" / helperFileName;
    // Written out by hand rather than computed with the code under test. Only the space in "My
    // Apps" is encoded here, so the temporary path itself must need no encoding. There is no
    // trailing slash, as is right for a helper folder that does not exist.
    std::string m_helperURL = "file://" + (fs::canonical(m_temporary.path()) / "My%20Apps" / "Ampora.app" / "Contents" / "Library" / "LoginItems" / helperFileName).string();
    std::shared_ptr<platform::FakeLoginItems> m_loginItems = std::make_shared<platform::FakeLoginItems>();
    // Declared after m_loginItems because members are initialised in order and the override takes
    // that pointer.
    platform::ScopedOverride<std::shared_ptr<platform::LoginItems>> m_installedLoginItems { platform::LoginItems::backendOverride(), m_loginItems };

    // Only the application bundle exists at the start; a test that needs a helper writes its own.
    void SetUp() override { writeInfo(m_application, "app.ampora.Ampora"); }

    // Passing no identifier leaves the key out of the property list altogether. The function
    // returns void because ASSERT_TRUE leaves it with a plain return.
    static void writeInfo(const fs::path& bundle, std::optional<std::string> identifier)
    {
        fs::create_directories(bundle / "Contents");
        platform::Value::Dictionary info { { "CFBundleName", platform::Value("Bundle") } };
        if (identifier)
            info.emplace("CFBundleIdentifier", platform::Value(*identifier));
        ASSERT_TRUE(platform::writePlistFile((bundle / "Contents" / "Info.plist").string(), platform::Value(info), platform::PlistFormat::xml));
    }

    // Returns the error thrown for the current folder contents, so a test sets up the helper and
    // the fake's result first.
    platform::Error failure()
    {
        try {
            makeLoginItemConnection(helperFileName, *platform::Bundle::atPath(m_application.string()));
        } catch (const platform::Error& error) {
            return error;
        }
        // ADD_FAILURE records the failure and carries on, so a placeholder error is still returned
        // for the caller's comparison.
        ADD_FAILURE() << "no error thrown";
        return platform::Error("none", 0);
    }

    static platform::Error invalid(platform::Value::Dictionary userInfo)
    {
        return platform::Error(platform::Error::posixDomain, 22, std::move(userInfo));
    }
};

TEST_F(LoginItemConnection, MissingHelperBundle)
{
    // No helper was written, so the path is not a folder and the expected URL lacks the final
    // slash.
    EXPECT_EQ(failure(), invalid({ { "NSLocalizedFailureReason", "failed to load bundle" }, { "NSURL", m_helperURL } }));
    EXPECT_TRUE(m_loginItems->calls().empty());
}

TEST_F(LoginItemConnection, HelperWithoutIdentifier)
{
    writeInfo(m_helper, std::nullopt);
    // writeInfo created the helper folder, so the URL now ends in a slash.
    EXPECT_EQ(failure(), invalid({ { "NSLocalizedFailureReason", "bundle has no identifier" }, { "NSURL", m_helperURL + "/" } }));
    EXPECT_TRUE(m_loginItems->calls().empty());
}

TEST_F(LoginItemConnection, HelperWhoseIdentifierDiffersFromItsFileName)
{
    // Differs from the file name only in the case of one letter, "helper" against "Helper", which
    // must be enough for a refusal.
    writeInfo(m_helper, "app.ampora.Ampora.helper");
    EXPECT_EQ(failure(), invalid({
        { "NSLocalizedFailureReason", "bundle identifier does not match file name" },
        { "NSLocalizedDescription", "expected bundle identifier app.ampora.Ampora.Helper for login item " + m_helperURL + "/, got app.ampora.Ampora.helper" },
        { "NSURL", m_helperURL + "/" },
    }));
    EXPECT_TRUE(m_loginItems->calls().empty());
}

TEST_F(LoginItemConnection, RefusedRegistration)
{
    writeInfo(m_helper, "app.ampora.Ampora.Helper");
    m_loginItems->setResult(false);
    EXPECT_EQ(failure(), invalid({ { "NSLocalizedFailureReason", "SMLoginItemSetEnabled() failed" } }));
    // The refused attempt is still recorded, which shows that registration was tried once, with
    // the bundle's identifier.
    EXPECT_EQ(m_loginItems->calls(), (std::vector<platform::FakeLoginItems::Call> { { "app.ampora.Ampora.Helper", true } }));
}

TEST_F(LoginItemConnection, RegistersAndConnectsToTheHelpersService)
{
    writeInfo(m_helper, "app.ampora.Ampora.Helper");
    auto connection = makeLoginItemConnection(helperFileName, *platform::Bundle::atPath(m_application.string()));
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection->serviceName(), "app.ampora.Ampora.Helper");
    // The connection is handed over bare; setting its interfaces is left to the caller.
    EXPECT_FALSE(connection->exportedInterface());
    EXPECT_FALSE(connection->remoteObjectInterface());
    EXPECT_EQ(m_loginItems->calls(), (std::vector<platform::FakeLoginItems::Call> { { "app.ampora.Ampora.Helper", true } }));
}

} // namespace
} // namespace ampora
