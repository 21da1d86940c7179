/*
 * Checks the text a match rule becomes: empty fields are left out, the others keep a fixed order,
 * and the quote in it's is closed, escaped and reopened.
 */
#include "platform/dbus/DBusMatchRule.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(DBusMatchRule, TextNamesOnlyTheFieldsGivenAndEscapesQuotes)
{
    const std::pair<DBusMatchRule, std::string> cases[] = {
        { {}, "type='signal'" },
        { { .sender = "org.bluez", .pathNamespace = "/org/bluez", .member = "PropertiesChanged" },
            "type='signal',sender='org.bluez',path_namespace='/org/bluez',member='PropertiesChanged'" },
        { { .arg0 = "it's" }, "type='signal',arg0='it'\\''s'" },
    };
    for (const auto& [rule, text] : cases)
        EXPECT_EQ(rule.text(), text);
}

}
}
