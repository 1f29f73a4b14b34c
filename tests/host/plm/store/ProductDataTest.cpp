// The product data file: the demo product loads, a broken file loads nothing, a saved database
// reads back the same.
#include <gtest/gtest.h>

#include "host/plm/store/ProductData.h"
#include "tests/host/plm/store/StoreTesting.h"

namespace kr::store {
namespace {

using testing::MemoryDatabase;
using testing::Need;
using testing::SampleModel;
using testing::SamplePath;

// Reads product data from XML into an in-memory database and writes it out again, with and without
// a model that supplies types, roles and rules. The tests go from a good file over faulty ones to
// a round trip, and look at the result through the ordinary database calls. This helper serves
// them by giving the objects at end B of a parent's links, in link order, so a comparison with a
// list checks order as well as membership.
std::vector<Id> Children(const Database& db, Id parent, const wchar_t* linkClass = L"") {
    std::vector<Id> ids;
    for (const LinkRecord& l : Need(db.ChildLinks(parent, linkClass))) ids.push_back(l.b);
    return ids;
}

TEST(ProductDataTest, TheDemoProductLoads) {
    Database db = MemoryDatabase();
    KR_ASSERT_OK(LoadProductData(db, SamplePath("product.xml"), &SampleModel()));

    EXPECT_EQ(Need(db.GetProperty(1, L"Name")), Value(L"City bike"));
    // Limited to one link class, so children that hang on the product by other links do not count.
    EXPECT_EQ(Children(db, 1, L"TopAssemblyInProd"), (std::vector<Id>{2, 3, 10}));
    EXPECT_EQ(Children(db, 3), (std::vector<Id>{7, 8, 9, 31}));
    // 107 is a link: its attributes are read by the same call as the properties of objects. The
    // result has to be the number 36, not the text.
    EXPECT_EQ(Need(db.GetProperty(107, L"AssemblyQuantity")), Value(36)) << "typed from the model";
    const LinkRecord top = Need(db.GetLink(100));
    EXPECT_EQ(top.roleA, L"ProductWithAssemblies") << "roles come from the link class";
    EXPECT_EQ(top.roleB, L"AssemblyInProduct");
    EXPECT_EQ(Need(db.GetObject(2)).state->name, L"Released");
    EXPECT_TRUE(Need(db.GetObject(24)).isolatedRevision);
    EXPECT_EQ(Need(db.GetProperty(8, L"StandardPart")), Value(true));
    EXPECT_EQ(Need(db.ParentLinks(32)).size(), 2u) << "the 3D model is in the product and in a folder";

    const auto bin = Need(db.RecycleBin());
    ASSERT_EQ(bin.size(), 1u);
    EXPECT_EQ(bin[0].object, 35u);
    EXPECT_EQ(bin[0].parent, 43u);
    // The recycled object 35 hung below 43 and no longer shows among its live children.
    EXPECT_EQ(Children(db, 43), std::vector<Id>{34});

    // Every object fits the model's tree definitions: the product tree shows each structure link.
    const Model& m = SampleModel();
    const UiDef* product = m.FindWindow(L"TreeViewPrdTree")->FindChild(L"PrdProduct");
    for (Id child : Children(db, 1, L"TopAssemblyInProd"))
        EXPECT_TRUE(m.AcceptChild(*product, Need(db.GetObject(child)).className)) << child;
}

TEST(ProductDataTest, ABrokenFileLoadsNothing) {
    const std::string head =
        "<productData>\n"
        "  <states><state id=\"1\" name=\"Working\"/></states>\n"
        "  <objects>\n"
        "    <object id=\"1\" class=\"Assembly\" state=\"Working\"><property "
        "name=\"Name\">A</property></object>\n"
        "    <object id=\"2\" class=\"Part\"><property name=\"Weight\">1.5</property></object>\n";
    const std::string tail =
        "  </objects>\n  <links>\n    <link class=\"AssemblyStructure\" a=\"1\" b=\"2\"/>\n"
        "  </links>\n</productData>\n";
    struct Case {
        const char* what;
        std::string xml;
        const char* says;
    };
    const Case cases[] = {
        {"unknown class", head + "    <object id=\"3\" class=\"Gadget\"/>\n" + tail,
         "data.xml:6: the model has no class"},
        {"undefined property",
         head + "    <object id=\"3\" class=\"Part\"><property name=\"Colour\">red</property></object>\n" +
             tail,
         "data.xml:6: the model defines no property 'Colour'"},
        {"value of the wrong type",
         head + "    <object id=\"3\" class=\"Part\"><property name=\"Weight\">heavy</property></object>\n" +
             tail,
         "data.xml:6: property 'Weight'"},
        {"identity given twice", head + "    <object id=\"2\" class=\"Part\"/>\n" + tail,
         "data.xml:6: identity 2 is taken"},
        {"unknown state", head + "    <object id=\"3\" class=\"Part\" state=\"Frozen\"/>\n" + tail,
         "data.xml:6: no lifecycle state"},
        {"link to a missing object",
         head + tail.substr(0, tail.find("  </links>")) +
             "    <link class=\"AssemblyStructure\" a=\"1\" b=\"9\"/>\n" + "  </links>\n</productData>\n",
         "data.xml:9:"},
        {"link end that does not fit",
         head + tail.substr(0, tail.find("  </links>")) +
             "    <link class=\"AssemblyStructure\" a=\"2\" b=\"1\"/>\n" + "  </links>\n</productData>\n",
         "data.xml:9: object 2 of class Part cannot be at end A"},
        {"unknown element", head + "    <thing/>\n" + tail, "data.xml:6: <thing> is not allowed"},
        {"not well-formed", head + "    <object id=\"3\" class=\"Part\">\n" + tail, "data.xml:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new database for each case, so that nothing left by one fault can hide or cause
        // another.
        Database db = MemoryDatabase();
        const Status s = ParseProductData(db, c.xml, "data.xml", &SampleModel());
        ASSERT_FALSE(s.ok());
        // Searching backwards from position 0 can match at the start alone, so this asks whether
        // the message begins with the expected text.
        EXPECT_EQ(s.message().rfind(c.says, 0), 0u) << s.message();
        // The state and the objects 1 and 2 stand before the faulty line. Finding none of them
        // shows that the load is undone as a whole.
        EXPECT_EQ(Need(db.CountObjects()), 0);
        EXPECT_TRUE(Need(db.States()).empty());
        // No transaction may stay open after a failure, or later changes would fall into it.
        EXPECT_EQ(db.TransactionDepth(), 0);
    }
    // The same file without a fault loads.
    Database db = MemoryDatabase();
    KR_EXPECT_OK(ParseProductData(db, head + tail, "data.xml", &SampleModel()));
    EXPECT_EQ(Need(db.CountLinks()), 1);
}

TEST(ProductDataTest, WithoutAModelTypesAndRolesAreSpeltOut) {
    Database db = MemoryDatabase();
    const std::string xml =
        "<productData><objects>\n"
        "  <object id=\"5\" class=\"Anything\"><property name=\"n\" type=\"integer\">7</property>"
        "<property name=\"t\">7</property></object>\n"
        "  <object id=\"6\" class=\"Else\"/>\n"
        "</objects><links>\n"
        "  <link class=\"L\" a=\"5\" b=\"6\"/>\n"
        "</links></productData>";
    const Status refused = ParseProductData(db, xml, "free.xml");
    EXPECT_EQ(refused.message(), "free.xml:5: a link needs roleA and roleB");
    // Works on a copy, since the original is const. The first match is the link's end B, because
    // the objects spell their identity id=, and the 5 is the length of the piece replaced.
    const std::string fixed =
        std::string(xml).replace(xml.find("b=\"6\""), 5, "b=\"6\" roleA=\"x\" roleB=\"y\"");
    // Loads into the same database: identities 5 and 6 are free again because the refused load
    // kept nothing.
    KR_ASSERT_OK(ParseProductData(db, fixed, "free.xml"));
    EXPECT_EQ(Need(db.GetProperty(5, L"n")), Value(7));
    // Both properties hold the character 7 in the file; without a type it stays text, with type
    // integer it becomes a number.
    EXPECT_EQ(Need(db.GetProperty(5, L"t")), Value(L"7"));
}

TEST(ProductDataTest, ASavedDatabaseReadsBackTheSame) {
    Database db = MemoryDatabase();
    KR_ASSERT_OK(LoadProductData(db, SamplePath("product.xml"), &SampleModel()));
    // Values that need care in XML.
    KR_ASSERT_OK(db.SetProperty(1, L"Description", L"  <b>&\"quoted\"</b>\r\n second line\t "));
    // Blanks alone are easily dropped as layout between elements, so they are stored as a value
    // here.
    KR_ASSERT_OK(db.SetProperty(1, L"Blank", L"   "));
    KR_ASSERT_OK(db.SetProperty(1, L"Nothing", Value()));
    const std::string xml = Need(ProductDataToXml(db));

    Database again = MemoryDatabase();
    KR_ASSERT_OK(ParseProductData(again, xml, "saved.xml"));
    // Comparing the two exports covers everything that is written, but a loss that happens on both
    // sides would go unseen; the direct readings below are there for that.
    EXPECT_EQ(Need(ProductDataToXml(again)), xml);
    // An XML parser turns a plain carriage return and line feed into a single line feed, so the
    // carriage return survives only if it is written in escaped form.
    EXPECT_EQ(Need(again.GetProperty(1, L"Description")), Value(L"  <b>&\"quoted\"</b>\r\n second line\t "));
    EXPECT_EQ(Need(again.GetProperty(1, L"Blank")), Value(L"   "));
    EXPECT_EQ(Need(again.RecycleBin()).size(), 1u);
    // The bin entry has to come back usable, not just listed: restoring it puts 35 below 43 again,
    // after 34.
    KR_EXPECT_OK(again.Restore(Need(again.RecycleBin())[0].id));
    EXPECT_EQ(Children(again, 43), (std::vector<Id>{34, 35}));

    // Text that XML cannot hold is refused, not cut short.
    KR_ASSERT_OK(db.SetProperty(1, L"Binary", std::wstring(L"a\0b", 3)));
    // XML 1.0 has no way to write a NUL, not even as a character reference, so the export as a
    // whole fails.
    EXPECT_EQ(ProductDataToXml(db).code(), Code::InvalidArgument);
}

}  // namespace
}  // namespace kr::store
