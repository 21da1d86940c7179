#pragma once

#include "platform/base/Subscription.h"
#include "platform/foundation/Value.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class ObserverList;

// Base of objects whose properties others observe by name (key-value observing).
//
//   void Snapshot::setLevel(int level)
//   {
//       willChangeValueForKey("level");
//       m_level = level;
//       didChangeValueForKey("level");
//   }
//   auto token = snapshot->addObserver("level", [](const std::string& key) { ... });
//
// didChangeValueForKey calls the key's observers synchronously on the calling thread, in
// registration order; willChangeValueForKey marks the start of the change and calls nobody.
// Registration and notification are thread-safe; observers may add or remove observers (also
// themselves) from inside a notification: one removed before its turn is not called, one added
// during a notification hears only later ones. Copying an Object copies no observers.
class Object {
public:
    Object();
    Object(const Object&);
    Object& operator=(const Object&);
    virtual ~Object();

    void willChangeValueForKey(const std::string& key);
    void didChangeValueForKey(const std::string& key);
    [[nodiscard]] Subscription addObserver(const std::string& key, std::function<void(const std::string& key)>);

    // The property's value by name; nothing for a key the class does not know (the default).
    virtual std::optional<Value> valueForKey(const std::string& key) const;
    virtual std::string description() const;

private:
    std::shared_ptr<ObserverList> m_observers;
};

} // namespace platform
