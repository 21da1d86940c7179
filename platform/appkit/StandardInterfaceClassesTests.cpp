/*
 * Loads interface files through the standard class descriptions and checks the objects, bindings,
 * actions and constraints that result. The main fixture writes a property list built in code to a
 * temporary bundle, from which a test view controller loads its view on first request. Model
 * changes must then reach the views through the bindings, and changes made in the views must
 * travel back. Registering the pane class and the transformer and writing the file all have to
 * precede that first request.
 */
#include "platform/appkit/StandardInterfaceClasses.h"

#include "platform/appkit/ArrayController.h"
#include "platform/appkit/Button.h"
#include "platform/appkit/ImageView.h"
#include "platform/appkit/InterfaceFile.h"
#include "platform/appkit/Menu.h"
#include "platform/appkit/MenuItem.h"
#include "platform/appkit/TableView.h"
#include "platform/appkit/TableViewDataSource.h"
#include "platform/appkit/ViewController.h"
#include "platform/dispatch/TestEnvironment.h"
#include "platform/foundation/Bundle.h"
#include "platform/testsupport/KeyValueTestObject.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/ValueTransformer.h"
#include "platform/graphics/Image.h"
#include "platform/testsupport/TemporaryDirectory.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// A pane whose interface file holds a table of its model's children, a checkbox bound two-way to
// its "flag" and a glyph bound through a transformer to the model's level.
class TestPane : public ViewController {
public:
    explicit TestPane(std::shared_ptr<Bundle> bundle)
        : m_bundle(std::move(bundle))
    {
        // The name must match the selector that paneFile gives the checkbox's action; the counter
        // shows how often it arrived.
        addActionMethod("toggle:", [this](Object*) { ++toggles; });
    }
    // Together with the bundle this leads to TestPane.interface.plist, the name under which the
    // tests write the file.
    std::optional<std::string> nibName() const override { return "TestPane"; }
    const Bundle* nibBundle() const override { return m_bundle.get(); }
    void awakeFromNib() override { ++awakenings; }

    AnyValue valueForKey(const std::string& key) const override { return key == "flag" ? AnyValue(Value(flag)) : ViewController::valueForKey(key); }
    // The write-back end of the checkbox binding. It accepts a Boolean for "flag" and refuses
    // other keys and values without passing them on to ViewController.
    bool setValueForKey(const std::string& key, const AnyValue& value) override
    {
        auto newFlag = value.value() ? value.value()->boolValue() : std::nullopt;
        if (key != "flag" || !newFlag)
            return false;
        // The assignment sits between the two notifications so that observers of "flag" learn of
        // the change.
        willChangeValueForKey("flag");
        flag = *newFlag;
        didChangeValueForKey("flag");
        return true;
    }

    // These pointers are filled by the outlets when the file is loaded and are null until then.
    std::shared_ptr<TableView> tableView;
    std::shared_ptr<Button> checkbox;
    std::shared_ptr<ImageView> glyph;
    std::shared_ptr<ArrayController> entries;
    bool flag = true;
    int toggles = 0;
    // Counts awakeFromNib calls, so that a test can tell that one load wakes the controller
    // exactly once.
    int awakenings = 0;

private:
    std::shared_ptr<Bundle> m_bundle;
};

// One image per level, so that a test can tell which level a view shows.
class LevelImageTransformer : public ValueTransformer {
public:
    ValueClass transformedValueClass() const override { return ValueClass::image; }
    // A value without an integer gives none instead of an image.
    AnyValue transformedValue(const AnyValue& value) const override
    {
        auto level = value.value() ? value.value()->integerValue() : std::nullopt;
        return level ? AnyValue(imageFor(*level)) : AnyValue();
    }
    static std::shared_ptr<Image> imageFor(int64_t level)
    {
        // The images are cached for the life of the process because the tests compare pointers: a
        // new image on each call would never equal the one a view holds.
        static std::map<int64_t, std::shared_ptr<Image>> images;
        auto& image = images[level];
        if (!image)
            image = Image::createWithBitmap(Bitmap(1, 1, PixelFormat::grey8), { 1, 1 });
        return image;
    }
};

// The spelled-out parameter type lets callers write nested braces, which could not be deduced
// otherwise.
Value::Dictionary entry(std::initializer_list<std::pair<const std::string, Value>> fields)
{
    return Value::Dictionary(fields);
}

// Builds the interface file as a value: a view holding a table, a checkbox and a glyph, an array
// controller beside it, then the outlets, action, bindings and constraint that join them by id.
// The ids must agree between the sections, and "owner" stands for the pane itself.
Value paneFile()
{
    auto object = [](const char* id, const char* className, Value::Dictionary more = {}) {
        // Set after the extra fields are taken over, so the id and class given as arguments win.
        more["id"] = id;
        more["class"] = className;
        return Value(std::move(more));
    };
    auto frame = [](double x, double y, double width, double height) { return Value(Value::Array { x, y, width, height }); };
    auto outlet = [](const char* name, const char* destination) {
        return Value(entry({ { "object", "owner" }, { "outlet", name }, { "destination", destination } }));
    };
    auto binding = [](const char* object, const char* name, const char* to, const char* keyPath, const char* transformer = "") {
        Value::Dictionary fields { { "object", object }, { "binding", name }, { "to", to }, { "keyPath", keyPath } };
        // The transformer key is left out of the dictionary when no name is passed, as for the
        // first three bindings.
        if (*transformer)
            fields["valueTransformerName"] = transformer;
        return Value(std::move(fields));
    };
    // The column has no frame; its width of 120 is a property. Its binding to
    // arrangedObjects.level supplies the table's rows.
    Value column = object("levelColumn", "TableColumn", { { "properties", entry({ { "identifier", "level" }, { "title", "Level" }, { "width", 120 } }) } });
    // The data runs in a chain: the model's children fill the array controller, and its arranged
    // objects fill the column. Keep the "view" outlet first in its list, since one test removes it
    // by position.
    return Value(entry({
        { "owner", "TestPane" },
        { "objects", Value::Array {
            object("view", "View", { { "frame", frame(0, 0, 300, 200) }, { "subviews", Value::Array {
                object("table", "TableView", { { "frame", frame(0, 60, 300, 140) }, { "subviews", Value::Array { column } } }),
                object("checkbox", "Button", { { "frame", frame(0, 30, 100, 20) }, { "properties", entry({ { "style", "checkbox" }, { "title", "Flag" } }) } }),
                object("glyph", "ImageView", { { "frame", frame(0, 0, 20, 20) } }) } } }),
            object("entries", "ArrayController") } },
        { "outlets", Value::Array { outlet("view", "view"), outlet("tableView", "table"), outlet("checkbox", "checkbox"), outlet("glyph", "glyph"),
            outlet("entries", "entries") } },
        { "actions", Value::Array { Value(entry({ { "object", "checkbox" }, { "selector", "toggle:" }, { "target", "owner" } })) } },
        { "bindings", Value::Array {
            binding("entries", "contentArray", "owner", "representedObject.children"),
            binding("levelColumn", "value", "entries", "arrangedObjects.level"),
            binding("checkbox", "value", "owner", "flag"),
            binding("glyph", "image", "owner", "representedObject.level", "LevelImage") } },
        { "constraints", Value::Array { Value(entry({ { "first", "glyph" }, { "firstAnchor", "leading" }, { "second", "view" },
            { "secondAnchor", "leading" }, { "constant", 8 } })) } },
    }));
}

class StandardInterfaceClassesTest : public testing::Test {
protected:
    void SetUp() override
    {
        auto pane = InterfaceClass::of<TestPane>("TestPane", "ViewController");
        // The pane's own outlets are added to those it gets from ViewController, among them
        // "view".
        pane.outlets["tableView"] = InterfaceClass::outlet<TestPane, TableView>([](TestPane& pane, auto view) { pane.tableView = view; });
        pane.outlets["checkbox"] = InterfaceClass::outlet<TestPane, Button>([](TestPane& pane, auto button) { pane.checkbox = button; });
        pane.outlets["glyph"] = InterfaceClass::outlet<TestPane, ImageView>([](TestPane& pane, auto view) { pane.glyph = view; });
        pane.outlets["entries"] = InterfaceClass::outlet<TestPane, ArrayController>([](TestPane& pane, auto entries) { pane.entries = entries; });
        // The shared registry outlives a test, so this registration is repeated for each test that
        // uses the fixture.
        InterfaceClassRegistry::shared().registerClass(std::move(pane));
        ValueTransformer::setValueTransformer(std::make_shared<LevelImageTransformer>(), "LevelImage");
        // A failed write ends the set-up here, rather than showing up later as a confusing load
        // error.
        ASSERT_TRUE(writePlistFile(m_resources.path() / "TestPane.interface.plist", paneFile(), PlistFormat::binary));
        // The model itself has level 40, for the glyph; its children have levels 1 and 2, for the
        // table's rows.
        m_model->setChildren({ KeyValueTestObject::create(1), KeyValueTestObject::create(2) });
        m_pane->setRepresentedObject(m_model);
    }

    // Asks the table's data source for the text of the first column, so the result reflects the
    // binding without any drawing. A cell without text reads "none".
    std::string cellText(int row)
    {
        return m_pane->tableView->dataSource()->contentForCell(*m_pane->tableView, *m_pane->tableView->tableColumns()[0], row).text.value_or("none");
    }

    TestEnvironment m_environment;
    // Must be declared before m_pane, whose initializer takes the bundle path from it; members are
    // initialized in order of declaration.
    TemporaryDirectory m_resources;
    std::shared_ptr<KeyValueTestObject> m_model = KeyValueTestObject::create(40);
    std::shared_ptr<TestPane> m_pane = std::make_shared<TestPane>(Bundle::atPath(m_resources.path()));
};

TEST_F(StandardInterfaceClassesTest, AViewControllerLoadsItsFileWithTheObjectModelsClasses)
{
    // The first call to view() loads the file; the outlets checked below are null before it.
    auto view = m_pane->view();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->subviews().size(), 3u);
    EXPECT_EQ(m_pane->awakenings, 1);

    // The table's rows come from the column's binding to the array controller.
    ASSERT_EQ(m_pane->tableView->tableColumns().size(), 1u);
    EXPECT_EQ(m_pane->tableView->tableColumns()[0]->identifier(), "level");
    EXPECT_EQ(m_pane->tableView->numberOfRows(), 2);
    EXPECT_EQ(cellText(1), "2");
    // Changes the child directly, not through the controller, so the new text shows that the level
    // of each row is observed.
    m_model->children()[1]->setLevel(7);
    EXPECT_EQ(cellText(1), "7");

    // Removing through the array controller writes the shorter list back, and the table follows.
    m_pane->entries->removeObjectAtArrangedObjectIndex(0);
    ASSERT_EQ(m_model->children().size(), 1u);
    // The child that remains is the one whose level was raised to 7, which shows that the right
    // row was removed.
    EXPECT_EQ(m_model->children()[0]->valueForKey("level"), Value(7));
    EXPECT_EQ(m_pane->tableView->numberOfRows(), 1);
    EXPECT_EQ(cellText(0), "7");

    // The checkbox shows the flag; a click writes it back and sends the action.
    EXPECT_EQ(m_pane->checkbox->state(), Button::State::on);
    // The click turns the button off, and both effects are checked: the binding writes false into
    // the pane, and the action is counted once.
    m_pane->checkbox->performClick();
    EXPECT_FALSE(m_pane->flag);
    EXPECT_EQ(m_pane->toggles, 1);

    // The glyph follows the represented object's level through the transformer, also when the
    // represented object is replaced.
    EXPECT_EQ(m_pane->glyph->image(), LevelImageTransformer::imageFor(40));
    m_model->setLevel(41);
    EXPECT_EQ(m_pane->glyph->image(), LevelImageTransformer::imageFor(41));
    // The key path starts at representedObject, so replacing that object must move the observation
    // to the new model, with level 5.
    m_pane->setRepresentedObject(KeyValueTestObject::create(5));
    EXPECT_EQ(m_pane->glyph->image(), LevelImageTransformer::imageFor(5));

    // Constraints take effect at layout. The file's frame puts the glyph at x 0, so the 8 checked
    // next can come from the constraint alone.
    view->layoutSubtreeIfNeeded();
    EXPECT_EQ(m_pane->glyph->frame().origin.x, 8);
}

TEST_F(StandardInterfaceClassesTest, AFileWithoutTheViewOutletIsAnError)
{
    auto file = *paneFile().dictionaryValue();
    // Drops the first outlet, "view", and keeps the others, so the error can be traced to that
    // one. The changed file replaces the one SetUp wrote.
    file["outlets"] = Value(Value::Array(file["outlets"].arrayValue()->begin() + 1, file["outlets"].arrayValue()->end()));
    ASSERT_TRUE(writePlistFile(m_resources.path() / "TestPane.interface.plist", Value(file), PlistFormat::xml));
    try {
        m_pane->view();
        // Reached if loading does not throw; without it, a missing error would let the test pass.
        ADD_FAILURE() << "loaded";
    } catch (const InterfaceFileError& error) {
        EXPECT_EQ(error.code(), InterfaceFileError::Code::unconnectedOutlet);
        // The message must name the file, the outlet and the owner's class, so that a broken file
        // can be found from the text alone.
        EXPECT_STREQ(error.what(), "TestPane.interface.plist: outlet \"view\" of TestPane is not connected");
    }
}

TEST_F(StandardInterfaceClassesTest, MenusHoldTheirItemsWithActionsAndNamedKeyEquivalents)
{
    auto item = [](Value::Dictionary properties) { return Value(Value::Dictionary { { "class", "MenuItem" }, { "properties", Value(std::move(properties)) } }); };
    // Wraps two items as the children of a menu titled "Edit"; the second call below reuses it
    // with an invalid item.
    auto fileWith = [](Value firstItem, Value secondItem) {
        return Value(Value::Dictionary { { "objects", Value::Array { Value::Dictionary {
            { "class", "Menu" }, { "properties", Value::Dictionary { { "title", "Edit" } } }, { "subviews", Value::Array { firstItem, secondItem } } } } } });
    };
    // Parses a value held in memory, with no file or owner, since neither outlets nor bindings are
    // involved.
    auto objects = InterfaceFile::parse("Menu",
        fileWith(item({ { "title", "Delete" }, { "action", "delete:" }, { "keyEquivalent", "backspace" }, { "keyEquivalentModifierMask", 0 } }),
            item({ { "title", "Close" }, { "keyEquivalent", "w" } })))
                       .instantiate(nullptr);
    ASSERT_EQ(objects.size(), 1u);
    auto menu = std::dynamic_pointer_cast<Menu>(objects[0]);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->title(), "Edit");
    ASSERT_EQ(menu->numberOfItems(), 2);
    EXPECT_EQ(menu->itemAtIndex(0)->action(), "delete:");
    EXPECT_EQ(menu->itemAtIndex(0)->keyEquivalent(), "\b");
    // The file states 0 for this item, which must be applied rather than taken as absent; the next
    // item states no mask and keeps the Command default.
    EXPECT_EQ(menu->itemAtIndex(0)->keyEquivalentModifierMask(), 0u);
    EXPECT_EQ(menu->itemAtIndex(1)->keyEquivalent(), "w");
    EXPECT_EQ(menu->itemAtIndex(1)->keyEquivalentModifierMask(), ModifierFlags::command);

    // "tab" is neither one of the two named keys nor a single character, so the property refuses
    // it and the refusal surfaces as an InterfaceFileError.
    EXPECT_THROW(InterfaceFile::parse("Menu", fileWith(item({ { "keyEquivalent", "tab" } }), item({}))).instantiate(nullptr), InterfaceFileError);
}

} // namespace
} // namespace platform
