/*
 * Describes to the interface class registry how the standard classes are created and configured
 * from an interface file. Each description holds a factory where the class can be instantiated,
 * plus functions for its properties, children, outlets and actions, working on objects passed as
 * the general Object type. The functions that can refuse input return false for a wrong type or
 * value and leave the object as it was. Superclasses are linked by name and are registered ahead
 * of the classes that name them.
 */
#include "platform/appkit/StandardInterfaceClasses.h"

#include "platform/appkit/ArrayController.h"
#include "platform/appkit/Button.h"
#include "platform/appkit/GridView.h"
#include "platform/appkit/ImageView.h"
#include "platform/appkit/InterfaceClassRegistry.h"
#include "platform/appkit/Menu.h"
#include "platform/appkit/MenuItem.h"
#include "platform/appkit/Slider.h"
#include "platform/appkit/TableContentBinding.h"
#include "platform/appkit/TableView.h"
#include "platform/appkit/TableViewDelegate.h"
#include "platform/appkit/TextField.h"
#include "platform/appkit/ViewController.h"
#include "platform/graphics/NamedImages.h"

namespace platform {

namespace {

// Describes a class that can be made without arguments; the superclass is given by name.
template<typename T>
InterfaceClass viewClass(std::string name, std::string superclass)
{
    return InterfaceClass::of<T>(std::move(name), std::move(superclass), [] { return std::make_shared<T>(); });
}

// Builds a property that looks an image up by name. A value that is not a string, or a name with
// no image, returns false and keeps the view's current image.
template<typename T>
InterfaceClass::Property namedImageProperty()
{
    return InterfaceClass::property<T>([](T& view, const Value& value) {
        auto image = value.stringValue() ? NamedImages::image(*value.stringValue()) : nullptr;
        if (image)
            view.setImage(image);
        return image != nullptr;
    });
}

InterfaceClass viewBase()
{
    auto view = viewClass<View>("View", {});
    // The unchecked casts in these functions depend on the registry passing an object of the
    // described class; children can be of another kind, so they are cast dynamically and refused
    // if they do not fit.
    view.setFrame = [](Object& object, const Rect& frame) { static_cast<View&>(object).setFrame(frame); };
    view.addSubview = [](Object& parent, const std::shared_ptr<Object>& child) {
        auto subview = std::dynamic_pointer_cast<View>(child);
        if (subview)
            static_cast<View&>(parent).addSubview(subview);
        return subview != nullptr;
    };
    return view;
}

// Replaces the way children are added, since a table accepts both columns and ordinary views.
InterfaceClass tableView()
{
    auto table = viewClass<TableView>("TableView", "Control");
    table.addSubview = [](Object& parent, const std::shared_ptr<Object>& child) {
        auto& tableView = static_cast<TableView&>(parent);
        if (auto column = std::dynamic_pointer_cast<TableColumn>(child))
            TableContentBinding::addBoundColumn(std::static_pointer_cast<TableView>(tableView.shared_from_this()), column);
        else if (auto subview = std::dynamic_pointer_cast<View>(child))
            tableView.addSubview(subview);
        else
            return false;
        return true;
    };
    // The final false marks the outlet as optional.
    table.outlets["delegate"] = InterfaceClass::outlet<TableView, TableViewDelegate>(
        [](TableView& table, std::shared_ptr<TableViewDelegate> delegate) { table.setDelegate(delegate); }, false);
    return table;
}

InterfaceClass tableColumn()
{
    // The constructor wants an identifier, so the column starts with an empty one until the
    // "identifier" property is applied.
    auto column = InterfaceClass::of<TableColumn>("TableColumn", {}, [] { return std::make_shared<TableColumn>(""); });
    // Makes a string property out of a member setter. The setter pointer is captured by value
    // because the property outlives this call.
    auto text = [](void (TableColumn::*set)(std::string)) {
        return InterfaceClass::property<TableColumn>([set](TableColumn& column, const Value& value) {
            if (value.stringValue())
                (column.*set)(*value.stringValue());
            return value.stringValue() != nullptr;
        });
    };
    column.properties["identifier"] = text(&TableColumn::setIdentifier);
    column.properties["title"] = text(&TableColumn::setTitle);
    column.properties["width"] = InterfaceClass::property<TableColumn>([](TableColumn& column, const Value& value) {
        auto width = value.realValue();
        // The comparison also refuses NaN, for which it is false: 120 is applied, while -1 and NaN
        // return false.
        if (width && *width >= 0)
            column.setWidth(*width);
        return width && *width >= 0;
    });
    return column;
}

InterfaceClass menu()
{
    auto menu = InterfaceClass::of<Menu>("Menu", {}, [] { return std::make_shared<Menu>(); });
    menu.properties["title"] = InterfaceClass::property<Menu>([](Menu& menu, const Value& value) {
        if (value.stringValue())
            menu.setTitle(*value.stringValue());
        return value.stringValue() != nullptr;
    });
    // The same slot that adds subviews to a view appends items here, so a menu's items are listed
    // under its children in the file.
    menu.addSubview = [](Object& parent, const std::shared_ptr<Object>& child) {
        auto item = std::dynamic_pointer_cast<MenuItem>(child);
        if (item)
            static_cast<Menu&>(parent).addItem(item);
        return item != nullptr;
    };
    return menu;
}

// Key equivalents that a property list cannot hold as text, by name.
std::optional<std::string> keyEquivalentNamed(const std::string& name)
{
    if (name == "backspace")
        return "\b";
    if (name == "deleteForward")
        return "\x7f";
    // Other names must be a single byte no lower than a space: "w" passes through as it is, while
    // "tab" and an empty name give no key.
    if (name.size() == 1 && name[0] >= ' ')
        return name;
    return std::nullopt;
}

InterfaceClass menuItem()
{
    auto item = InterfaceClass::of<MenuItem>("MenuItem", {}, [] { return std::make_shared<MenuItem>(); });
    auto text = [](void (MenuItem::*set)(std::string)) {
        return InterfaceClass::property<MenuItem>([set](MenuItem& item, const Value& value) {
            if (value.stringValue())
                (item.*set)(*value.stringValue());
            return value.stringValue() != nullptr;
        });
    };
    item.properties["title"] = text(&MenuItem::setTitle);
    item.properties["action"] = text(&MenuItem::setAction);
    // The name is translated first, and an unknown one returns false without touching the item's
    // key equivalent.
    item.properties["keyEquivalent"] = InterfaceClass::property<MenuItem>([](MenuItem& item, const Value& value) {
        auto key = value.stringValue() ? keyEquivalentNamed(*value.stringValue()) : std::nullopt;
        if (key)
            item.setKeyEquivalent(*key);
        return key.has_value();
    });
    item.properties["keyEquivalentModifierMask"] = InterfaceClass::property<MenuItem>([](MenuItem& item, const Value& value) {
        auto mask = value.unsignedValue();
        // Tests whether there is a number, not whether it is nonzero, so a mask of 0 is applied
        // and gives a key equivalent without modifiers.
        if (mask)
            item.setKeyEquivalentModifierMask(*mask);
        return mask.has_value();
    });
    // The target is checked before anything is set, so a refused connection leaves both the target
    // and the action as they were.
    item.setAction = [](Object& source, const std::shared_ptr<Object>& target, const std::string& selector) {
        auto actionTarget = std::dynamic_pointer_cast<ActionTarget>(target);
        if (!actionTarget)
            return false;
        static_cast<MenuItem&>(source).setTarget(actionTarget);
        static_cast<MenuItem&>(source).setAction(selector);
        return true;
    };
    return item;
}

// Works in two passes: all constraints are built first and activated together at the end. If
// either side of one is missing or not a view, it returns false before any has been activated.
bool activateConstraints(const std::vector<InterfaceConstraint>& constraints)
{
    auto edge = [](InterfaceConstraint::Anchor anchor) {
        switch (anchor) {
        case InterfaceConstraint::Anchor::top:
            return LayoutAnchor::Edge::top;
        case InterfaceConstraint::Anchor::bottom:
            return LayoutAnchor::Edge::bottom;
        case InterfaceConstraint::Anchor::leading:
            return LayoutAnchor::Edge::leading;
        case InterfaceConstraint::Anchor::trailing:
            break;
        }
        // Trailing is returned after the switch so that the lambda returns a value on every path.
        return LayoutAnchor::Edge::trailing;
    };
    std::vector<std::shared_ptr<LayoutConstraint>> layoutConstraints;
    for (const auto& constraint : constraints) {
        auto* first = dynamic_cast<View*>(constraint.first.get());
        auto* second = dynamic_cast<View*>(constraint.second.get());
        if (!first || !second)
            return false;
        // Reads as first edge = second edge + constant: a glyph's leading edge tied to its view's
        // leading edge with 8 puts the glyph 8 points in.
        layoutConstraints.push_back(LayoutAnchor { first, edge(constraint.firstAnchor) }.constraintEqualToAnchor(
            LayoutAnchor { second, edge(constraint.secondAnchor) }, constraint.constant));
    }
    LayoutConstraint::activate(layoutConstraints);
    return true;
}

}

void registerStandardInterfaceClasses(InterfaceClassRegistry& registry)
{
    registry.registerClass(viewBase());
    auto control = viewClass<Control>("Control", "View");
    // The target must be able to take actions; the cast fails for other objects and for null, and
    // the control is then left untouched.
    control.setAction = [](Object& source, const std::shared_ptr<Object>& target, const std::string& selector) {
        auto actionTarget = std::dynamic_pointer_cast<ActionTarget>(target);
        if (!actionTarget)
            return false;
        static_cast<Control&>(source).setTarget(actionTarget);
        static_cast<Control&>(source).setAction(selector);
        return true;
    };
    registry.registerClass(std::move(control));
    // The image property is added by hand because a file gives an image by name, which has to be
    // resolved to an Image first.
    auto button = viewClass<Button>("Button", "Control");
    button.properties["image"] = namedImageProperty<Button>();
    registry.registerClass(std::move(button));
    auto imageView = viewClass<ImageView>("ImageView", "Control");
    imageView.properties["image"] = namedImageProperty<ImageView>();
    registry.registerClass(std::move(imageView));
    registry.registerClass(viewClass<TextField>("TextField", "Control"));
    registry.registerClass(viewClass<Slider>("Slider", "Control"));
    registry.registerClass(viewClass<GridView>("GridView", "View"));
    registry.registerClass(tableView());
    registry.registerClass(tableColumn());
    registry.registerClass(menu());
    registry.registerClass(menuItem());

    // No factory is given, as a view controller acts as the owner of a file and exists before the
    // file is loaded.
    auto viewController = InterfaceClass::of<ViewController>("ViewController");
    viewController.outlets["view"] = InterfaceClass::outlet<ViewController, View>(
        [](ViewController& controller, std::shared_ptr<View> view) { controller.setView(std::move(view)); });
    registry.registerClass(std::move(viewController));

    // Instances come from ArrayController::create rather than make_shared, so viewClass's pattern
    // is not used here.
    registry.registerClass(InterfaceClass::of<ArrayController>("ArrayController", {}, [] { return ArrayController::create(); }));
    registry.setConstraintActivator(activateConstraints);
}

}
