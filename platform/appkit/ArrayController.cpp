/*
 * Holds an array for table columns and announces each replacement under both of its keys. Every
 * change goes through setContent(); a removal is also written back through the "contentArray"
 * binding and undone when that fails.
 */
#include "platform/appkit/ArrayController.h"

#include "platform/appkit/Binding.h"
#include "platform/dispatch/ThreadChecks.h"

namespace platform {

std::shared_ptr<ArrayController> ArrayController::create()
{
    return std::make_shared<ArrayController>();
}

const AnyValue::Array& ArrayController::arrangedObjects() const
{
    PLATFORM_ASSERT_MAIN_THREAD();
    return m_content;
}

void ArrayController::setContent(AnyValue::Array content)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    willChangeValueForKey("content");
    // Both keys name the same array, so observers of either have to be told around the one
    // assignment.
    willChangeValueForKey("arrangedObjects");
    m_content = std::move(content);
    didChangeValueForKey("content");
    didChangeValueForKey("arrangedObjects");
}

void ArrayController::removeObjectAtArrangedObjectIndex(std::size_t index)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (index >= m_content.size())
        return;
    // Kept for the undo below. Removing index 1 from {a, b, c} shows {a, c} at once, and {a, b, c}
    // returns if the write is refused. Without a binding the removal stands.
    auto previous = m_content;
    auto content = m_content;
    content.erase(content.begin() + static_cast<std::ptrdiff_t>(index));
    setContent(content);
    auto binding = Binding::bindingOf(*this, "contentArray");
    if (binding && !binding->writeBack(AnyValue(std::move(content))))
        setContent(std::move(previous));
}

AnyValue ArrayController::valueForKey(const std::string& key) const
{
    if (key == "arrangedObjects" || key == "content")
        return arrangedObjects();
    return Object::valueForKey(key);
}

bool ArrayController::setValueForKey(const std::string& key, const AnyValue& value)
{
    auto elements = value.elements();
    if (key != "content" || !elements)
        return false;
    setContent(std::move(*elements));
    return true;
}

std::string ArrayController::description() const
{
    return "<ArrayController " + std::to_string(m_content.size()) + " objects>";
}

}
