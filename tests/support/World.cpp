/*
 * Builds the data model the tests run on, opens the process-wide platform session on it and fills
 * the store with objects and links. The model is made once and shared, while the constructor opens
 * an in-memory database for its world and the destructor closes it. The store is reached through
 * the platform and not through a member, so worlds must live one after another, not side by side.
 * Steps that later ones depend on end the process when they fail; helpers that read or wrap stored
 * data record a failure and let the test run on.
 */
#include "World.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "host/plm/objects/Objects.h"
#include "host/plm/session/Platform.h"
#include "host/plm/store/ModelBuilder.h"
#include "host/plm/store/StoreText.h"

namespace {

using kr::store::Id;
using kr::store::ModelBuilder;
using kr::store::ValueType;

// Unwraps a store result or ends the process. ADD_FAILURE records the failure but does not leave
// the function, and without a value there is nothing of type T to return, so the abort is needed.
template <class T>
T Need(kr::store::Result<T> r, const char* what) {
    if (!r) {
        ADD_FAILURE() << what << ": " << r.status().message();
        std::abort();  // the world cannot be made: nothing after this makes sense
    }
    return std::move(r).value();
}

// The overload for calls that yield a status and no value; the argument's type selects it, so
// callers write Need in both cases.
void Need(const kr::store::Status& s, const char* what) {
    if (!s.ok()) {
        ADD_FAILURE() << what << ": " << s.message();
        std::abort();
    }
}

// Declares base classes before the classes derived from them (the second argument of Class), and
// classes before the links, trees and lists that name them. Keep that order when adding to the
// model.
kr::store::Model BuildModel() {
    ModelBuilder b;
    b.Class(L"Object")
        .Display(L"Object")
        .Property(L"Name", ValueType::Text, L"Name")
        .Property(L"IdentityNo", ValueType::Text, L"Code")
        .Property(L"Description", ValueType::Text, L"Description")
        .Property(L"creator", ValueType::Text, L"Created by", true)
        .Property(L"creationdate", ValueType::Date, L"Created on", true)
        .Behavior(L"BaseBehavior", {L"Create", L"Read", L"Modify", L"Delete"})
        .Behavior(L"ClipBoardBehavior", {L"Cut", L"Copy", L"Reference"});
    b.Class(L"Item", L"Object").Display(L"Item").Property(L"Weight", ValueType::Real, L"Weight (kg)");
    b.Class(L"Product", L"Item")
        .Display(L"Product")
        .Property(L"ProduceNumber", ValueType::Integer, L"Quantity");
    b.Class(L"Component", L"Item").Display(L"Component");
    b.Class(L"Assembly", L"Component").Display(L"Assembly");
    b.Class(L"Part", L"Component")
        .Display(L"Part")
        .Property(L"Material", ValueType::Text, L"Material")
        .Property(L"StandardPart", ValueType::Boolean, L"Standard part");
    b.Class(L"Document", L"Object")
        .Display(L"Document")
        .Property(L"FileName", ValueType::Text, L"File")
        .Property(L"Version", ValueType::Integer, L"Version");
    b.Class(L"drawing", L"Document").Display(L"Drawing");
    b.Class(L"CappDocument", L"Document").Display(L"Process plan");
    b.Class(L"3DDocument", L"Document").Display(L"3D document");
    // Shares its display name with its base class drawing, so the two differ by class name but not
    // by the text shown.
    b.Class(L"Sketch", L"drawing").Display(L"Drawing");
    b.Class(L"Folder", L"Object").Display(L"Folder");
    b.Class(L"FolderOfProduct", L"Folder").Display(L"Product documents");

    // Declares a link class with what they all share: a display name and the "reference"
    // attribute. The flag adds the ReferenceRelationship behaviour; having the attribute does not
    // imply it, as PartDrawing shows. The builder is returned so that a caller can chain
    // attributes of its own, such as AssemblyQuantity.
    auto links = [&](const wchar_t* name, const wchar_t* display, kr::store::LinkEndDef a,
                     kr::store::LinkEndDef e, bool reference) {
        auto l = b.Link(name, std::move(a), std::move(e)).Display(display);
        l.Attribute(L"reference", ValueType::Boolean, L"Reference");
        if (reference) l.Behavior(L"ReferenceRelationship");
        return l;
    };
    links(L"TopAssemblyInProd", L"Product structure", {L"Product", L"ProductWithAssemblies", L"Product"},
          {L"Component", L"AssemblyInProduct", L"Component"}, true)
        .Attribute(L"AssemblyQuantity", ValueType::Integer, L"Quantity")
        .Attribute(L"SerialNO", ValueType::Integer, L"Item number");
    // An Assembly is itself a Component, so this link class lets an assembly hold further
    // assemblies as well as parts.
    links(L"AssemblyStructure", L"Assembly structure", {L"Assembly", L"AssemblyWithComponents", L"Assembly"},
          {L"Component", L"ComponentInAssembly", L"Component"}, true)
        .Attribute(L"AssemblyQuantity", ValueType::Integer, L"Quantity")
        .Attribute(L"SerialNO", ValueType::Integer, L"Item number");
    links(L"PartDrawing", L"Drawings", {L"Component", L"PartWithDrawings", L"Part"},
          {L"drawing", L"DrawingInPart", L"Drawing"}, false);
    // End A is Item, the base of both Product and Component, so assemblies and parts can hold
    // documents too.
    links(L"ProductDocument", L"Documents", {L"Item", L"ProductWithDocuments", L"Object"},
          {L"Document", L"DocumentInProduct", L"Document"}, true);
    links(L"FolderFolder", L"Subfolders", {L"Folder", L"FolderWithFolders", L"Folder"},
          {L"Folder", L"FolderInFolder", L"Subfolder"}, false);
    links(L"FolderProduct", L"Products in folder", {L"Folder", L"FolderWithProducts", L"Folder"},
          {L"Product", L"ProductInFolder", L"Product"}, true);
    links(L"FolderDocument", L"Documents in folder", {L"Folder", L"FolderWithDocuments", L"Folder"},
          {L"Document", L"DocumentInFolder", L"Document"}, true);

    // Calling Node on a node adds a level below it. Its arguments are the node's name and class
    // and, for a level reached by links, the link class and the role of the child end.
    auto product =
        b.Tree(L"TreeViewPrdTree", L"Product structure").Node(L"PrdProduct", L"Product").Label(L"Name");
    auto assembly =
        product.Node(L"PrdAssembly", L"Assembly", L"TopAssemblyInProd", L"AssemblyInProduct").Label(L"Name");
    assembly.Node(L"PrdSubAssembly", L"Assembly", L"AssemblyStructure", L"ComponentInAssembly")
        .Label(L"Name");
    auto asmPart =
        assembly.Node(L"PrdAsmPart", L"Part", L"AssemblyStructure", L"ComponentInAssembly").Label(L"Name");
    asmPart.Node(L"PrdPartDrawing", L"drawing", L"PartDrawing", L"DrawingInPart").Label(L"Name");
    auto topPart =
        product.Node(L"PrdPart", L"Part", L"TopAssemblyInProd", L"AssemblyInProduct").Label(L"Name");
    topPart.Node(L"PrdTopPartDrawing", L"drawing", L"PartDrawing", L"DrawingInPart").Label(L"Name");
    // A grouping level with no link class of its own. The documents below it come through
    // ProductDocument, whose end A is an Item and not a Folder.
    auto docs = product.Node(L"PrdDocuments", L"FolderOfProduct").Placeholder().Display(L"Documents");
    docs.Node(L"PrdDocument", L"Document", L"ProductDocument", L"DocumentInProduct")
        .Subclasses()
        .Label(L"Name");

    auto folder = b.Tree(L"TreeViewFolderTree", L"Folders").Node(L"FldRoot", L"Folder").Label(L"Name");
    folder.Node(L"FldSubFolder", L"Folder", L"FolderFolder", L"FolderInFolder").Subclasses().Label(L"Name");
    folder.Node(L"FldProduct", L"Product", L"FolderProduct", L"ProductInFolder").Label(L"Name");
    folder.Node(L"FldDocument", L"Document", L"FolderDocument", L"DocumentInFolder").Label(L"Name");

    auto list = b.List(L"ListViewDocument", L"Item", L"Documents");
    list.Node(L"LstDocument", L"Document", L"ProductDocument", L"DocumentInProduct")
        .Subclasses()
        .Label(L"Name");
    list.Node(L"LstDrawing", L"drawing", L"PartDrawing", L"DrawingInPart").Label(L"Name");
    list.Column(L"Name").Column(L"IdentityNo").Column(L"FileName");
    // A list of one class, and one of three classes of which two read alike.
    b.List(L"ListViewPlans", L"Item", L"Process plans")
        .Node(L"LstPlan", L"CappDocument", L"ProductDocument", L"DocumentInProduct")
        .Label(L"Name");
    auto all = b.List(L"ListViewAllDocuments", L"Item", L"All documents");
    all.Node(L"LstAnyDocument", L"Document", L"ProductDocument", L"DocumentInProduct").Label(L"Name");
    all.Node(L"LstAnyDrawing", L"drawing", L"PartDrawing", L"DrawingInPart").Label(L"Name");
    all.Node(L"LstAnySketch", L"Sketch", L"ProductDocument", L"DocumentInProduct").Label(L"Name");

    b.User(L"admin", L"Administrator").Admin();
    b.User(L"designer", L"Designer").Refuse(L"*", L"BaseBehavior", L"Delete");
    // The wildcard refusal and the one grant work together: Create, Modify and Delete stay refused
    // while Read is allowed. The clipboard refusals differ by class: Component loses Cut and Copy
    // but not Reference, Product loses all three, and drawing loses Reference.
    b.User(L"viewer", L"Viewer")
        .Refuse(L"*", L"BaseBehavior", L"*")
        .Grant(L"*", L"BaseBehavior", L"Read")
        .Refuse(L"Component", L"ClipBoardBehavior", L"Cut")
        .Refuse(L"Component", L"ClipBoardBehavior", L"Copy")
        .Refuse(L"Product", L"ClipBoardBehavior", L"*")
        .Refuse(L"drawing", L"ClipBoardBehavior", L"Reference")
        .RefuseDomain(L"PrdStrMgrInQuarn", L"TemplateMgrBehavior", L"UploadTemplate");
    // With the default turned off and no Grant, no right remains.
    b.User(L"guest", L"Guest").Default(false);
    b.User(L"drafter", L"Drafter").Refuse(L"drawing", L"BaseBehavior", L"Create");
    b.User(L"planner", L"Planner").Refuse(L"*", L"LotHandleDocumentBehavior", L"*");

    // Each term number is registered once per language, under the Windows language identifiers for
    // US English (0x0409) and simplified Chinese (0x0804).
    b.Term(17, L"Reference", 0x0409).Term(17, L"借用", 0x0804);
    b.Term(88, L"Copy", 0x0409).Term(88, L"复制", 0x0804);
    b.Term(97, L"Standard", 0x0409).Term(97, L"标准件", 0x0804);
    b.GlobalParameter(L"STRING_COMPARE_BY_NUMBER", L"1");
    return Need(b.Build(), "the test world's model");
}

}  // namespace

// The static local is built on the first call and lives until the process ends, so pointers into
// the model stay valid after the returned shared_ptr is gone. It is const because all worlds share
// it.
std::shared_ptr<const kr::store::Model> KrTestWorld::Model() {
    static const std::shared_ptr<const kr::store::Model> model =
        std::make_shared<const kr::store::Model>(BuildModel());
    return model;
}

// Opens the session first, since the states below are written to its database. They must exist
// before Make runs, which gives objects the state "Working" by name.
KrTestWorld::KrTestWorld(std::wstring user) {
    KrPlatform& platform = KrCurrentPlatform();
    if (FAILED(platform.Open(":memory:", Model()))) {
        ADD_FAILURE() << "the test world's database: " << platform.OpenError();
        std::abort();
    }
    platform.SetCurrentUser(std::move(user));
    Need(Db().DefineState({1, L"Working", L"Working"}), "state 1");
    Need(Db().DefineState({2, L"Released", L"Released"}), "state 2");
    Need(Db().DefineState({5, L"Frozen", L"Frozen"}), "state 5");
}

// The platform outlives the world, so the session and the user are reset here; otherwise the next
// test would inherit them.
KrTestWorld::~KrTestWorld() {
    KrCurrentPlatform().Close();
    KrCurrentPlatform().SetCurrentUser({});
}

// Valid only while the session is open: the pointer is dereferenced unchecked, and the reference
// must not be kept beyond the world's life.
kr::store::Database& KrTestWorld::Db() const { return *KrCurrentPlatform().Database(); }

Id KrTestWorld::Make(std::wstring_view cls, std::wstring_view name, std::wstring_view code) {
    kr::store::NewObject object;
    object.className = cls;
    object.properties.push_back({L"Name", std::wstring(name)});
    // Without a code the property is left out altogether, not stored as empty text.
    if (!code.empty()) object.properties.push_back({L"IdentityNo", std::wstring(code)});
    object.state = L"Working";
    return Need(Db().CreateObject(object), "an object of the test world");
}

Id KrTestWorld::Link(std::wstring_view linkClass, Id a, Id b, std::vector<kr::store::Property> attributes) {
    // The roles come from the model, so callers name just the class and the two ends. An unknown
    // class ends the process, as there would be no roles to store.
    const kr::store::LinkClassDef* def = Model()->FindLinkClass(linkClass);
    if (def == nullptr) {
        ADD_FAILURE() << "no link class " << kr::store::ToUtf8(linkClass);
        std::abort();
    }
    // The order of a and b matters, because each gets the role of its end. For PartDrawing the
    // part gets "PartWithDrawings" and the drawing "DrawingInPart".
    kr::store::NewLink link;
    link.linkClass = def->name;
    link.a = a;
    link.roleA = def->a.role;
    link.b = b;
    link.roleB = def->b.role;
    link.attributes = std::move(attributes);
    return Need(Db().CreateLink(link), "a link of the test world");
}

// A failure is recorded without stopping the test, so the pointer returned may then be null.
CComPtr<IKrOtlObject> KrTestWorld::Object(Id id) const {
    CComPtr<IKrOtlObject> object;
    EXPECT_EQ(KrNewObject(id, &object), S_OK) << "object " << id;
    return object;
}

CComPtr<IKrOtlLink> KrTestWorld::LinkObject(Id id) const {
    CComPtr<IKrOtlLink> link;
    EXPECT_EQ(KrNewLink(id, &link), S_OK) << "link " << id;
    return link;
}

// An empty result means either no links or a failed read; the recorded failure tells them apart.
// An object linked twice is listed twice.
std::vector<Id> KrTestWorld::Children(Id parent, std::wstring_view linkClass) const {
    std::vector<Id> ids;
    auto links = Db().ChildLinks(parent, linkClass);
    EXPECT_TRUE(links.ok());
    if (links)
        for (const auto& link : *links) ids.push_back(link.b);
    return ids;
}

CComPtr<IKrOtlObjectSet> KrTestWorld::ObjectSet(Id object, Id link) const {
    CComPtr<IKrOtlObjectSet> set;
    EXPECT_EQ(KrNewObjectSet(object, link, &set), S_OK) << "object set " << object << "/" << link;
    return set;
}

// Makes the objects first, because a link needs the ids of both its ends.
KrTestWorld::Product KrTestWorld::MakeProduct() {
    Product p{};
    p.product = Make(L"Product", L"Bike", L"P-1");
    p.assembly = Make(L"Assembly", L"Frame", L"A-1");
    p.part = Make(L"Part", L"Bracket", L"P-101");
    p.drawing = Make(L"drawing", L"Bracket drawing", L"D-101");
    p.document = Make(L"Document", L"Manual", L"DOC-1");
    // The quantities sit on the links, not on the objects: one frame per bike and two brackets per
    // frame, so one bike takes 1 x 2 = 2 brackets.
    p.productAssembly = Link(L"TopAssemblyInProd", p.product, p.assembly, {{L"AssemblyQuantity", 1}});
    p.assemblyPart = Link(L"AssemblyStructure", p.assembly, p.part, {{L"AssemblyQuantity", 2}});
    p.partDrawing = Link(L"PartDrawing", p.part, p.drawing);
    p.productDocument = Link(L"ProductDocument", p.product, p.document);
    return p;
}
