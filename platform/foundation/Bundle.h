#pragma once

#include "platform/base/ScopedOverride.h"
#include "platform/foundation/StringsFile.h"
#include "platform/foundation/Value.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A folder of code and resources, laid out as one of:
//   application  X.app/Contents/Info.plist, X.app/Contents/MacOS/<executable>, X.app/Contents/Resources/
//                (any folder with a Contents/ subfolder, e.g. X.appex)
//   framework    Y.framework/lib<Y>.so, Y.framework/Resources/Info.plist, Y.framework/Resources/
//                (a folder named *.framework or with Resources/Info.plist)
//   plain folder no Info.plist; the folder itself holds the resources
//
//   auto kit = platform::Bundle::forAddress(reinterpret_cast<const void*>(&someFunctionOfTheLibrary));
//   std::string title = kit->localizedString("Battery Level", "", "");
//
// Bundles are made once per path and kept for the life of the process; the same path always gives
// the same object. Every member may be called from any thread; string tables are loaded on first
// use, once per table, and cached.
class Bundle {
public:
    enum class Layout { application, framework, plainFolder };

    // The bundle of the running executable (from /proc/self/exe); made on first call. A test may
    // put another bundle in its place (mainOverride).
    static std::shared_ptr<Bundle> main();
    static OverrideSlot<std::shared_ptr<Bundle>>& mainOverride();
    // nullptr when `path` is not an existing folder.
    static std::shared_ptr<Bundle> atPath(const std::string& path);
    // The bundle holding the executable or shared object that defines `address` (nullptr when no
    // loaded object does).
    static std::shared_ptr<Bundle> forAddress(const void* address);
    // The bundle an executable or library at this path belongs to: X.app for X.app/Contents/MacOS/,
    // otherwise the folder holding it (a framework when that folder is one).
    static std::shared_ptr<Bundle> forExecutablePath(const std::string& path);

    Layout layout() const { return m_layout; }
    const std::string& bundlePath() const { return m_path; }
    std::optional<std::string> bundleIdentifier() const;
    // Empty when there is no Info.plist or it is not a readable dictionary (logged).
    const Value::Dictionary& infoDictionary() const { return m_infoDictionary; }
    const Value* objectForInfoDictionaryKey(std::string_view key) const;

    std::string resourcePath() const;
    // <resources>/<name>.<extension>, else the same in the preferred localization's folder; nullopt
    // when neither exists. An empty extension looks for `name` as it is.
    std::optional<std::string> pathForResource(const std::string& name, const std::string& extension) const;

    // The translation of `key` from the table (empty: "Localizable"): <resources>/<language>.lproj/
    // <table>.strings for the first preferred language that has one (from LANGUAGE, LC_ALL,
    // LC_MESSAGES, LANG), then "en", then "Base", then <resources>/<table>.strings. When the table
    // lacks the key: `value` if it is not empty, else the key.
    std::string localizedString(const std::string& key, const std::string& value, const std::string& table) const;

    // The localization folder names to try, most preferred first (e.g. "de_DE", "de-DE", "de", "en", "Base").
    static std::vector<std::string> preferredLocalizations();

    // Use the factories above; public only for std::make_shared.
    Bundle(std::string path, Layout, Value::Dictionary infoDictionary);

private:
    std::optional<std::string> localizedResourcePath(const std::string& fileName) const;
    const StringsFile::Table& stringsTable(const std::string& table) const;

    std::string m_path;
    Layout m_layout;
    Value::Dictionary m_infoDictionary;
    mutable std::mutex m_tablesMutex;
    mutable std::map<std::string, StringsFile::Table, std::less<>> m_tables;
};

} // namespace platform
