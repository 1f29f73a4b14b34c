// The delete-sort dialog as the user sees it: the trees offered, the rows of by-hand parents, deleting
// ticked rows or all sort data (and "sort.xml" after), and locating a row's object in the tree bar.
#include <commctrl.h>

#include <functional>
#include <list>
#include <memory>

#include "SortWorld.h"
#include "frame/ArrHelper.h"
#include "host/plm/store/ModelBuilder.h"
#include "host/headless/Platform.h"
#include "host/headless/UiDriver.h"
#include "resource.h"

namespace {

struct Row {
    std::wstring name, cls, note;
    bool ticked = false;
    friend bool operator==(const Row&, const Row&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Row& r) {
        return os << "{" << Narrow(r.name) << " | " << Narrow(r.cls) << " | " << Narrow(r.note)
                  << (r.ticked ? " | ticked" : "") << "}";
    }
    static std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }
};
using Rows = std::vector<Row>;

std::wstring CellText(HWND list, int row, int column) {
    wchar_t buffer[256] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = 256;
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return buffer;
}

HWND ListOf(KrUiDialog& d) {
    auto list = d.Control(IDC_SORT_PARENT_LIST);
    return list ? list->hwnd : nullptr;
}

Rows RowsOf(KrUiDialog& d) {
    HWND list = ListOf(d);
    Rows rows;
    int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        UINT state = static_cast<UINT>(SendMessageW(list, LVM_GETITEMSTATE, i, LVIS_STATEIMAGEMASK));
        rows.push_back(
            {CellText(list, i, 0), CellText(list, i, 1), CellText(list, i, 2), (state >> 12) == 2});
    }
    return rows;
}

std::vector<std::wstring> ColumnTitles(KrUiDialog& d) {
    std::vector<std::wstring> titles;
    for (int c = 0;; ++c) {
        wchar_t buffer[128] = {};
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT;
        column.pszText = buffer;
        column.cchTextMax = 128;
        if (!SendMessageW(ListOf(d), LVM_GETCOLUMNW, c, reinterpret_cast<LPARAM>(&column))) break;
        titles.push_back(buffer);
    }
    return titles;
}

std::vector<std::wstring> ComboEntries(KrUiDialog& d) {
    auto combo = d.Control(IDC_SORT_VIEW);
    return combo ? combo->entries : std::vector<std::wstring>{};
}

const std::wstring kGone = L"Not Exist AnyMore";
std::wstring GoneNote(long long id) { return L" (OBJID=" + std::to_wstring(id) + L") " + kGone; }

class DeleteSortDialog : public SortWorld {
protected:
    void WriteStore(const std::string& byHand, const std::string& otherTrees = {}) {
        m_folder.Write("config/bufdata/sort.xml",
                       R"(<?xml version="1.0"?><ALLSORT><TREESORT name="TreeViewPrdTree">)"
                       "<SortByHand>" +
                           byHand + "</SortByHand></TREESORT>" + otherTrees + "</ALLSORT>");
    }
    static std::string Item(unsigned long long id, const char* moniker, const char* wnd = "") {
        return "<SORTITEM objid=\"" + std::to_string(static_cast<int>(id)) + "\" moniker=\"" + moniker +
               "\" wndname=\"" + wnd +
               "\"><CHILDSORTITEM objid=\"1\" moniker=\"Part\" sort=\"1\"/></SORTITEM>";
    }
    std::string Store() const { return m_folder.Read("config/bufdata/sort.xml"); }
    // Whether the store holds a by-hand order of that parent.
    bool StoreHas(kr::store::Id id) const {
        return Store().find("<SORTITEM objid=\"" + std::to_string(id) + "\"") != std::string::npos;
    }

    // Runs the behaviour with the user's actions in the dialog and the answers of the message boxes
    // that those actions raise, in order.
    void RunDialog(const std::function<void(KrScriptedDriver::DialogScript&)>& actions,
                   std::vector<int> answers = {}) {
        KrScriptedDriver user;
        auto& dialog = user.ExpectDialog(IDD_DELETE_SORT);
        actions(dialog);
        dialog.PressOK();
        for (int answer : answers) user.AnswerMessageBox(answer);
        KrClearShownErrors();
        KrUiDriverScope scope(user);
        EXPECT_EQ(CTreeViewSorter::DeleteSort(), S_OK);
        EXPECT_EQ(user.Problems(), std::vector<std::wstring>{});
        EXPECT_EQ(user.Pending(), 0u);
    }

    static void ChooseTree(KrScriptedDriver::DialogScript& d, int index) {
        d.ChooseIndex(IDC_SORT_VIEW, index);
    }
    static void Look(KrScriptedDriver::DialogScript& d, Rows& rows) {
        d.Do(L"look", [&rows](KrUiDialog& dlg) {
            rows = RowsOf(dlg);
            return true;
        });
    }
    static void Tick(KrScriptedDriver::DialogScript& d, int row) {
        d.Do(L"tick", [row](KrUiDialog& dlg) { return dlg.CheckRow(IDC_SORT_PARENT_LIST, row); });
    }
    static void Locate(KrScriptedDriver::DialogScript& d, int row) {
        d.Do(L"select", [row](KrUiDialog& dlg) { return dlg.SelectRow(IDC_SORT_PARENT_LIST, row); });
        d.Click(IDC_SORT_LOCATE);
    }

    std::vector<kr::store::Id> SelectedObjects() {
        CComVariant selection;
        EXPECT_EQ(m_tree->get_selected_node(&selection), S_OK);
        std::list<CAdapt<CComPtr<IKrUITreeViewNode>>> nodes;
        CArrHelper::Var2List(selection, nodes);
        std::vector<kr::store::Id> objects;
        for (auto& node : nodes) objects.push_back(KrShownObjectOf(node.m_T).object);
        return objects;
    }
    void SelectNothing() { ASSERT_EQ(KrSelectNodes(m_tree, {}), S_OK); }
};

// The three kinds of row, in the manager's order, and what Locate does on each.
TEST_F(DeleteSortDialog, ListsObjectGoneAndWindowRowsAndLocatesOnlyObjects) {
    WriteStore(Item(m_p.assembly, "Assembly") + Item(999001, "Part") + Item(0xFFFFFFFFu, "", "PrdDocuments") +
               Item(m_p.product, "Product"));
    const std::string store = Store();
    Rows before, rows;
    struct LocateCase {
        int row;  // -1: none selected
        std::vector<kr::store::Id> selected;
    };
    const LocateCase cases[] = {{-1, {}}, {1, {}}, {2, {}}, {0, {m_p.assembly}}, {3, {m_p.product}}};
    for (const LocateCase& c : cases) {
        SCOPED_TRACE(c.row);
        SelectNothing();
        RunDialog([&](KrScriptedDriver::DialogScript& d) {
            Look(d, before);
            ChooseTree(d, 0);
            Look(d, rows);
            if (c.row >= 0)
                Locate(d, c.row);
            else
                d.Click(IDC_SORT_LOCATE);
        });
        EXPECT_EQ(SelectedObjects(), c.selected);
        EXPECT_TRUE(KrShownErrors().empty());
    }
    EXPECT_TRUE(before.empty());  // nothing is listed until a tree is chosen
    EXPECT_EQ(rows, (Rows{{L"Frame", L"Assembly", L""},
                          {L"", L"Part", GoneNote(999001)},
                          {L"Documents", L"", L""},
                          {L"Bike", L"Product", L""}}));
    EXPECT_EQ(Store(), store);  // looking and locating write nothing
}

// An entry whose class the model does not know (none stored, or renamed since) is a gone row with
// the class as the store names it: the rest of the tree's rows still show, Locate passes over it, and
// the user can delete it.
TEST_F(DeleteSortDialog, AnEntryOfAnUnknownClassIsAGoneRowThatCanBeDeleted) {
    WriteStore(Item(m_p.assembly, "Assembly") + Item(4242, "") + Item(4243, "RenamedClass") +
               Item(m_p.product, "Product"));
    SelectNothing();
    Rows rows, after;
    std::vector<kr::store::Id> located;
    RunDialog(
        [&](KrScriptedDriver::DialogScript& d) {
            ChooseTree(d, 0);
            Look(d, rows);
            Locate(d, 2);
            d.Do(L"selection", [&](KrUiDialog&) {
                located = SelectedObjects();
                return true;
            });
            Tick(d, 1);
            Tick(d, 2);
            d.Click(IDC_SORT_DELETE);
            Look(d, after);
        },
        {IDYES});
    EXPECT_TRUE(KrShownErrors().empty());
    EXPECT_EQ(rows, (Rows{{L"Frame", L"Assembly", L""},
                          {L"", L"", GoneNote(4242)},
                          {L"", L"RenamedClass", GoneNote(4243)},
                          {L"Bike", L"Product", L""}}));
    EXPECT_TRUE(located.empty());
    EXPECT_EQ(after, (Rows{rows[0], rows[3]}));
    EXPECT_FALSE(StoreHas(4242));
    EXPECT_FALSE(StoreHas(4243));
    EXPECT_TRUE(StoreHas(m_p.assembly));
    EXPECT_TRUE(StoreHas(m_p.product));
}

// The combo box names the client's two trees by glossary terms, any other tree with an empty text,
// and keeps the manager's order; the column titles are glossary terms too.
TEST_F(DeleteSortDialog, OffersEveryTreeOfTheManagerByItsGlossaryTerm) {
    KrCloseMainWindow();
    kr::store::ModelBuilder b;
    b.Class(L"Object").Property(L"Name");
    b.Class(L"Assembly", L"Object").Display(L"Assembly unit");
    b.User(L"admin").Admin();
    b.Term(120, L"Product tree")
        .Term(121, L"Folder tree")
        .Term(0, L"Name")
        .Term(33, L"Class")
        .Term(25, L"Note");
    auto model = b.Build();
    ASSERT_TRUE(model);
    KrPlatformScope platform(std::make_shared<const kr::store::Model>(std::move(model).value()), L"admin");

    m_folder.Write(
        "config/bufdata/sort.xml",
        R"(<ALLSORT><TREESORT name="OtherTree"><SortByHand>)" + Item(0x80000001u, "Assembly") +
            R"(</SortByHand></TREESORT><TREESORT name="treeviewfoldertree"><SortByProp>)"
            R"(<SORTITEM objid="5" moniker="Assembly"><CHILDSORTITEM moniker="Part" PropName="Name" AssendFlag="Yes"/>)"
            R"(</SORTITEM></SortByProp></TREESORT><TREESORT name="TreeViewPrdTree"><SortByHand>)" +
            Item(77, "Assembly") + "</SortByHand></TREESORT></ALLSORT>");
    std::vector<std::wstring> entries, titles;
    Rows other, folder, product;
    RunDialog([&](KrScriptedDriver::DialogScript& d) {
        d.Do(L"look", [&](KrUiDialog& dlg) {
            entries = ComboEntries(dlg);
            titles = ColumnTitles(dlg);
            return true;
        });
        ChooseTree(d, 2);
        Look(d, product);
        ChooseTree(d, 1);  // by-property data only: no row
        Look(d, folder);
        ChooseTree(d, 0);
        Look(d, other);
    });
    EXPECT_EQ(entries, (std::vector<std::wstring>{L"", L"Folder tree", L"Product tree"}));
    EXPECT_EQ(titles, (std::vector<std::wstring>{L"Name", L"Class", L"Note"}));
    EXPECT_EQ(product, (Rows{{L"", L"Assembly unit", GoneNote(77)}}));
    EXPECT_TRUE(folder.empty());
    // Ids from 0x80000000 on are shown signed.
    EXPECT_EQ(other, (Rows{{L"", L"Assembly unit", GoneNote(-2147483647)}}));
}

struct DeleteCase {
    const char* name;
    std::vector<int> ticks;
    std::vector<int> answers;  // of the question (none when nothing is ticked)
    bool written;
    std::vector<kr::store::Id> kept, deleted;
};

// Rows: 0 gone, 1 Frame, 2 gone, 3 Bike. Deleting 0 and 1 moves the second gone row to row 0 and
// Bike to row 1: Locate must still pass over the first and find the second.
TEST_F(DeleteSortDialog, DeletesTheTickedRowsAfterYes) {
    const std::string original = Item(999001, "Part") + Item(m_p.assembly, "Assembly") +
                                 Item(999002, "Part") + Item(m_p.product, "Product");
    const Rows all = {{L"", L"Part", GoneNote(999001)},
                      {L"Frame", L"Assembly", L""},
                      {L"", L"Part", GoneNote(999002)},
                      {L"Bike", L"Product", L""}};
    const DeleteCase cases[] = {
        {"yes", {0, 1}, {IDYES}, true, {999002, m_p.product}, {999001, m_p.assembly}},
        {"no", {0, 1}, {IDNO}, false, {999001, m_p.assembly, 999002, m_p.product}, {}},
        {"nothing ticked", {}, {}, true, {999001, m_p.assembly, 999002, m_p.product}, {}},
    };
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteStore(original);
        const std::string before = Store();
        CTreeViewSorter::m_SorterManager.m_bLoaded = FALSE;
        SelectNothing();
        Rows after;
        std::vector<kr::store::Id> locatedAtRow0, locatedAtRow1;
        RunDialog(
            [&](KrScriptedDriver::DialogScript& d) {
                ChooseTree(d, 0);
                for (int row : c.ticks) Tick(d, row);
                d.Click(IDC_SORT_DELETE);
                Look(d, after);
                Locate(d, 0);
                d.Do(L"selection", [&](KrUiDialog&) {
                    locatedAtRow0 = SelectedObjects();
                    return true;
                });
                Locate(d, 1);
                d.Do(L"selection", [&](KrUiDialog&) {
                    locatedAtRow1 = SelectedObjects();
                    return true;
                });
            },
            c.answers);
        EXPECT_TRUE(KrShownErrors().empty());
        EXPECT_EQ(Store() != before, c.written);
        for (kr::store::Id id : c.kept) EXPECT_TRUE(StoreHas(id)) << id;
        for (kr::store::Id id : c.deleted) EXPECT_FALSE(StoreHas(id)) << id;
        if (c.deleted.empty()) {
            Rows expected = all;
            for (int row : c.ticks) expected[row].ticked = true;  // No keeps the ticks
            EXPECT_EQ(after, expected);
            EXPECT_EQ(locatedAtRow1, std::vector<kr::store::Id>{m_p.assembly});
        } else {
            EXPECT_EQ(after, (Rows{all[2], all[3]}));
            EXPECT_EQ(locatedAtRow1, std::vector<kr::store::Id>{m_p.product});
        }
        EXPECT_TRUE(locatedAtRow0.empty());  // a gone row, wherever it moved
    }
}

TEST_F(DeleteSortDialog, DeleteAllClearsEveryTreeAfterYes) {
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        WriteStore(Item(m_p.assembly, "Assembly"), R"(<TREESORT name="OtherTree"/>)");
        const std::string before = Store();
        CTreeViewSorter::m_SorterManager.m_bLoaded = FALSE;
        Rows rows;
        std::vector<std::wstring> entries;
        RunDialog(
            [&](KrScriptedDriver::DialogScript& d) {
                ChooseTree(d, 0);
                d.Click(IDC_SORT_DELETE_ALL);
                Look(d, rows);
                d.Do(L"entries", [&](KrUiDialog& dlg) {
                    entries = ComboEntries(dlg);
                    return true;
                });
            },
            {answer});
        if (answer == IDNO) {
            EXPECT_EQ(Store(), before);
            EXPECT_EQ(rows.size(), 1u);
            EXPECT_EQ(entries.size(), 2u);
        } else {
            EXPECT_NE(Store().find("<ALLSORT />"), std::string::npos) << Store();
            EXPECT_TRUE(rows.empty());
            EXPECT_TRUE(entries.empty());
        }
    }
}

// A parent without object whose tree or node the client does not show: the rows listed before it stay
// and the user is told of the failure (it does not escape the handler).
TEST_F(DeleteSortDialog, AWindowRowThatCannotBeFoundIsShownAsAFailure) {
    struct Case {
        const char* name;
        std::string otherTrees;
        int tree;
    };
    const std::string byHand = Item(m_p.assembly, "Assembly") + Item(999001, "Part") +
                               Item(0xFFFFFFFFu, "", "NoSuchNode") + Item(m_p.product, "Product");
    const Case cases[] = {
        {"no such node in the tree", "", 0},
        {"a tree the client does not have",
         R"(<TREESORT name="ClosedTree"><SortByHand>)" + byHand + "</SortByHand></TREESORT>", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteStore(byHand, c.otherTrees);
        CTreeViewSorter::m_SorterManager.m_bLoaded = FALSE;
        KrClearLogLines();
        Rows rows;
        RunDialog(
            [&](KrScriptedDriver::DialogScript& d) {
                ChooseTree(d, c.tree);
                Look(d, rows);
            },
            {IDOK});  // the error display
        EXPECT_EQ(rows, (Rows{{L"Frame", L"Assembly", L""}, {L"", L"Part", GoneNote(999001)}}));
        auto shown = KrShownErrors();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].iconStyle, static_cast<UINT>(MB_ICONINFORMATION));
        ASSERT_EQ(shown[0].records.size(), 1u);
        EXPECT_EQ(shown[0].records[0].code, HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
        EXPECT_EQ(shown[0].records[0].source.rfind(L"DlgDeleteSort:", 0), 0u);
        bool logged = false;
        for (const auto& line : KrLogLines())
            logged |= line.text.find(L"---- CDlgDeleteSort::ShowViewSortItem failed at ") == 0;
        EXPECT_TRUE(logged);
    }
}

// The file cannot be read when the dialog opens, so the rows show what memory holds. When the file
// becomes readable while the dialog is open, the rows must still refer to live items: Delete and
// Locate work on what the user sees, and the store is written from it.
TEST_F(DeleteSortDialog, RowsStayValidWhenTheUnreadableFileBecomesReadable) {
    CSorterManager& manager = CTreeViewSorter::m_SorterManager;
    WriteStore(Item(m_p.assembly, "Assembly") + Item(m_p.product, "Product"));
    ASSERT_EQ(manager.Load(), S_OK);
    manager.m_bLoaded = FALSE;
    m_folder.Write("config/bufdata/sort.xml", "<ALLSORT><TREESORT");
    SelectNothing();
    Rows rows;
    std::vector<kr::store::Id> located;
    RunDialog(
        [&](KrScriptedDriver::DialogScript& d) {
            ChooseTree(d, 0);
            d.Do(L"another client writes the store", [&](KrUiDialog&) {
                WriteStore(Item(m_p.part, "Part"));
                return true;
            });
            Tick(d, 0);
            d.Click(IDC_SORT_DELETE);
            Look(d, rows);
            Locate(d, 0);
            d.Do(L"selection", [&](KrUiDialog&) {
                located = SelectedObjects();
                return true;
            });
        },
        {IDYES});
    EXPECT_EQ(rows, (Rows{{L"Bike", L"Product", L""}}));
    EXPECT_EQ(located, std::vector<kr::store::Id>{m_p.product});
    EXPECT_TRUE(StoreHas(m_p.product));
    EXPECT_FALSE(StoreHas(m_p.assembly));
    EXPECT_FALSE(StoreHas(m_p.part));
    // After the dialog the manager reads the file again, which now holds what the user saw.
    ASSERT_NE(CTreeViewSorter::GetSortManager(), nullptr);
    std::list<CSortItemByHand*>* pItems = nullptr;
    manager.GetViewSortItemsByHand(L"TreeViewPrdTree", pItems);
    ASSERT_NE(pItems, nullptr);
    ASSERT_EQ(pItems->size(), 1u);
    EXPECT_EQ(pItems->front()->m_uObjID, static_cast<unsigned>(m_p.product));
}

}  // namespace
