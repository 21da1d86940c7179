#pragma once

#include "framework/preferences/PreferenceEntry.h"
#include "framework/preferences/PreferencesCenterDelegate.h"
#include "framework/preferences/StoredPreferenceEntries.h"
#include "platform/base/Subscription.h"
#include "platform/base/WeakDelegate.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/UserDefaults.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ampora {

// The one object through which a process reads and writes the shared settings. It keeps no copy:
// every read goes to the suite (SuiteDefaults), every setter writes and then flushes the suite.
//
//   auto center = PreferencesCenter::create(SuiteDefaults::suiteDefaults(), SuiteDefaults::suiteDefaultsPlistURL());
//   center->setDelegate(appDelegate);
//   center->setShowInTouchBar(true);     // -> four will/did-change pairs and one delegate call
//
// Its four properties are observable under their own names ("notificationsEnabled",
// "devicePreferenceEntries", "showInTouchBar", "showInMenuBar"). When any of the suite's four
// keys changes, by this process or another, the centre sends the will/did-change pair of all four
// properties in that order and then calls the delegate once, on the thread that reported the
// change. It makes no thread hop; its only locks guard the delegate pointer and the decoded
// entries (below), and neither is held while calling out. The delegate is held weakly. Keep the
// centre for the life of the process.
//
// Reading the entries: each read takes the suite's stored value as it is now; decoding it is
// remembered against that value, so a read of an unchanged suite costs the suite's own change
// check and no decoding. storedPreferenceEntries() hands out the shared read-only result;
// devicePreferenceEntries() copies it into new entries that the caller may change.
class PreferencesCenter : public platform::Object {
public:
    // The path is kept but nothing reads it.
    static std::shared_ptr<PreferencesCenter> create(std::shared_ptr<platform::UserDefaults> defaults,
        std::optional<std::string> suiteDefaultsPlistURL);

    virtual std::shared_ptr<PreferencesCenterDelegate> delegate() const;
    virtual void setDelegate(std::weak_ptr<PreferencesCenterDelegate>);

    const std::shared_ptr<platform::UserDefaults>& defaults() const { return m_defaults; }
    const std::optional<std::string>& suiteDefaultsPlistURL() const { return m_suiteDefaultsPlistURL; }

    bool notificationsEnabled() const;
    void setNotificationsEnabled(bool);
    bool showInTouchBar() const;
    void setShowInTouchBar(bool);
    bool showInMenuBar() const;
    void setShowInMenuBar(bool);
    PreferenceEntryList devicePreferenceEntries() const;
    // The same read, for readers that change no entry: shared and never changed.
    std::shared_ptr<const StoredPreferenceEntries> storedPreferenceEntries() const;

    // The entries and the global switch read together, with one check of the suite's file: what
    // a caller that needs both at one moment (the helper's refresh) reads.
    struct Settings {
        std::shared_ptr<const StoredPreferenceEntries> entries;
        bool notificationsEnabled = true;
    };
    Settings settings() const;
    void setDevicePreferenceEntries(const PreferenceEntryList&);

    // Announces a change of all four properties and tells the delegate. The notification, if any,
    // is ignored; the centre's own observations pass none.
    virtual void preferencesDidUpdate(const platform::Object* notification = nullptr);

    // The three Booleans, and the entries as an array of new PreferenceEntry objects (as
    // devicePreferenceEntries()).
    platform::AnyValue valueForKey(const std::string& key) const override;
    // Writes the same four keys through their setters: a Boolean number, or an array of
    // PreferenceEntry objects (anything else is refused and writes nothing).
    bool setValueForKey(const std::string& key, const platform::AnyValue& value) override;

    // Use create(); public only for std::make_shared.
    PreferencesCenter(std::shared_ptr<platform::UserDefaults>, std::optional<std::string> suiteDefaultsPlistURL);

private:
    std::shared_ptr<const StoredPreferenceEntries> decodedEntries(std::optional<platform::Value> stored) const;

    platform::WeakDelegate<PreferencesCenterDelegate> m_delegate;
    const std::shared_ptr<platform::UserDefaults> m_defaults;
    const std::optional<std::string> m_suiteDefaultsPlistURL;
    std::vector<platform::Subscription> m_observations;
    struct DecodedEntries {
        std::optional<platform::Value> source;
        std::shared_ptr<const StoredPreferenceEntries> entries;
    };
    mutable std::mutex m_decodedEntriesLock;
    mutable DecodedEntries m_decodedEntries;
};

}
