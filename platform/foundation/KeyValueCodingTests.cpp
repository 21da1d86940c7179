/*
 * Exercises reading, setting and observing key paths on small trees of test objects. The
 * observation tests change objects on and off the path and compare the calls seen, which shows
 * both that new objects are hooked and that old ones are released.
 */
#include "platform/foundation/KeyValueCoding.h"

#include "platform/testsupport/KeyValueTestObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace platform {
namespace {

TEST(KeyValueCoding, KeyPathsWalkObjectsArraysAndDictionaries)
{
    auto root = KeyValueTestObject::create(1);
    auto child = KeyValueTestObject::create(2);
    root->setChild(child);
    child->setChildren({ KeyValueTestObject::create(3), KeyValueTestObject::create(4) });

    EXPECT_EQ(root->valueForKeyPath("level"), Value(1));
    EXPECT_EQ(root->valueForKeyPath("child.level"), Value(2));
    // The array answers one level per child, in the order of the children.
    EXPECT_EQ(root->valueForKeyPath("child.children.level"), AnyValue(AnyValue::Array { Value(3), Value(4) }));
    EXPECT_EQ(root->valueForKeyPath("settings.threshold"), Value(20));
    EXPECT_EQ(root->valueForKeyPath("child").object(), child);
    EXPECT_EQ(root->valueForKeyPath("picture").reference<std::string>(), root->m_picture);
    // Asking for the reference with another type gives null instead of a wrongly typed pointer.
    EXPECT_EQ(root->valueForKeyPath("picture").reference<int>(), nullptr);
    // A plist array maps the key over its dictionaries; unknown keys and missing links give none.
    EXPECT_EQ(valueForKeyPath(AnyValue(Value(Value::Array { Value(Value::Dictionary { { "a", 1 } }), Value("text") })), "a"),
        AnyValue(AnyValue::Array { Value(1), AnyValue() }));
    EXPECT_TRUE(root->valueForKeyPath("unknown.level").isNone());
    EXPECT_TRUE(root->valueForKeyPath("child.child.level").isNone());
}

TEST(KeyValueCoding, SettingAKeyPathSetsTheLastKeyOnTheObjectItLeadsTo)
{
    auto root = KeyValueTestObject::create();
    auto child = KeyValueTestObject::create();
    root->setChild(child);
    EXPECT_TRUE(root->setValueForKeyPath("child.level", Value(7)));
    EXPECT_EQ(child->valueForKeyPath("level"), Value(7));
    // A value the object refuses is reported as false, and the last check confirms that the level
    // is still 7.
    EXPECT_FALSE(root->setValueForKeyPath("child.level", Value("seven")));
    // The child has no child of its own, so the path ends before its last key.
    EXPECT_FALSE(root->setValueForKeyPath("child.child.level", Value(7)));
    // The threshold can be read through the settings dictionary but not set, because only an
    // Object can take the last key.
    EXPECT_FALSE(root->setValueForKeyPath("settings.threshold", Value(7)));
    EXPECT_EQ(child->valueForKeyPath("level"), Value(7));
}

TEST(KeyValueCoding, ObservationFollowsEveryObjectAlongThePathAndRehooks)
{
    auto root = KeyValueTestObject::create();
    auto first = KeyValueTestObject::create(1);
    root->setChild(first);
    std::vector<AnyValue> seen;
    // The handler reads the path again while it runs, so seen also proves that the new value is in
    // place by then.
    auto subscription = root->observeKeyPath("child.level", [&] { seen.push_back(root->valueForKeyPath("child.level")); });

    first->setLevel(2);
    auto second = KeyValueTestObject::create(5);
    root->setChild(second);
    first->setLevel(3); // no longer on the path
    second->setLevel(6);
    root->setChild(nullptr);
    second->setLevel(7);
    // Four calls: the level set to 2, the switch to the second child with 5, its change to 6, and
    // the removed child, which reads as none. The changes to 3 and 7 happen off the path.
    EXPECT_EQ(seen, (std::vector<AnyValue> { Value(2), Value(5), Value(6), AnyValue() }));

    subscription.reset();
    root->setChild(first);
    EXPECT_EQ(seen.size(), 4u);
}

TEST(KeyValueCoding, ObservationThroughAnArrayWatchesEveryElement)
{
    auto root = KeyValueTestObject::create();
    auto a = KeyValueTestObject::create(1);
    auto b = KeyValueTestObject::create(2);
    root->setChildren({ a, b });
    int calls = 0;
    auto subscription = root->observeKeyPath("children.level", [&] { ++calls; });
    b->setLevel(3);
    root->setChildren({ a });
    b->setLevel(4);
    a->setLevel(5);
    // The calls come from b set to 3, the new array, and a set to 5. Setting b to 4 does not
    // count, since b had left the array.
    EXPECT_EQ(calls, 3);
}

TEST(KeyValueCoding, ObservationOutlivesTheObjectsOfThePath)
{
    int calls = 0;
    Subscription subscription;
    {
        auto root = KeyValueTestObject::create();
        root->setChild(KeyValueTestObject::create());
        subscription = root->observeKeyPath("child.level", [&] { ++calls; });
    }
    // The root is gone by now, so ending the subscription must work without it, and neither the
    // destruction nor the reset may call the handler.
    subscription.reset();
    EXPECT_EQ(calls, 0);
}

} // namespace
} // namespace platform
