/*
 * Finds a key's display name in a fixed table first and asks the event tap for the layout's text
 * only when the table has no entry, so the modifiers matter only for keys outside the table.
 */
#include "helper/hotkeys/KeyCodeTransformer.h"

#include "platform/eventtap/EventTap.h"

#include <map>

namespace ampora {

namespace {

const std::map<int, std::string>& specialKeyNames()
{
    static const std::map<int, std::string> names {
        { 122, "F1" }, { 120, "F2" }, { 99, "F3" }, { 118, "F4" }, { 96, "F5" }, { 97, "F6" }, { 98, "F7" },
        { 100, "F8" }, { 101, "F9" }, { 109, "F10" }, { 103, "F11" }, { 111, "F12" }, { 105, "F13" },
        { 107, "F14" }, { 113, "F15" }, { 106, "F16" }, { 64, "F17" }, { 79, "F18" }, { 80, "F19" },
        { 90, "F20" }, { 49, "Space" }, { 51, "\u232b" }, { 117, "\u2326" }, { 82, "\u2327" },
        { 123, "\u2190" }, { 124, "\u2192" }, { 126, "\u2191" }, { 125, "\u2193" }, { 119, "\u2198" },
        { 115, "\u2196" }, { 53, "\u238b" }, { 121, "\u21df" }, { 116, "\u21de" }, { 36, "\u21a9" },
        { 76, "\u2305" }, { 48, "\u21e5" }, { 114, "?\u20dd" },
    };
    return names;
}

}

KeyCodeTransformer& KeyCodeTransformer::shared()
{
    static KeyCodeTransformer transformer;
    return transformer;
}

std::string KeyCodeTransformer::transformValue(int keyCode, CarbonModifiers carbonModifiers) const
{
    if (auto found = specialKeyNames().find(keyCode); found != specialKeyNames().end())
        return found->second;
    // A negative code would become a huge unsigned one in the cast below, so it is given no tap
    // and ends as the empty string.
    auto tap = keyCode >= 0 ? platform::EventTap::shared() : nullptr;
    auto text = tap ? tap->translateKeyCode(static_cast<std::uint32_t>(keyCode), carbonModifiers) : std::nullopt;
    if (!text)
        return {};
    // Only a to z are raised, by their offset: 'q' becomes 'Q'. Other bytes stay as they are, so
    // multi-byte UTF-8 characters remain intact.
    for (char& character : *text) {
        if (character >= 'a' && character <= 'z')
            character = static_cast<char>(character - 'a' + 'A');
    }
    return *text;
}

std::string KeyCodeTransformer::transformValue(int keyCode, CocoaModifiers cocoaModifiers) const
{
    // The conversion keeps just the four modifiers, so Caps Lock has no influence on the text.
    return transformValue(keyCode, KeyTransformer::carbonFlags(cocoaModifiers));
}

}
