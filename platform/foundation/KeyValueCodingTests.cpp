#include "platform/foundation/KeyValueCoding.h"

#include "platform/foundation/Object.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace platform {
namespace {

// An object with a value ("level"), an object ("child"), an array of objects ("children") and an
// opaque reference ("picture"); every setter notifies.
class Node : public Object {
public:
    static std::shared_ptr<Node> create(int level = 0) { return std::make_shared<Node>(level); }
    explicit Node(int level)
        : m_level(level)
    {
    }

    void setLevel(int level) { change("level", [&] { m_level = level; }); }
    void setChild(std::shared_ptr<Node> child) { change("child", [&] { m_child = std::move(child); }); }
    void setChildren(std::vector<std::shared_ptr<Node>> children) { change("children", [&] { m_children = std::move(children); }); }

    AnyValue valueForKey(const std::string& key) const override
    {
        if (key == "level")
            return Value(m_level);
        if (key == "child")
            return m_child;
        if (key == "children")
            return AnyValue::Array(m_children.begin(), m_children.end());
        if (key == "picture")
            return m_picture;
        if (key == "settings")
            return Value(Value::Dictionary { { "threshold", 20 } });
        return Object::valueForKey(key);
    }
    bool setValueForKey(const AnyValue& value, const std::string& key) override
    {
        auto number = value.value() ? value.value()->integerValue() : std::nullopt;
        if (key != "level" || !number)
            return false;
        setLevel(static_cast<int>(*number));
        return true;
    }

    std::shared_ptr<const std::string> m_picture = std::make_shared<const std::string>("picture");

private:
    template<typename Change>
    void change(const std::string& key, Change&& change)
    {
        willChangeValueForKey(key);
        change();
        didChangeValueForKey(key);
    }

    int m_level;
    std::shared_ptr<Node> m_child;
    std::vector<std::shared_ptr<Node>> m_children;
};

TEST(KeyValueCoding, KeyPathsWalkObjectsArraysAndDictionaries)
{
    auto root = Node::create(1);
    auto child = Node::create(2);
    root->setChild(child);
    child->setChildren({ Node::create(3), Node::create(4) });

    EXPECT_EQ(root->valueForKeyPath("level"), Value(1));
    EXPECT_EQ(root->valueForKeyPath("child.level"), Value(2));
    EXPECT_EQ(root->valueForKeyPath("child.children.level"), AnyValue(AnyValue::Array { Value(3), Value(4) }));
    EXPECT_EQ(root->valueForKeyPath("settings.threshold"), Value(20));
    EXPECT_EQ(root->valueForKeyPath("child").object(), child);
    EXPECT_EQ(root->valueForKeyPath("picture").reference<std::string>(), root->m_picture);
    EXPECT_EQ(root->valueForKeyPath("picture").reference<int>(), nullptr);
    // A plist array maps the key over its dictionaries; unknown keys and missing links give none.
    EXPECT_EQ(valueForKeyPath(AnyValue(Value(Value::Array { Value(Value::Dictionary { { "a", 1 } }), Value("text") })), "a"),
        AnyValue(AnyValue::Array { Value(1), AnyValue() }));
    EXPECT_TRUE(root->valueForKeyPath("unknown.level").isNone());
    EXPECT_TRUE(root->valueForKeyPath("child.child.level").isNone());
}

TEST(KeyValueCoding, SettingAKeyPathSetsTheLastKeyOnTheObjectItLeadsTo)
{
    auto root = Node::create();
    auto child = Node::create();
    root->setChild(child);
    EXPECT_TRUE(root->setValueForKeyPath(Value(7), "child.level"));
    EXPECT_EQ(child->valueForKeyPath("level"), Value(7));
    EXPECT_FALSE(root->setValueForKeyPath(Value("seven"), "child.level"));
    EXPECT_FALSE(root->setValueForKeyPath(Value(7), "child.child.level"));
    EXPECT_FALSE(root->setValueForKeyPath(Value(7), "settings.threshold"));
    EXPECT_EQ(child->valueForKeyPath("level"), Value(7));
}

TEST(KeyValueCoding, ObservationFollowsEveryObjectAlongThePathAndRehooks)
{
    auto root = Node::create();
    auto first = Node::create(1);
    root->setChild(first);
    std::vector<AnyValue> seen;
    auto subscription = root->observeKeyPath("child.level", [&] { seen.push_back(root->valueForKeyPath("child.level")); });

    first->setLevel(2);
    auto second = Node::create(5);
    root->setChild(second);
    first->setLevel(3); // no longer on the path
    second->setLevel(6);
    root->setChild(nullptr);
    second->setLevel(7);
    EXPECT_EQ(seen, (std::vector<AnyValue> { Value(2), Value(5), Value(6), AnyValue() }));

    subscription.reset();
    root->setChild(first);
    EXPECT_EQ(seen.size(), 4u);
}

TEST(KeyValueCoding, ObservationThroughAnArrayWatchesEveryElement)
{
    auto root = Node::create();
    auto a = Node::create(1);
    auto b = Node::create(2);
    root->setChildren({ a, b });
    int calls = 0;
    auto subscription = root->observeKeyPath("children.level", [&] { ++calls; });
    b->setLevel(3);
    root->setChildren({ a });
    b->setLevel(4);
    a->setLevel(5);
    EXPECT_EQ(calls, 3);
}

TEST(KeyValueCoding, ObservationOutlivesTheObjectsOfThePath)
{
    int calls = 0;
    Subscription subscription;
    {
        auto root = Node::create();
        root->setChild(Node::create());
        subscription = root->observeKeyPath("child.level", [&] { ++calls; });
    }
    subscription.reset();
    EXPECT_EQ(calls, 0);
}

} // namespace
} // namespace platform
