/*
 * Drives bindings end to end with a small text control, a number-to-text transformer and key-value
 * test objects. The usual path is a change of the observed level, through the transformer, into
 * the control's text; typed text takes the way back when the transformer reverses. The fixture
 * registers adapters and transformers before a test binds, since bind looks both up by name.
 * Results are read from the control or the observed object, and lifetimes are tested by dropping
 * the shared pointers that the fixture or the test holds.
 */
#include "platform/appkit/Binding.h"

#include "platform/appkit/ArrayController.h"
#include "platform/appkit/TableColumn.h"
#include "platform/dispatch/TestEnvironment.h"
#include "platform/testsupport/KeyValueTestObject.h"

#include <gtest/gtest.h>

#include <thread>

namespace platform {
namespace {

// A control stand-in: "value" shows a text, "enabled" a flag; a click sets a new text and
// announces "text" as a user's change.
class TextControl : public Object {
public:
    static void registerAdapters()
    {
        // The apply function announces the same key that changedKey names, so an update from the
        // binding looks to observers just like typing.
        Binding::registerAdapter<TextControl>("value", {
            .apply = [](TextControl& control, const AnyValue& value) {
                ++control.updates;
                // A missing value, or one that is no string, clears the text rather than leaving
                // the old one on show.
                control.text = value.value() && value.value()->stringValue() ? *value.value()->stringValue() : "";
                control.didChangeValueForKey("text");
            },
            .read = [](const TextControl& control) { return AnyValue(Value(control.text)); },
            .changedKey = "text",
        });
        // Without a read member this adapter is one-way. A nonzero integer enables the control;
        // zero or no integer disables it.
        Binding::registerAdapter<TextControl>("enabled", {
            .apply = [](TextControl& control, const AnyValue& value) { control.enabled = value.value() && value.value()->integerValue().value_or(0) != 0; },
        });
    }
    void userTyped(std::string typed)
    {
        text = std::move(typed);
        didChangeValueForKey("text");
    }

    std::string text;
    bool enabled = false;
    int updates = 0;
};

// "Level n" for a number, the number back for such a text when it reverses.
class LevelTextTransformer : public ValueTransformer {
public:
    explicit LevelTextTransformer(bool reverses)
        : m_reverses(reverses)
    {
    }
    ValueClass transformedValueClass() const override { return ValueClass::string; }
    bool allowsReverseTransformation() const override { return m_reverses; }
    AnyValue transformedValue(const AnyValue& value) const override
    {
        // No number in gives an empty value out, not "Level 0", so a broken key path stays
        // recognisable to the adapter.
        auto number = value.value() ? value.value()->integerValue() : std::nullopt;
        return number ? AnyValue(Value("Level " + std::to_string(*number))) : AnyValue();
    }
    AnyValue reverseTransformedValue(const AnyValue& value) const override
    {
        // The prefix "Level " is six characters long, so "Level 5" leaves "5" and becomes the
        // number 5. Text without the prefix gives an empty value.
        const std::string* text = value.value() ? value.value()->stringValue() : nullptr;
        return text && text->starts_with("Level ") ? AnyValue(Value(std::stoi(text->substr(6)))) : AnyValue();
    }

private:
    // Only answers allowsReverseTransformation. The reverse method works either way, so a refused
    // write-back shows that the flag itself was respected.
    bool m_reverses;
};

class BindingTest : public testing::Test {
protected:
    void SetUp() override
    {
        TextControl::registerAdapters();
        ValueTransformer::setValueTransformer(std::make_shared<LevelTextTransformer>(false), "LevelText");
        ValueTransformer::setValueTransformer(std::make_shared<LevelTextTransformer>(true), "ReversibleLevelText");
        m_root->setChild(m_child);
    }

    // Declared first, so it is set up before the objects below and destroyed after them.
    TestEnvironment m_environment;
    std::shared_ptr<KeyValueTestObject> m_root = KeyValueTestObject::create();
    std::shared_ptr<KeyValueTestObject> m_child = KeyValueTestObject::create(40);
    std::shared_ptr<TextControl> m_control = std::make_shared<TextControl>();
};

TEST_F(BindingTest, ThroughATransformerFollowsEveryChangeOfTheKeyPath)
{
    ASSERT_TRUE(Binding::bind(m_control, "value", m_root, "child.level", { .valueTransformerName = "LevelText" }));
    EXPECT_EQ(m_control->text, "Level 40");
    m_child->setLevel(41);
    EXPECT_EQ(m_control->text, "Level 41");
    auto other = KeyValueTestObject::create(7);
    // Replaces an object in the middle of the path: the binding must read the new child's level
    // and stop following the old child.
    m_root->setChild(other);
    EXPECT_EQ(m_control->text, "Level 7");
    m_child->setLevel(99); // off the path now
    EXPECT_EQ(m_control->text, "Level 7");
    // With no child the path yields no number, the transformer returns an empty value and the
    // adapter turns that into empty text.
    m_root->setChild(nullptr);
    EXPECT_EQ(m_control->text, "");

    // A change announced on another thread reaches the control on the main thread.
    m_root->setChild(other);
    // The join makes sure the change has been announced before the next check. The text is still
    // "Level 7" because the hop to the main queue waits until runUntilIdle.
    std::thread([&] { other->setLevel(8); }).join();
    EXPECT_EQ(m_control->text, "Level 7");
    m_environment.runUntilIdle();
    EXPECT_EQ(m_control->text, "Level 8");
}

TEST_F(BindingTest, BrokenBindingsSayWhy)
{
    std::string error;
    EXPECT_FALSE(Binding::bind(m_control, "value", m_root, "child.level", { .valueTransformerName = "Missing" }, &error));
    EXPECT_EQ(error, "no value transformer named \"Missing\"");
    EXPECT_FALSE(Binding::bind(m_control, "image", m_root, "child.level", {}, &error));
    EXPECT_TRUE(error.starts_with("no binding \"image\" for ")) << error;
    // Neither failed attempt may leave a binding attached to the control.
    EXPECT_EQ(Binding::bindingOf(*m_control, "value"), nullptr);
}

TEST_F(BindingTest, UserChangesAreWrittenBackOnlyThroughAReversibleTransformer)
{
    Binding::bind(m_control, "value", m_root, "child.level", { .valueTransformerName = "LevelText" });
    m_control->userTyped("Level 5");
    // The typed text cannot be reversed, so the level keeps its initial 40.
    EXPECT_EQ(m_child->valueForKey("level"), Value(40));

    // Binding again updates the control at once, so its typed text gives way to the current level
    // before the next typing.
    Binding::bind(m_control, "value", m_root, "child.level", { .valueTransformerName = "ReversibleLevelText" });
    m_control->userTyped("Level 5");
    EXPECT_EQ(m_child->valueForKey("level"), Value(5));
    EXPECT_EQ(m_control->text, "Level 5");

    // Rebinding replaced the first binding; unbinding ends the last one.
    Binding::unbind(*m_control, "value");
    m_child->setLevel(6);
    EXPECT_EQ(m_control->text, "Level 5");
}

TEST_F(BindingTest, BindingsEndWithTheirTargetAndSurviveTheirObservedObject)
{
    auto observed = KeyValueTestObject::create(3);
    Binding::bind(m_control, "enabled", observed, "level");
    EXPECT_TRUE(m_control->enabled);
    // This was the only strong reference the test held. The binding stays attached to the control,
    // but its write-back has nowhere to go and reports false.
    observed.reset();
    EXPECT_FALSE(Binding::bindingOf(*m_control, "enabled")->writeBack(Value(1)));

    std::weak_ptr<TextControl> weakControl = m_control;
    Binding::bind(m_control, "value", m_root, "child.level");
    m_control.reset();
    // Fails if the binding, which the control owns, held the control strongly and so formed a
    // cycle.
    EXPECT_TRUE(weakControl.expired());
    // A change after the target is gone must pass without touching it.
    m_child->setLevel(1);
}

TEST_F(BindingTest, ArrayControllerColumnsFollowTheContentAndARemovalIsWrittenBack)
{
    auto first = KeyValueTestObject::create(1);
    auto second = KeyValueTestObject::create(2);
    auto third = KeyValueTestObject::create(3);
    m_root->setChildren({ first, second, third });
    auto controller = ArrayController::create();
    ASSERT_TRUE(Binding::bind(controller, "contentArray", m_root, "children"));
    std::vector<AnyValue> columnValues;
    auto observation = controller->observeKeyPath("arrangedObjects.level", [&] { columnValues.push_back(controller->valueForKeyPath("arrangedObjects.level")); });
    EXPECT_EQ(controller->valueForKeyPath("arrangedObjects.level"), AnyValue(AnyValue::Array { Value(1), Value(2), Value(3) }));

    // Changes an element rather than the array, and the observer still has to record {1, 20, 3}.
    second->setLevel(20);
    controller->removeObjectAtArrangedObjectIndex(0);
    // Two objects are left, so index 5 is out of range and changes nothing.
    controller->removeObjectAtArrangedObjectIndex(5);
    EXPECT_EQ(m_root->valueForKeyPath("children.level"), AnyValue(AnyValue::Array { Value(20), Value(3) }));
    EXPECT_EQ(controller->arrangedObjects(), (AnyValue::Array { second, third }));
    ASSERT_FALSE(columnValues.empty());
    // Only the first and last recordings are compared, which leaves open how many announcements
    // one removal makes.
    EXPECT_EQ(columnValues.front(), AnyValue(AnyValue::Array { Value(1), Value(20), Value(3) }));
    EXPECT_EQ(columnValues.back(), AnyValue(AnyValue::Array { Value(20), Value(3) }));

    // A column's transformer turns each row's value.
    auto column = std::make_shared<TableColumn>("level");
    // The bound value is the whole array {20, 3}; the column's transformer must give "Level 20"
    // and "Level 3", one for each row.
    ASSERT_TRUE(Binding::bind(column, "value", controller, "arrangedObjects.level", { .valueTransformerName = "LevelText" }));
    EXPECT_EQ(Binding::bindingOf(*column, "value")->value(), AnyValue(AnyValue::Array { Value("Level 20"), Value("Level 3") }));

    // A removal the bound object cannot take leaves the object in place.
    m_root.reset();
    // With the root gone the removal cannot be written back, so the controller has to keep both
    // objects instead of drifting from its source.
    controller->removeObjectAtArrangedObjectIndex(0);
    EXPECT_EQ(controller->arrangedObjects(), (AnyValue::Array { second, third }));
}

} // namespace
} // namespace platform
