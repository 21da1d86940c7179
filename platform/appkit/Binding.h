#pragma once

#include "platform/base/Subscription.h"
#include "platform/foundation/AnyValue.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/ValueTransformer.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// Keeps one property of a target (a view's "value", "image", "enabled" or "hidden", an array
// controller's "contentArray") equal to an observed object's key path, through an optional named
// value transformer, following every change of the path.
//
//   Binding::bind(glyphView, "image", rowController, "representedObject.batteryPercentLevel",
//       { .valueTransformerName = "BatteryPercentLevelToImageValueTransformer" });
//
// The target keeps its bindings (Object attachments); a binding holds target and observed object
// weakly, so either may go first. What a binding name does to a class of targets is registered
// once with registerAdapter; adapters of a base class serve its subclasses, newer ones first.
// An adapter with a `read` member makes the binding two-way: when the target announces a change
// of the adapter's `changedKey` (a user's click, say), the binding writes read(target) back to
// the key path, through the transformer's reverse transformation.
//
// Main thread only (checked): bind, unbind and writeBack are called there and the target is
// always updated there; a change announced on another thread (the settings of another process)
// reaches the target by an asynchronous hop to the main queue.
class Binding : public std::enable_shared_from_this<Binding> {
public:
    struct Options {
        std::string valueTransformerName;
    };

    // What a binding name means for targets of class T.
    template<typename T>
    struct Adapter {
        std::function<void(T&, const AnyValue&)> apply;
        std::function<AnyValue(const T&)> read {};
        std::string changedKey {};
        // The bound value is an array of one value per row (a table column's): the transformer
        // applies to each element, not to the array.
        bool transformsEachElement = false;
    };

    // Replaces an earlier binding of the same name and updates the target at once. nullptr, binding
    // nothing, when either object is missing, no adapter takes the name for the target's class or
    // the transformer is not registered; `error` (if given) then says which.
    static std::shared_ptr<Binding> bind(const std::shared_ptr<Object>& target, const std::string& name,
        const std::shared_ptr<Object>& observable, const std::string& keyPath, const Options& = {}, std::string* error = nullptr);
    static void unbind(Object& target, const std::string& name);
    static std::shared_ptr<Binding> bindingOf(const Object& target, const std::string& name);

    template<typename T>
    static void registerAdapter(const std::string& name, Adapter<T> adapter)
    {
        registerErasedAdapter(name, ErasedAdapter {
            [](Object& object) { return dynamic_cast<T*>(&object) != nullptr; },
            [apply = std::move(adapter.apply)](Object& object, const AnyValue& value) { apply(static_cast<T&>(object), value); },
            adapter.read ? std::function<AnyValue(const Object&)>([read = adapter.read](const Object& object) { return read(static_cast<const T&>(object)); })
                         : nullptr,
            adapter.changedKey, adapter.transformsEachElement });
    }

    const std::string& name() const { return m_name; }
    const std::string& keyPath() const { return m_keyPath; }
    std::shared_ptr<Object> observable() const { return m_observable.lock(); }

    // The key path's value now, transformed.
    AnyValue value() const;
    // Writes `value` (as the target shows it) to the key path, reversed through the transformer;
    // false when the transformer does not reverse, the observed object is gone or refuses.
    bool writeBack(const AnyValue& value);

    struct ErasedAdapter {
        std::function<bool(Object&)> accepts;
        std::function<void(Object&, const AnyValue&)> apply;
        std::function<AnyValue(const Object&)> read;
        std::string changedKey {};
        bool transformsEachElement = false;
    };
    Binding(std::weak_ptr<Object> target, std::string name, std::weak_ptr<Object> observable, std::string keyPath,
        std::shared_ptr<const ValueTransformer>, ErasedAdapter);

private:
    static void registerErasedAdapter(const std::string& name, ErasedAdapter);
    static std::optional<ErasedAdapter> adapterFor(Object& target, const std::string& name);
    void start(Object& target, Object& observable);
    void keyPathChanged();
    void update();
    void targetChanged();

    const std::weak_ptr<Object> m_target;
    const std::string m_name;
    const std::weak_ptr<Object> m_observable;
    const std::string m_keyPath;
    const std::shared_ptr<const ValueTransformer> m_transformer;
    const ErasedAdapter m_adapter;
    Subscription m_keyPathObservation;
    Subscription m_targetObservation;
    bool m_updating { false };
};

} // namespace platform
