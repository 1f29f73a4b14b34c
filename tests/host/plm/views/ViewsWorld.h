// A small product world for the views' tests: a product tree, a folder tree and a document list,
// a database in memory with one bike, and the client's main window open on it.
//
//   Bike (product)
//     Frame (assembly)   -> Tube (part) -> Tube drawing (drawing), Tube spec (document)
//     Wheel (assembly)   -> Hub (assembly), Spoke (part)
//     Bolt (part)
//     Documents (placeholder) -> Manual (document), Bike drawing (drawing)
//   Root (folder) -> Sub (folder) -> Deep (folder); Note (document)
#pragma once

#include <gtest/gtest.h>

#include <KrPlatform.h>
#include <atlbase.h>

#include <memory>
#include <string>

#include "host/plm/objects/Objects.h"
#include "host/plm/store/ModelBuilder.h"
#include "host/headless/Platform.h"
#include "host/headless/Views.h"

namespace views_test {

using kr::store::Id;

// Builds the schema that the database and the views share: classes with their bases first, then
// the link classes, and then the definitions of two trees and a list that refer to both by name.
// The order of the Node calls matters, since siblings of different definitions are shown in that
// order. Role names tie a link class, a definition and the links made in SetUp together, so a
// changed role has to be changed in all three.
inline std::shared_ptr<const kr::store::Model> BuildModel() {
    kr::store::ModelBuilder b;
    // Name is declared only here, yet the definitions below label products, parts, documents and
    // folders by it, since all these classes derive from Object.
    b.Class(L"Object").Property(L"Name");
    b.Class(L"Item", L"Object");
    b.Class(L"Product", L"Item");
    b.Class(L"Component", L"Item");
    b.Class(L"Assembly", L"Component");
    b.Class(L"Part", L"Component");
    b.Class(L"Document", L"Object");
    b.Class(L"drawing", L"Document");
    b.Class(L"Folder", L"Object");
    b.Class(L"FolderOfProduct", L"Folder");
    // The far end is Component and not Assembly, so one link class can hang both the frame and the
    // bolt below the bike.
    b.Link(L"TopAssemblyInProd", {L"Product", L"ProductWithAssemblies"},
           {L"Component", L"AssemblyInProduct"});
    b.Link(L"AssemblyStructure", {L"Assembly", L"AssemblyWithComponents"},
           {L"Component", L"ComponentInAssembly"});
    b.Link(L"PartDrawing", {L"Component", L"PartWithDrawings"}, {L"drawing", L"DrawingInPart"});
    // The near end is Item, the common base of products and parts, so both the bike and the tube
    // can have documents through this link class.
    b.Link(L"ProductDocument", {L"Item", L"ProductWithDocuments"}, {L"Document", L"DocumentInProduct"});
    b.Link(L"FolderFolder", {L"Folder", L"FolderWithFolders"}, {L"Folder", L"FolderInFolder"});
    b.Link(L"FolderDocument", {L"Folder", L"FolderWithDocuments"}, {L"Document", L"DocumentInFolder"});

    auto product = b.Tree(L"TreeViewPrdTree").Node(L"PrdProduct", L"Product").Label(L"Name");
    auto assembly = product.Node(L"PrdAssembly", L"Assembly", L"TopAssemblyInProd", L"AssemblyInProduct")
                        .Label(L"Name")
                        .Display(L"Assembly");
    // No levels are defined below this one. The hub is shown by it all the same, with parts of its
    // own, as the sorting tests use it.
    assembly.Node(L"PrdSubAssembly", L"Assembly", L"AssemblyStructure", L"ComponentInAssembly")
        .Label(L"Name");
    auto part =
        assembly.Node(L"PrdAsmPart", L"Part", L"AssemblyStructure", L"ComponentInAssembly").Label(L"Name");
    part.Node(L"PrdPartDrawing", L"drawing", L"PartDrawing", L"DrawingInPart").Label(L"Name");
    part.Node(L"PrdPartDocument", L"Document", L"ProductDocument", L"DocumentInProduct")
        .Subclasses()
        .Label(L"Name");
    product.Node(L"PrdPart", L"Part", L"TopAssemblyInProd", L"AssemblyInProduct").Label(L"Name");
    // A placeholder names no link, because no stored object stands behind it. The two definitions
    // below it follow links that start at the product.
    auto documents = product.Node(L"PrdDocuments", L"FolderOfProduct").Placeholder().Display(L"Documents");
    documents.Node(L"PrdDocument", L"Document", L"ProductDocument", L"DocumentInProduct")
        .Subclasses()
        .Label(L"Name");
    // A drawing also fits the definition above, which takes subclasses. This one names its exact
    // class and wins, so Bike drawing comes after Manual.
    documents.Node(L"PrdDrawingDoc", L"drawing", L"ProductDocument", L"DocumentInProduct").Label(L"Name");

    auto folder = b.Tree(L"TreeViewFolderTree").Node(L"FldRoot", L"Folder").Label(L"Name");
    folder.Node(L"FldSubFolder", L"Folder", L"FolderFolder", L"FolderInFolder").Subclasses().Label(L"Name");
    folder.Node(L"FldDocument", L"Document", L"FolderDocument", L"DocumentInFolder").Label(L"Name");

    auto list = b.List(L"ListViewDocument", L"Item");
    list.Node(L"LstDocument", L"Document", L"ProductDocument", L"DocumentInProduct")
        .Subclasses()
        .Label(L"Name");
    list.Node(L"LstDrawing", L"drawing", L"PartDrawing", L"DrawingInPart").Label(L"Name");

    b.User(L"designer");
    auto model = b.Build();
    if (!model) {
        // A model that cannot be built leaves nothing to return, so the failure is reported with
        // its message and the whole test run stops.
        ADD_FAILURE() << model.status().message();
        std::abort();
    }
    return std::make_shared<const kr::store::Model>(std::move(model).value());
}

// Holds the platform, the open window and the ids of everything stored. The window is constructed
// with the fixture, before SetUp fills the database, so the trees show the bike only because they
// read when first used.
class ViewsWorld : public ::testing::Test {
protected:
    // The user has to be one that BuildModel declares.
    ViewsWorld() : platform(BuildModel(), L"designer") {}

    void SetUp() override {
        ASSERT_EQ(platform.Result(), S_OK);
        bike = Object(L"Product", L"Bike");
        frame = Object(L"Assembly", L"Frame");
        wheel = Object(L"Assembly", L"Wheel");
        tube = Object(L"Part", L"Tube");
        hub = Object(L"Assembly", L"Hub");
        spoke = Object(L"Part", L"Spoke");
        bolt = Object(L"Part", L"Bolt");
        tubeDrawing = Object(L"drawing", L"Tube drawing");
        tubeSpec = Object(L"Document", L"Tube spec");
        bikeDrawing = Object(L"drawing", L"Bike drawing");
        manual = Object(L"Document", L"Manual");
        root = Object(L"Folder", L"Root");
        sub = Object(L"Folder", L"Sub");
        deep = Object(L"Folder", L"Deep");
        note = Object(L"Document", L"Note");

        // Among nodes of one definition the order of these calls is the order shown, so Frame
        // comes before Wheel.
        frameLink = Link(L"TopAssemblyInProd", bike, frame, L"ProductWithAssemblies", L"AssemblyInProduct");
        wheelLink = Link(L"TopAssemblyInProd", bike, wheel, L"ProductWithAssemblies", L"AssemblyInProduct");
        boltLink = Link(L"TopAssemblyInProd", bike, bolt, L"ProductWithAssemblies", L"AssemblyInProduct");
        tubeLink = Link(L"AssemblyStructure", frame, tube, L"AssemblyWithComponents", L"ComponentInAssembly");
        Link(L"AssemblyStructure", wheel, hub, L"AssemblyWithComponents", L"ComponentInAssembly");
        Link(L"AssemblyStructure", wheel, spoke, L"AssemblyWithComponents", L"ComponentInAssembly");
        tubeDrawingLink = Link(L"PartDrawing", tube, tubeDrawing, L"PartWithDrawings", L"DrawingInPart");
        tubeSpecLink =
            Link(L"ProductDocument", tube, tubeSpec, L"ProductWithDocuments", L"DocumentInProduct");
        // The drawing is linked before the manual: the definitions still put the manual first.
        Link(L"ProductDocument", bike, bikeDrawing, L"ProductWithDocuments", L"DocumentInProduct");
        Link(L"ProductDocument", bike, manual, L"ProductWithDocuments", L"DocumentInProduct");
        Link(L"FolderFolder", root, sub, L"FolderWithFolders", L"FolderInFolder");
        Link(L"FolderFolder", sub, deep, L"FolderWithFolders", L"FolderInFolder");
        Link(L"FolderDocument", root, note, L"FolderWithDocuments", L"DocumentInFolder");

        // The clipboards are not part of the fixture, so they are emptied before and after each
        // test to keep one test's content from the next.
        KrResetClipboards();
        ASSERT_EQ(window.Result(), S_OK);
        productTree = KrFindTree(L"TreeViewPrdTree");
        folderTree = KrFindTree(L"TreeViewFolderTree");
        ASSERT_TRUE(productTree && folderTree);
    }

    void TearDown() override { KrResetClipboards(); }

    // Names need not be unique: some tests store several parts of the same name. A failure is
    // recorded but does not stop the test, and kNoId comes back in place of an id.
    Id Object(const wchar_t* cls, const wchar_t* name) {
        kr::store::Property property{L"Name", kr::store::Value(name)};
        auto id = Db().CreateObject(cls, std::span(&property, 1));
        EXPECT_TRUE(id) << id.status().message();
        return id ? *id : kr::store::kNoId;
    }

    // End a is the parent in each link of this world and b the child; for frameLink, a is the bike
    // and b the frame. Failures are handled as in Object.
    Id Link(const wchar_t* linkClass, Id a, Id b, const wchar_t* roleA, const wchar_t* roleB) {
        kr::store::NewLink link;
        link.linkClass = linkClass;
        link.a = a;
        link.roleA = roleA;
        link.b = b;
        link.roleB = roleB;
        auto id = Db().CreateLink(link);
        EXPECT_TRUE(id) << id.status().message();
        return id ? *id : kr::store::kNoId;
    }

    kr::store::Database& Db() { return platform.Db(); }

    // Looks only in the product tree. Finding a node reads the children of the levels above it, so
    // the path {Bike, Frame} reads the bike's children. A path that leads nowhere records a
    // failure and gives a null pointer.
    CComPtr<IKrUITreeViewNode> Node(std::initializer_list<std::wstring_view> labels) {
        auto node = KrFindNode(productTree, labels);
        EXPECT_TRUE(node) << "no node at that path";
        return node;
    }

    // Members are destroyed in reverse order: the tree pointers let go first, then the window
    // closes, and the platform goes last. Moving platform below window would turn this around.
    KrPlatformScope platform;
    KrMainWindowScope window;
    CComPtr<IKrUITreeView> productTree, folderTree;
    Id bike{}, frame{}, wheel{}, tube{}, hub{}, spoke{}, bolt{}, tubeDrawing{}, tubeSpec{}, bikeDrawing{},
        manual{};
    Id root{}, sub{}, deep{}, note{};
    Id frameLink{}, wheelLink{}, boltLink{}, tubeLink{}, tubeDrawingLink{}, tubeSpecLink{};
};

// The elements of an array VARIANT, as T.
template <class T>
std::vector<CComPtr<T>> ArrayElements(const VARIANT& var) {
    std::vector<CComPtr<T>> result;
    CComPtr<IKrIDispatchArray> array;
    // If the value cannot be read as an array the result is empty, just as it is for an array
    // without elements.
    if (FAILED(array.CoCreateInstance(CLSID_KrIDispatchArray)) ||
        FAILED(array->create_from(const_cast<VARIANT*>(&var))))
        return result;
    ULONG n = 0;
    array->size(&n);
    for (ULONG i = 0; i < n; ++i) {
        CComPtr<IDispatch> element;
        array->get_element(static_cast<LONG>(i), &element);
        CComPtr<T> p;
        // An element that is null or lacks the interface stays in the result as a null pointer, so
        // positions and size match the array.
        if (element) element->QueryInterface(__uuidof(T), reinterpret_cast<void**>(&p));
        result.push_back(p);
    }
    return result;
}

// An array VARIANT of the elements, as the client passes lists.
inline CComVariant ArrayOf(std::initializer_list<IUnknown*> elements) {
    CComVariant var;
    CComPtr<IKrIDispatchArray> array;
    if (FAILED(array.CoCreateInstance(CLSID_KrIDispatchArray))) return var;
    // The size is fixed before the elements are put in, and a null element still takes up its
    // place.
    array->create_new(static_cast<LONG>(elements.size()));
    LONG i = 0;
    for (IUnknown* element : elements) {
        CComPtr<IDispatch> disp;
        if (element) element->QueryInterface(__uuidof(IDispatch), reinterpret_cast<void**>(&disp));
        array->put_element(i++, disp);
    }
    array->to_variant(&var);
    return var;
}

// Whether two interface pointers are the same object.
inline bool SameObject(IUnknown* a, IUnknown* b) {
    // COM promises one IUnknown pointer per object, while its other interface pointers may differ,
    // so only these two can be compared. Two null pointers count as the same object.
    CComPtr<IUnknown> ua, ub;
    if (a) a->QueryInterface(__uuidof(IUnknown), reinterpret_cast<void**>(&ua));
    if (b) b->QueryInterface(__uuidof(IUnknown), reinterpret_cast<void**>(&ub));
    return ua == ub;
}

}  // namespace views_test
