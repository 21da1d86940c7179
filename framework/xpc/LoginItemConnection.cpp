/*
 * Locates the helper bundle inside the application bundle, checks its identity, enables it as a
 * login item and returns a connection named after its identifier. Each check depends on the one
 * before it, and the file URL is computed up front because the first three errors report it.
 */
#include "framework/xpc/LoginItemConnection.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Error.h"
#include "platform/servicemanagement/LoginItems.h"
#include "platform/xpc/XPCConnection.h"

#include <cerrno>
#include <filesystem>
#include <optional>

namespace ampora {

namespace {

namespace fs = std::filesystem;

// The textual form of a file URL: percent-encoded path, a trailing slash for a folder.
std::string fileURLString(const fs::path& path)
{
    // The slash is in the set, so path separators stay as they are; the percent sign is not, so a
    // literal one in a folder name becomes %25.
    static constexpr std::string_view allowed = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-._~!$&'()*+,;=:@/";
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    // The bytes are read as unsigned so that the shift below gives an index from 0 to 15 even for
    // bytes above 0x7F. A space, 0x20, becomes %20.
    for (unsigned char c : path.string()) {
        if (allowed.find(static_cast<char>(c)) != std::string_view::npos) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 0xF];
        }
    }
    std::error_code error;
    // The error_code overload keeps a missing path from throwing. Such a path counts as no folder,
    // so its URL ends without a slash.
    if (fs::is_directory(path, error) && url.back() != '/')
        url += '/';
    return url;
}

platform::Error loginItemError(const char* reason, std::optional<std::string> url, std::optional<std::string> description = std::nullopt)
{
    platform::Value::Dictionary userInfo { { platform::Error::localizedFailureReasonErrorKey, platform::Value(reason) } };
    if (description)
        userInfo.emplace(platform::Error::localizedDescriptionKey, platform::Value(*description));
    if (url)
        userInfo.emplace(platform::Error::urlErrorKey, platform::Value(*url));
    return platform::Error(platform::Error::posixDomain, EINVAL, std::move(userInfo));
}

} // namespace

std::shared_ptr<platform::XPCConnection> makeLoginItemConnection(const std::string& fileName)
{
    return makeLoginItemConnection(fileName, *platform::Bundle::main());
}

std::shared_ptr<platform::XPCConnection> makeLoginItemConnection(const std::string& fileName, const platform::Bundle& mainBundle)
{
    fs::path path = fs::path(mainBundle.bundlePath()) / "Contents" / "Library" / "LoginItems" / fileName;
    std::string url = fileURLString(path);
    auto bundle = platform::Bundle::atPath(path.string());
    if (!bundle)
        throw loginItemError("failed to load bundle", url);
    auto identifier = bundle->bundleIdentifier();
    if (!identifier)
        throw loginItemError("bundle has no identifier", url);
    // stem() drops only the last extension: "app.ampora.Ampora.Helper.app" gives
    // "app.ampora.Ampora.Helper". The comparison that follows is case-sensitive.
    std::string expected = path.stem().string();
    if (*identifier != expected)
        throw loginItemError("bundle identifier does not match file name", url,
            "expected bundle identifier " + expected + " for login item " + url + ", got " + *identifier);
    // Enabling comes after the identity checks, so a mismatched bundle is never registered, and
    // before the connection is created, so the service has been registered by then.
    if (!platform::loginItemSetEnabled(*identifier, true))
        throw loginItemError("SMLoginItemSetEnabled() failed", std::nullopt);
    return platform::XPCConnection::create(*identifier);
}

}
