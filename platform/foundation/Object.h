#pragma once

#include "platform/base/Subscription.h"
#include "platform/foundation/AnyValue.h"
#include "platform/foundation/Value.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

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
// during a notification hears only later ones. Copying an Object copies no observers and no
// attachments.
//
// Key-value coding: valueForKey answers a property by name as an AnyValue (a property-list value,
// an object, an image, an array of objects), setValueForKey sets one, and the key-path forms walk
// "a.b.c" through the objects along the path; on an array a key answers the array of every
// element's value, on a dictionary Value its entry (see KeyValueCoding.h).
// observeKeyPath follows a key path: it observes every object along the path, re-hooks the rest
// of the path when an object on it announces a change, and then calls the handler, on the
// thread that announced the change.
class Object {
public:
    Object();
    Object(const Object&);
    Object& operator=(const Object&);
    virtual ~Object();

    void willChangeValueForKey(const std::string& key);
    void didChangeValueForKey(const std::string& key);
    [[nodiscard]] Subscription addObserver(const std::string& key, std::function<void(const std::string& key)>);

    // The property's value by name; none for a key the class does not know (the default).
    virtual AnyValue valueForKey(const std::string& key) const;
    // Sets the property by name; false, changing nothing, for a key the class does not let others
    // set or a value of the wrong kind (the default answers false for every key).
    virtual bool setValueForKey(const std::string& key, const AnyValue& value);
    AnyValue valueForKeyPath(std::string_view keyPath) const;
    // Sets the last key of the path on the object the rest of the path leads to; false when the
    // path leads to no object or the object refuses.
    bool setValueForKeyPath(std::string_view keyPath, const AnyValue& value);
    // Calls `handler` after every change of the key path's value announced by an object along it
    // (also when the value stays the same). The observation holds no object of the path alive;
    // it ends when the Subscription does.
    [[nodiscard]] Subscription observeKeyPath(std::string_view keyPath, std::function<void()> handler);

    // Keeps `attachment` alive as long as this object, under `key` (replacing what was there;
    // nullptr removes it). Bindings are kept by the object they are bound to this way.
    void setAttachment(const std::string& key, std::shared_ptr<void> attachment);
    std::shared_ptr<void> attachment(const std::string& key) const;

    // Called once by an interface file that made the object, or whose owner it is, after every
    // connection of the file is made.
    virtual void awakeFromNib() { }

    virtual std::string description() const;

private:
    std::shared_ptr<ObserverList> m_observers;
    mutable std::mutex m_attachmentsMutex;
    std::map<std::string, std::shared_ptr<void>, std::less<>> m_attachments;
};

} // namespace platform
