#pragma once

#include "platform/declarative/ObservableObjectPublisher.h"

#include <utility>

namespace platform::declarative {

// An object whose changes views follow: it announces every change of a published property on its
// will-change publisher before the value changes, and a hosting view that observes it renders
// again after the announcement.
//
//     class Battery : public ObservableObject {
//     public:
//         Published<int> level { *this, 0 };
//     };
//     battery->level = 80;     // objectWillChange() sends, then the value is 80
//
// Main thread only.
class ObservableObject {
public:
    virtual ~ObservableObject() = default;
    ObservableObjectPublisher& objectWillChange() const { return m_objectWillChange; }

protected:
    ObservableObject() = default;

private:
    mutable ObservableObjectPublisher m_objectWillChange;
};

// A published property of an observable object: assigning announces the change on the owner's
// will-change publisher first, then stores the value (every assignment, equal or not).
template<typename Value>
class Published {
public:
    Published(ObservableObject& owner, Value initial) : m_owner(owner), m_value(std::move(initial)) {}
    Published(const Published&) = delete;

    Published& operator=(Value value)
    {
        m_owner.objectWillChange().send();
        m_value = std::move(value);
        return *this;
    }
    const Value& get() const { return m_value; }
    operator const Value&() const { return m_value; }

private:
    ObservableObject& m_owner;
    Value m_value;
};

} // namespace platform::declarative
