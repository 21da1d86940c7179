/*
 * Gives key-value tests a small object graph to read, change and watch. The setters share one
 * helper that puts the will and did notifications around the assignment, and a successful write by
 * key ends in those same setters, so observers see both routes alike. Reads by key build an
 * AnyValue from the fields, and keys not handled here go on to Object.
 */
#pragma once

#include "platform/foundation/Object.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

// For tests of key-value coding, observation and bindings: an object with a value ("level"), an
// object ("child"), an array of objects ("children"), an opaque reference ("picture") and a
// dictionary Value ("settings"). Every setter notifies; "level" and "children" are settable by key.
class KeyValueTestObject : public Object {
public:
    static std::shared_ptr<KeyValueTestObject> create(int level = 0) { return std::make_shared<KeyValueTestObject>(level); }
    explicit KeyValueTestObject(int level)
        : m_level(level)
    {
    }

    void setLevel(int level) { change("level", [&] { m_level = level; }); }
    void setChild(std::shared_ptr<KeyValueTestObject> child) { change("child", [&] { m_child = std::move(child); }); }
    const std::vector<std::shared_ptr<KeyValueTestObject>>& children() const { return m_children; }
    void setChildren(std::vector<std::shared_ptr<KeyValueTestObject>> children) { change("children", [&] { m_children = std::move(children); }); }

    AnyValue valueForKey(const std::string& key) const override
    {
        if (key == "level")
            return Value(m_level);
        if (key == "child")
            return m_child;
        // Builds a new array on each read: replacing its elements leaves m_children as it was,
        // though the child objects themselves are shared.
        if (key == "children")
            return AnyValue::Array(m_children.begin(), m_children.end());
        if (key == "picture")
            return m_picture;
        if (key == "settings")
            return Value(Value::Dictionary { { "threshold", 20 } });
        return Object::valueForKey(key);
    }
    bool setValueForKey(const std::string& key, const AnyValue& value) override
    {
        // A `children` value that is not an array falls through to the check below and is refused
        // there, since its key is not `level`.
        if (key == "children" && value.arrayValue()) {
            std::vector<std::shared_ptr<KeyValueTestObject>> children;
            for (const auto& element : *value.arrayValue())
                children.push_back(element.object<KeyValueTestObject>());
            setChildren(std::move(children));
            return true;
        }
        // Stays empty unless the value yields an integer; the write is then refused before the
        // setter, so nothing is notified.
        auto number = value.value() ? value.value()->integerValue() : std::nullopt;
        if (key != "level" || !number)
            return false;
        setLevel(static_cast<int>(*number));
        return true;
    }

    std::shared_ptr<const std::string> m_picture = std::make_shared<const std::string>("picture");

private:
    // Runs the assignment between the two notifications, so the old value is still readable at the
    // first and the new one at the second. Setting an equal value notifies as well.
    template<typename Change>
    void change(const std::string& key, Change&& change)
    {
        willChangeValueForKey(key);
        change();
        didChangeValueForKey(key);
    }

    int m_level;
    std::shared_ptr<KeyValueTestObject> m_child;
    std::vector<std::shared_ptr<KeyValueTestObject>> m_children;
};

} // namespace platform
