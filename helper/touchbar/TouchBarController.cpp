/*
 * Shows the devices in a system-modal Touch Bar once Control alone has been held for a while, and
 * takes it away at the next event with any other combination. The modifiers event schedules
 * showTouchBar(), which fetches the devices from the delegate, builds the bar on first use and
 * presents it, while the scrubber pulls its views from that fetched list. The preference decides
 * whether the controller is registered for modifier events.
 */
#include "helper/touchbar/TouchBarController.h"

#include "framework/support/ApplicationIdentifier.h"
#include "framework/support/Log.h"
#include "helper/touchbar/TouchBarItemView.h"
#include "platform/appkit/Event.h"
#include "platform/dispatch/DelayedPerform.h"
#include "platform/dispatch/ThreadChecks.h"
#include "platform/foundation/Bundle.h"
#include "platform/touchbar/Scrubber.h"
#include "platform/touchbar/TouchBar.h"

#include <cctype>

namespace ampora {

namespace {

namespace Flags = platform::ModifierFlags;

constexpr const char* showSelector = "showTouchBar";
constexpr platform::Size itemSize { 260, 30 };
constexpr double itemSpacing = 8;

}

std::string TouchBarController::customItemIdentifier()
{
    std::string identifier(applicationIdentifier);
    // The cast to unsigned char is needed because tolower is undefined for negative values.
    for (char& character : identifier)
        character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    return identifier + "-scrubber";
}

std::shared_ptr<TouchBarController> TouchBarController::create(std::shared_ptr<const platform::Bundle> resources, HotKeyCenterProvider hotKeyCenter)
{
    return std::shared_ptr<TouchBarController>(new TouchBarController(std::move(resources), std::move(hotKeyCenter)));
}

TouchBarController::TouchBarController(std::shared_ptr<const platform::Bundle> resources, HotKeyCenterProvider hotKeyCenter)
    : m_resources(std::move(resources))
    , m_hotKeyCenter(std::move(hotKeyCenter))
{
}

TouchBarController::~TouchBarController()
{
    platform::DelayedPerform::cancelPreviousPerformRequests(this, showSelector);
}

void TouchBarController::applyShowInTouchBarPreference()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    // The hot key centre is requested only when the registration changes, so applying the same
    // preference twice has no further effect on it.
    if (m_shouldShowInTouchBar) {
        if (!m_isHotKeyRegistered) {
            m_isHotKeyRegistered = true;
            m_hotKeyCenter()->setDelegate(weak_from_this());
        }
        return;
    }
    // Hidden before the registration ends, since afterwards no modifier event would arrive to hide
    // the bar.
    hideTouchBar();
    if (m_isHotKeyRegistered) {
        m_isHotKeyRegistered = false;
        m_hotKeyCenter()->setDelegate({});
    }
}

void TouchBarController::didReceiveModifiersEvent(const platform::FlagsChangedEvent& event)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    // Control together with Shift counts two modifiers and so goes on to the cancellation below.
    if ((event.flags & Flags::control) && KeyTransformer::modifierCount(event.flags) == 1) {
        // The closure holds a weak pointer, so a pending request does not keep the controller
        // alive.
        platform::DelayedPerform::perform(this, showSelector, platform::seconds(holdTime), [weakSelf = weak_from_this()] {
            if (auto self = weakSelf.lock())
                self->showTouchBar();
        });
        return;
    }
    platform::DelayedPerform::cancelPreviousPerformRequests(this, showSelector);
    hideTouchBar();
}

void TouchBarController::showTouchBar()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (!m_shouldShowInTouchBar || m_isShown)
        return;
    Log::helperLog().debug("will show touch bar");
    m_isShown = true;
    auto delegate = m_delegate.lock();
    if (!delegate)
        return;
    // Filled before reloadData(), because the data source methods answer from this list and not
    // from the delegate.
    m_devices = delegate->devicesToShow();
    if (!m_touchBar)
        makeTouchBar();
    scrubber().reloadData();
    platform::TouchBar::presentSystemModalTouchBar(m_touchBar, presentationPlacement, std::string(applicationIdentifier));
}

void TouchBarController::hideTouchBar()
{
    if (!m_isShown)
        return;
    Log::helperLog().debug("will hide touch bar");
    m_isShown = false;
    if (!m_touchBar)
        makeTouchBar();
    platform::TouchBar::dismissSystemModalTouchBar(m_touchBar);
}

platform::Scrubber& TouchBarController::scrubber()
{
    if (!m_scrubber) {
        m_scrubber = std::make_shared<platform::Scrubber>();
        // A weak reference, as the controller owns the scrubber and a strong one back would form a
        // cycle.
        m_scrubber->setDataSource(weak_from_this());
        m_scrubber->setLayout({ itemSize, itemSpacing });
        m_scrubber->setMode(platform::Scrubber::Mode::free);
    }
    return *m_scrubber;
}

void TouchBarController::makeTouchBar()
{
    // Called for its side effect: m_scrubber is null until the first call, and the item below
    // takes the pointer itself.
    scrubber();
    auto item = std::make_shared<platform::TouchBarItem>(customItemIdentifier(), m_scrubber);
    m_touchBar = std::make_shared<platform::TouchBar>();
    m_touchBar->setTemplateItems({ item });
    m_touchBar->setDefaultItemIdentifiers({ item->identifier() });
}

int TouchBarController::numberOfItems(platform::Scrubber&)
{
    return static_cast<int>(m_devices.size());
}

std::shared_ptr<platform::View> TouchBarController::viewForItemAt(platform::Scrubber&, int index)
{
    // at() throws for an index outside the list, including a negative one, which the cast turns
    // into a huge value.
    return TouchBarItemView::makeView(m_devices.at(static_cast<size_t>(index)), *m_resources);
}

}
