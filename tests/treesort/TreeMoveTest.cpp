// Moving nodes among their siblings, saving the order, and the client showing it again after a
// restart through the module's compare function.
#include <commctrl.h>

#include <fstream>
#include <sstream>

#include "SortWorld.h"
#include "host/headless/SiblingOrder.h"

namespace {

using Move = HRESULT (*)();

struct MoveCase {
    const wchar_t* node;
    Move move;
    Labels expected;
};

class TreeMove : public SortWorld {};

TEST_F(TreeMove, MovesAtTheFirstAMiddleAndTheLastChild) {
    const Labels start = {L"Bracket", L"Bolt", L"Nut", L"Washer"};
    const MoveCase cases[] = {
        {L"Bracket", &CTreeViewSorter::MovePrev, start},  // already first
        {L"Bracket", &CTreeViewSorter::MoveHead, start},
        {L"Washer", &CTreeViewSorter::MoveNext, start},  // already last
        {L"Washer", &CTreeViewSorter::MoveTail, start},
        {L"Bolt", &CTreeViewSorter::MovePrev, {L"Bolt", L"Bracket", L"Nut", L"Washer"}},
        {L"Nut", &CTreeViewSorter::MovePrev, {L"Bracket", L"Nut", L"Bolt", L"Washer"}},
        {L"Bolt", &CTreeViewSorter::MoveNext, {L"Bracket", L"Nut", L"Bolt", L"Washer"}},
        {L"Nut", &CTreeViewSorter::MoveHead, {L"Nut", L"Bracket", L"Bolt", L"Washer"}},
        {L"Bracket", &CTreeViewSorter::MoveTail, {L"Bolt", L"Nut", L"Washer", L"Bracket"}},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "moving " << std::string(c.node, c.node + wcslen(c.node)));
        OpenWindow();
        ASSERT_EQ(Shown({L"Bike", L"Frame"}), start);
        Select({L"Bike", L"Frame", c.node});
        EXPECT_EQ(c.move(), S_OK);
        EXPECT_EQ(Shown({L"Bike", L"Frame"}), c.expected);
        // The node order stays; only the display order changed.
        EXPECT_EQ(KrChildLabels(m_tree, Node({L"Bike", L"Frame"})), start);
        // Every move, also one that moved nothing, registers the parent.
        std::list<CSortItemByHand*>* pItems = nullptr;
        CTreeViewSorter::m_SorterManager.GetViewSortItemsByHand(L"treeviewprdtree", pItems);
        ASSERT_NE(pItems, nullptr);
        ASSERT_EQ(pItems->size(), 1u);
        EXPECT_EQ(pItems->front()->m_uObjID, static_cast<unsigned>(m_p.assembly));
        EXPECT_EQ(pItems->front()->m_strMoniker, CString(L"Assembly"));
    }
}

TEST_F(TreeMove, WithoutOneSelectedNonRootNodeNothingMoves) {
    auto bolt = Node({L"Bike", L"Frame", L"Bolt"});
    auto nut = Node({L"Bike", L"Frame", L"Nut"});
    auto bike = Node({L"Bike"});
    const Labels start = Shown({L"Bike", L"Frame"});
    for (std::vector<IKrUITreeViewNode*> selection :
         {std::vector<IKrUITreeViewNode*>{}, {bolt.p, nut.p}, {bike.p}}) {
        ASSERT_EQ(KrSelectNodes(m_tree, selection), S_OK);
        EXPECT_EQ(CTreeViewSorter::MovePrev(), S_OK);
        EXPECT_EQ(CTreeViewSorter::MoveTail(), S_OK);
        EXPECT_EQ(Shown({L"Bike", L"Frame"}), start);
    }
    KrCloseMainWindow();  // no tree shown at all
    EXPECT_EQ(CTreeViewSorter::MoveHead(), S_OK);
    EXPECT_EQ(CTreeViewSorter::SaveSort(), S_OK);
    EXPECT_FALSE(m_folder.Exists("config/bufdata/sort.xml"));
}

// The whole way: moves, save, a restarted client that orders the siblings it reads through the
// module's compare and shows the saved order. Saving records the display order, which differs
// from the node order.
TEST_F(TreeMove, SavedOrderComesBackAfterARestart) {
    Select({L"Bike", L"Frame", L"Washer"});
    ASSERT_EQ(CTreeViewSorter::MoveHead(), S_OK);
    Select({L"Bike", L"Frame", L"Bracket"});
    ASSERT_EQ(CTreeViewSorter::MoveTail(), S_OK);
    const Labels moved = {L"Washer", L"Bolt", L"Nut", L"Bracket"};
    ASSERT_EQ(Shown({L"Bike", L"Frame"}), moved);
    ASSERT_EQ(CTreeViewSorter::SaveSort(), S_OK);

    std::string xml = m_folder.Read("config/bufdata/sort.xml");
    EXPECT_NE(xml.find("<TREESORT name=\"TreeViewPrdTree\">"), std::string::npos) << xml;
    EXPECT_NE(
        xml.find("<CHILDSORTITEM objid=\"" + std::to_string(m_washer) + "\" moniker=\"Part\" sort=\"1\" />"),
        std::string::npos)
        << xml;
    EXPECT_NE(
        xml.find("<CHILDSORTITEM objid=\"" + std::to_string(m_p.part) + "\" moniker=\"Part\" sort=\"4\" />"),
        std::string::npos)
        << xml;

    // A restart: the memory is gone, the client reads the tree anew with the module's compare.
    CSorterManager& manager = CTreeViewSorter::m_SorterManager;
    manager.Clear();  // (writes an empty store: put the saved one back)
    { std::ofstream(StorePath(), std::ios::binary) << xml; }
    manager.m_bLoaded = FALSE;
    KrCloseMainWindow();
    KrSiblingCompareScope compare([](IKrUITreeViewNode* a, IKrUITreeViewNode* b) {
        CSorterManager* pManager = CTreeViewSorter::GetSortManager();
        CComVariant answer;
        if (pManager == nullptr || FAILED(pManager->SortNodes(a, b, &answer)) || answer.vt != VT_I4) return 0;
        return static_cast<int>(answer.lVal);
    });
    OpenWindow();
    EXPECT_EQ(Shown({L"Bike", L"Frame"}), moved);
}

}  // namespace
