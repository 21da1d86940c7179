/*
 * Finds a battery menu extra by bundle path and class name, then stands between it and the menus
 * it publishes. Control starts in create(), which gives up at the first step that fails and
 * subscribes to the extra's "menu" key last. Each announced menu gets this object as its delegate,
 * so the menu's calls arrive here and go on to the extra, but only after the extra has said that
 * it answers the selector. The observer's own delegate hears of new menus and of openings.
 */
#include "helper/menubar/BatteryExtraObserver.h"

#include "helper/menubar/BatteryExtra.h"
#include "platform/appkit/Menu.h"
#include "platform/dispatch/ThreadChecks.h"
#include "platform/foundation/Bundle.h"
#include "platform/system/RuntimeClass.h"

namespace ampora {

std::shared_ptr<BatteryExtraObserver> BatteryExtraObserver::create(const std::string& path)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    auto bundle = platform::Bundle::atPath(path);
    if (!bundle)
        return nullptr;
    auto extraClass = platform::RuntimeClass::named(className);
    if (!extraClass)
        return nullptr;
    auto allocated = std::dynamic_pointer_cast<BatteryExtra>(extraClass->perform("alloc"));
    if (!allocated || !allocated->respondsToSelector("initWithBundle:"))
        return nullptr;
    // Only the returned object is used from here on, since an initialiser may hand back another
    // object than the one allocated, or none.
    auto extra = allocated->initWithBundle(std::move(bundle));
    if (!extra || !extra->respondsToSelector("view") || !extra->respondsToSelector("menu"))
        return nullptr;
    auto observer = std::make_shared<BatteryExtraObserver>(std::move(extra));
    // The callback holds the observer weakly: the observer owns the extra and the subscription, so
    // a strong capture could form a cycle that keeps them all alive. Subscribing has to wait until
    // make_shared has returned, because no weak pointer to the observer exists before that.
    observer->m_menuObservation = observer->m_batteryExtra->addObserver("menu", [weak = std::weak_ptr(observer)](const std::string&) {
        if (auto self = weak.lock())
            self->extraMenuDidChange();
    });
    return observer;
}

BatteryExtraObserver::BatteryExtraObserver(std::shared_ptr<BatteryExtra> extra)
    : m_batteryExtra(std::move(extra))
{
}

std::shared_ptr<platform::View> BatteryExtraObserver::menuBarView() const
{
    return m_batteryExtra->view();
}

std::shared_ptr<platform::Menu> BatteryExtraObserver::menu() const
{
    return m_batteryExtra->menu();
}

void BatteryExtraObserver::extraMenuDidChange()
{
    auto menu = m_batteryExtra->menu();
    // The key also fires when the menu is taken away; the delegate is not told of that.
    if (!menu)
        return;
    // This comes before the delegate is told, so that the delegate receives a menu whose calls
    // already arrive here.
    menu->setDelegate(weak_from_this());
    if (auto delegate = m_delegate.lock())
        delegate->batteryExtraObserverMenuDidUpdate(*this, *menu);
}

bool BatteryExtraObserver::extraAnswers(const char* selector) const
{
    return m_batteryExtra->respondsToSelector(selector);
}

void BatteryExtraObserver::menuNeedsUpdate(platform::Menu& menu)
{
    if (extraAnswers("menuNeedsUpdate:"))
        m_batteryExtra->menuNeedsUpdate(menu);
}

int BatteryExtraObserver::numberOfItemsInMenu(platform::Menu& menu)
{
    return extraAnswers("numberOfItemsInMenu:") ? m_batteryExtra->numberOfItemsInMenu(menu) : 0;
}

bool BatteryExtraObserver::menuUpdateItem(platform::Menu& menu, platform::MenuItem& item, int index, bool shouldCancel)
{
    return extraAnswers("menu:updateItem:atIndex:shouldCancel:") && m_batteryExtra->menuUpdateItem(menu, item, index, shouldCancel);
}

bool BatteryExtraObserver::menuHasKeyEquivalent(platform::Menu& menu, const platform::Event& event, std::weak_ptr<platform::ActionTarget>* target, std::string* action)
{
    return extraAnswers("menuHasKeyEquivalent:forEvent:target:action:") && m_batteryExtra->menuHasKeyEquivalent(menu, event, target, action);
}

void BatteryExtraObserver::menuWillOpen(platform::Menu& menu)
{
    if (extraAnswers("menuWillOpen:"))
        m_batteryExtra->menuWillOpen(menu);
    // This stands outside the condition above: the delegate hears of the opening even when the
    // extra does not answer the selector.
    if (auto delegate = m_delegate.lock())
        delegate->menuWillOpen(menu);
}

void BatteryExtraObserver::menuDidClose(platform::Menu& menu)
{
    if (extraAnswers("menuDidClose:"))
        m_batteryExtra->menuDidClose(menu);
}

void BatteryExtraObserver::menuWillHighlightItem(platform::Menu& menu, platform::MenuItem* item)
{
    if (extraAnswers("menu:willHighlightItem:"))
        m_batteryExtra->menuWillHighlightItem(menu, item);
}

platform::Rect BatteryExtraObserver::confinementRectForMenu(platform::Menu& menu, const platform::Rect& screenFrame)
{
    return extraAnswers("confinementRectForMenu:onScreen:") ? m_batteryExtra->confinementRectForMenu(menu, screenFrame) : platform::Rect {};
}

}
