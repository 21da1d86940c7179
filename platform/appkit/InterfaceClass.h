#pragma once

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Rect.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace platform {

// What an interface file may do with objects of one class, registered under the class's name in
// an InterfaceClassRegistry. A class inherits everything its superclass registered (outlets and
// properties merge, a subclass's entry of the same name wins; the hooks come from the nearest
// class that has them).
//
//   auto row = InterfaceClass::of<ListRowViewController>("ListRowViewController", "ViewController");
//   row.outlets["batteryImageView"] = InterfaceClass::outlet<ListRowViewController, ImageView>(
//       [](ListRowViewController& owner, std::shared_ptr<ImageView> view) { owner.batteryImageView = view; });
//   registry.registerClass(std::move(row));
//
// An outlet is required unless registered otherwise: a file that leaves it unconnected fails to
// load. The members are called on the main thread, while a file is instantiated.
struct InterfaceClass {
    struct Outlet {
        // False when the destination is not of the outlet's class.
        std::function<bool(Object& source, const std::shared_ptr<Object>& destination)> connect;
        bool required = true;
    };
    // False when the value does not suit the property.
    using Property = std::function<bool(Object&, const Value&)>;

    std::string name;
    // Empty for a class that derives from no registered class.
    std::string superclass;
    // Empty for a class a file may name only as its owner's.
    std::function<std::shared_ptr<Object>()> make;
    std::function<bool(const Object&)> isInstance;
    std::map<std::string, Outlet, std::less<>> outlets;
    std::map<std::string, Property, std::less<>> properties;
    // Views: the frame in points and the subviews, in order. Controls: the target and selector of
    // their action (false when the target will not do).
    std::function<void(Object&, const Rect&)> setFrame;
    // False when the child is not of a class the parent takes.
    std::function<bool(Object& parent, const std::shared_ptr<Object>& child)> addSubview;
    std::function<bool(Object& source, const std::shared_ptr<Object>& target, const std::string& selector)> setAction;

    // A class description whose isInstance tests for T (and subclasses), and, when `make` is
    // given, that instantiates through it.
    template<typename T>
    static InterfaceClass of(std::string name, std::string superclass = {}, std::function<std::shared_ptr<T>()> make = nullptr)
    {
        InterfaceClass description;
        description.name = std::move(name);
        description.superclass = std::move(superclass);
        description.isInstance = [](const Object& object) { return dynamic_cast<const T*>(&object) != nullptr; };
        if (make)
            description.make = [make = std::move(make)]() -> std::shared_ptr<Object> { return make(); };
        return description;
    }

    template<typename T, typename Destination>
    static Outlet outlet(std::function<void(T&, std::shared_ptr<Destination>)> connect, bool required = true)
    {
        return { [connect = std::move(connect)](Object& source, const std::shared_ptr<Object>& destination) {
                    auto typed = std::dynamic_pointer_cast<Destination>(destination);
                    if (!typed)
                        return false;
                    connect(static_cast<T&>(source), std::move(typed));
                    return true;
                },
            required };
    }

    template<typename T>
    static Property property(std::function<bool(T&, const Value&)> set)
    {
        return [set = std::move(set)](Object& object, const Value& value) { return set(static_cast<T&>(object), value); };
    }
};

} // namespace platform
