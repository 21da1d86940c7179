/*
 * Gives objects change notification, access to properties by name or dotted path, and attachments
 * kept by key. Notification is handed to an ObserverList that each object owns, while keyed access
 * goes through the virtual valueForKey and setValueForKey, whose defaults know no key. The path
 * methods resolve one end of the path here and leave the rest to the free functions of the same
 * name.
 */
#include "platform/foundation/Object.h"

#include "platform/foundation/KeyPathObserver.h"
#include "platform/foundation/KeyValueCoding.h"
#include "platform/foundation/ObserverList.h"

#include <cstdio>
#include <utility>

namespace platform {

// The list must be owned by a shared_ptr, because its subscriptions refer to it through
// weak_from_this().
Object::Object()
    : m_observers(std::make_shared<ObserverList>())
{
}

Object::Object(const Object&)
    : Object()
{
}

// Keeps this object's own observers and attachments and announces nothing; a subclass that assigns
// its fields has to notify by itself.
Object& Object::operator=(const Object&)
{
    return *this;
}

Object::~Object() = default;

void Object::willChangeValueForKey(const std::string&)
{
}

void Object::didChangeValueForKey(const std::string& key)
{
    m_observers->notify(key);
}

Subscription Object::addObserver(const std::string& key, std::function<void(const std::string& key)> handler)
{
    return m_observers->add(key, std::move(handler));
}

AnyValue Object::valueForKey(const std::string&) const
{
    return {};
}

bool Object::setValueForKey(const std::string&, const AnyValue&)
{
    return false;
}

AnyValue Object::valueForKeyPath(std::string_view keyPath) const
{
    auto dot = keyPath.find('.');
    // Without a dot, substr(0, npos) is the whole path. For "a.b.c" this reads "a" and passes
    // "b.c" on.
    AnyValue first = valueForKey(std::string(keyPath.substr(0, dot)));
    return dot == std::string_view::npos ? first : platform::valueForKeyPath(first, keyPath.substr(dot + 1));
}

bool Object::setValueForKeyPath(std::string_view keyPath, const AnyValue& value)
{
    // Splits at the last dot: "a.b.c" reads "a.b" and then sets "c" on the result.
    auto dot = keyPath.rfind('.');
    if (dot == std::string_view::npos)
        return setValueForKey(std::string(keyPath), value);
    return platform::setValueForKeyPath(valueForKeyPath(keyPath.substr(0, dot)), keyPath.substr(dot + 1), value);
}

Subscription Object::observeKeyPath(std::string_view keyPath, std::function<void()> handler)
{
    auto observer = KeyPathObserver::create(*this, splitKeyPath(keyPath), std::move(handler));
    // The subscription's closure owns the observer, so it lives until the subscription lets go.
    return Subscription([observer] { observer->cancel(); });
}

void Object::setAttachment(const std::string& key, std::shared_ptr<void> attachment)
{
    // Declared before the lock so that it is destroyed after the unlock. The old attachment's
    // destructor may then use this object's attachments without deadlocking on the mutex.
    std::shared_ptr<void> previous;
    std::lock_guard lock(m_attachmentsMutex);
    auto& slot = m_attachments[key];
    previous = std::exchange(slot, std::move(attachment));
    if (!slot)
        m_attachments.erase(key);
}

std::shared_ptr<void> Object::attachment(const std::string& key) const
{
    std::lock_guard lock(m_attachmentsMutex);
    auto found = m_attachments.find(key);
    return found == m_attachments.end() ? nullptr : found->second;
}

std::string Object::description() const
{
    // A 64-bit address printed as 0x and 16 digits needs 8 + 18 + 1 characters and the terminator,
    // 28 in all.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "<Object %p>", static_cast<const void*>(this));
    return buffer;
}

} // namespace platform
