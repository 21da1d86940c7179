/*
 * Gives a controller its view on demand and keeps the two linked in both directions. The first
 * view() runs loadView(), which has to end in setView(), and then viewDidLoad(); later calls
 * return the stored view. The view holds a plain pointer back to the controller, so setView() and
 * the destructor clear it when the link ends.
 */
#include "platform/appkit/ViewController.h"

#include "platform/appkit/InterfaceFile.h"
#include "platform/appkit/View.h"
#include "platform/dispatch/ThreadChecks.h"

#include <stdexcept>

namespace platform {

namespace {

ViewController::InterfaceLoader& installedLoader()
{
    // Built on the first call, so it is ready whichever caller comes first. An empty function may
    // be installed over it; loadView() then throws instead of calling it.
    static ViewController::InterfaceLoader loader = InterfaceFile::loadViewControllerInterface;
    return loader;
}

} // namespace

void ViewController::setInterfaceLoader(InterfaceLoader loader)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    installedLoader() = std::move(loader);
}

ViewController::ViewController()
{
    PLATFORM_ASSERT_MAIN_THREAD();
}

ViewController::~ViewController()
{
    if (m_view)
        m_view->setViewController(nullptr);
}

std::shared_ptr<View> ViewController::view()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (!m_view) {
        loadView();
        if (!m_view)
            throw std::logic_error("the view controller's loadView() left it without a view");
        // Runs once m_view is set, so an override that calls view() gets the stored view and
        // doesn't load again.
        viewDidLoad();
    }
    return m_view;
}

void ViewController::setView(std::shared_ptr<View> view)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (view == m_view)
        return;
    willChangeValueForKey("view");
    // Others may still share the old view, so it has to forget this controller before the
    // reference is dropped.
    if (m_view)
        m_view->setViewController(nullptr);
    m_view = std::move(view);
    if (m_view)
        m_view->setViewController(this);
    didChangeValueForKey("view");
}

void ViewController::loadView()
{
    auto name = nibName();
    if (!name)
        throw std::logic_error("a view controller without an interface file must make its view in loadView()");
    // Tested here because calling an empty std::function would throw std::bad_function_call,
    // without the file's name.
    if (!installedLoader())
        throw std::logic_error("no interface loader to load \"" + *name + "\"");
    installedLoader()(*this, *name, nibBundle());
}

void ViewController::setPreferredContentSize(Size size)
{
    willChangeValueForKey("preferredContentSize");
    m_preferredContentSize = size;
    didChangeValueForKey("preferredContentSize");
}

void ViewController::setRepresentedObject(std::shared_ptr<Object> object)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    willChangeValueForKey("representedObject");
    m_representedObject = std::move(object);
    didChangeValueForKey("representedObject");
}

AnyValue ViewController::valueForKey(const std::string& key) const
{
    if (key == "title")
        return Value(m_title);
    if (key == "representedObject")
        return m_representedObject;
    if (key == "view")
        return m_view;
    if (key == "preferredContentSize")
        return Value(Value::Dictionary { { "width", m_preferredContentSize.width }, { "height", m_preferredContentSize.height } });
    return Responder::valueForKey(key);
}

} // namespace platform
