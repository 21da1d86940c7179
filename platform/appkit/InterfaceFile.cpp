/*
 * Turns a property list into connected objects in two passes. Parser checks the form and flattens
 * the object tree into a list in which a parent precedes its subviews, keeping connections as
 * identifiers. Instantiation then walks that list, makes the objects through the registry's class
 * descriptions and resolves the identifiers to them. The second pass relies on the first having
 * rejected unknown ids and any mention of an owner whose class the file does not name. Both report
 * a fault by throwing InterfaceFileError, so a caller gets a complete result or none.
 */
#include "platform/appkit/InterfaceFile.h"

#include "platform/appkit/Binding.h"
#include "platform/appkit/ViewController.h"
#include "platform/dispatch/ThreadChecks.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/PropertyList.h"

#include <cmath>
#include <map>
#include <set>

namespace platform {

namespace {

// Reserved: Parser refuses an object with this id, so lookUp can test for it before searching the
// made objects.
constexpr const char* ownerIdentifier = "owner";

// The match is exact and case-sensitive: "top" is found, "Top" gives nullopt, which
// parseConstraints reports as malformed.
std::optional<InterfaceConstraint::Anchor> anchorNamed(const std::string& name)
{
    static const std::map<std::string, InterfaceConstraint::Anchor, std::less<>> anchors {
        { "top", InterfaceConstraint::Anchor::top },
        { "bottom", InterfaceConstraint::Anchor::bottom },
        { "leading", InterfaceConstraint::Anchor::leading },
        { "trailing", InterfaceConstraint::Anchor::trailing },
    };
    auto found = anchors.find(name);
    return found == anchors.end() ? std::nullopt : std::optional(found->second);
}

}

// Fills a blank InterfaceFile and stops at the first fault. The context strings handed down, such
// as objects[0].subviews[2], tell the reader of the error where in the file the fault lies.
class InterfaceFile::Parser {
public:
    explicit Parser(InterfaceFile& file)
        : m_file(file)
    {
    }

    // The order matters: requireIdentifier, called for connections and constraints, needs the
    // owner's class and the ids of the whole object tree. Because all objects are read first, a
    // connection may name an object from anywhere in the file.
    void parse(const Value& plist)
    {
        const auto* root = plist.dictionaryValue();
        if (!root)
            fail("the file", "is not a dictionary");
        m_file.m_ownerClass = string(*root, "owner", "the file", false);
        const auto& objects = array(*root, "objects", "the file", true);
        for (size_t index = 0; index < objects.size(); ++index)
            parseObject(objects[index], std::nullopt, "objects[" + std::to_string(index) + "]");
        m_file.m_outlets = connections(*root, "outlets", "outlet", "destination");
        m_file.m_actions = connections(*root, "actions", "selector", "target");
        m_file.m_bindings = connections(*root, "bindings", "binding", "to");
        parseConstraints(*root);
    }

private:
    // Being noreturn, it lets callers dereference a value right after the check that guards it.
    [[noreturn]] void fail(const std::string& context, const std::string& fault) const
    {
        throw InterfaceFileError(InterfaceFileError::Code::malformed, m_file.m_name + "." + fileExtension + ": " + context + " " + fault);
    }

    const Value::Dictionary& dictionary(const Value& value, const std::string& context) const
    {
        const auto* dictionary = value.dictionaryValue();
        if (!dictionary)
            fail(context, "is not a dictionary");
        return *dictionary;
    }

    // Optional only means that the key may be absent, which gives an empty string. A key that is
    // present with an empty or non-string value fails either way, so later code can take an empty
    // string to mean that the key was left out.
    std::string string(const Value::Dictionary& dictionary, const std::string& key, const std::string& context, bool required) const
    {
        auto found = dictionary.find(key);
        const Value* value = found == dictionary.end() ? nullptr : &found->second;
        if (!value && !required)
            return {};
        if (!value || !value->stringValue() || value->stringValue()->empty())
            fail(context, "needs a non-empty string \"" + key + "\"");
        return *value->stringValue();
    }

    // Returns a reference into the caller's property list, which has to outlive its use. An absent
    // optional key gives an empty array, while a value of another type fails even when the key is
    // optional.
    const Value::Array& array(const Value::Dictionary& dictionary, const std::string& key, const std::string& context, bool required) const
    {
        // Static because it is returned by reference.
        static const Value::Array empty;
        auto found = dictionary.find(key);
        if (found == dictionary.end() && !required)
            return empty;
        if (found == dictionary.end() || !found->second.arrayValue())
            fail(context, "needs an array \"" + key + "\"");
        return *found->second.arrayValue();
    }

    // Appends the object, then its subviews depth first, so a parent's index is always lower than
    // its children's. For a top-level A with subviews B and C, followed by a top-level D, the
    // indexes are 0 to 3 and the parents none, 0, 0, none. makeObjects depends on this order to
    // find a parent already made.
    void parseObject(const Value& value, std::optional<size_t> parent, const std::string& context)
    {
        const auto& object = dictionary(value, context);
        ObjectDescription description;
        description.className = string(object, "class", context, true);
        description.identifier = string(object, "id", context, false);
        description.parent = parent;
        // Objects without an id are left out of the set, so any number of them may omit it.
        // Uniqueness covers the whole tree, not just siblings.
        if (!description.identifier.empty() && !m_identifiers.insert(description.identifier).second)
            fail(context, "repeats the id \"" + description.identifier + "\"");
        if (description.identifier == ownerIdentifier)
            fail(context, "uses the id \"owner\", which names the owner");
        if (auto frame = object.find("frame"); frame != object.end())
            description.frame = parseFrame(frame->second, context);
        if (auto properties = object.find("properties"); properties != object.end())
            description.properties = dictionary(properties->second, context + ".properties");
        m_file.m_objects.push_back(std::move(description));
        // The parent is passed on as an index because the recursive calls grow m_objects, which
        // can move its elements and would leave a reference dangling.
        size_t index = m_file.m_objects.size() - 1;
        const auto& subviews = array(object, "subviews", context, false);
        for (size_t subview = 0; subview < subviews.size(); ++subview)
            parseObject(subviews[subview], index, context + ".subviews[" + std::to_string(subview) + "]");
    }

    Rect parseFrame(const Value& value, const std::string& context) const
    {
        const auto* numbers = value.arrayValue();
        std::vector<double> frame;
        // Entries that are not finite numbers are dropped here, and the count below then exposes
        // them.
        for (const auto& number : numbers ? *numbers : Value::Array {}) {
            if (auto real = number.realValue(); real && std::isfinite(*real))
                frame.push_back(*real);
        }
        // Both counts are needed. Five entries of which one is not a number leave four in frame
        // and are caught by the first count; four entries of which one is not a number leave three
        // and are caught by the second. The || order keeps frame[2] and frame[3] from being read
        // unless four values exist.
        if (!numbers || numbers->size() != 4 || frame.size() != 4 || frame[2] < 0 || frame[3] < 0)
            fail(context, "needs a \"frame\" of four finite numbers: x, y, width, height (not negative)");
        return { frame[0], frame[1], frame[2], frame[3] };
    }

    // The owner may be named only if the file gives an owner class, since lookUp later
    // dereferences that class. Any other identifier must belong to a parsed object.
    void requireIdentifier(const std::string& identifier, const std::string& context) const
    {
        if (identifier == ownerIdentifier ? m_file.m_ownerClass.empty() : !m_identifiers.contains(identifier))
            fail(context, identifier == ownerIdentifier ? "names the owner, but the file names no \"owner\" class" : "names an unknown id \"" + identifier + "\"");
    }

    // Reads the three connection lists, which differ only in their key names: for actions,
    // "selector" fills Connection::name and "target" fills Connection::other. An absent list gives
    // no connections.
    std::vector<Connection> connections(const Value::Dictionary& root, const std::string& key, const std::string& nameKey, const std::string& otherKey) const
    {
        std::vector<Connection> connections;
        const auto& entries = array(root, key, "the file", false);
        for (size_t index = 0; index < entries.size(); ++index) {
            std::string context = key + "[" + std::to_string(index) + "]";
            const auto& entry = dictionary(entries[index], context);
            // keyPath is mandatory for bindings alone. The braces evaluate left to right, so the
            // first faulty key in this order is the one reported.
            Connection connection { string(entry, "object", context, true), string(entry, nameKey, context, true),
                string(entry, otherKey, context, true), string(entry, "keyPath", context, key == "bindings"),
                string(entry, "valueTransformerName", context, false) };
            requireIdentifier(connection.object, context);
            requireIdentifier(connection.other, context);
            connections.push_back(std::move(connection));
        }
        return connections;
    }

    // Anchors become enum values here, but the objects stay identifiers until activateConstraints
    // looks them up.
    void parseConstraints(const Value::Dictionary& root)
    {
        const auto& entries = array(root, "constraints", "the file", false);
        for (size_t index = 0; index < entries.size(); ++index) {
            std::string context = "constraints[" + std::to_string(index) + "]";
            const auto& entry = dictionary(entries[index], context);
            auto anchor = [&](const std::string& key) {
                auto found = anchorNamed(string(entry, key, context, true));
                if (!found)
                    fail(context, "needs \"" + key + "\" to be top, bottom, leading or trailing");
                return *found;
            };
            // An absent constant means 0, whereas one that is present but not a number is a fault
            // and does not fall back to 0.
            auto found = entry.find("constant");
            const Value* constant = found == entry.end() ? nullptr : &found->second;
            if (constant && !constant->realValue())
                fail(context, "needs a number \"constant\"");
            Constraint constraint { string(entry, "first", context, true), anchor("firstAnchor"), string(entry, "second", context, true),
                anchor("secondAnchor"), constant ? *constant->realValue() : 0 };
            requireIdentifier(constraint.first, context);
            requireIdentifier(constraint.second, context);
            m_file.m_constraints.push_back(std::move(constraint));
        }
    }

    InterfaceFile& m_file;
    // Ids seen so far, used to detect repeats during parseObject and unknown names afterwards.
    std::set<std::string, std::less<>> m_identifiers;
};

// The state of one instantiation. It refers to the file and registry without owning them, so both
// must outlive it, and it is meant for a single run(): the objects, classes and ids it collects
// are never cleared.
class InterfaceFile::Instantiation {
public:
    Instantiation(const InterfaceFile& file, const InterfaceClassRegistry& registry, const std::shared_ptr<Object>& owner)
        : m_file(file)
        , m_registry(registry)
        , m_owner(owner)
    {
    }

    // Each step needs the ones before it: connections need the made objects and the owner's class,
    // and the outlet check needs the record that connectOutlets leaves. A throw from any step
    // skips the rest, so no object is awakened from a file that fails to connect.
    std::vector<std::shared_ptr<Object>> run()
    {
        resolveOwner();
        makeObjects();
        connectOutlets();
        connectActions();
        connectBindings();
        activateConstraints();
        checkRequiredOutlets();
        // Awakening waits until everything is connected, so an object's awakeFromNib can use its
        // outlets. File order puts a parent before its subviews.
        for (const auto& object : m_objects)
            object->awakeFromNib();
        // The owner may be null when the file names no owner class; resolveOwner rejects null
        // otherwise.
        if (m_owner)
            m_owner->awakeFromNib();
        std::vector<std::shared_ptr<Object>> topLevelObjects;
        // Subviews are left out of the result; they were handed to their parents through
        // addSubview.
        for (size_t index = 0; index < m_objects.size(); ++index) {
            if (!m_file.m_objects[index].parent)
                topLevelObjects.push_back(m_objects[index]);
        }
        return topLevelObjects;
    }

private:
    [[noreturn]] void fail(InterfaceFileError::Code code, const std::string& fault) const
    {
        throw InterfaceFileError(code, m_file.m_name + "." + fileExtension + ": " + fault);
    }

    // The registry also gives nullopt when a superclass is not registered, so the class reported
    // as unknown can itself be registered while one it derives from is missing.
    InterfaceClass classNamed(const std::string& name) const
    {
        auto found = m_registry.classNamed(name);
        if (!found)
            fail(InterfaceFileError::Code::unknownClass, "unknown class \"" + name + "\"");
        return std::move(*found);
    }

    // Without an owner class, m_ownerClass stays empty and the owner is neither type-checked nor
    // checked for required outlets. With one, a null owner or one of another class fails here,
    // which is what lets later steps cast and dereference it.
    void resolveOwner()
    {
        if (m_file.m_ownerClass.empty())
            return;
        m_ownerClass = classNamed(m_file.m_ownerClass);
        if (!m_owner || !m_ownerClass->isInstance(*m_owner))
            fail(InterfaceFileError::Code::unknownClass, "the owner is not a " + m_file.m_ownerClass);
    }

    // Makes the objects in file order. Frame and properties are set before the object is added to
    // its parent, so addSubview receives a configured child.
    void makeObjects()
    {
        for (const auto& description : m_file.m_objects) {
            InterfaceClass objectClass = classNamed(description.className);
            if (!objectClass.make)
                fail(InterfaceFileError::Code::unknownClass, "class \"" + description.className + "\" cannot be instantiated by a file");
            auto object = objectClass.make();
            if (description.frame) {
                if (!objectClass.setFrame)
                    fail(InterfaceFileError::Code::invalidConnection, description.className + " has no frame");
                objectClass.setFrame(*object, *description.frame);
            }
            for (const auto& [key, value] : description.properties) {
                // A registered property setter takes precedence. setValueForKey is tried only for
                // a key the class registers nothing for, and a setter that refuses the value is a
                // failure, not a reason to try the fallback.
                auto property = objectClass.properties.find(key);
                if (property == objectClass.properties.end()) {
                    if (!object->setValueForKey(key, value))
                        fail(InterfaceFileError::Code::invalidConnection, description.className + " has no property \"" + key + "\" that takes " + value.description());
                } else if (!property->second(*object, value))
                    fail(InterfaceFileError::Code::invalidConnection, "property \"" + key + "\" of " + description.className + " does not take " + value.description());
            }
            // The parent's index is lower than this object's, so its entries in m_objects and
            // m_classes exist already. The reference to its class is used only before the
            // push_back below, which may move the elements.
            if (description.parent) {
                const auto& parentClass = m_classes[*description.parent];
                if (!parentClass.addSubview || !parentClass.addSubview(*m_objects[*description.parent], object))
                    fail(InterfaceFileError::Code::invalidConnection, parentClass.name + " takes no subview of class " + description.className);
            }
            // The size before the push_back is the index this object is about to get.
            if (!description.identifier.empty())
                m_byIdentifier[description.identifier] = m_objects.size();
            // Both lists grow together and match m_file.m_objects index by index. Parent indexes,
            // lookUp and the choice of top-level objects in run() rely on that.
            m_objects.push_back(std::move(object));
            m_classes.push_back(std::move(objectClass));
        }
    }

    // Usable only after makeObjects: the class pointer refers into m_classes, which no longer
    // grows by then. Parser has checked the identifiers, so at() finds its entry, and "owner"
    // occurs only when resolveOwner has set m_ownerClass.
    std::pair<std::shared_ptr<Object>, const InterfaceClass*> lookUp(const std::string& identifier) const
    {
        if (identifier == ownerIdentifier)
            return { m_owner, &*m_ownerClass };
        size_t index = m_byIdentifier.at(identifier);
        return { m_objects[index], &m_classes[index] };
    }

    void connectOutlets()
    {
        for (const auto& connection : m_file.m_outlets) {
            auto [source, sourceClass] = lookUp(connection.object);
            // The class comes from the registry with its inherited outlets merged in, so an outlet
            // registered for a superclass is found here too.
            auto outlet = sourceClass->outlets.find(connection.name);
            if (outlet == sourceClass->outlets.end())
                fail(InterfaceFileError::Code::invalidConnection, sourceClass->name + " has no outlet \"" + connection.name + "\"");
            auto [destination, destinationClass] = lookUp(connection.other);
            // connect casts the source to the class that registered the outlet without a check,
            // relying on the source being an instance of it. The destination's type is what it
            // tests, answering false on a mismatch.
            if (!outlet->second.connect(*source, destination))
                fail(InterfaceFileError::Code::invalidConnection, "outlet \"" + connection.name + "\" of " + sourceClass->name + " does not take a " + destinationClass->name);
            // Recorded per object, not per class, so that of two rows of the same class each must
            // have its own required outlets connected.
            m_connectedOutlets.insert({ source.get(), connection.name });
        }
    }

    // Whether the target suits the selector is left to the source class's setAction hook. A class
    // without that hook, its own or inherited, cannot be the source of an action.
    void connectActions()
    {
        for (const auto& connection : m_file.m_actions) {
            auto [source, sourceClass] = lookUp(connection.object);
            auto target = lookUp(connection.other).first;
            if (!sourceClass->setAction || !sourceClass->setAction(*source, target, connection.name))
                fail(InterfaceFileError::Code::invalidConnection, sourceClass->name + " takes no action \"" + connection.name + "\" to " + connection.other);
        }
    }

    // Binding::bind supplies the reason for a refusal through error, which goes into the
    // exception's message. An omitted transformer name is passed on as an empty string.
    void connectBindings()
    {
        for (const auto& connection : m_file.m_bindings) {
            std::string error;
            if (!Binding::bind(lookUp(connection.object).first, connection.name, lookUp(connection.other).first, connection.keyPath,
                    { .valueTransformerName = connection.valueTransformerName }, &error))
                fail(InterfaceFileError::Code::invalidConnection, "binding \"" + connection.name + "\" of " + connection.object + ": " + error);
        }
    }

    void activateConstraints()
    {
        // Returning early lets a file without constraints load from a registry that has no
        // activator.
        if (m_file.m_constraints.empty())
            return;
        // This is a copy, so the activator runs without the registry's lock held.
        auto activate = m_registry.constraintActivator();
        if (!activate)
            fail(InterfaceFileError::Code::invalidConnection, "has constraints, but nothing activates them");
        // Collected first and passed in one call, since the constraints of a file are activated
        // together.
        std::vector<InterfaceConstraint> constraints;
        for (const auto& constraint : m_file.m_constraints)
            constraints.push_back({ lookUp(constraint.first).first, constraint.firstAnchor, lookUp(constraint.second).first, constraint.secondAnchor, constraint.constant });
        if (!activate(constraints))
            fail(InterfaceFileError::Code::invalidConnection, "has constraints between objects that cannot be constrained");
    }

    // Runs over the classes, not the file's connections, because a missing connection leaves no
    // entry to inspect. Inherited required outlets count too. The owner is checked first, so its
    // fault is reported ahead of an object's.
    void checkRequiredOutlets() const
    {
        auto check = [&](const Object& object, const InterfaceClass& objectClass) {
            for (const auto& [name, outlet] : objectClass.outlets) {
                if (outlet.required && !m_connectedOutlets.contains({ &object, name }))
                    fail(InterfaceFileError::Code::unconnectedOutlet, "outlet \"" + name + "\" of " + objectClass.name + " is not connected");
            }
        };
        if (m_ownerClass)
            check(*m_owner, *m_ownerClass);
        for (size_t index = 0; index < m_objects.size(); ++index)
            check(*m_objects[index], m_classes[index]);
    }

    const InterfaceFile& m_file;
    const InterfaceClassRegistry& m_registry;
    const std::shared_ptr<Object> m_owner;
    // Set only when the file names an owner class; lookUp and checkRequiredOutlets depend on
    // m_owner being non-null whenever it is.
    std::optional<InterfaceClass> m_ownerClass;
    std::vector<std::shared_ptr<Object>> m_objects;
    std::vector<InterfaceClass> m_classes;
    // Maps an id to an index into m_objects and m_classes; objects without an id have no entry.
    std::map<std::string, size_t, std::less<>> m_byIdentifier;
    // Pairs of source object and outlet name. The raw pointers serve only as keys, and the objects
    // stay alive through m_objects and m_owner.
    std::set<std::pair<const Object*, std::string>> m_connectedOutlets;
};

InterfaceFile::InterfaceFile(std::string name)
    : m_name(std::move(name))
{
}

// Separates a missing resource from one that cannot be read as a property list: the first throws
// missingFile, the second malformed with the reader's reason.
InterfaceFile InterfaceFile::load(const std::string& name, const Bundle& bundle)
{
    auto path = bundle.pathForResource(name, fileExtension);
    if (!path)
        throw InterfaceFileError(InterfaceFileError::Code::missingFile, "no interface file " + name + "." + fileExtension + " in " + bundle.resourcePath());
    std::string failureReason;
    auto plist = readPlistFile(*path, &failureReason);
    if (!plist)
        throw InterfaceFileError(InterfaceFileError::Code::malformed, name + "." + fileExtension + ": " + failureReason);
    return parse(name, *plist);
}

// The file is filled in place and returned only if parsing finishes, so a partly filled
// InterfaceFile never reaches the caller.
InterfaceFile InterfaceFile::parse(const std::string& name, const Value& plist)
{
    InterfaceFile file(name);
    Parser(file).parse(plist);
    return file;
}

// The controller must already be held by a shared_ptr, because shared_from_this is used to pass it
// as owner; calling this from its constructor would not work.
void InterfaceFile::loadViewControllerInterface(ViewController& owner, const std::string& name, const Bundle* bundle)
{
    auto file = load(name, bundle ? *bundle : *Bundle::main());
    // instantiate completes before setAttachment runs, so a file that fails attaches nothing to
    // the controller.
    auto topLevelObjects = std::make_shared<std::vector<std::shared_ptr<Object>>>(file.instantiate(owner.shared_from_this()));
    owner.setAttachment("interfaceFile.topLevelObjects", std::move(topLevelObjects));
}

// Leaves the file unchanged, so one loaded file can be instantiated repeatedly, as for several
// rows. The temporary Instantiation drops its references when run() returns or throws.
std::vector<std::shared_ptr<Object>> InterfaceFile::instantiate(const std::shared_ptr<Object>& owner, const InterfaceClassRegistry& registry) const
{
    PLATFORM_ASSERT_MAIN_THREAD();
    return Instantiation(*this, registry, owner).run();
}

}
