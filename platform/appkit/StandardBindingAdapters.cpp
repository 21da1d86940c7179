/*
 * Fills the table of binding adapters for the standard view, control and controller classes. An
 * adapter's apply pushes a model value into the object; the two-way ones also carry a read
 * function and the key whose change marks a new value to write back. Values of mixed kinds are
 * reduced to a Boolean or an image by two helpers before they reach a setter.
 */
#include "platform/appkit/StandardBindingAdapters.h"

#include "platform/appkit/ArrayController.h"
#include "platform/appkit/Binding.h"
#include "platform/appkit/Button.h"
#include "platform/appkit/ImageView.h"
#include "platform/appkit/TableColumn.h"
#include "platform/appkit/TableContentBinding.h"
#include "platform/graphics/Image.h"

namespace platform {

namespace {

// Something that is not a plain value, such as an object reference, counts as true unless it is
// none. Plain values are tried as a Boolean first, then as a number; those that are neither count
// as true.
bool isTrue(const AnyValue& value)
{
    const Value* plain = value.value();
    if (!plain)
        return !value.isNone();
    if (auto flag = plain->boolValue())
        return *flag;
    if (auto number = plain->realValue())
        return *number != 0;
    return true;
}

// Views keep images they may draw from any number of views; none of them changes the image.
std::shared_ptr<Image> imageOf(const AnyValue& value)
{
    return std::const_pointer_cast<Image>(value.reference<Image>());
}

}

void registerStandardBindingAdapters()
{
    Binding::registerAdapter<View>("hidden", { .apply = [](View& view, const AnyValue& value) { view.setHidden(isTrue(value)); } });
    Binding::registerAdapter<Control>("enabled", { .apply = [](Control& control, const AnyValue& value) { control.setEnabled(isTrue(value)); } });
    // An AnyValue without a plain value is turned into an empty Value, so the control is cleared
    // rather than left showing old content.
    Binding::registerAdapter<Control>("value", {
        .apply = [](Control& control, const AnyValue& value) { control.setObjectValue(value.value() ? *value.value() : Value()); },
        .read = [](const Control& control) { return AnyValue(control.objectValue()); },
        .changedKey = "objectValue",
    });
    // Button needs its own adapter under the same name because its value is an on/off state, not
    // an object value.
    Binding::registerAdapter<Button>("value", {
        .apply = [](Button& button, const AnyValue& value) { button.setState(isTrue(value) ? Button::State::on : Button::State::off); },
        .read = [](const Button& button) { return AnyValue(Value(button.state() == Button::State::on)); },
        .changedKey = "state",
    });
    Binding::registerAdapter<Button>("image", { .apply = [](Button& button, const AnyValue& value) { button.setImage(imageOf(value)); } });
    Binding::registerAdapter<ImageView>("image", { .apply = [](ImageView& view, const AnyValue& value) { view.setImage(imageOf(value)); } });
    Binding::registerAdapter<TableColumn>("value", { .apply = TableContentBinding::setColumnValues, .transformsEachElement = true });
    Binding::registerAdapter<ArrayController>("contentArray", {
        .apply = [](ArrayController& controller, const AnyValue& value) { controller.setContent(value.elements().value_or(AnyValue::Array {})); },
    });
}

}
