/*
 * Turns a path, a code address or the running process into a shared bundle object, then answers
 * questions about its metadata, resources and translated texts. Lookups by executable or address
 * work out a folder and go through atPath, which resolves it to a canonical path and keeps one
 * object per path in a registry behind a mutex. Layout and dictionary are settled when a bundle is
 * made. Resource and string searches read the language settings when they run, while loaded string
 * tables stay in the bundle behind its own mutex.
 */
#include "platform/foundation/Bundle.h"

#include "platform/foundation/FoundationLog.h"
#include "platform/foundation/PropertyList.h"

#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>

namespace platform {

namespace fs = std::filesystem;

namespace {

// With the error_code form, a missing or unreadable path counts as false instead of throwing.
bool isFolder(const fs::path& path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

bool isFile(const fs::path& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// The order decides when a folder fits twice: one with both Contents/ and Resources/Info.plist is
// an application. The .framework ending is enough by itself, even without an Info.plist.
Bundle::Layout layoutOf(const fs::path& path)
{
    if (isFolder(path / "Contents"))
        return Bundle::Layout::application;
    if (path.extension() == ".framework" || isFile(path / "Resources" / "Info.plist"))
        return Bundle::Layout::framework;
    return Bundle::Layout::plainFolder;
}

Value::Dictionary readInfoDictionary(const fs::path& path, Bundle::Layout layout)
{
    if (layout == Bundle::Layout::plainFolder)
        return {};
    fs::path infoPath = layout == Bundle::Layout::application ? path / "Contents" / "Info.plist" : path / "Resources" / "Info.plist";
    // A missing file is normal and stays silent; one that exists but gives no dictionary is logged
    // below.
    if (!isFile(infoPath))
        return {};
    std::string reason;
    auto value = readPlistFile(infoPath.string(), &reason);
    if (!value || !value->dictionaryValue()) {
        foundationLog().error("Ignoring the bundle's Info.plist: %@", value ? infoPath.string() + " is not a dictionary" : reason);
        return {};
    }
    return *value->dictionaryValue();
}

// Candidate localization folder names for one locale setting such as "pt_BR.UTF-8@euro".
void appendLocalizations(std::vector<std::string>& names, std::string locale)
{
    // Cuts encoding and modifier: "pt_BR.UTF-8@euro" becomes "pt_BR", which then yields "pt_BR",
    // "pt-BR" and "pt". "C" and "POSIX" name no language and add nothing.
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale.empty() || locale == "C" || locale == "POSIX")
        return;
    // A name already listed keeps its earlier, more preferred place.
    auto add = [&](const std::string& name) {
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    };
    add(locale);
    size_t separator = locale.find_first_of("_-");
    if (separator != std::string::npos) {
        std::string hyphenated = locale;
        hyphenated[separator] = '-';
        add(hyphenated);
        add(locale.substr(0, separator));
    }
}

std::mutex& registryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, std::shared_ptr<Bundle>>& registry()
{
    static auto* bundles = new std::map<std::string, std::shared_ptr<Bundle>>; // kept for the process's life
    return *bundles;
}

} // namespace

Bundle::Bundle(std::string path, Layout layout, Value::Dictionary infoDictionary)
    : m_path(std::move(path))
    , m_layout(layout)
    , m_infoDictionary(std::move(infoDictionary))
{
}

std::shared_ptr<Bundle> Bundle::atPath(const std::string& path)
{
    std::error_code error;
    fs::path canonical = fs::canonical(path, error);
    if (error || !isFolder(canonical))
        return nullptr;
    std::lock_guard lock(registryMutex());
    // Lookup, construction and insertion share one lock, so two threads asking for the same new
    // path get one object. The reference is the map slot itself; assigning to it registers the
    // bundle.
    auto& bundle = registry()[canonical.string()];
    if (!bundle) {
        Layout layout = layoutOf(canonical);
        bundle = std::make_shared<Bundle>(canonical.string(), layout, readInfoDictionary(canonical, layout));
    }
    return bundle;
}

std::shared_ptr<Bundle> Bundle::forExecutablePath(const std::string& path)
{
    fs::path folder = fs::path(path).parent_path();
    if (folder.filename() == "MacOS" && folder.parent_path().filename() == "Contents")
        return atPath(folder.parent_path().parent_path().string());
    // A bare file name has an empty parent path, which here means the current folder.
    return atPath(folder.empty() ? "." : folder.string());
}

OverrideSlot<std::shared_ptr<Bundle>>& Bundle::mainOverride()
{
    static OverrideSlot<std::shared_ptr<Bundle>> slot;
    return slot;
}

std::shared_ptr<Bundle> Bundle::main()
{
    if (auto bundle = mainOverride().get())
        return bundle;
    // Initialized once even when several threads call. If the link cannot be read or its folder is
    // gone, the current folder serves as a plain bundle. The override is looked up before this on
    // each call, so setting it late still takes effect.
    static const std::shared_ptr<Bundle> bundle = [] {
        std::error_code error;
        fs::path executable = fs::read_symlink("/proc/self/exe", error);
        auto found = error ? nullptr : forExecutablePath(executable.string());
        return found ? found : std::make_shared<Bundle>(fs::current_path(error).string(), Layout::plainFolder, Value::Dictionary {});
    }();
    return bundle;
}

std::shared_ptr<Bundle> Bundle::forAddress(const void* address)
{
    Dl_info info {};
    if (!dladdr(address, &info) || !info.dli_fname)
        return nullptr;
    std::error_code error;
    // The loader may report a relative or symlinked name, so it is resolved before being compared
    // with the link's target.
    fs::path object = fs::canonical(info.dli_fname, error);
    std::error_code executableError;
    fs::path executable = fs::read_symlink("/proc/self/exe", executableError);
    // The main program may be reported by the name it was started with.
    if (error || object == executable)
        return main();
    return forExecutablePath(object.string());
}

std::optional<std::string> Bundle::bundleIdentifier() const
{
    auto identifier = objectForInfoDictionaryKey("CFBundleIdentifier");
    if (!identifier || !identifier->stringValue())
        return std::nullopt;
    return *identifier->stringValue();
}

// The pointer leads into the bundle's own dictionary, so it must not be used after the bundle is
// gone.
const Value* Bundle::objectForInfoDictionaryKey(std::string_view key) const
{
    auto entry = m_infoDictionary.find(key);
    return entry == m_infoDictionary.end() ? nullptr : &entry->second;
}

std::string Bundle::resourcePath() const
{
    switch (m_layout) {
    case Layout::application: return (fs::path(m_path) / "Contents" / "Resources").string();
    case Layout::framework: return (fs::path(m_path) / "Resources").string();
    case Layout::plainFolder: return m_path;
    }
    return m_path;
}

std::optional<std::string> Bundle::localizedResourcePath(const std::string& fileName) const
{
    fs::path resources = resourcePath();
    for (const std::string& localization : preferredLocalizations()) {
        fs::path candidate = resources / (localization + ".lproj") / fileName;
        if (isFile(candidate))
            return candidate.string();
    }
    return std::nullopt;
}

std::optional<std::string> Bundle::pathForResource(const std::string& name, const std::string& extension) const
{
    std::string fileName = name;
    // "png" and ".png" both turn "icon" into "icon.png".
    if (!extension.empty())
        fileName += extension.starts_with('.') ? extension : "." + extension;
    fs::path candidate = fs::path(resourcePath()) / fileName;
    std::error_code error;
    if (fs::exists(candidate, error))
        return candidate.string();
    return localizedResourcePath(fileName);
}

std::vector<std::string> Bundle::preferredLocalizations()
{
    std::vector<std::string> names;
    if (const char* languages = std::getenv("LANGUAGE")) {
        std::string list = languages;
        // For "pt_BR:fr" (8 characters) the pieces are 0 to 5 and 6 to 8; start then becomes 9 and
        // the loop ends. An empty piece, as in "a::b", adds no names.
        for (size_t start = 0; start <= list.size();) {
            size_t end = std::min(list.find(':', start), list.size());
            appendLocalizations(names, list.substr(start, end - start));
            start = end + 1;
        }
    }
    // The first variable that is set and not empty wins, so LC_ALL hides LANG. Its names follow
    // those from LANGUAGE.
    for (const char* variable : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        if (const char* locale = std::getenv(variable); locale && *locale) {
            appendLocalizations(names, locale);
            break;
        }
    }
    for (const char* fallback : { "en", "Base" }) {
        if (std::find(names.begin(), names.end(), fallback) == names.end())
            names.push_back(fallback);
    }
    return names;
}

const StringsFile::Table& Bundle::stringsTable(const std::string& table) const
{
    // Held through the load, so threads that want the same table wait for one read instead of
    // repeating it. The returned reference outlives the lock: map entries do not move on
    // insertion, and no code here removes them.
    std::lock_guard lock(m_tablesMutex);
    auto cached = m_tables.find(table);
    if (cached != m_tables.end())
        return cached->second;
    std::string fileName = table + ".strings";
    std::optional<std::string> path = localizedResourcePath(fileName);
    if (!path && isFile(fs::path(resourcePath()) / fileName))
        path = (fs::path(resourcePath()) / fileName).string();
    // Stays empty when there is no file or it cannot be read. The empty table is cached too, so
    // later lookups do not search the disk again.
    StringsFile::Table contents;
    if (path)
        contents = StringsFile::read(*path).value_or(StringsFile::Table {});
    return m_tables.emplace(table, std::move(contents)).first->second;
}

std::string Bundle::localizedString(const std::string& key, const std::string& value, const std::string& table) const
{
    const StringsFile::Table& strings = stringsTable(table.empty() ? "Localizable" : table);
    auto entry = strings.find(key);
    if (entry != strings.end())
        return entry->second;
    return value.empty() ? key : value;
}

} // namespace platform
