#include "platform/foundation/Object.h"

#include "platform/foundation/ObserverList.h"

#include <cstdio>

namespace platform {

Object::Object()
    : m_observers(std::make_shared<ObserverList>())
{
}

Object::Object(const Object&)
    : Object()
{
}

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

std::optional<Value> Object::valueForKey(const std::string&) const
{
    return std::nullopt;
}

std::string Object::description() const
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "<Object %p>", static_cast<const void*>(this));
    return buffer;
}

} // namespace platform
