/*
 * Takes a hot key from press to effect and hands registration to the shared centre. invoke()
 * settles the thread, then run() chooses between the callback and the target's action. The id and
 * the grab are not set here: HotKeyCenter writes them when it registers the object and clears them
 * when it unregisters it.
 */
#include "helper/hotkeys/HotKey.h"

#include "helper/hotkeys/HotKeyCenter.h"
#include "platform/dispatch/DispatchQueue.h"

namespace ampora {

HotKey::HotKey(std::string identifier, KeyCombo keyCombo, ActionQueue actionQueue)
    : m_identifier(std::move(identifier))
    , m_keyCombo(keyCombo)
    , m_actionQueue(actionQueue)
{
}

std::shared_ptr<HotKey> HotKey::create(std::string identifier, KeyCombo keyCombo, std::weak_ptr<platform::ActionTarget> target, std::string action, ActionQueue actionQueue)
{
    std::shared_ptr<HotKey> hotKey(new HotKey(std::move(identifier), keyCombo, actionQueue));
    hotKey->m_target = std::move(target);
    hotKey->m_action = std::move(action);
    return hotKey;
}

std::shared_ptr<HotKey> HotKey::create(std::string identifier, KeyCombo keyCombo, ActionQueue actionQueue, Callback handler)
{
    std::shared_ptr<HotKey> hotKey(new HotKey(std::move(identifier), keyCombo, actionQueue));
    hotKey->m_callback = std::move(handler);
    return hotKey;
}

void HotKey::invoke()
{
    if (m_actionQueue == ActionQueue::session) {
        run();
        return;
    }
    // Held weakly, so a hot key destroyed before the main queue reaches the block is dropped
    // without running.
    platform::DispatchQueue::main()->async([weakSelf = weak_from_this()] {
        if (auto self = weakSelf.lock())
            self->run();
    });
}

void HotKey::run()
{
    // The callback wins. A hot key made with an empty handler falls through to a target that was
    // never set, and nothing happens.
    if (m_callback) {
        m_callback(*this);
        return;
    }
    auto target = m_target.lock();
    if (target && target->respondsToSelector(m_action))
        target->performAction(m_action, this);
}

bool HotKey::registerHotKey()
{
    return HotKeyCenter::shared()->registerHotKey(shared_from_this());
}

void HotKey::unregisterHotKey()
{
    HotKeyCenter::shared()->unregisterHotKey(shared_from_this());
}

bool HotKey::isEqual(const HotKey& other) const
{
    // Id and grab count too, so a fresh hot key does not equal a registered one with the same
    // identifier and combination: its id is still empty.
    return m_identifier == other.m_identifier && m_keyCombo == other.m_keyCombo && m_hotKeyId == other.m_hotKeyId && m_hotKeyRef == other.m_hotKeyRef;
}

}
