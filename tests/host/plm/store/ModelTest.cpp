// The product model: hierarchy, link classes, window definitions, rights, terms and parameters,
// asked of the demo's model file, and the checks of the builder.
#include <gtest/gtest.h>

#include "host/plm/store/ModelBuilder.h"
#include "tests/host/plm/store/StoreTesting.h"

namespace kr::store {
namespace {

using testing::SampleModel;

// The base comes first and the class in question second. A class counts as its own descendant,
// case is ignored, and a name the model does not know gives false even against itself.
TEST(ModelTest, ClassHierarchy) {
    const Model& m = SampleModel();
    struct Case {
        const wchar_t *base, *cls;
        bool expected;
    };
    const Case cases[] = {
        {L"Part", L"Part", true},
        {L"part", L"PART", true},
        {L"Component", L"Part", true},
        {L"Object", L"Part", true},
        {L"Part", L"Component", false},
        {L"Assembly", L"Part", false},
        {L"Document", L"drawing", true},
        {L"Document", L"CappDocument", true},
        {L"Folder", L"FolderOfProduct", true},
        {L"Document", L"Folder", false},
        {L"Part", L"Unknown", false},
        {L"Unknown", L"Unknown", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m.IsDescendentOrSelfClass(c.base, c.cls), c.expected)
            << testing::ToUtf8Text(c.base) << " / " << testing::ToUtf8Text(c.cls);

    // The list leaves out Document itself, and comparing vectors fixes the order as well as the
    // members.
    std::vector<std::wstring> below;
    for (const ClassDef* c : m.Descendants(L"Document")) below.push_back(c->name);
    EXPECT_EQ(below, (std::vector<std::wstring>{L"drawing", L"CADDocument", L"CappDocument", L"3DDocument", L"Doc3D"}));
    // Counts levels of inheritance: Part lies two below Item, so one class stands between them.
    EXPECT_EQ(m.Distance(L"Item", L"Part"), 2);
}

// Lookups on a class also see what its base classes define, and leave out what belongs to other
// branches: Material is found on Part but not on Document.
TEST(ModelTest, PropertiesAndBehavioursAreInherited) {
    const Model& m = SampleModel();
    std::vector<std::wstring> names;
    // The order is part of the expectation: a property moved within the list fails the test just
    // as a missing one does.
    for (const PropertyDef* p : m.AllProperties(L"Part")) names.push_back(p->name);
    EXPECT_EQ(names,
              (std::vector<std::wstring>{L"Name", L"IdentityNo", L"Description", L"creator", L"creationdate",
                                         L"SourceType", L"Weight", L"Material", L"StandardPart"}));
    // Asserted, because the next line reads through the returned pointer. The lower-case name also
    // shows that property lookup ignores case.
    ASSERT_TRUE(m.FindProperty(L"Part", L"weight"));
    EXPECT_EQ(m.FindProperty(L"Part", L"weight")->type, ValueType::Real);
    EXPECT_TRUE(m.FindProperty(L"Part", L"creationdate")->internal);
    EXPECT_FALSE(m.FindProperty(L"Document", L"Material"));

    EXPECT_TRUE(m.HasMethod(L"drawing", L"ClipBoardBehavior", L"Reference"));
    EXPECT_TRUE(m.HasBehavior(L"Product", L"QuarnReportBehavior"));
    // The last argument, when false, limits the search to the class itself. The line above asks
    // the same question with inheritance and gets true.
    EXPECT_FALSE(m.HasBehavior(L"Product", L"QuarnReportBehavior", false))
        << "defined on Item, not on Product";
    EXPECT_FALSE(m.HasBehavior(L"Document", L"QuarnReportBehavior"));
}

TEST(ModelTest, LinkClassesAndRoles) {
    const Model& m = SampleModel();
    const LinkClassDef* drawings = m.FindLinkClass(L"PartDrawing");
    ASSERT_TRUE(drawings);
    EXPECT_EQ(drawings->a.role, L"PartWithDrawings");
    EXPECT_EQ(drawings->b.role, L"DrawingInPart");
    // The role alone decides the end, whatever its case. A role that neither end carries gives no
    // value, as the next line shows, so callers must test the result before using it.
    EXPECT_EQ(Model::EndOfRole(*drawings, L"drawinginpart"), End::B);
    EXPECT_EQ(Model::EndOfRole(*drawings, L"ComponentInAssembly"), std::nullopt);

    struct Case {
        const wchar_t *cls, *role, *expected;
    };
    // The class has to be able to stand at the end that carries the role. CADDocument, a kind of
    // Document, is found as DocumentInFolder, while Document as DrawingInPart finds nothing
    // although its subclass drawing does: subclasses qualify, base classes do not.
    const Case byRole[] = {
        {L"Part", L"ComponentInAssembly", L"AssemblyStructure"},
        {L"Assembly", L"AssemblyWithComponents", L"AssemblyStructure"},
        {L"drawing", L"DrawingInPart", L"PartDrawing"},
        {L"CADDocument", L"DocumentInFolder", L"FolderDocument"},
        {L"Product", L"ComponentInAssembly", nullptr},
        {L"Document", L"DrawingInPart", nullptr},
    };
    for (const Case& c : byRole) {
        const LinkClassDef* link = m.FindLinkByClassAndRole(c.cls, c.role);
        // A missing link and an expected null both become "(none)", so the two compare as text and
        // a failure prints something readable.
        EXPECT_EQ(link ? link->name : L"(none)", c.expected ? c.expected : L"(none)")
            << testing::ToUtf8Text(c.cls) << " as " << testing::ToUtf8Text(c.role);
    }

    // The order of the two classes matters: Assembly then Part is allowed, and the same pair
    // swapped is refused on the next line.
    EXPECT_TRUE(m.CanLink(L"AssemblyStructure", L"Assembly", L"Part"));
    EXPECT_FALSE(m.CanLink(L"AssemblyStructure", L"Part", L"Assembly"));
    EXPECT_FALSE(m.CanLink(L"PartDrawing", L"Part", L"CADDocument"));
    EXPECT_TRUE(m.LinkHasBehavior(L"ProductDocument", L"ReferenceRelationship"));
    EXPECT_FALSE(m.LinkHasBehavior(L"PartDrawing", L"ReferenceRelationship"));
    EXPECT_EQ(m.FindAttribute(L"TopAssemblyInProd", L"assemblyquantity")->type, ValueType::Integer);

    // Looks the tree up by its type number instead of its name; the name is checked afterwards.
    const CompositeLinkTree* structure = m.FindCompositeTreeOfType(1);
    ASSERT_TRUE(structure);
    EXPECT_EQ(structure->name, L"ProductStructure");
    EXPECT_TRUE(structure->steps[0].steps[0].repeat);
}

// Which definition would show an object of a class below a node of a definition.
TEST(ModelTest, TrialInsertFindsTheDefinitionThatShowsAClass) {
    const Model& m = SampleModel();
    struct Case {
        // A null parent stands for the window itself, and a null expected means that no definition
        // there accepts the class.
        const wchar_t *window, *parent, *cls, *expected;
    };
    // The answer depends on the node asked, not on the window as a whole. PrdProduct does not
    // accept a Document, but PrdDocuments accepts a CADDocument and answers PrdDocument, so
    // whoever inserts must ask the placeholder itself. In ListViewDocument a drawing gets
    // LstDrawing, its own class, while a CappDocument falls to LstDocument, the definition that
    // takes subclasses.
    const Case cases[] = {
        // In the product tree the root shows products; structure below.
        {L"TreeViewPrdTree", nullptr, L"Product", L"PrdProduct"},
        {L"TreeViewPrdTree", nullptr, L"Part", nullptr},
        {L"TreeViewPrdTree", L"PrdProduct", L"Assembly", L"PrdAssembly"},
        {L"TreeViewPrdTree", L"PrdProduct", L"part", L"PrdPart"},
        {L"TreeViewPrdTree", L"PrdProduct", L"Document", nullptr},
        {L"TreeViewPrdTree", L"PrdDocuments", L"CADDocument", L"PrdDocument"},
        {L"TreeViewPrdTree", L"PrdAssembly", L"Part", L"PrdAsmPart"},
        // An assembly in an assembly shows what an assembly shows.
        {L"TreeViewPrdTree", L"PrdSubAssembly", L"Part", L"PrdAsmPart"},
        {L"TreeViewPrdTree", L"PrdSubAssembly", L"Assembly", L"PrdSubAssembly"},
        {L"TreeViewPrdTree", L"PrdSubAssembly", L"drawing", L"PrdAsmDrawing"},
        {L"TreeViewPrdTree", L"PrdAsmPart", L"drawing", L"PrdPartDrawing"},
        {L"TreeViewPrdTree", L"PrdAsmPart", L"Doc3D", L"PrdPartDocument"},
        {L"TreeViewPrdTree", L"PrdAsmPart", L"Part", nullptr},
        // Folders show plain documents only: a drawing needs the paste's class substitution.
        {L"TreeViewFolderTree", L"FldRoot", L"drawing", nullptr},
        {L"TreeViewFolderTree", L"FldRoot", L"Document", L"FldDocument"},
        {L"TreeViewFolderTree", L"FldRoot", L"CADDocument", L"FldCADDocument"},
        {L"TreeViewFolderTree", L"FldRoot", L"3DFolder", L"FldSubFolder"},
        {L"TreeViewFolderTree", L"FldSubFolder", L"Product", L"FldProduct"},
        {L"TreeViewFolderTree", L"FldSubFolder", L"Folder", L"FldSubFolder"},
        // In a list the nearest class wins over a definition that shows subclasses.
        {L"ListViewDocument", nullptr, L"drawing", L"LstDrawing"},
        {L"ListViewDocument", nullptr, L"CappDocument", L"LstDocument"},
        {L"ListViewDocument", nullptr, L"Part", nullptr},
        {L"ListViewDrawing", nullptr, L"CADDocument", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::ToUtf8Text(c.window) + " / " +
                     testing::ToUtf8Text(c.parent ? c.parent : L"(window)") + " / " +
                     testing::ToUtf8Text(c.cls));
        const UiDef* window = m.FindWindow(c.window);
        ASSERT_TRUE(window);
        // The window is a UiDef like its nodes, so it can serve as the parent when the case names
        // none.
        const UiDef* parent = c.parent ? window->FindChild(c.parent) : window;
        ASSERT_TRUE(parent);
        const UiDef* accepted = m.AcceptChild(*parent, c.cls);
        EXPECT_EQ(accepted ? accepted->name : L"(none)", c.expected ? c.expected : L"(none)");
    }

    // Found by name from the window although a placeholder lies in between, so FindChild looks
    // further down than the direct children. The definition carries the link class and role
    // itself, and Window() leads back up to the top.
    const UiDef* docs = m.FindWindow(L"TreeViewPrdTree")->FindChild(L"PrdDocument");
    EXPECT_EQ(docs->linkClass, L"ProductDocument");
    EXPECT_EQ(docs->role, L"DocumentInProduct");
    EXPECT_TRUE(docs->parent->placeholder);
    EXPECT_EQ(docs->Window().name, L"TreeViewPrdTree");
    EXPECT_EQ(m.FindWindow(L"ListViewDocument")->columns.size(), 4u);
}

// The closest rule decides. A rule on a base class reaches its subclasses, a named method beats
// "*", and the user's default applies where no rule fits.
TEST(ModelTest, RightsAsAskedByTheClipboardAndTheTools) {
    const Model& m = SampleModel();
    struct Case {
        const wchar_t *user, *cls, *behavior, *method;
        bool granted;
    };
    // For the viewer, Part with BaseBehavior shows the ranking: Create meets only the "*" rule and
    // is refused, while Read has a rule naming the method and is granted. Names of users, classes,
    // behaviours and methods are matched without regard to case, and a user the model does not
    // know is refused.
    const Case cases[] = {
        {L"admin", L"Part", L"ClipBoardBehavior", L"Cut", true},
        {L"admin", L"Product", L"AnyBehavior", L"Anything", true},
        {L"viewer", L"Part", L"ClipBoardBehavior", L"Cut", false},  // refused on Component
        {L"viewer", L"Assembly", L"ClipBoardBehavior", L"Copy", false},
        {L"viewer", L"Part", L"ClipBoardBehavior", L"Reference", true},  // no rule: the default
        {L"viewer", L"drawing", L"ClipBoardBehavior", L"Reference", false},
        {L"viewer", L"drawing", L"ClipBoardBehavior", L"Cut", true},
        {L"viewer", L"Product", L"ClipBoardBehavior", L"Reference", false},  // "*" method
        {L"viewer", L"Part", L"BaseBehavior", L"Create", false},             // "*" class and method
        {L"viewer", L"Part", L"BaseBehavior", L"Read", true},                // the named method is closer
        {L"viewer", L"Part", L"QuarnReportBehavior", L"Report", true},
        {L"VIEWER", L"part", L"clipboardbehavior", L"cut", false},
        {L"nobody", L"Part", L"BaseBehavior", L"Read", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m.IsGranted(c.user, c.cls, c.behavior, c.method), c.granted)
            << testing::ToUtf8Text(c.user) << " " << testing::ToUtf8Text(c.cls) << " "
            << testing::ToUtf8Text(c.behavior) << "." << testing::ToUtf8Text(c.method);

    // Rights on a domain are asked with the domain's name in place of a class; the viewer may
    // download a template but not upload one.
    EXPECT_FALSE(
        m.IsDomainGranted(L"viewer", L"PrdStrMgrInQuarn", L"TemplateMgrBehavior", L"UploadTemplate"));
    EXPECT_TRUE(
        m.IsDomainGranted(L"viewer", L"PrdStrMgrInQuarn", L"TemplateMgrBehavior", L"DownloadTemplate"));
    EXPECT_TRUE(m.IsDomainGranted(L"admin", L"PrdStrMgrInQuarn", L"TemplateMgrBehavior", L"UploadTemplate"));
    EXPECT_TRUE(m.IsAdmin(L"admin"));
    EXPECT_FALSE(m.IsAdmin(L"viewer"));
    EXPECT_EQ(m.FindUser(L"viewer")->displayName, L"Viewer");
}

// When two rules match equally closely, the refusal wins; a wider grant does not override it.
TEST(ModelTest, RulesOfEqualFitLetARefusalWin) {
    ModelBuilder b;
    b.Class(L"Part");
    // Part with B meets a grant and a refusal of the same closeness, so it is refused. Part with
    // Other meets only the "*" grant, which still goes before the default of false.
    b.User(L"u")
        .Grant(L"Part", L"B", L"*")
        .Refuse(L"Part", L"B", L"*")
        .Grant(L"*", L"*", L"*")
        .Default(false);
    // Default comes first here and last for the user above: it is a setting of the user, not a
    // rule whose place in the chain counts. Method M has a grant, while N has no rule and gets the
    // default.
    b.User(L"strict").Default(false).Grant(L"Part", L"B", L"M");
    const Model m = testing::Need(b.Build());
    EXPECT_FALSE(m.IsGranted(L"u", L"Part", L"B", L"M"));
    EXPECT_TRUE(m.IsGranted(L"u", L"Part", L"Other", L"M"));
    EXPECT_TRUE(m.IsGranted(L"strict", L"Part", L"B", L"M"));
    EXPECT_FALSE(m.IsGranted(L"strict", L"Part", L"B", L"N"));
}

TEST(ModelTest, TermsParametersAndOverrides) {
    const Model& m = SampleModel();
    EXPECT_EQ(m.Term(17, 0x0804), L"借用");
    EXPECT_EQ(m.Term(88, 0x0409), L"Copy");
    EXPECT_EQ(m.Term(88, 0x0411), L"Copy") << "another language falls back to English";
    // Without a language argument the term still resolves, here to the English text.
    EXPECT_EQ(m.Term(97), L"Standard");
    // An unknown number gives no value instead of an empty text, so callers can tell a missing
    // term from a blank one.
    EXPECT_EQ(m.Term(99999), std::nullopt);
    EXPECT_EQ(m.Option(L"SORT"), L"yes");
    EXPECT_EQ(m.Option(L"property"), L"1");
    EXPECT_EQ(m.Option(L"missing"), std::nullopt);
    EXPECT_EQ(m.GlobalParameter(L"STRING_COMPARE_BY_NUMBER"), L"1");
    // Both calls name the class that was asked about, and the answer for "part" comes in the
    // spelling "Part", so the result need not equal the argument letter for letter.
    EXPECT_EQ(m.OverrideClass(L"part", L"copy"), L"Part");
    EXPECT_EQ(m.OverrideClass(L"drawing", L"copy"), L"drawing");
}

// The builder calls themselves report nothing; a model that contradicts itself is refused by
// Build, with a message that names the culprit.
TEST(ModelTest, BuildRefusesModelsThatDoNotHoldTogether) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas below cannot capture and each has to make all
        // it needs in the builder it is given.
        void (*make)(ModelBuilder&);
        const char* message;
    };
    const Case cases[] = {
        {"unknown parent", [](ModelBuilder& b) { b.At("m.xml:3").Class(L"Part", L"Item"); },
         "m.xml:3: class 'Part' derives from unknown class 'Item'"},
        {"cycle",
         [](ModelBuilder& b) {
             // A names B as its parent before B is defined. The expected message is about the
             // cycle and not an unknown class, so parents have to be resolved after all classes
             // are in.
             b.Class(L"A", L"B");
             // At gives the position for the definition that follows it, and that position opens
             // the message, as "m.xml:4:" does in the next case.
             b.At("m.xml:9").Class(L"B", L"A");
         },
         "derives from itself"},
        {"duplicate class in another case",
         [](ModelBuilder& b) {
             b.Class(L"Part");
             b.At("m.xml:4").Class(L"PART");
         },
         "m.xml:4: class 'PART' is defined twice"},
        {"link class named like a class",
         [](ModelBuilder& b) {
             // Classes and link classes share one set of names, compared without case, so the link
             // "part" collides with the class "Part".
             b.Class(L"Part");
             b.Link(L"part", {L"Part", L"P"}, {L"Part", L"C"});
         },
         "'part' is defined twice"},
        {"link end of unknown class",
         [](ModelBuilder& b) {
             b.Class(L"Part");
             b.Link(L"L", {L"Part", L"P"}, {L"Drawing", L"C"});
         },
         "end B has unknown class 'Drawing'"},
        {"transient property", [](ModelBuilder& b) { b.Class(L"Part").Property(L"*ATTACH_RESULT"); },
         "transient"},
        {"node of a class its link cannot hold",
         [](ModelBuilder& b) {
             b.Class(L"Part");
             b.Class(L"Doc");
             // Each end is a class and its role. Both ends hold Part here, so node D, a Doc,
             // cannot take role C.
             b.Link(L"L", {L"Part", L"P"}, {L"Part", L"C"});
             b.Tree(L"T").Node(L"N", L"Part").Node(L"D", L"Doc", L"L", L"C");
         },
         "class 'Doc' cannot take role 'C'"},
        {"node below a class that cannot be the other end",
         [](ModelBuilder& b) {
             b.Class(L"Part");
             b.Class(L"Doc");
             // Here D fits role C, but its parent node N shows Doc while the other end of L needs
             // Part. A node is thus checked against its parent as well as against its own role.
             b.Link(L"L", {L"Part", L"P"}, {L"Doc", L"C"});
             b.Tree(L"T").Node(L"N", L"Doc").Node(L"D", L"Doc", L"L", L"C");
         },
         "objects of 'Doc' cannot be at the other end of link class 'L'"},
        {"role the link class does not have",
         [](ModelBuilder& b) {
             b.Class(L"Part");
             // The roles are P and C, so "Child" matches neither end, although the classes would
             // fit.
             b.Link(L"L", {L"Part", L"P"}, {L"Part", L"C"});
             b.Tree(L"T").Node(L"N", L"Part").Node(L"D", L"Part", L"L", L"Child");
         },
         "has no role 'Child'"},
        {"label that is no property",
         [](ModelBuilder& b) {
             b.Class(L"Part").Property(L"Name");
             b.Tree(L"T").Node(L"N", L"Part").Label(L"Title");
         },
         "has no property 'Title'"},
        {"rule of an unknown class", [](ModelBuilder& b) { b.User(L"u").Refuse(L"Ghost", L"B", L"M"); },
         "unknown class 'Ghost'"},
        {"option twice", [](ModelBuilder& b) { b.Option(L"sort", L"yes").Option(L"SORT", L"no"); },
         "option 'SORT' is defined twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh builder for each case keeps the definitions of one from colliding with those of
        // the next, since several define Part again.
        ModelBuilder b;
        c.make(b);
        const auto model = b.Build();
        ASSERT_FALSE(model);
        EXPECT_EQ(model.code(), Code::Malformed);
        // The fragment may stand anywhere in the message, so the position is checked only in cases
        // that spell it out.
        EXPECT_NE(model.status().message().find(c.message), std::string::npos) << model.status().message();
    }
}

}  // namespace
}  // namespace kr::store
