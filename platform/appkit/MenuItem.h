#pragma once

#include "platform/appkit/AccessibilityRole.h"
#include "platform/foundation/Object.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class ActionTarget;
class Image;
class Menu;
class View;

// One entry of a menu: a title with an action sent to a target, a separator, or a custom view
// (a device row). How menus are shown (a popup window, an exported D-Bus menu) is up to their
// presenter; this is the model.
//
//     auto item = std::make_shared<MenuItem>("Battery Preferences…", "openBatteryPreferencesMenu");
//     item->setTarget(controller);
//
// Main thread only (checked in debug builds).
class MenuItem : public Object {
public:
    explicit MenuItem(std::string title = {}, std::string action = {}, std::string keyEquivalent = {});
    static std::shared_ptr<MenuItem> separatorItem();
    ~MenuItem() override;

    const std::string& title() const { return m_title; }
    void setTitle(std::string title);
    const std::string& action() const { return m_action; }
    void setAction(std::string action);
    std::shared_ptr<ActionTarget> target() const { return m_target.lock(); }
    void setTarget(std::weak_ptr<ActionTarget> target);
    const std::string& keyEquivalent() const { return m_keyEquivalent; }
    void setKeyEquivalent(std::string key);
    std::uint64_t keyEquivalentModifierMask() const { return m_keyEquivalentModifierMask; }
    void setKeyEquivalentModifierMask(std::uint64_t mask);
    bool isEnabled() const { return m_isEnabled; }
    void setEnabled(bool enabled);
    bool isHidden() const { return m_isHidden; }
    void setHidden(bool hidden);
    bool isSeparatorItem() const { return m_isSeparator; }
    // Off 0, on 1, mixed -1: a check mark in front of the title.
    int state() const { return m_state; }
    void setState(int state);
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    std::shared_ptr<Image> image() const { return m_image; }
    void setImage(std::shared_ptr<Image> image);
    // A view shown instead of the title; the item does not draw anything else then.
    std::shared_ptr<View> view() const { return m_view; }
    void setView(std::shared_ptr<View> view);
    std::shared_ptr<Menu> submenu() const { return m_submenu; }
    void setSubmenu(std::shared_ptr<Menu> submenu);
    std::shared_ptr<Object> representedObject() const { return m_representedObject; }
    void setRepresentedObject(std::shared_ptr<Object> object) { m_representedObject = std::move(object); }

    // The menu that holds the item, or none.
    Menu* menu() const { return m_menu; }

    // Sends the action as choosing the item would (Application::sendAction with the item as
    // sender); false when the item is disabled or nobody handles it.
    bool performAction();

    AccessibilityRole accessibilityRole() const { return m_isSeparator ? AccessibilityRole::separator : AccessibilityRole::menuItem; }

    AnyValue valueForKey(const std::string& key) const override;

private:
    friend class Menu;
    void changed(const std::string& key, const std::function<void()>& change);

    std::string m_title;
    std::string m_action;
    std::weak_ptr<ActionTarget> m_target;
    std::string m_keyEquivalent;
    std::uint64_t m_keyEquivalentModifierMask = 0x100000;
    bool m_isEnabled = true;
    bool m_isHidden = false;
    bool m_isSeparator = false;
    int m_state = 0;
    int m_tag = 0;
    std::shared_ptr<Image> m_image;
    std::shared_ptr<View> m_view;
    std::shared_ptr<Menu> m_submenu;
    std::shared_ptr<Object> m_representedObject;
    Menu* m_menu = nullptr;
};

} // namespace platform
