// The sort store "sort.xml": what is read from it, what is written, and that a failed write or an
// unreadable file loses nothing.
#include <sys/stat.h>

#include "SortWorld.h"
#include "host/headless/UiDriver.h"

namespace {

// The commands of CTreeViewSorter work on the same static manager that Manager() returns, so a
// test can load through one and move or save through the other. Writing the store changes only the
// file; the lists in memory follow at the next Load().
class SortStore : public SortWorld {
protected:
    CSorterManager& Manager() { return CTreeViewSorter::m_SorterManager; }
    // The path must stay in step with StorePath() and with the config folder that AttachSortClient
    // sets. Otherwise the manager would find no file, and a missing file counts as an empty store,
    // not as an error.
    void WriteStore(const std::string& xml) { m_folder.Write("config/bufdata/sort.xml", xml); }
};

// One row describes a store with exactly one parent that has exactly one child, because the test
// looks only at the front of each list. Ids are unsigned here as in memory, so a written -1 is
// expected as 0xFFFFFFFF and -2 as 0xFFFFFFFE.
struct ReadCase {
    const char* name;
    std::string xml;  // inside <ALLSORT><TREESORT name="T">...</TREESORT></ALLSORT>
    unsigned parentId;
    std::wstring parentMoniker, parentWnd;
    unsigned childId;
    int childSort;
};

TEST_F(SortStore, ReadingRules) {
    // Numbers are read leniently: " +4x" gives 4 (blank and plus sign passed over, stop at the x),
    // "12abc" gives 12 and "abc" gives 0. The row with ITEM and X shows that below SortByHand the
    // position of an element counts, not its name.
    const ReadCase cases[] = {
        {"as written",
         R"(<SortByHand><SORTITEM objid="7" moniker="Assembly" wndname=""><CHILDSORTITEM objid="9" moniker="Part" sort="2"/></SORTITEM></SortByHand>)",
         7, L"Assembly", L"", 9, 2},
        {"names in any case",
         R"(<SortByHand><SORTITEM OBJID="7" Moniker="Assembly" WndName="W"><CHILDSORTITEM ObjId="9" MONIKER="Part" Sort="3"/></SORTITEM></SortByHand>)",
         7, L"Assembly", L"W", 9, 3},
        {"no object set",
         R"(<SortByHand><SORTITEM objid="-1" moniker="" wndname="PrdDocuments"><CHILDSORTITEM objid="-2" moniker="Document" sort=" +4x"/></SORTITEM></SortByHand>)",
         0xFFFFFFFFu, L"", L"PrdDocuments", 0xFFFFFFFEu, 4},
        {"numbers up to the first other character; missing reads 0",
         R"(<SortByHand><ITEM objid="12abc"><X objid="abc"/></ITEM></SortByHand>)", 12, L"", L"", 0, 0},
        {"other children of a tree are ignored",
         R"(<Other><SORTITEM objid="1"/></Other><SortByHand><SORTITEM objid="5" moniker="Part"><CHILDSORTITEM objid="6" sort="1"/></SORTITEM></SortByHand>)",
         5, L"Part", L"", 6, 1},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The tree's attribute is written as NAME, so each row also checks that its case does not
        // matter.
        WriteStore(R"(<?xml version="1.0"?><ALLSORT><TREESORT NAME="T">)" + c.xml + "</TREESORT></ALLSORT>");
        // Load() replaces what the previous row left in memory; if it added to it, the count of
        // one tree below would fail from the second row on.
        ASSERT_EQ(Manager().Load(), S_OK);
        ASSERT_EQ(Manager().m_lstSortItem.size(), 1u);
        CSortItem* pTree = Manager().m_lstSortItem.front();
        EXPECT_EQ(pTree->m_strName, CString(L"T"));
        ASSERT_EQ(pTree->m_lstByHand.size(), 1u);
        CSortItemByHand* pItem = pTree->m_lstByHand.front();
        EXPECT_EQ(pItem->m_uObjID, c.parentId);
        EXPECT_EQ(pItem->m_strMoniker, CString(c.parentMoniker.c_str()));
        EXPECT_EQ(pItem->m_strWndName, CString(c.parentWnd.c_str()));
        ASSERT_EQ(pItem->m_lstChild.size(), 1u);
        EXPECT_EQ(pItem->m_lstChild.front()->m_uObjID, c.childId);
        EXPECT_EQ(pItem->m_lstChild.front()->m_nSort, c.childSort);
    }
}

TEST_F(SortStore, PropertyRulesReadAscendingOnlyForYes) {
    WriteStore(R"(<ALLSORT><TREESORT name="T"><SortByProp><SORTITEM objid="3" moniker="Assembly">
        <CHILDSORTITEM moniker="Part" PropName="Name" AssendFlag="Yes"/>
        <CHILDSORTITEM moniker="Part" PropName="Name" AssendFlag="No"/>
        <CHILDSORTITEM moniker="Part" PropName="Name"/>
        </SORTITEM></SortByProp><SortByProp><SORTITEM objid="4"/></SortByProp></TREESORT></ALLSORT>)");
    ASSERT_EQ(Manager().Load(), S_OK);
    auto& items = Manager().m_lstSortItem.front()->m_lstByProp;
    ASSERT_EQ(items.size(), 2u);  // both SortByProp elements add to one list
    // The flags are gathered in list order, so the comparison also checks that the rules keep the
    // order they have in the file.
    std::vector<BOOL> flags;
    for (CChildSortItemByProp* pRule : items.front()->m_lstChild) flags.push_back(pRule->m_bAssendFlag);
    EXPECT_EQ(flags, (std::vector<BOOL>{TRUE, FALSE, FALSE}));
}

TEST_F(SortStore, RoundTripWritesEveryTreeAndReadsBackTheSame) {
    const std::string xml =
        R"(<ALLSORT><TREESORT name="A"><SortByHand><SORTITEM objid="-1" moniker="" wndname="PrdDocuments">)"
        R"(<CHILDSORTITEM objid="-2147483648" moniker="Document" sort="2"/></SORTITEM></SortByHand>)"
        R"(<SortByProp><SORTITEM objid="3" moniker="Assembly" wndname=""><CHILDSORTITEM moniker="Part" PropName="IdentityNo" AssendFlag="No"/>)"
        R"(</SORTITEM></SortByProp></TREESORT><TREESORT name="Empty"/></ALLSORT>)";
    WriteStore(xml);
    ASSERT_EQ(Manager().Load(), S_OK);
    ASSERT_EQ(Manager().Save(), S_OK);
    // The saved text is the reference for the second save, not the input: the writer lays the
    // elements out in its own way and adds the empty lists, so only one save can be compared with
    // another.
    const std::string first = m_folder.Read("config/bufdata/sort.xml");
    EXPECT_NE(first.find(R"(<SORTITEM objid="-1" moniker="" wndname="PrdDocuments">)"), std::string::npos)
        << first;
    // The lowest signed 32-bit id is held in memory as 0x80000000 and has to be written with its
    // sign again, not as 2147483648.
    EXPECT_NE(first.find(R"(objid="-2147483648")"), std::string::npos) << first;
    EXPECT_NE(first.find(R"(AssendFlag="No")"), std::string::npos) << first;
    // A tree without items still has both lists.
    EXPECT_NE(first.find("<TREESORT name=\"Empty\">\n\t\t<SortByHand />\n\t\t<SortByProp />"),
              std::string::npos)
        << first;
    // Loading twice leaves the trees once; saving again writes the same bytes.
    ASSERT_EQ(Manager().Load(), S_OK);
    ASSERT_EQ(Manager().Load(), S_OK);
    EXPECT_EQ(Manager().m_lstSortItem.size(), 2u);
    ASSERT_EQ(Manager().Save(), S_OK);
    EXPECT_EQ(m_folder.Read("config/bufdata/sort.xml"), first);

    // Clear() empties the file as well as the memory: no Save() comes between it and the reading
    // of the file below.
    ASSERT_EQ(Manager().Clear(), S_OK);
    EXPECT_TRUE(Manager().m_lstSortItem.empty());
    EXPECT_EQ(m_folder.Read("config/bufdata/sort.xml").find("TREESORT"), std::string::npos);
}

TEST_F(SortStore, MissingFileIsAnEmptyLoadedStore) {
    // This call has to come first. The fixture leaves the manager marked as not loaded, and it is
    // the request for the manager that loads it and sets the flag checked next.
    EXPECT_EQ(CTreeViewSorter::GetSortManager(), &Manager());
    EXPECT_TRUE(Manager().m_bLoaded);
    EXPECT_TRUE(Manager().m_lstSortItem.empty());
}

TEST_F(SortStore, FailedSaveLeavesTheFileByteForByte) {
    const std::string old = R"(<ALLSORT><TREESORT name="Kept"/></ALLSORT>)";
    WriteStore(old);
    ASSERT_EQ(Manager().Load(), S_OK);
    // The move gives memory something that the file lacks, so a save that did write would be seen
    // in the file.
    Select({L"Bike", L"Frame", L"Nut"});
    ASSERT_EQ(CTreeViewSorter::MoveHead(), S_OK);
    // The file becomes read-only only after the load and the move, so the save alone meets it.
    // These permission bits do not hold back a process running as root.
    ASSERT_EQ(chmod(StorePath().c_str(), 0444), 0);
    KrClearUiEvents();
    EXPECT_EQ(Manager().Save(), E_FAIL);
    chmod(StorePath().c_str(), 0644);
    EXPECT_EQ(m_folder.Read("config/bufdata/sort.xml"), old);
    ASSERT_EQ(KrUiEvents().size(), 1u);  // the writer's error, with the information icon
    // The mask 0xF0 keeps just the icon bits of the message box style, so its buttons and other
    // flags do not matter here.
    EXPECT_EQ(KrUiEvents()[0].style & 0xF0u, static_cast<UINT>(MB_ICONINFORMATION));
    // One tree is "Kept" from the file, the other is the product tree that the move registered.
    EXPECT_EQ(Manager().m_lstSortItem.size(), 2u);  // memory unchanged
}

TEST_F(SortStore, UnreadableFileKeepsTheMovesAndIsKeptBesideTheNewOne) {
    const std::string broken = "<ALLSORT><TREESORT name=";
    WriteStore(broken);
    // An unreadable file gives S_FALSE, which still passes SUCCEEDED(); a caller has to look at
    // m_bLoaded or compare with S_OK to notice it.
    ASSERT_EQ(Manager().Load(), S_FALSE);
    EXPECT_FALSE(Manager().m_bLoaded);
    // The manager is still handed out, and a move registers its parent.
    Select({L"Bike", L"Frame", L"Nut"});
    ASSERT_EQ(CTreeViewSorter::MoveHead(), S_OK);
    // Every use loads again while the file cannot be read: the move stays in memory.
    ASSERT_NE(CTreeViewSorter::GetSortManager(), nullptr);
    // The request above tried the broken file again. A load that fails must leave the lists alone,
    // or the move would be lost before it could be saved.
    ASSERT_EQ(Manager().m_lstSortItem.size(), 1u);
    ASSERT_EQ(Manager().m_lstSortItem.front()->m_lstByHand.size(), 1u);

    KrClearLogLines();
    ASSERT_EQ(CTreeViewSorter::SaveSort(), S_OK);
    // Places count from 1, so the part moved to the head is stored with sort="1".
    EXPECT_NE(m_folder.Read("config/bufdata/sort.xml").find("sort=\"1\""), std::string::npos);
    EXPECT_EQ(m_folder.Read("config/bufdata/sort.xml.unreadable"), broken);
    bool logged = false;
    for (const KrLogLine& line : KrLogLines()) logged |= line.text.find(L"unreadable") != std::wstring::npos;
    EXPECT_TRUE(logged);
}

// A parent entry whose class cannot be made any more (no class, or one renamed since) is written
// back as it was read; the user's moves elsewhere are saved with it.
TEST_F(SortStore, EntryOfAnUnknownClassIsKeptAndTheRestSaved) {
    const char* monikers[] = {"", "RenamedClass"};
    for (const char* moniker : monikers) {
        SCOPED_TRACE(moniker);
        // The entry is left open here and closed when the store is written.
        const std::string entry = std::string(R"(<SORTITEM objid="4242" moniker=")") + moniker +
                                  R"(" wndname=""><CHILDSORTITEM objid="77" moniker="Part" sort="3"/>)";
        // The tree has the product tree's name, so the unknown entry and the parent registered by
        // the move are saved in the same list.
        WriteStore(R"(<ALLSORT><TREESORT name="TreeViewPrdTree"><SortByHand>)" + entry +
                   "</SORTITEM></SortByHand></TREESORT></ALLSORT>");
        ASSERT_EQ(Manager().Load(), S_OK);
        Select({L"Bike", L"Frame", L"Nut"});
        // In the second pass the nut already stands first from the pass before. The move must
        // still register its parent, since the load has dropped the earlier entry.
        ASSERT_EQ(CTreeViewSorter::MoveHead(), S_OK);
        KrClearLogLines();
        ASSERT_EQ(CTreeViewSorter::SaveSort(), S_OK);
        const std::string saved = m_folder.Read("config/bufdata/sort.xml");
        const std::string kept =
            std::string(R"(<SORTITEM objid="4242" moniker=")") + moniker +
            "\" wndname=\"\">\n\t\t\t\t<CHILDSORTITEM objid=\"77\" moniker=\"Part\" sort=\"3\" />";
        // The expected text uses the writer's layout, with a line break, tabs and a blank before
        // the closing slash; "as read" concerns the values, not the spacing.
        EXPECT_NE(saved.find(kept), std::string::npos) << saved;
        EXPECT_NE(saved.find(R"(objid=")" + std::to_string(m_nut) + R"(" moniker="Part" sort="1")"),
                  std::string::npos)
            << saved;
        bool logged = false;
        for (const KrLogLine& line : KrLogLines())
            logged |= line.text.find(L"4242") != std::wstring::npos &&
                      line.text.find(L"as read") != std::wstring::npos;
        EXPECT_TRUE(logged);
    }
}

// Exposes the registration by names.
class RegisteringManager : public CSorterManager {
public:
    using CSorterManager::AddSortItemByHand;
};

TEST_F(SortStore, ParentsWithoutObjectSetAreToldApartByWindow) {
    RegisteringManager manager;
    ASSERT_EQ(manager.Load(), S_OK);
    auto docs = Node({L"Bike", L"Documents"});
    ASSERT_EQ(manager.AddSortItemByHand(m_tree, docs), S_OK);
    ASSERT_EQ(manager.AddSortItemByHand(m_tree, docs), S_OK);  // the same parent again
    auto& items = manager.m_lstSortItem.front()->m_lstByHand;
    ASSERT_EQ(items.size(), 1u);
    // The documents folder shows an object that is not stored: id 0, with its window's name.
    EXPECT_EQ(items.front()->m_uObjID, 0u);
    EXPECT_EQ(items.front()->m_strWndName, CString(L"PrdDocuments"));
    // Another window without object set in the same tree is a parent of its own.
    EXPECT_TRUE(manager.AddSortItemByHand(L"TreeViewPrdTree", 0xFFFFFFFFu, L"", L"PrdDrawings"));
    EXPECT_TRUE(manager.AddSortItemByHand(L"TreeViewPrdTree", 0xFFFFFFFFu, L"", L"PrdNotes"));
    // Tree and window names are compared without regard to case, so this is PrdNotes again. The
    // answer tells whether a new parent was added, and the list stays at three: PrdDocuments,
    // PrdDrawings and PrdNotes.
    EXPECT_FALSE(manager.AddSortItemByHand(L"treeviewprdtree", 0xFFFFFFFFu, L"", L"prdnotes"));
    EXPECT_EQ(items.size(), 3u);
    // An object registered with differently cased class names is one parent.
    EXPECT_TRUE(manager.AddSortItemByHand(L"TreeViewPrdTree", 7u, L"Part", L""));
    EXPECT_FALSE(manager.AddSortItemByHand(L"TreeViewPrdTree", 7u, L"PART", L""));
    // Nothing to tell the parent by: not registered.
    EXPECT_FALSE(manager.AddSortItemByHand(L"TreeViewPrdTree", 0xFFFFFFFFu, L"", L""));
    // Only object 7 has been added since the count of three; the repeat in capitals and the parent
    // without id and window left no entry.
    EXPECT_EQ(items.size(), 4u);
}

}  // namespace
