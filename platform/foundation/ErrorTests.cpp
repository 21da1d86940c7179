/*
 * Checks the order of fallbacks in an error's description, the fixed key strings, the long form
 * and equality. The expected POSIX text is the one Linux gives for code 2.
 */
#include "platform/foundation/Error.h"

#include "platform/log/LogFormat.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Error, LocalizedDescriptionRules)
{
    struct Case {
        Error error;
        std::string expected;
    };
    // The cases go down the order of precedence: a description beats a reason, a reason beats the
    // system's text even in the POSIX domain, and another domain shows its name and code, negative
    // ones included. In the last case the description is a number, not a string, so it is skipped.
    const Case cases[] = {
        { Error("org.example", 3, { { Error::localizedDescriptionKey, Value("Custom text.") },
                                      { Error::localizedFailureReasonErrorKey, Value("Ignored.") } }),
            "Custom text." },
        { Error(Error::posixDomain, 22, { { Error::localizedFailureReasonErrorKey, Value("The bundle is missing.") } }),
            "The operation couldn\u2019t be completed. The bundle is missing." },
        { Error(Error::posixDomain, 2), "The operation couldn\u2019t be completed. No such file or directory" },
        { Error("org.example.Domain", -7), "The operation couldn\u2019t be completed. (org.example.Domain error -7.)" },
        { Error("org.example", 1, { { Error::localizedDescriptionKey, Value(5) } }),
            "The operation couldn\u2019t be completed. (org.example error 1.)" },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.expected);
        EXPECT_EQ(testCase.error.localizedDescription(), testCase.expected);
    }
}

TEST(Error, KeysAndDescription)
{
    // Spelled out as literals so that a changed constant fails here.
    EXPECT_STREQ(Error::posixDomain, "NSPOSIXErrorDomain");
    EXPECT_STREQ(Error::localizedDescriptionKey, "NSLocalizedDescription");
    EXPECT_STREQ(Error::localizedFailureReasonErrorKey, "NSLocalizedFailureReason");
    EXPECT_STREQ(Error::urlErrorKey, "NSURL");
    EXPECT_STREQ(Error::filePathErrorKey, "NSFilePath");

    Error error(Error::posixDomain, 2, { { Error::filePathErrorKey, Value("/tmp/x") } });
    EXPECT_EQ(error.description(),
        "Error Domain=NSPOSIXErrorDomain Code=2 \"The operation couldn\u2019t be completed. No such file or directory\" "
        "UserInfo={NSFilePath=/tmp/x}");
    // Without user info the text ends after the quoted description, with no empty braces.
    EXPECT_EQ(formatLog("failed: %@", Error("d", 1)), "failed: Error Domain=d Code=1 \"The operation couldn\u2019t be completed. (d error 1.)\"");
    EXPECT_EQ(error, Error(Error::posixDomain, 2, { { Error::filePathErrorKey, Value("/tmp/x") } }));
    // Same domain and code, but the user info takes part in the comparison.
    EXPECT_NE(error, Error(Error::posixDomain, 2));
}

} // namespace
} // namespace platform
