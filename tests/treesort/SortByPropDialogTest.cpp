// The sort-by-property dialog as the user sees it (the classes offered, their properties, the rules
// preselected), what OK and Cancel leave in the sort manager and in "sort.xml", and the behaviour
// that shows the dialog and orders the subtree.
//
// A library tree of its own:
//   Lib (Folder) > Sub (Folder) > Axle, Pin (Part)
//                > Nut, Bolt, Washer (Part) ; Nut > Nut drawing (drawing)
//                > Manual (Document)
// Its definition: LibFolder (Folder) > LibSubFolder (Folder, a repetition of its parent's class),
// LibPart (Part) > [LibGroup (no class) > LibGroupDoc (Document)], LibPartDrawing (drawing);
// LibDocument (Document) > LibDocDrawing (drawing).
#include <gtest/gtest.h>

#include <KrPlatform.h>
#include <atlbase.h>

#include <bit>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "frame/KrToolsDll.h"
#include "host/plm/meta/ParamValues.h"
#include "host/plm/session/Platform.h"
#include "host/plm/store/ModelBuilder.h"
#include "host/testing/ClassRegistry.h"
#include "host/headless/LogCapture.h"
#include "host/headless/Platform.h"
#include "host/testing/Resources.h"
#include "host/headless/UiDriver.h"
#include "host/headless/Views.h"
#include "resource.h"
#include "support/TestFolder.h"
#include "treesort/DlgSortByProp.h"
#include "SortClient.h"
#include "treesort/TreeViewSorter.h"

namespace {

using kr::store::Id;
using kr::store::ModelBuilder;
using kr::store::ValueType;
using Labels = std::vector<std::wstring>;
using Path = std::initializer_list<std::wstring_view>;

std::shared_ptr<const kr::store::Model> LibraryModel() {
    static const std::shared_ptr<const kr::store::Model> model = [] {
        ModelBuilder b;
        // An internal property shares its display name with a visible one and comes first; one
        // property has no display name; two share "Label".
        b.Class(L"Object")
            .Display(L"Object")
            .Property(L"creator", ValueType::Text, L"Author", true)
            .Property(L"Name", ValueType::Text, L"Name")
            .Property(L"IdentityNo", ValueType::Text, L"Code")
            .Property(L"author", ValueType::Text, L"Author")
            .Property(L"Remark", ValueType::Text)
            .NoDisplayName()
            .Property(L"Title", ValueType::Text, L"Label")
            .Property(L"Caption", ValueType::Text, L"Label");
        b.Class(L"Folder", L"Object").Display(L"Folder");
        b.Class(L"Part", L"Object").Display(L"Part").Property(L"Material", ValueType::Text, L"Material");
        b.Class(L"Document", L"Object").Display(L"Document");
        b.Class(L"drawing", L"Document").Display(L"Drawing");
        b.Link(L"FolderFolder", {L"Folder", L"FolderWithFolders"}, {L"Folder", L"FolderInFolder"});
        b.Link(L"FolderPart", {L"Folder", L"FolderWithParts"}, {L"Part", L"PartInFolder"});
        b.Link(L"FolderDocument", {L"Folder", L"FolderWithDocuments"}, {L"Document", L"DocumentInFolder"});
        b.Link(L"PartDrawing", {L"Part", L"PartWithDrawings"}, {L"drawing", L"DrawingInPart"});
        b.Link(L"PartDocument", {L"Part", L"PartWithDocuments"}, {L"Document", L"DocumentInPart"});
        b.Link(L"DocumentDrawing", {L"Document", L"DocumentWithDrawings"},
               {L"drawing", L"DrawingInDocument"});

        auto root = b.Tree(L"TreeViewLib", L"Library").Node(L"LibFolder", L"Folder").Label(L"Name");
        root.Node(L"LibSubFolder", L"Folder", L"FolderFolder", L"FolderInFolder").Label(L"Name");
        auto part = root.Node(L"LibPart", L"Part", L"FolderPart", L"PartInFolder").Label(L"Name");
        part.Node(L"LibGroup", L"")
            .Display(L"Loose documents")
            .Node(L"LibGroupDoc", L"Document", L"PartDocument", L"DocumentInPart")
            .Label(L"Name");
        part.Node(L"LibPartDrawing", L"drawing", L"PartDrawing", L"DrawingInPart").Label(L"Name");
        root.Node(L"LibDocument", L"Document", L"FolderDocument", L"DocumentInFolder")
            .Label(L"Name")
            .Node(L"LibDocDrawing", L"drawing", L"DocumentDrawing", L"DrawingInDocument")
            .Label(L"Name");
        b.User(L"admin", L"Administrator").Admin();
        auto built = b.Build();
        if (!built) {
            ADD_FAILURE() << "the library model: " << built.status().message();
            std::abort();
        }
        return std::make_shared<const kr::store::Model>(std::move(built).value());
    }();
    return model;
}

// One rule as the sort data hold it.
using Rule = std::tuple<std::wstring, std::wstring, bool>;  // class, property, ascending
using Rules = std::vector<Rule>;

// What the user sees in one grid row.
struct Row {
    bool checked = false;
    std::wstring cls, property, rule;
    bool classEnabled = true;
    std::vector<std::wstring> properties, rules;  // the options offered
};

// Rows as the driver reads them from the open dialog.
std::vector<Row> ReadRows(KrUiDialog& dlg) {
    std::vector<Row> rows;
    for (int i = 0; i < static_cast<int>(dlg.GridRowCount()); ++i) {
        Row r;
        r.checked = dlg.GridChecked(i, 0).value_or(false);
        r.cls = dlg.GridText(i, 1);
        r.property = dlg.GridText(i, 2);
        r.rule = dlg.GridText(i, 3);
        r.classEnabled = dlg.GridCellEnabled(i, 1);
        for (const auto& o : dlg.GridOptions(i, 2)) r.properties.push_back(o);
        for (const auto& o : dlg.GridOptions(i, 3)) r.rules.push_back(o);
        rows.push_back(std::move(r));
    }
    return rows;
}

Labels Classes(const std::vector<Row>& rows) {
    Labels names;
    for (const Row& r : rows) names.push_back(r.cls);
    return names;
}

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

class SortByPropDialog : public ::testing::Test {
protected:
    void SetUp() override {
        m_module = AttachSortClient(m_folder);
        ASSERT_NE(m_module, nullptr);
        ASSERT_EQ(m_platform.Result(), S_OK);

        m_lib = Make(L"Folder", L"Lib");
        m_sub = Make(L"Folder", L"Sub");
        Link(L"FolderFolder", m_lib, m_sub);
        m_nut = Make(L"Part", L"Nut", L"P-3");
        Link(L"FolderPart", m_lib, m_nut);
        for (auto [name, code] : {std::pair{L"Bolt", L"P-1"}, {L"Washer", L"P-2"}})
            Link(L"FolderPart", m_lib, Make(L"Part", name, code));
        for (auto [name, code] : {std::pair{L"Axle", L"P-4"}, {L"Pin", L"P-5"}})
            Link(L"FolderPart", m_sub, Make(L"Part", name, code));
        Link(L"FolderDocument", m_lib, Make(L"Document", L"Manual", L"D-1"));
        Link(L"PartDrawing", m_nut, Make(L"drawing", L"Nut drawing"));

        // An empty, loaded manager (it is the module's one instance).
        CSorterManager& manager = Manager();
        manager.m_bLoaded = FALSE;
        ASSERT_EQ(manager.Load(), S_OK);
        ASSERT_EQ(KrOpenMainWindow(), S_OK);
        ASSERT_TRUE(KrShowTree(L"TreeViewLib"));
        m_tree = KrFindTree(L"TreeViewLib");
        ASSERT_TRUE(m_tree);
        KrClearUiEvents();
        KrClearShownErrors();
        KrClearLogLines();
    }
    void TearDown() override {
        KrCloseMainWindow();
        Manager().Load();  // drops what the test left in memory (the folder goes with the test)
        DetachSortClient(m_module);
    }

    static CSorterManager& Manager() { return CTreeViewSorter::m_SorterManager; }

    Id Make(std::wstring_view cls, std::wstring_view name, std::wstring_view code = {}) {
        kr::store::NewObject object;
        object.className = cls;
        object.properties.push_back({L"Name", std::wstring(name)});
        if (!code.empty()) object.properties.push_back({L"IdentityNo", std::wstring(code)});
        auto id = m_platform.Db().CreateObject(object);
        EXPECT_TRUE(id) << id.status().message();
        return id ? *id : kr::store::kNoId;
    }
    void Link(std::wstring_view linkClass, Id a, Id b) {
        const kr::store::LinkClassDef* def = LibraryModel()->FindLinkClass(linkClass);
        ASSERT_NE(def, nullptr);
        kr::store::NewLink link;
        link.linkClass = def->name;
        link.a = a;
        link.roleA = def->a.role;
        link.b = b;
        link.roleB = def->b.role;
        auto id = m_platform.Db().CreateLink(link);
        EXPECT_TRUE(id) << id.status().message();
    }

    CComPtr<IKrUITreeViewNode> Node(Path labels) {
        auto node = KrFindNode(m_tree, labels);
        EXPECT_TRUE(node) << "no such node";
        return node;
    }
    // The node's own rules; nullopt when it has no by-property item of its own.
    std::optional<Rules> OwnRules(Path labels) {
        CSortItemByProp* pItem = nullptr;
        EXPECT_EQ(Manager().FindSortItemByProp(Node(labels), pItem, FALSE), S_OK);
        if (pItem == nullptr) return std::nullopt;
        Rules rules;
        for (const CChildSortItemByProp* p : pItem->m_lstChild)
            rules.emplace_back(p->m_strMoniker.GetString(), p->m_strPropName.GetString(),
                               p->m_bAssendFlag != FALSE);
        return rules;
    }
    void GiveRules(Path labels, const Rules& rules) {
        auto node = Node(labels);
        ASSERT_EQ(Manager().AddSortItemByProp(m_tree, node), S_OK);
        CSortItemByProp* pItem = nullptr;
        ASSERT_EQ(Manager().FindSortItemByProp(node, pItem, FALSE), S_OK);
        ASSERT_NE(pItem, nullptr);
        for (const auto& [cls, prop, ascending] : rules) {
            auto* pRule = new CChildSortItemByProp;
            pRule->m_strMoniker = cls.c_str();
            pRule->m_strPropName = prop.c_str();
            pRule->m_bAssendFlag = ascending ? TRUE : FALSE;
            pItem->m_lstChild.push_back(pRule);
        }
    }

    // Shows the dialog for the node with the user's script; answers what DoModal returned.
    INT_PTR Show(Path labels, KrScriptedDriver& user) { return Show(Node(labels), user); }
    INT_PTR Show(IKrUITreeViewNode* pNode, KrScriptedDriver& user) {
        KrUiDriverScope scope(user);
        CDlgSortByProp dlg;
        dlg.m_pNode = pNode;
        INT_PTR result = dlg.DoModal();
        for (const auto& problem : user.Problems()) ADD_FAILURE() << Narrow(problem);
        return result;
    }
    // The script's first step: remember what the grid shows.
    KrScriptedDriver::DialogScript& Expect(KrScriptedDriver& user, std::vector<Row>& seen) {
        return user.ExpectDialog(IDD_SORT_BY_PROP).Do(L"read the grid", [&seen](KrUiDialog& dlg) {
            seen = ReadRows(dlg);
            return true;
        });
    }
    std::vector<std::wstring> MessageBoxes() const {
        std::vector<std::wstring> texts;
        for (const KrUiEvent& e : KrUiEvents())
            if (e.kind == KrUiEvent::Kind::MessageBox) texts.push_back(e.text);
        return texts;
    }
    std::string StorePath() const { return m_folder.PathOf("config/bufdata/sort.xml"); }

    HINSTANCE m_module = nullptr;
    KrTestFolder m_folder;
    KrUILanguageScope m_english{0x0409};
    KrPlatformScope m_platform{LibraryModel(), L"admin"};
    CComPtr<IKrUITreeView> m_tree;
    Id m_lib = 0, m_sub = 0, m_nut = 0;
};

const Labels kBelowFolder = {L"Folder", L"Part", L"Drawing", L"Document"};

TEST_F(SortByPropDialog, OffersTheClassesBelowTheNodeDepthFirstEachOnce) {
    struct Case {
        Path node;
        Labels classes;
    };
    const Case cases[] = {
        // The group without class is passed over together with the document below it.
        {{L"Lib"}, kBelowFolder},
        // A subfolder repeats its parent's class: what can appear below it is its parent's.
        {{L"Lib", L"Sub"}, kBelowFolder},
        {{L"Lib", L"Nut"}, {L"Drawing"}},
        {{L"Lib", L"Manual"}, {L"Drawing"}},
        {{L"Lib", L"Nut", L"Nut drawing"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(KrLabelOf(Node(c.node))));
        KrScriptedDriver user;
        std::vector<Row> seen;
        std::vector<std::wstring> columns;
        Expect(user, seen)
            .Do(L"read the columns",
                [&columns](KrUiDialog& dlg) {
                    for (const auto& title : dlg.GridColumns()) columns.push_back(title);
                    return true;
                })
            .PressCancel();
        EXPECT_EQ(Show(c.node, user), IDCANCEL);
        EXPECT_EQ(Classes(seen), c.classes);
        EXPECT_EQ(columns, (Labels{L"sort", L"class name", L"property name", L"sort rule"}));
        for (const Row& r : seen) {
            EXPECT_FALSE(r.checked);
            EXPECT_FALSE(r.classEnabled);
            EXPECT_EQ(r.property, L"");
            EXPECT_EQ(r.rule, L"ascending sort");
            EXPECT_EQ(r.rules, (Labels{L"ascending sort", L"descend sort"}));
        }
    }
}

// Internal properties and those without display name are not offered; a display name that two
// properties share is offered once and stands for the first of them that is offered.
TEST_F(SortByPropDialog, OffersVisiblePropertiesAndRecordsTheOneChosen) {
    struct Case {
        const wchar_t* option;
        const wchar_t* rule;
        Rule recorded;
    };
    const Case cases[] = {
        {L"Code", L"descend sort", {L"Part", L"IdentityNo", false}},
        // "Author" is also the display name of the internal "creator", which comes first.
        {L"Author", L"ascending sort", {L"Part", L"author", true}},
        {L"Label", L"ascending sort", {L"Part", L"Title", true}},
        {L"Material", L"descend sort", {L"Part", L"Material", false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.option));
        KrScriptedDriver user;
        std::vector<Row> seen;
        Expect(user, seen)
            .GridCheck(1, 0, true)
            .GridChoose(1, 2, c.option)
            .GridChoose(1, 3, c.rule)
            .PressOK();
        ASSERT_EQ(Show({L"Lib"}, user), IDOK);
        ASSERT_EQ(seen.size(), 4u);
        EXPECT_EQ(seen[1].properties, (Labels{L"Name", L"Code", L"Author", L"Label", L"Material"}));
        EXPECT_EQ(seen[0].properties, (Labels{L"Name", L"Code", L"Author", L"Label"}));
        EXPECT_EQ(OwnRules({L"Lib"}), Rules{c.recorded});
    }
}

TEST_F(SortByPropDialog, ANodeWithoutRulesOpensWithItsAncestorsAndOkCopiesThem) {
    GiveRules({L"Lib"}, {{L"part", L"identityno", false}, {L"Folder", L"Name", true}});
    KrScriptedDriver user;
    std::vector<Row> seen;
    Expect(user, seen).PressOK();
    ASSERT_EQ(Show({L"Lib", L"Sub"}, user), IDOK);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_TRUE(seen[0].checked);
    EXPECT_EQ(seen[0].property, L"Name");
    EXPECT_EQ(seen[0].rule, L"ascending sort");
    EXPECT_TRUE(seen[1].checked);  // classes and properties match ignoring case
    EXPECT_EQ(seen[1].property, L"Code");
    EXPECT_EQ(seen[1].rule, L"descend sort");
    EXPECT_FALSE(seen[2].checked);
    EXPECT_FALSE(seen[3].checked);
    // The subfolder has rules of its own now, in row order; the ancestor's are untouched.
    EXPECT_EQ(OwnRules({L"Lib", L"Sub"}),
              (Rules{{L"Folder", L"Name", true}, {L"Part", L"IdentityNo", false}}));
    EXPECT_EQ(OwnRules({L"Lib"}), (Rules{{L"part", L"identityno", false}, {L"Folder", L"Name", true}}));
    const std::string xml = m_folder.Read("config/bufdata/sort.xml");
    EXPECT_NE(xml.find("objid=\"" + std::to_string(m_sub) + "\""), std::string::npos) << xml;
}

TEST_F(SortByPropDialog, OkRecordsTheRowsInOrderAndDropsRulesOfClassesNotShown) {
    GiveRules({L"Lib"},
              {{L"Document", L"Name", true}, {L"Widget", L"Name", true}, {L"Part", L"IdentityNo", false}});
    KrScriptedDriver user;
    std::vector<Row> seen;
    Expect(user, seen).GridCheck(0, 0, true).GridChoose(0, 2, L"Name").GridCheck(3, 0, false).PressOK();
    ASSERT_EQ(Show({L"Lib"}, user), IDOK);
    EXPECT_EQ(OwnRules({L"Lib"}), (Rules{{L"Folder", L"Name", true}, {L"Part", L"IdentityNo", false}}));
    const std::string xml = m_folder.Read("config/bufdata/sort.xml");
    const size_t folder = xml.find(R"(moniker="Folder" PropName="Name")");
    const size_t part = xml.find(R"(moniker="Part" PropName="IdentityNo")");
    EXPECT_NE(folder, std::string::npos) << xml;
    EXPECT_NE(part, std::string::npos) << xml;
    EXPECT_LT(folder, part) << xml;
    EXPECT_EQ(xml.find("Widget"), std::string::npos) << xml;
    EXPECT_EQ(xml.find(R"(moniker="Document")"), std::string::npos) << xml;
}

// A checked row without property is refused with the class's name; with two such rows only the
// first is reported. A stored rule whose property is not offered counts as one without.
TEST_F(SortByPropDialog, ACheckedRowWithoutPropertyKeepsTheDialogOpen) {
    GiveRules({L"Lib"}, {{L"Document", L"creator", true}});
    KrScriptedDriver user;
    std::vector<Row> seen;
    std::vector<Row> after;
    Expect(user, seen)
        .GridCheck(1, 0, true)
        .PressOK()
        .Do(L"still open",
            [&after](KrUiDialog& dlg) {
                after = ReadRows(dlg);
                return dlg.IsOpen();
            })
        .PressCancel();
    user.AnswerMessageBox(IDOK, L"please select");
    EXPECT_EQ(Show({L"Lib"}, user), IDCANCEL);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_TRUE(seen[3].checked);
    EXPECT_EQ(seen[3].property, L"");
    EXPECT_EQ(MessageBoxes(), Labels{L"Part please select sort property!"});
    for (const KrUiEvent& e : KrUiEvents())
        if (e.kind == KrUiEvent::Kind::MessageBox) {
            EXPECT_EQ(e.style, 0u);
        }
    ASSERT_EQ(after.size(), 4u);
    EXPECT_TRUE(after[1].checked);  // the user's choices stay
    EXPECT_EQ(OwnRules({L"Lib"}), (Rules{{L"Document", L"creator", true}}));
    EXPECT_FALSE(m_folder.Exists("config/bufdata/sort.xml"));
}

// The rule cell offers only the two rules, so a user cannot empty it; the check still stands for a
// cell that holds no text (here emptied by code), and only the first incomplete row is reported.
TEST_F(SortByPropDialog, ACheckedRowWithoutRuleIsReportedAfterTheFirstIncompleteRowOnly) {
    KrScriptedDriver user;
    std::vector<Row> seen;
    Expect(user, seen)
        .GridCheck(0, 0, true)
        .GridChoose(0, 2, L"Name")
        .GridCheck(1, 0, true)
        .GridChoose(1, 2, L"Name")
        .Do(L"empty the rule cells of rows 0 and 1",
            [](KrUiDialog& dlg) {
                auto* pDlg = dynamic_cast<CDlgSortByProp*>(CWnd::FromHandlePermanent(dlg.Handle()));
                if (pDlg == nullptr) return false;
                for (int nRow : {0, 1}) pDlg->m_wndGrid.GetRow(nRow)->GetItem(3)->SetValue(_variant_t(L""));
                return true;
            })
        .PressOK()
        .PressCancel();
    user.AnswerMessageBox(IDOK, L"please select");
    EXPECT_EQ(Show({L"Lib"}, user), IDCANCEL);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(MessageBoxes(), Labels{seen[0].cls + L" please select sort rule!"});
    EXPECT_FALSE(m_folder.Exists("config/bufdata/sort.xml"));
}

// With no row checked, the node's own item goes (also from a node below which no class can
// appear, whose grid has no rows); a node without one keeps inheriting. All save.
TEST_F(SortByPropDialog, NoRowCheckedDeletesTheOwnItemOnly) {
    struct Case {
        Path node;
        bool ownItem;
        int uncheck;  // the row the user unchecks; -1: none
    };
    const Case cases[] = {
        {{L"Lib"}, true, 1},
        {{L"Lib", L"Sub"}, false, 1},
        {{L"Lib", L"Nut", L"Nut drawing"}, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(KrLabelOf(Node(c.node))));
        GiveRules({L"Lib"}, {{L"Part", L"Name", true}});
        if (c.ownItem && c.node.size() > 1) GiveRules(c.node, {{L"drawing", L"Name", true}});
        KrScriptedDriver user;
        std::vector<Row> seen;
        auto& script = Expect(user, seen);
        if (c.uncheck >= 0) script.GridCheck(c.uncheck, 0, false);
        script.PressOK();
        ASSERT_EQ(Show(c.node, user), IDOK);
        EXPECT_EQ(OwnRules(c.node), std::nullopt);
        const std::string xml = m_folder.Read("config/bufdata/sort.xml");
        EXPECT_NE(xml.find("<ALLSORT"), std::string::npos) << xml;
        EXPECT_EQ(xml.find(R"(moniker="drawing")"), std::string::npos) << xml;
        // The folder's rules go only with the folder's own item.
        const bool folderKeeps = c.node.size() > 1;
        EXPECT_EQ(xml.find(R"(moniker="Part")") != std::string::npos, folderKeeps) << xml;
        if (folderKeeps) {
            EXPECT_EQ(OwnRules({L"Lib"}), (Rules{{L"Part", L"Name", true}}));
        }
        Manager().Clear();
    }
}

TEST_F(SortByPropDialog, CancelLeavesTheSortDataAndTheFileAsTheyWere) {
    GiveRules({L"Lib"}, {{L"Part", L"Name", true}});
    ASSERT_EQ(Manager().Save(), S_OK);
    const std::string before = m_folder.Read("config/bufdata/sort.xml");
    Manager().m_bLoaded = FALSE;  // opening the dialog loads it
    KrScriptedDriver user;
    std::vector<Row> seen;
    Expect(user, seen).GridCheck(1, 0, false).GridCheck(0, 0, true).GridChoose(0, 2, L"Code").PressCancel();
    EXPECT_EQ(Show({L"Lib"}, user), IDCANCEL);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_TRUE(seen[1].checked);
    EXPECT_EQ(OwnRules({L"Lib"}), (Rules{{L"Part", L"Name", true}}));
    EXPECT_EQ(m_folder.Read("config/bufdata/sort.xml"), before);
}

// The rows missing after a failed fill are not the user's choice: OK is not offered, and the
// rules of the classes the grid could not show stay.
TEST_F(SortByPropDialog, AfterAFailedFillOkIsRefusedAndTheRulesStay) {
    GiveRules({L"Lib"}, {{L"Part", L"Name", true}});
    auto lib = Node({L"Lib"});
    auto broken = std::make_unique<KrScopedClassFailure>(CLSID_KrIDispatchArray, E_OUTOFMEMORY);
    KrScriptedDriver user;
    user.AnswerMessageBox(IDOK);  // the error display, while the dialog opens
    std::vector<Row> seen;
    bool okOffered = true;
    Expect(user, seen)
        .Do(L"look at OK",
            [&](KrUiDialog& dlg) {
                broken.reset();
                auto ok = dlg.Control(IDOK);
                okOffered = ok && ok->enabled;
                return true;
            })
        .PressCancel();
    EXPECT_EQ(Show(lib, user), IDCANCEL);
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(okOffered);
    ASSERT_EQ(KrShownErrors().size(), 1u);
    EXPECT_EQ(KrShownErrors()[0].iconStyle, static_cast<UINT>(MB_ICONINFORMATION));
    Labels lines;
    for (const KrLogLine& line : KrLogLines())
        if (line.text.find(L"CDlgSortByProp") != std::wstring::npos) lines.push_back(line.text);
    EXPECT_EQ(lines,
              (Labels{L"---- CDlgSortByProp::ResuseGetMetaClass failed at get_all_child_nodes<0x8007000e>\n",
                      L"---- CDlgSortByProp::GetAllMetaClass failed at ResuseGetMetaClass<0x8007000e>\n",
                      L"---- CDlgSortByProp::InsertList failed at GetAllMetaClass<0x8007000e>\n"}));
    EXPECT_EQ(OwnRules({L"Lib"}), (Rules{{L"Part", L"Name", true}}));
    EXPECT_FALSE(m_folder.Exists("config/bufdata/sort.xml"));
}

// A save that fails leaves the sort data as they were before OK: no half-made registration, no
// replaced or deleted rules that a later save would write.
TEST_F(SortByPropDialog, AFailedSaveLeavesTheSortDataAsBeforeOk) {
    struct Case {
        const char* name;
        Path node;
        bool check;  // the user checks the Part row (else unchecks it)
    };
    const Case cases[] = {
        {"new registration", {L"Lib", L"Sub"}, true},
        {"replaced rules", {L"Lib"}, true},
        {"deleted item", {L"Lib"}, false},
    };
    m_folder.Write("config/bufdata", "not a folder");  // the store cannot be written
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GiveRules({L"Lib"}, {{L"Part", L"Name", true}, {L"Folder", L"Code", false}});
        KrClearShownErrors();
        KrScriptedDriver user;
        std::vector<Row> seen;
        bool openAfterOk = false;
        auto& script = Expect(user, seen).GridCheck(1, 0, c.check).GridCheck(0, 0, false);
        if (c.check) script.GridChoose(1, 2, L"Material");
        script.PressOK()
            .Do(L"still open",
                [&openAfterOk](KrUiDialog& dlg) {
                    openAfterOk = dlg.IsOpen();
                    return true;
                })
            .PressCancel();
        user.AnswerMessageBox(IDOK);  // the error display after OK
        EXPECT_EQ(Show(c.node, user), IDCANCEL);
        EXPECT_TRUE(openAfterOk);
        EXPECT_EQ(KrShownErrors().size(), 1u);
        EXPECT_EQ(OwnRules({L"Lib", L"Sub"}), std::nullopt);
        EXPECT_EQ(OwnRules({L"Lib"}), (Rules{{L"Part", L"Name", true}, {L"Folder", L"Code", false}}));
        Manager().Load();
    }
}

// The behaviour: the user picks the rules for the selected folder, and its whole subtree is
// ordered by them at once.
TEST_F(SortByPropDialog, SortByPropOrdersTheSubtreeByTheChosenProperty) {
    ASSERT_EQ(KrSelectNodes(m_tree, {Node({L"Lib"}).p}), S_OK);
    ASSERT_EQ(KrDisplayedLabels(m_tree, Node({L"Lib", L"Sub"})), (Labels{L"Axle", L"Pin"}));
    KrScriptedDriver user;
    user.ExpectDialog(IDD_SORT_BY_PROP)
        .GridCheck(1, 0, true)
        .GridChoose(1, 2, L"Code")
        .GridChoose(1, 3, L"descend sort")
        .PressOK();
    {
        KrUiDriverScope scope(user);
        EXPECT_EQ(CTreeViewSorter::SortByProp(), S_OK);
    }
    for (const auto& problem : user.Problems()) ADD_FAILURE() << Narrow(problem);
    Labels parts;
    for (const std::wstring& label : KrDisplayedLabels(m_tree, Node({L"Lib"})))
        if (label != L"Sub" && label != L"Manual") parts.push_back(label);
    EXPECT_EQ(parts, (Labels{L"Nut", L"Washer", L"Bolt"}));  // P-3, P-2, P-1
    // The subfolder has no rules of its own: it follows its parent's.
    EXPECT_EQ(KrDisplayedLabels(m_tree, Node({L"Lib", L"Sub"})), (Labels{L"Pin", L"Axle"}));
    EXPECT_EQ(OwnRules({L"Lib"}), (Rules{{L"Part", L"IdentityNo", false}}));
    EXPECT_NE(m_folder.Read("config/bufdata/sort.xml").find(R"(PropName="IdentityNo" AssendFlag="No")"),
              std::string::npos);

    // Cancelled, nothing moves.
    KrScriptedDriver cancelling;
    cancelling.ExpectDialog(IDD_SORT_BY_PROP).GridCheck(1, 0, false).PressCancel();
    KrUiDriverScope scope(cancelling);
    EXPECT_EQ(CTreeViewSorter::SortByProp(), S_FALSE);
    parts.clear();
    for (const std::wstring& label : KrDisplayedLabels(m_tree, Node({L"Lib"})))
        if (label != L"Sub" && label != L"Manual") parts.push_back(label);
    EXPECT_EQ(parts, (Labels{L"Nut", L"Washer", L"Bolt"}));
    ASSERT_EQ(KrSelectNodes(m_tree, {}), S_OK);
    EXPECT_EQ(CTreeViewSorter::SortByProp(), S_FALSE);  // no node selected: no dialog
    EXPECT_EQ(cancelling.Pending(), 0u);
}

}  // namespace
