#pragma once

#include "platform/appkit/InterfaceClassRegistry.h"
#include "platform/appkit/InterfaceFileError.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Rect.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class Bundle;
class ViewController;

// An interface file: the objects of one window, view or row, and how they connect to each other
// and to the file's owner (the object that loads it, usually a view controller).
//
//   auto file = InterfaceFile::load("ListRowViewController", *bundle);   // throws InterfaceFileError
//   auto topLevelObjects = file.instantiate(rowController);
//
// The file is <bundle's resources>/<name>.interface.plist, a property list (XML or binary) whose
// root dictionary holds:
//
//   "owner"        string, optional: the registered class the owner must be an instance of;
//                  needed when a connection names "owner"
//   "objects"      array of objects, the top-level objects in order; each a dictionary:
//       "class"       string: a registered class
//       "id"          string, optional: the name connections use; unique; "owner" is the owner
//       "frame"       array of four numbers, optional: x, y, width, height in points (views)
//       "properties"  dictionary, optional: values of the class's registered properties; a key the
//                     class registers no property for is set with the object's setValueForKey
//       "subviews"    array of objects, optional: the view's subviews, in order (views)
//   "outlets"      array, optional, of { "object": id, "outlet": name, "destination": id }
//   "actions"      array, optional, of { "object": id, "selector": name, "target": id }
//   "bindings"     array, optional, of { "object": id, "binding": name, "to": id, "keyPath": path,
//                  "valueTransformerName": name (optional) }, made with Binding::bind
//   "constraints"  array, optional, of { "first": id, "firstAnchor": anchor, "second": id,
//                  "secondAnchor": anchor, "constant": number (optional, 0) }, meaning
//                  first.firstAnchor == second.secondAnchor + constant; anchors are "top",
//                  "bottom", "leading" and "trailing"; all of a file's constraints are activated
//                  together
//
// The object model's classes and what they take are listed in StandardInterfaceClasses.h; a program
// registers its own (owners above all) with InterfaceClassRegistry::shared().
//
// Loading checks the form (InterfaceFileError::Code::malformed); instantiating makes the objects,
// sets frames and properties, adds subviews, connects outlets, actions and bindings, activates the
// constraints, checks that every required outlet of the owner and of each object is connected,
// and then calls awakeFromNib on every object in file order and last on the owner (also when the
// file names no owner class). It answers the
// top-level objects. Any failure throws InterfaceFileError; the objects made so far are released
// (outlets already connected to the owner stay as they are).
//
// A loaded file is an immutable value; instantiate on the main thread (bindings are made there).
class InterfaceFile {
public:
    static constexpr const char* fileExtension = "interface.plist";

    // Throws missingFile when the bundle has no such resource, malformed when it is not of the form.
    static InterfaceFile load(const std::string& name, const Bundle& bundle);
    // The same from a property list already read; `name` names the file in errors.
    static InterfaceFile parse(const std::string& name, const Value& plist);

    const std::string& name() const { return m_name; }

    std::vector<std::shared_ptr<Object>> instantiate(const std::shared_ptr<Object>& owner,
        const InterfaceClassRegistry& registry = InterfaceClassRegistry::shared()) const;

    // ViewController's interface loader: loads `name` from `bundle` (none: the main bundle) and
    // instantiates it with the controller as owner, which keeps the top-level objects; the file's
    // "view" outlet (required by the class ViewController) gives the controller its view.
    static void loadViewControllerInterface(ViewController& owner, const std::string& name, const Bundle* bundle);

private:
    struct ObjectDescription {
        std::string identifier;
        std::string className;
        std::optional<Rect> frame;
        Value::Dictionary properties;
        std::optional<size_t> parent;
    };
    struct Connection {
        std::string object;
        std::string name;
        std::string other;
        std::string keyPath;
        std::string valueTransformerName;
    };
    struct Constraint {
        std::string first;
        InterfaceConstraint::Anchor firstAnchor;
        std::string second;
        InterfaceConstraint::Anchor secondAnchor;
        double constant;
    };
    class Parser;
    class Instantiation;

    explicit InterfaceFile(std::string name);

    std::string m_name;
    std::string m_ownerClass;
    std::vector<ObjectDescription> m_objects;
    std::vector<Connection> m_outlets;
    std::vector<Connection> m_actions;
    std::vector<Connection> m_bindings;
    std::vector<Constraint> m_constraints;
};

} // namespace platform
