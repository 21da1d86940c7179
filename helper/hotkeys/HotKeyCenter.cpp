/*
 * Turns what the event tap reports into hot key invocations. A modifier change goes to the
 * delegate, then through a small state machine kept in m_multiModifiers and m_tappedModifierKey,
 * which finds double taps. A grabbed combination comes back as the id it was registered under and
 * is looked up in m_hotKeyMap. The two maps, by identifier and by id, are filled and emptied
 * together and both own their hot keys.
 */
#include "helper/hotkeys/HotKeyCenter.h"

#include "platform/appkit/Event.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/ThreadChecks.h"

#include <vector>

namespace ampora {

namespace {

namespace Flags = platform::ModifierFlags;

constexpr CocoaModifiers modifierMask = Flags::command | Flags::option | Flags::shift | Flags::control;
const platform::Duration doubleTapWindow = platform::seconds(0.3);

// Gives the first match in the listed order, or 0. The caller has already counted exactly one
// modifier, so the order does not affect its result.
CocoaModifiers singleModifier(CocoaModifiers flags)
{
    for (auto modifier : { Flags::command, Flags::shift, Flags::control, Flags::option }) {
        if (flags & modifier)
            return modifier;
    }
    return 0;
}

}

std::shared_ptr<HotKeyCenter> HotKeyCenter::shared()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    static std::shared_ptr<HotKeyCenter> center = create();
    return center;
}

std::shared_ptr<HotKeyCenter> HotKeyCenter::create()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    std::shared_ptr<HotKeyCenter> center(new HotKeyCenter);
    // Must wait until the shared_ptr exists: inside the constructor weak_from_this() would be
    // empty and the tap's handler could never reach the centre.
    center->installEventHandlers();
    return center;
}

void HotKeyCenter::installEventHandlers()
{
    auto tap = platform::EventTap::shared();
    if (!tap)
        return;
    m_eventTap = tap->tapFlagsChanged([weakSelf = weak_from_this()](const platform::FlagsChangedEvent& event) {
        if (auto self = weakSelf.lock())
            self->handleModifierFlagsEvent(event);
    });
}

void HotKeyCenter::handleModifierFlagsEvent(const platform::FlagsChangedEvent& event)
{
    if (auto delegate = m_delegate.lock())
        delegate->didReceiveModifiersEvent(event);
    const int count = KeyTransformer::modifierCount(event.flags);
    // A full release leaves the remembered tap alone, because a double tap arrives as Option, 0,
    // Option.
    if (count == 0)
        return;
    if (count >= 2) {
        m_multiModifiers = true;
        return;
    }
    // The first single modifier after a chord is taken as its keys coming up, so it is used up
    // here and starts no tap.
    if (m_multiModifiers) {
        m_multiModifiers = false;
        return;
    }
    // On a first Option press nothing is remembered, the test gives 0 and Option is stored. A
    // second Option press in time matches and fires, and clearing the key makes a third press a
    // first tap again. Control after Option does not match and replaces it.
    if (event.flags & m_tappedModifierKey & modifierMask) {
        invokeDoubleTapHotKeys(KeyTransformer::carbonFlags(m_tappedModifierKey));
        m_tappedModifierKey = 0;
    } else {
        m_tappedModifierKey = singleModifier(event.flags);
    }
    // Without this, two presses any time apart would count as a double tap.
    platform::DispatchQueue::main()->asyncAfter(doubleTapWindow, [weakSelf = weak_from_this()] {
        if (auto self = weakSelf.lock())
            self->m_tappedModifierKey = 0;
    });
}

void HotKeyCenter::invokeDoubleTapHotKeys(CarbonModifiers modifiers)
{
    // Collected before invoking, because a session action runs at once and may register or
    // unregister hot keys, which would change m_hotKeys during the loop.
    std::vector<std::shared_ptr<HotKey>> matching;
    for (auto& [identifier, hotKey] : m_hotKeys) {
        if (hotKey->keyCombo().doubledModifiers() && hotKey->keyCombo().modifiers() == static_cast<int>(modifiers))
            matching.push_back(hotKey);
    }
    for (auto& hotKey : matching)
        hotKey->invoke();
}

void HotKeyCenter::handleHotKeyEvent(std::uint32_t hotKeyId)
{
    if (auto found = m_hotKeyMap.find(hotKeyId); found != m_hotKeyMap.end()) {
        // This copy keeps the hot key alive if its own action unregisters it.
        auto hotKey = found->second;
        hotKey->invoke();
    }
}

bool HotKeyCenter::registerHotKey(const std::shared_ptr<HotKey>& hotKey)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (m_hotKeys.contains(hotKey->identifier()))
        return false;
    for (auto& [identifier, registered] : m_hotKeys) {
        if (registered->isEqual(*hotKey))
            return false;
    }
    // The counter rises only on success and never falls on unregistering, so a refused hot key
    // uses up no id and a late press cannot reach a newer hot key through an old id.
    const std::uint32_t hotKeyId = m_hotKeyCount;
    // Double taps are found from modifier changes and need no grab. They can therefore be
    // registered without a tap, while a key combination is then refused.
    if (!hotKey->keyCombo().doubledModifiers()) {
        auto tap = platform::EventTap::shared();
        const auto& combo = hotKey->keyCombo();
        auto grab = tap ? tap->registerHotKey(static_cast<std::uint32_t>(combo.keyCode()), static_cast<CarbonModifiers>(combo.modifiers()),
                              [weakSelf = weak_from_this(), hotKeyId] {
                                  if (auto self = weakSelf.lock())
                                      self->handleHotKeyEvent(hotKeyId);
                              })
                        : platform::Subscription();
        // Returns before either map is touched, so a refusal leaves nothing to undo.
        if (!grab)
            return false;
        hotKey->setHotKeyRef(std::make_shared<platform::Subscription>(std::move(grab)));
    }
    hotKey->setHotKeyId(hotKeyId);
    m_hotKeyMap[hotKeyId] = hotKey;
    ++m_hotKeyCount;
    m_hotKeys[hotKey->identifier()] = hotKey;
    return true;
}

void HotKeyCenter::unregisterHotKey(const std::shared_ptr<HotKey>& hotKey)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    auto registered = m_hotKeys.find(hotKey->identifier());
    // Compares the object, not just the name: a different hot key that shares the identifier does
    // not remove the registered one.
    if (registered == m_hotKeys.end() || registered->second != hotKey)
        return;
    // Reset through the shared subscription, so the grab ends even while someone else still holds
    // a copy of hotKeyRef().
    if (auto ref = hotKey->hotKeyRef())
        ref->reset();
    m_hotKeys.erase(registered);
    std::erase_if(m_hotKeyMap, [&](const auto& entry) { return entry.second == hotKey; });
    hotKey->setHotKeyId(std::nullopt);
    hotKey->setHotKeyRef(nullptr);
}

void HotKeyCenter::unregisterHotKey(const std::string& identifier)
{
    // The temporary copy is needed: the other overload takes a reference and erases the map entry,
    // so passing the entry's own pointer would leave that reference dangling.
    if (auto registered = m_hotKeys.find(identifier); registered != m_hotKeys.end())
        unregisterHotKey(std::shared_ptr<HotKey>(registered->second));
}

void HotKeyCenter::unregisterAll()
{
    // Works from a copy, since each call erases from m_hotKeys and would invalidate the loop's
    // iterator.
    std::vector<std::shared_ptr<HotKey>> all;
    for (auto& [identifier, hotKey] : m_hotKeys)
        all.push_back(hotKey);
    for (auto& hotKey : all)
        unregisterHotKey(hotKey);
}

}
