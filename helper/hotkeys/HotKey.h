#pragma once

#include "helper/hotkeys/KeyCombo.h"
#include "platform/appkit/ActionTarget.h"
#include "platform/base/Subscription.h"
#include "platform/foundation/Object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ampora {

// Where a hot key's action runs: `session` at once on the thread that detected the press, `main`
// later on the main queue.
enum class ActionQueue { main, session };

// A named key combination and what it does when pressed: a callback, or an action sent to a
// target by selector (with the hot key as sender). Registered with HotKeyCenter, which fills in
// `hotKeyId` and `hotKeyRef` (the grab). Main thread only.
class HotKey : public platform::Object, public std::enable_shared_from_this<HotKey> {
public:
    using Callback = std::function<void(HotKey&)>;

    static std::shared_ptr<HotKey> create(std::string identifier, KeyCombo, std::weak_ptr<platform::ActionTarget> target, std::string action, ActionQueue = ActionQueue::main);
    static std::shared_ptr<HotKey> create(std::string identifier, KeyCombo, ActionQueue, Callback handler);

    const std::string& identifier() const { return m_identifier; }
    const KeyCombo& keyCombo() const { return m_keyCombo; }
    ActionQueue actionQueue() const { return m_actionQueue; }
    std::optional<std::uint32_t> hotKeyId() const { return m_hotKeyId; }
    const std::shared_ptr<platform::Subscription>& hotKeyRef() const { return m_hotKeyRef; }
    void setHotKeyId(std::optional<std::uint32_t> id) { m_hotKeyId = id; }
    void setHotKeyRef(std::shared_ptr<platform::Subscription> ref) { m_hotKeyRef = std::move(ref); }

    // Runs the callback, else sends the action to the target when it responds to it.
    void invoke();
    // Forward to HotKeyCenter::shared().
    bool registerHotKey();
    void unregisterHotKey();

    bool isEqual(const HotKey&) const;

private:
    HotKey(std::string identifier, KeyCombo, ActionQueue);
    void run();

    std::string m_identifier;
    KeyCombo m_keyCombo;
    Callback m_callback;
    std::weak_ptr<platform::ActionTarget> m_target;
    std::string m_action;
    ActionQueue m_actionQueue;
    std::optional<std::uint32_t> m_hotKeyId;
    std::shared_ptr<platform::Subscription> m_hotKeyRef;
};

}
