#pragma once

#include "framework/preferences/PreferenceEntry.h"
#include "platform/foundation/UserDefaults.h"

#include <memory>
#include <string>

namespace ampora {

// The shared settings suite of the product: one user-defaults suite of the app group
// "<team>.<application identifier>", which the helper, the main application and the extensions
// open and observe, so that a change made by one process reaches the others without any message.
//
//   auto defaults = SuiteDefaults::suiteDefaults();            // once at start-up; keep it
//   bool visible = SuiteDefaults::showInMenuBar(*defaults);
//
// Keys (the complete set) and how each reads when absent or of another kind:
//   "preferenceEntries"     array of entry dictionaries (PreferenceEntry); otherwise an empty list
//   "showInTouchBar"        Boolean, read with boolForKey (false)
//   "showInMenuBar"         Boolean, read with boolForKey (false)
//   "notificationsEnabled"  Boolean number; absent or not a number: true
// A key-value observation of the defaults object on one of these keys fires when its stored
// value changes (see platform::UserDefaults). The setters do not flush; PreferencesCenter does.
// Nothing here keeps state or takes a lock; all of it may be called from any thread.
namespace SuiteDefaults {

inline constexpr const char* preferenceEntriesKey = "preferenceEntries";
inline constexpr const char* showInTouchBarKey = "showInTouchBar";
inline constexpr const char* showInMenuBarKey = "showInMenuBar";
inline constexpr const char* notificationsEnabledKey = "notificationsEnabled";

// The suite's name, which is also the app group's identifier.
std::string suiteName();

// A new defaults object on the suite at every call. Ends the process with a fatal error when the
// suite cannot be opened (no home to hold the app group's container): a packaging error. A home
// where the container cannot be made gives a suite that works from memory (see UserDefaults).
std::shared_ptr<platform::UserDefaults> suiteDefaults();

// The path of the suite's property-list file, <container>/Library/Preferences/<suite>.plist;
// creates the folder when missing (a failure to do so is ignored). Ends the process with a fatal
// error when there is no home to hold the app group's container.
std::string suiteDefaultsPlistURL();

// The stored entries in array order; an entry dictionary that does not decode is dropped, and a
// value that is not an array of dictionaries reads as an empty list.
PreferenceEntryList preferenceEntries(const platform::UserDefaults&);
// The same rule applied to a stored value (nullptr: the key is absent).
PreferenceEntryList decodePreferenceEntries(const platform::Value* stored);
// Stores every entry's dictionary, in list order, in one write.
void setPreferenceEntries(platform::UserDefaults&, const PreferenceEntryList&);

bool showInTouchBar(const platform::UserDefaults&);
void setShowInTouchBar(platform::UserDefaults&, bool);
bool showInMenuBar(const platform::UserDefaults&);
void setShowInMenuBar(platform::UserDefaults&, bool);
bool notificationsEnabled(const platform::UserDefaults&);
// The same rule applied to a stored value (nullptr: the key is absent).
bool decodeNotificationsEnabled(const platform::Value* stored);
void setNotificationsEnabled(platform::UserDefaults&, bool);

}

}
