/*
 * Connects the settings suite to observers and the delegate. The setters announce nothing
 * themselves: they write through SuiteDefaults, the defaults object reports the changed key to the
 * observers that create() installed, and these call preferencesDidUpdate(). Reads of the entries,
 * whether through a getter, settings() or key-value coding, end in decodedEntries(), which holds
 * the only cached state and guards it with a lock.
 */
#include "framework/preferences/PreferencesCenter.h"

#include "framework/preferences/SuiteDefaults.h"

namespace ampora {

// Observers are added here and not in the constructor because they need a weak pointer to the
// centre, which exists only once a shared_ptr owns it. The four keys have one observer each, so a
// change of two keys makes two full announcements.
std::shared_ptr<PreferencesCenter> PreferencesCenter::create(std::shared_ptr<platform::UserDefaults> defaults,
    std::optional<std::string> suiteDefaultsPlistURL)
{
    auto center = std::make_shared<PreferencesCenter>(std::move(defaults), std::move(suiteDefaultsPlistURL));
    for (const char* key : { SuiteDefaults::showInMenuBarKey, SuiteDefaults::showInTouchBarKey, SuiteDefaults::notificationsEnabledKey,
             SuiteDefaults::preferenceEntriesKey }) {
        // The centre stores these observations and the defaults object, so a strong capture could
        // keep it alive through itself. lock() keeps the centre alive for the length of the call
        // and turns a late notification, after the last owner has gone, into nothing.
        center->m_observations.push_back(center->m_defaults->addObserver(key, [weakCenter = std::weak_ptr<PreferencesCenter>(center)](const std::string&) {
            if (auto center = weakCenter.lock())
                center->preferencesDidUpdate(nullptr);
        }));
    }
    return center;
}

// Observes nothing by itself: a centre built without create() can read and write but does not hear
// of changes in the suite.
PreferencesCenter::PreferencesCenter(std::shared_ptr<platform::UserDefaults> defaults, std::optional<std::string> suiteDefaultsPlistURL)
    : m_defaults(std::move(defaults))
    , m_suiteDefaultsPlistURL(std::move(suiteDefaultsPlistURL))
{
}

// Gives a strong pointer, or nullptr when no delegate is set or it has been destroyed.
std::shared_ptr<PreferencesCenterDelegate> PreferencesCenter::delegate() const
{
    return m_delegate.get();
}

void PreferencesCenter::setDelegate(std::weak_ptr<PreferencesCenterDelegate> delegate)
{
    m_delegate.set(std::move(delegate));
}

bool PreferencesCenter::notificationsEnabled() const
{
    return SuiteDefaults::notificationsEnabled(*m_defaults);
}

// The announcement comes from the write, by way of the observer, so storing the value that is
// already there announces nothing. The other setters work the same way.
void PreferencesCenter::setNotificationsEnabled(bool enabled)
{
    SuiteDefaults::setNotificationsEnabled(*m_defaults, enabled);
    m_defaults->synchronize();
}

bool PreferencesCenter::showInTouchBar() const
{
    return SuiteDefaults::showInTouchBar(*m_defaults);
}

void PreferencesCenter::setShowInTouchBar(bool show)
{
    SuiteDefaults::setShowInTouchBar(*m_defaults, show);
    m_defaults->synchronize();
}

bool PreferencesCenter::showInMenuBar() const
{
    return SuiteDefaults::showInMenuBar(*m_defaults);
}

void PreferencesCenter::setShowInMenuBar(bool show)
{
    SuiteDefaults::setShowInMenuBar(*m_defaults, show);
    m_defaults->synchronize();
}

PreferenceEntryList PreferencesCenter::devicePreferenceEntries() const
{
    PreferenceEntryList entries;
    // Holding the shared list here keeps it alive through the loop, even if another thread
    // replaces the remembered one meanwhile.
    const auto stored = storedPreferenceEntries();
    entries.reserve(stored->entries().size());
    for (const auto& entry : stored->entries())
        entries.push_back(std::make_shared<PreferenceEntry>(*entry));
    return entries;
}

std::shared_ptr<const StoredPreferenceEntries> PreferencesCenter::storedPreferenceEntries() const
{
    return decodedEntries(m_defaults->objectForKey(SuiteDefaults::preferenceEntriesKey));
}

PreferencesCenter::Settings PreferencesCenter::settings() const
{
    // Both results come from this one snapshot, so a write by another thread or process cannot
    // fall between them, as it could between two separate getter calls.
    const auto contents = m_defaults->dictionaryRepresentation();
    // The pointers lead into `contents` and are valid only as long as it is. A missing key gives
    // nullptr and leaves the fallback to the decoder.
    auto find = [&](const char* key) -> const platform::Value* {
        auto found = contents.find(key);
        return found == contents.end() ? nullptr : &found->second;
    };
    const platform::Value* entries = find(SuiteDefaults::preferenceEntriesKey);
    return { decodedEntries(entries ? std::optional(*entries) : std::nullopt),
        SuiteDefaults::decodeNotificationsEnabled(find(SuiteDefaults::notificationsEnabledKey)) };
}

// The lock is held only to copy and to replace the remembered pair; comparing and decoding run
// outside it. Two threads may therefore decode the same value at once, and the last to finish is
// remembered, but each gets entries that match the value it passed. On the first call with nothing
// stored, both sources are nullopt and compare equal, so the test for non-null entries is what
// forces a decoding.
std::shared_ptr<const StoredPreferenceEntries> PreferencesCenter::decodedEntries(std::optional<platform::Value> stored) const
{
    DecodedEntries remembered;
    {
        std::lock_guard lock(m_decodedEntriesLock);
        remembered = m_decodedEntries;
    }
    // Equality is immediate for the very value decoded before. A value parsed again from the file
    // (after a change of another key) is compared by contents; it is remembered in place of the
    // old one so that the next read is immediate again.
    auto entries = remembered.entries && remembered.source == stored
        ? remembered.entries
        : std::make_shared<const StoredPreferenceEntries>(stored ? &*stored : nullptr);
    std::lock_guard lock(m_decodedEntriesLock);
    // `stored` is moved only now, because the decoding above reads it through a pointer.
    m_decodedEntries = { std::move(stored), entries };
    return entries;
}

void PreferencesCenter::setDevicePreferenceEntries(const PreferenceEntryList& entries)
{
    SuiteDefaults::setPreferenceEntries(*m_defaults, entries);
    m_defaults->synchronize();
}

void PreferencesCenter::preferencesDidUpdate(const platform::Object*)
{
    // When a suite change leads here, the new value is already stored, so an observer that reads
    // the property during the will-change call sees the new value, not the old.
    for (const char* key : { "notificationsEnabled", "devicePreferenceEntries", "showInTouchBar", "showInMenuBar" }) {
        willChangeValueForKey(key);
        didChangeValueForKey(key);
    }
    // The strong pointer keeps the delegate alive until its call returns.
    if (auto delegate = this->delegate())
        delegate->preferencesCenterDidUpdate();
}

platform::AnyValue PreferencesCenter::valueForKey(const std::string& key) const
{
    if (key == "notificationsEnabled")
        return platform::Value(notificationsEnabled());
    if (key == "showInTouchBar")
        return platform::Value(showInTouchBar());
    if (key == "showInMenuBar")
        return platform::Value(showInMenuBar());
    if (key == "devicePreferenceEntries") {
        platform::AnyValue::Array entries;
        // The entries are fresh copies, so moving them out is harmless, and editing them changes
        // nothing in the suite until they are written back.
        for (auto& entry : devicePreferenceEntries())
            entries.emplace_back(std::move(entry));
        return entries;
    }
    return Object::valueForKey(key);
}

bool PreferencesCenter::setValueForKey(const std::string& key, const platform::AnyValue& value)
{
    if (key == "devicePreferenceEntries") {
        auto elements = value.elements();
        if (!elements)
            return false;
        // The whole list is gathered before anything is written, so one wrong element refuses the
        // call and leaves the stored list as it was.
        PreferenceEntryList entries;
        for (const auto& element : *elements) {
            auto entry = element.object<PreferenceEntry>();
            if (!entry)
                return false;
            entries.push_back(std::move(entry));
        }
        setDevicePreferenceEntries(entries);
        return true;
    }
    // A value without a Boolean reading, such as the string "yes", is refused before the key is
    // looked at.
    auto flag = value.value() ? value.value()->boolValue() : std::nullopt;
    if (!flag)
        return false;
    if (key == "notificationsEnabled")
        setNotificationsEnabled(*flag);
    else if (key == "showInTouchBar")
        setShowInTouchBar(*flag);
    else if (key == "showInMenuBar")
        setShowInMenuBar(*flag);
    else
        return false;
    return true;
}

}
