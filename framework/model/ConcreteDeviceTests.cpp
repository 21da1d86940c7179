/*
 * Exercises snapshots from creation through archiving, decoding, comparison, change notifications
 * and text output. Snapshots are made from a FakeDevice, so the copying create runs in nearly all
 * of the tests. The decoding tests build a real archive, alter the snapshot's dictionary inside it
 * and decode the result, which shows key by key what is required and what has a default. The
 * notification tests attach a recorder to the observable keys and compare the recorded order.
 */
#include "framework/model/ConcreteDevice.h"

#include "framework/model/FakeDevice.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"

#include <gtest/gtest.h>

#include <functional>

namespace ampora {
namespace {

using platform::ArchiveClass;
using platform::ArchiveObject;
using platform::KeyedArchiver;
using platform::KeyedUnarchiver;
using platform::Value;

// Each call draws a new 4 x 4 pixel image shown at 2 x 2 points. Two calls with the same name give
// equal pixels but separate images, which the update test relies on.
std::shared_ptr<platform::Image> pictureNamed(std::optional<std::string> name)
{
    auto context = platform::GraphicsContext::createBitmapContext(4, 4, platform::PixelFormat::argb32);
    context->setFillColor(platform::Color::grey(0.2));
    context->fillRect({ 0, 0, 4, 4 }, platform::CompositingOperation::sourceOver);
    auto image = platform::Image::createWithPNGData(context->bitmap().pngData(), { 2, 2 }, true);
    image->setName(std::move(name));
    return image;
}

// The fake device is a temporary whose last reference here goes at the end of the statement, so
// the tests read values the snapshot holds by itself.
std::shared_ptr<ConcreteDevice> snapshot(std::string identifier, std::string name, std::uint16_t level, bool isCharging,
    std::shared_ptr<const platform::Image> icon = nullptr)
{
    return ConcreteDevice::create(*FakeDevice::create({ .identifier = std::move(identifier), .deviceName = std::move(name),
        .batteryPercentLevel = level, .isCharging = isCharging, .icon = std::move(icon) }));
}

// Names just the snapshot class. The strings, the number and the image inside are admitted by the
// class that ConcreteDevice::create passes for each key.
const platform::ArchiveClassSet deviceClasses { &ConcreteDevice::archiveClass() };

std::shared_ptr<ConcreteDevice> decode(const Value& archive)
{
    // A refused archive has no root object and becomes nullptr, so callers can test for failure
    // with one comparison.
    auto root = KeyedUnarchiver::unarchivedObjectFromArchive(deviceClasses, archive);
    return root ? root->instance<ConcreteDevice>(ConcreteDevice::archiveClass()) : nullptr;
}

// The archive of `device` with the snapshot's own dictionary (UID 1) changed by `edit`.
Value editedArchive(const ConcreteDevice& device, const std::function<void(Value::Dictionary&, Value::Array&)>& edit)
{
    // The deleter does nothing because the caller owns the device; this pointer must not outlive
    // the call.
    auto instance = std::shared_ptr<const ConcreteDevice>(&device, [](const ConcreteDevice*) { });
    Value archive = KeyedArchiver::archive(ArchiveObject::instance(instance, ConcreteDevice::archiveClass()));
    // Works on copies of the nested containers and puts them back together at the end. Entry 0 of
    // "$objects" is the null object, and entry 1 is the root snapshot.
    Value::Array objects = *archive.find("$objects")->arrayValue();
    Value::Dictionary fields = *objects[1].dictionaryValue();
    edit(fields, objects);
    // Must follow the edit, which may also append to the object list. As the fields are a separate
    // copy, growth of that list cannot invalidate them.
    objects[1] = Value(std::move(fields));
    Value::Dictionary result = *archive.dictionaryValue();
    result["$objects"] = Value(std::move(objects));
    return Value(std::move(result));
}

TEST(ConcreteDevice, ReadsTheDeviceOnceAndKeepsItsIcon)
{
    auto icon = pictureNamed("keyboard");
    auto device = snapshot("id-1", "Keyboard", 42, true, icon);
    EXPECT_EQ(device->identifier(), "id-1");
    EXPECT_EQ(device->deviceName(), "Keyboard");
    EXPECT_EQ(device->batteryPercentLevel(), 42);
    EXPECT_TRUE(device->isCharging());
    // Compares pointers: the snapshot shares the device's image and does not copy it.
    EXPECT_EQ(device->icon(), icon);
}

TEST(ConcreteDevice, SurvivesArchiving)
{
    auto icon = pictureNamed(std::nullopt);
    // Covers an empty name, levels at both ends of 0 to 100, text beyond ASCII, and an icon both
    // absent and present.
    const std::shared_ptr<ConcreteDevice> cases[] = {
        snapshot("no-icon", "Mouse", 55, false),
        snapshot("empty", "", 0, true),
        snapshot("full", "Trackpad ✓", 100, false),
        snapshot("with-icon", "Buds", 7, true, icon),
    };
    for (const auto& device : cases) {
        SCOPED_TRACE(device->description());
        auto data = KeyedArchiver::archivedData(ArchiveObject::instance(device, ConcreteDevice::archiveClass()));
        ASSERT_TRUE(data);
        auto root = KeyedUnarchiver::unarchivedObject(deviceClasses, *data);
        ASSERT_TRUE(root);
        auto copy = root->instance<ConcreteDevice>(ConcreteDevice::archiveClass());
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->identifier(), device->identifier());
        EXPECT_EQ(copy->deviceName(), device->deviceName());
        EXPECT_EQ(copy->batteryPercentLevel(), device->batteryPercentLevel());
        EXPECT_EQ(copy->isCharging(), device->isCharging());
        // Stops the test when just one side has an icon; otherwise the block below could
        // dereference null.
        ASSERT_EQ(copy->icon() != nullptr, device->icon() != nullptr);
        if (device->icon()) {
            EXPECT_EQ(copy->icon()->size(), device->icon()->size());
            EXPECT_EQ(copy->icon()->isTemplate(), device->icon()->isTemplate());
            // Decoding makes a new image object, so the pictures are compared by content and not
            // by pointer.
            EXPECT_EQ(copy->icon()->pngData(), device->icon()->pngData());
        }
    }
}

TEST(ConcreteDevice, ArchiveRecordsItsClassNameAndEveryKey)
{
    auto device = snapshot("id", "Name", 3, false);
    // The callback changes nothing; it is used to look inside the archive.
    Value archive = editedArchive(*device, [](Value::Dictionary& fields, Value::Array& objects) {
        // "$class" holds the index of a class entry in the object list, and that entry carries the
        // recorded name.
        EXPECT_EQ(*objects[fields.at("$class").uidValue().value()].find("$classname"), Value("AmporaKit.ConcreteDevice"));
        for (const char* key : { "identifier", "deviceName", "batteryPercentLevel", "isCharging", "icon" })
            EXPECT_TRUE(fields.count(key)) << key;
        // UID 0 is the null object, so a missing icon is written as an explicit null.
        EXPECT_EQ(fields.at("icon"), Value::uid(0));
    });
}

TEST(ConcreteDevice, DecodingFailsOrDefaultsByTheKeyThatIsWrong)
{
    auto device = snapshot("id", "Name", 30, true);
    // Appends a value and returns the reference to it: with 8 objects present, the new one lands
    // at index 8 and the result is UID 8.
    auto addObject = [](Value::Array& objects, Value value) {
        objects.push_back(std::move(value));
        return Value::uid(objects.size() - 1);
    };
    struct Case {
        const char* name;
        std::function<void(Value::Dictionary&, Value::Array&)> edit;
        bool decodes;
    };
    // The first seven edits must make decoding fail; leaving out the charging flag or the icon
    // must not. A wrongly typed icon is refused, although a missing one is accepted.
    const Case cases[] = {
        { "no identifier", [](auto& fields, auto&) { fields.erase("identifier"); }, false },
        { "identifier is nil", [](auto& fields, auto&) { fields["identifier"] = Value::uid(0); }, false },
        { "number under deviceName", [&](auto& fields, auto& objects) { fields["deviceName"] = addObject(objects, Value(5)); }, false },
        { "no deviceName", [](auto& fields, auto&) { fields.erase("deviceName"); }, false },
        { "no batteryPercentLevel", [](auto& fields, auto&) { fields.erase("batteryPercentLevel"); }, false },
        { "string under batteryPercentLevel", [&](auto& fields, auto& objects) { fields["batteryPercentLevel"] = addObject(objects, Value("30")); }, false },
        { "icon of another class", [&](auto& fields, auto& objects) { fields["icon"] = addObject(objects, Value("picture")); }, false },
        { "no isCharging", [](auto& fields, auto&) { fields.erase("isCharging"); }, true },
        { "no icon", [](auto& fields, auto&) { fields.erase("icon"); }, true },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto copy = decode(editedArchive(*device, testCase.edit));
        EXPECT_EQ(copy != nullptr, testCase.decodes);
        if (copy) {
            EXPECT_EQ(copy->identifier(), "id");
            // The source is charging, so false can only come from the default for the missing key.
            EXPECT_EQ(copy->isCharging(), std::string(testCase.name) != "no isCharging");
            EXPECT_FALSE(copy->icon());
        }
    }
}

TEST(ConcreteDevice, ArchiveOfAClassOutsideTheAllowedSetIsRefused)
{
    auto device = snapshot("id", "Name", 30, true);
    // The snapshot sits inside an array so that the root class is allowed and the refusal concerns
    // the nested object.
    Value archive = KeyedArchiver::archive(ArchiveObject::array({ ArchiveObject::instance(device, ConcreteDevice::archiveClass()) }));
    platform::Error error("", 0);
    EXPECT_FALSE(KeyedUnarchiver::unarchivedObjectFromArchive({ &ArchiveClass::array(), &ArchiveClass::string() }, archive, &error));
    EXPECT_NE(error.localizedDescription().find("AmporaKit.ConcreteDevice is not allowed"), std::string::npos);
    // The same archive decodes once the snapshot class is in the set, so the refusal above was due
    // to the class alone.
    EXPECT_TRUE(KeyedUnarchiver::unarchivedObjectFromArchive({ &ArchiveClass::array(), &ConcreteDevice::archiveClass() }, archive));
}

TEST(ConcreteDevice, EqualityAndHashIgnoreTheIcon)
{
    auto first = snapshot("id", "Name", 30, true, pictureNamed("a"));
    auto second = snapshot("id", "Name", 30, true, pictureNamed("b"));
    EXPECT_TRUE(first->isEqual(second.get()));
    EXPECT_EQ(first->hash(), second->hash());
    // An object of the base class, for which the cast in isEqual gives null.
    platform::Object other;
    EXPECT_FALSE(first->isEqual(&other));
    EXPECT_FALSE(first->isEqual(nullptr));
    // Each snapshot differs from the first in one field; two of them differ just in letter case.
    for (const auto& different : { snapshot("ID", "Name", 30, true), snapshot("id", "name", 30, true), snapshot("id", "Name", 31, true), snapshot("id", "Name", 30, false) })
        EXPECT_FALSE(first->isEqual(different.get())) << different->description();
}

// Records the key of each change notice in order of arrival. The observers capture this object's
// address, so it must stay in place while its subscriptions live; the tests declare it after the
// device, so it is destroyed first.
class Notifications {
public:
    explicit Notifications(ConcreteDevice& device)
    {
        for (const char* key : { "deviceName", "batteryPercentLevel", "isCharging", "icon" })
            m_tokens.push_back(device.addObserver(key, [this](const std::string& changed) { keys.push_back(changed); }));
    }
    std::vector<std::string> keys;

private:
    std::vector<platform::Subscription> m_tokens;
};

TEST(ConcreteDevice, UpdateNotifiesOnlyTheFieldsThatChange)
{
    auto icon = pictureNamed("a");
    struct Case {
        const char* name;
        std::shared_ptr<ConcreteDevice> other;
        std::vector<std::string> notified;
    };
    // The third case passes an image with the same name and pixels that is a separate object, and
    // it still counts as a change. The last shows the order of notices and that the identifier
    // sends none.
    const Case cases[] = {
        { "same fields, same icon object", snapshot("id", "Name", 30, true, icon), {} },
        { "level only", snapshot("id", "Name", 31, true, icon), { "batteryPercentLevel" } },
        { "icon only, another image", snapshot("id", "Name", 30, true, pictureNamed("a")), { "icon" } },
        { "icon removed", snapshot("id", "Name", 30, true), { "icon" } },
        { "other identifier, every field", snapshot("other", "Other", 1, false), { "deviceName", "batteryPercentLevel", "isCharging", "icon" } },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A fresh device for each case keeps earlier updates from hiding a difference.
        auto device = snapshot("id", "Name", 30, true, icon);
        Notifications notifications(*device);
        device->update(*testCase.other);
        EXPECT_EQ(notifications.keys, testCase.notified);
        EXPECT_EQ(device->identifier(), "id");
        EXPECT_EQ(device->deviceName(), testCase.other->deviceName());
        EXPECT_EQ(device->batteryPercentLevel(), testCase.other->batteryPercentLevel());
        // After the update both snapshots share one image object, or both have none.
        EXPECT_EQ(device->icon(), testCase.other->icon());
    }
}

TEST(ConcreteDevice, SettersNotifyEvenWithoutAChange)
{
    auto device = snapshot("id", "Name", 30, true);
    Notifications notifications(*device);
    // Both setters get the value already held; update would skip these fields.
    device->setIsCharging(true);
    device->setDeviceName("Name");
    EXPECT_EQ(notifications.keys, (std::vector<std::string> { "isCharging", "deviceName" }));
    EXPECT_EQ(device->valueForKey("isCharging"), Value(true));
    // The identifier has a getter but cannot be read by key.
    EXPECT_EQ(device->valueForKey("identifier"), std::nullopt);
}

TEST(ConcreteDevice, KeyValueCodingAnswersTheIconAsTheSameImage)
{
    auto icon = pictureNamed("keyboard");
    auto device = snapshot("id", "Keyboard", 30, false, icon);
    // The reference must be the very image that was passed in, not a copy.
    EXPECT_EQ(device->valueForKey("icon").reference<platform::Image>(), icon);
    device->setIcon(nullptr);
    EXPECT_TRUE(device->valueForKey("icon").isNone());
}

TEST(ConcreteDevice, Description)
{
    EXPECT_EQ(snapshot("id", "Mouse", 5, false)->description(), "(identifier: id, name: Mouse, battery: 5%, isCharging: false, icon name: nil)");
    EXPECT_EQ(snapshot("id", "Mouse", 100, true, pictureNamed("mouse"))->description(),
        "(identifier: id, name: Mouse, battery: 100%, isCharging: true, icon name: Optional(\"mouse\"))");
    // The icon exists but has no name, and the text is the same as without an icon.
    EXPECT_EQ(snapshot("id", "Mouse", 5, false, pictureNamed(std::nullopt))->description(),
        "(identifier: id, name: Mouse, battery: 5%, isCharging: false, icon name: nil)");
}

}
}
