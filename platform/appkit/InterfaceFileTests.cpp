/*
 * Loads a plist fixture into live objects and checks what was built, then feeds in broken variants
 * and checks the error each gives. SetUp registers the test classes, a constraint activator that
 * just records what it gets, a binding adapter and a value transformer, and puts the fixture in a
 * temporary bundle. The positive test goes through InterfaceFile::load; the table of broken files
 * goes through InterfaceFile::parse with values built in memory. Awake calls are logged in the
 * global awakened list, which SetUp empties so that one test's entries don't reach the next.
 */
#include "platform/appkit/InterfaceFile.h"

#include "platform/appkit/ArrayController.h"
#include "platform/appkit/Binding.h"
#include "platform/dispatch/TestEnvironment.h"
#include "platform/foundation/Bundle.h"
#include "platform/testsupport/KeyValueTestObject.h"
#include "platform/foundation/PropertyList.h"
#include "platform/testsupport/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace platform {
namespace {

std::vector<std::string> awakened;

class TestView : public Object {
public:
    // Logs the text as it stands at this moment, which shows whether bindings were applied before
    // the awake call: a bound label logs "view 40%", a view without text logs "view " with the
    // trailing space.
    void awakeFromNib() override { awakened.push_back("view " + text); }

    std::string name;
    Rect frame;
    std::string text;
    std::vector<std::shared_ptr<TestView>> subviews;
};

class TestButton : public TestView {
public:
    // Weak because the owner is the target and itself holds the button strongly; a shared_ptr here
    // would make a cycle that frees neither.
    std::weak_ptr<Object> target;
    std::string selector;
};

class TestOwner : public Object {
public:
    std::shared_ptr<TestView> label;
    std::shared_ptr<TestButton> button;
    std::shared_ptr<ArrayController> arrayController;
    std::shared_ptr<TestView> optionalView;
    std::shared_ptr<KeyValueTestObject> representedObject = KeyValueTestObject::create(40);

    void awakeFromNib() override { awakened.push_back("owner"); }

    AnyValue valueForKey(const std::string& key) const override
    {
        // Answers this key here and leaves the others to Object, so that a key path such as
        // "representedObject.level" can start at the owner.
        return key == "representedObject" ? AnyValue(representedObject) : Object::valueForKey(key);
    }
};

// "n%" for a number n.
class PercentTransformer : public ValueTransformer {
public:
    ValueClass transformedValueClass() const override { return ValueClass::string; }
    AnyValue transformedValue(const AnyValue& value) const override
    {
        // Two steps can come up empty: the AnyValue may hold no Value, and the Value may be no
        // integer. Either way the result is an empty AnyValue; 41 gives "41%".
        auto number = value.value() ? value.value()->integerValue() : std::nullopt;
        return number ? AnyValue(Value(std::to_string(*number) + "%")) : AnyValue();
    }
};

// Describes the test classes to the registry through callbacks. These downcast with static_cast,
// so they rely on being called with an object of the class they are registered for, or of a
// subclass. TestButton names "TestView" as its superclass and adds just the action.
void registerTestClasses(InterfaceClassRegistry& registry)
{
    auto view = InterfaceClass::of<TestView>("TestView", {}, [] { return std::make_shared<TestView>(); });
    view.setFrame = [](Object& object, const Rect& frame) { static_cast<TestView&>(object).frame = frame; };
    view.addSubview = [](Object& parent, const std::shared_ptr<Object>& child) {
        static_cast<TestView&>(parent).subviews.push_back(std::dynamic_pointer_cast<TestView>(child));
        return true;
    };
    view.properties["text"] = InterfaceClass::property<TestView>([](TestView& view, const Value& value) {
        // A false answer refuses the value and ends as the "does not take" error: the table below
        // sets text to 5 and expects that.
        if (!value.stringValue())
            return false;
        view.text = *value.stringValue();
        return true;
    });
    registry.registerClass(std::move(view));

    auto button = InterfaceClass::of<TestButton>("TestButton", "TestView", [] { return std::make_shared<TestButton>(); });
    button.setAction = [](Object& source, const std::shared_ptr<Object>& target, const std::string& selector) {
        static_cast<TestButton&>(source).target = target;
        static_cast<TestButton&>(source).selector = selector;
        return true;
    };
    registry.registerClass(std::move(button));

    // No factory is given, since the tests make the owner themselves and hand it to instantiate.
    auto owner = InterfaceClass::of<TestOwner>("TestOwner");
    owner.outlets["label"] = InterfaceClass::outlet<TestOwner, TestView>([](TestOwner& owner, auto view) { owner.label = view; });
    owner.outlets["button"] = InterfaceClass::outlet<TestOwner, TestButton>([](TestOwner& owner, auto button) { owner.button = button; });
    owner.outlets["arrayController"] = InterfaceClass::outlet<TestOwner, ArrayController>(
        [](TestOwner& owner, auto controller) { owner.arrayController = controller; });
    // The final false marks an outlet that may stay unconnected. The other three lack it, and
    // leaving out arrayController is expected to give unconnectedOutlet.
    owner.outlets["optionalView"] = InterfaceClass::outlet<TestOwner, TestView>([](TestOwner& owner, auto view) { owner.optionalView = view; }, false);
    registry.registerClass(std::move(owner));
}

class InterfaceFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        awakened.clear();
        registerTestClasses(m_registry);
        // Copies this description out of the shared registry, because m_registry otherwise knows
        // just the test classes and the fixture also holds a controller.
        m_registry.registerClass(*InterfaceClassRegistry::shared().classNamed("ArrayController"));
        m_registry.setConstraintActivator([this](const std::vector<InterfaceConstraint>& constraints) {
            m_constraints = constraints;
            return true;
        });
        // Sets the text from a string and clears it for anything else. A level gets here through
        // the transformer: 40 arrives as "40%", whereas the bare integer would give an empty text.
        Binding::registerAdapter<TestView>("value", {
            .apply = [](TestView& view, const AnyValue& value) { view.text = value.value() && value.value()->stringValue() ? *value.value()->stringValue() : ""; },
        });
        ValueTransformer::setValueTransformer(std::make_shared<PercentTransformer>(), "LevelText");
        const char* sources = std::getenv("AMPORA_SOURCE_DIR");
        // Stops SetUp here when the variable is unset, because building a path from a null pointer
        // is undefined.
        ASSERT_NE(sources, nullptr) << "AMPORA_SOURCE_DIR names the source tree";
        // Works on a copy in a temporary directory, so a test can add files to the bundle without
        // touching the source tree.
        std::filesystem::copy_file(std::filesystem::path(sources) / "platform/appkit/testdata/Row.interface.plist",
            m_resources.path() / "Row.interface.plist");
        m_bundle = Bundle::atPath(m_resources.path());
        m_fixture = *readPlistFile(m_resources.path() / "Row.interface.plist");
    }

    // The fixture with one top-level entry replaced (a none Value removes it).
    Value fixtureWith(const std::string& key, Value value) const
    {
        auto root = *m_fixture.dictionaryValue();
        if (value.isNone())
            root.erase(key);
        else
            root[key] = std::move(value);
        return Value(std::move(root));
    }

    // The fixture with a change to the fields of one subview of the row: 0 "level", 1 "toggle".
    Value fixtureWithSubview(size_t index, const std::function<void(Value::Dictionary&)>& change) const
    {
        // Each level is copied out, changed and put back from the inside out: subview, subviews
        // array, row, objects array. A copy that isn't stored back in its parent would lose the
        // change. This relies on the row being the first top-level object.
        auto objects = *m_fixture.find("objects")->arrayValue();
        auto row = *objects[0].dictionaryValue();
        auto subviews = *row["subviews"].arrayValue();
        auto subview = *subviews[index].dictionaryValue();
        change(subview);
        subviews[index] = Value(std::move(subview));
        row["subviews"] = Value(std::move(subviews));
        objects[0] = Value(std::move(row));
        return fixtureWith("objects", Value(std::move(objects)));
    }

    // Being declared first, it is constructed before the other members, m_owner and its
    // represented object among them, and destroyed after them.
    TestEnvironment m_environment;
    TemporaryDirectory m_resources;
    std::shared_ptr<Bundle> m_bundle;
    Value m_fixture;
    InterfaceClassRegistry m_registry;
    std::vector<InterfaceConstraint> m_constraints;
    std::shared_ptr<TestOwner> m_owner = std::make_shared<TestOwner>();
};

TEST_F(InterfaceFileTest, LoadsObjectsOutletsActionsBindingsAndAConstraint)
{
    auto objects = InterfaceFile::load("Row", *m_bundle).instantiate(m_owner, m_registry);
    ASSERT_EQ(objects.size(), 2u);
    auto row = std::dynamic_pointer_cast<TestView>(objects[0]);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->frame.size.height, 20.5);
    ASSERT_EQ(row->subviews.size(), 2u);
    EXPECT_EQ(row->subviews[0], m_owner->label);
    EXPECT_EQ(row->subviews[1], m_owner->button);
    EXPECT_EQ(m_owner->arrayController, objects[1]);
    // The fixture connects nothing to this outlet, and loading still succeeds because it was
    // registered as not required.
    EXPECT_EQ(m_owner->optionalView, nullptr);
    EXPECT_EQ(m_owner->label->frame.origin.x, 10);

    EXPECT_EQ(m_owner->button->target.lock(), m_owner);
    EXPECT_EQ(m_owner->button->selector, "toggle:");

    // The binding replaced the file's placeholder text before anything awoke, and follows changes.
    EXPECT_EQ(m_owner->label->text, "40%");
    // A parent awakes before its subviews, those in file order, and the owner last. The entries
    // are the row without text, the label with its bound text and the button without text; the
    // array controller logs nothing.
    EXPECT_EQ(awakened, (std::vector<std::string> { "view ", "view 40%", "view ", "owner" }));
    m_owner->representedObject->setLevel(41);
    EXPECT_EQ(m_owner->label->text, "41%");
    auto child = KeyValueTestObject::create(1);
    m_owner->representedObject->setChildren({ child });
    EXPECT_EQ(m_owner->arrayController->arrangedObjects(), (AnyValue::Array { child }));

    ASSERT_EQ(m_constraints.size(), 1u);
    EXPECT_EQ(m_constraints[0].first, m_owner->label);
    EXPECT_EQ(m_constraints[0].firstAnchor, InterfaceConstraint::Anchor::leading);
    EXPECT_EQ(m_constraints[0].second, row);
    EXPECT_EQ(m_constraints[0].constant, 10);
}

// The cases share m_registry and m_owner, so a load that fails part way may leave outlets set on
// the owner; the expectations look at the error alone.
TEST_F(InterfaceFileTest, EachBrokenFileGivesItsError)
{
    using Code = InterfaceFileError::Code;
    auto level = [&](std::function<void(Value::Dictionary&)> change) { return fixtureWithSubview(0, change); };
    // Builds a whole "outlets" array holding a single connection from the owner. It replaces the
    // fixture's list, so other required outlets go unconnected; the cases still expect their own
    // error, which therefore has to come before the check for unconnected outlets.
    auto outlet = [](const char* name, const char* destination) {
        return Value(Value::Array { Value(Value::Dictionary { { "object", "owner" }, { "outlet", name }, { "destination", destination } }) });
    };
    const Value outlets = *m_fixture.find("outlets");
    Value::Array twoOutlets(outlets.arrayValue()->begin(), outlets.arrayValue()->begin() + 2);
    // In this table malformed stands for faults visible in the file alone, such as a repeated id;
    // the other codes need the registered classes, the owner or the registered transformers to be
    // found out.
    struct Case {
        const char* name;
        Value file;
        Code code;
        const char* message;
    } cases[] = {
        { "not a dictionary", Value("objects"), Code::malformed, "the file is not a dictionary" },
        { "no objects", fixtureWith("objects", {}), Code::malformed, "the file needs an array \"objects\"" },
        { "object without class", level([](auto& view) { view.erase("class"); }), Code::malformed,
            "objects[0].subviews[0] needs a non-empty string \"class\"" },
        { "short frame", level([](auto& view) { view["frame"] = Value(Value::Array { 1, 2, 3 }); }), Code::malformed,
            "objects[0].subviews[0] needs a \"frame\" of four finite numbers" },
        { "frame that is not a number", level([](auto& view) { view["frame"] = Value(Value::Array { 0.0, 0.0, std::nan(""), 1.0 }); }),
            Code::malformed, "objects[0].subviews[0] needs a \"frame\" of four finite numbers" },
        { "repeated id", fixtureWithSubview(1, [](auto& view) { view["id"] = "level"; }), Code::malformed,
            "objects[0].subviews[1] repeats the id \"level\"" },
        { "unknown id", fixtureWith("outlets", outlet("label", "nowhere")), Code::malformed, "outlets[0] names an unknown id \"nowhere\"" },
        { "owner without class", fixtureWith("owner", {}), Code::malformed, "outlets[0] names the owner, but the file names no \"owner\" class" },
        { "unknown anchor", fixtureWith("constraints", Value(Value::Array { Value(Value::Dictionary {
                                { "first", "level" }, { "firstAnchor", "middle" }, { "second", "row" }, { "secondAnchor", "top" } }) })),
            Code::malformed, "constraints[0] needs \"firstAnchor\" to be top, bottom, leading or trailing" },
        { "unknown class", level([](auto& view) { view["class"] = "Gadget"; }), Code::unknownClass, "unknown class \"Gadget\"" },
        { "owner of another class", fixtureWith("owner", "TestView"), Code::unknownClass, "the owner is not a TestView" },
        { "unconnected outlet", fixtureWith("outlets", Value(twoOutlets)), Code::unconnectedOutlet,
            "outlet \"arrayController\" of TestOwner is not connected" },
        { "unknown outlet", fixtureWith("outlets", outlet("gadget", "level")), Code::invalidConnection, "TestOwner has no outlet \"gadget\"" },
        { "outlet of another class", fixtureWith("outlets", outlet("button", "level")), Code::invalidConnection,
            "outlet \"button\" of TestOwner does not take a TestView" },
        { "unknown property", level([](auto& view) { view["properties"] = Value(Value::Dictionary { { "colour", "red" } }); }),
            Code::invalidConnection, "TestView has no property \"colour\" that takes red" },
        { "property of another type", level([](auto& view) { view["properties"] = Value(Value::Dictionary { { "text", 5 } }); }),
            Code::invalidConnection, "property \"text\" of TestView does not take 5" },
        { "frame of an object without one", fixtureWithSubview(1, [](auto& view) { view["class"] = "ArrayController"; view["frame"] = Value(Value::Array { 0, 0, 1, 1 }); }),
            Code::invalidConnection, "ArrayController has no frame" },
        { "action on a view", fixtureWith("actions", Value(Value::Array { Value(Value::Dictionary {
                                  { "object", "level" }, { "selector", "go:" }, { "target", "owner" } }) })),
            Code::invalidConnection, "TestView takes no action \"go:\" to owner" },
        { "unknown transformer", fixtureWith("bindings", Value(Value::Array { Value(Value::Dictionary { { "object", "level" }, { "binding", "value" },
                                     { "to", "owner" }, { "keyPath", "representedObject.level" }, { "valueTransformerName", "Nope" } }) })),
            Code::invalidConnection, "binding \"value\" of level: no value transformer named \"Nope\"" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        try {
            InterfaceFile::parse("Row", testCase.file).instantiate(m_owner, m_registry);
            ADD_FAILURE() << "loaded";
        } catch (const InterfaceFileError& error) {
            EXPECT_EQ(error.code(), testCase.code);
            // Compares just the start, so further detail after the expected words is allowed. The
            // prefix comes from the name given to parse: "Row" makes "Row.interface.plist: ".
            EXPECT_TRUE(std::string(error.what()).starts_with(std::string("Row.interface.plist: ") + testCase.message)) << error.what();
        }
    }
}

TEST_F(InterfaceFileTest, AMissingOrUnreadableFileIsAnError)
{
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before load reads it. The text breaks off inside a key, so it is no valid plist.
    std::ofstream(m_resources.path() / "Broken.interface.plist") << "<plist><dict><key>";
    for (auto [name, code] : { std::pair { "Missing", InterfaceFileError::Code::missingFile }, std::pair { "Broken", InterfaceFileError::Code::malformed } }) {
        SCOPED_TRACE(name);
        try {
            InterfaceFile::load(name, *m_bundle);
            ADD_FAILURE() << "loaded";
        } catch (const InterfaceFileError& error) {
            EXPECT_EQ(error.code(), code) << error.what();
        }
    }
}

} // namespace
} // namespace platform
