/*
 * Shows a declarative tree inside an appkit view. The tree is not kept: measuring and drawing each
 * call the body again and hand it the current environment. A change of an observed object or of
 * the environment only marks the display and the intrinsic size as stale.
 */
#include "platform/declarative/HostingView.h"

#include "platform/dispatch/ThreadChecks.h"

namespace platform::declarative {

HostingView::HostingView(Body body, std::vector<std::shared_ptr<ObservableObject>> observedObjects)
    : m_body(std::move(body))
    , m_observedObjects(std::move(observedObjects))
{
    PLATFORM_ASSERT_MAIN_THREAD();
    // The view is owned by shared pointers only once made; the subscriptions reach it through a
    // plain pointer and end with it.
    for (const auto& object : m_observedObjects) {
        // A published property sends before it stores, so this may only mark the view; calling the
        // body here would still see the old value.
        m_subscriptions.push_back(object->objectWillChange().sink([this] {
            setNeedsDisplay();
            invalidateIntrinsicContentSize();
        }));
    }
}

Environment HostingView::environment() const
{
    if (m_environment)
        return *m_environment;
    Environment environment;
    environment.colorScheme = Appearance::colorScheme();
    return environment;
}

void HostingView::setEnvironment(std::optional<Environment> environment)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    m_environment = std::move(environment);
    setNeedsDisplay();
    invalidateIntrinsicContentSize();
}

Size HostingView::intrinsicContentSize() const
{
    PLATFORM_ASSERT_MAIN_THREAD();
    return m_body().sizeThatFits(ProposedSize::ideal(), environment());
}

void HostingView::draw(GraphicsContext& context)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    m_body().render(context, bounds(), environment());
}

} // namespace platform::declarative
