// The compare function of sibling nodes: its sources in order (by hand, by property, the extra
// procedure, the parameter-file options), the subtree sort that uses it, and expand and collapse.
#include <VariantAid.h>

#include <optional>

#include "SortWorld.h"
#include "host/plm/objects/Objects.h"
#include "host/headless/SiblingOrder.h"
#include "host/plm/views/UiTreeModel.h"
#include "treesort/ExapndCloseTree.h"
#include "treesort/TreeSort.h"

namespace {

class SortCompare : public SortWorld {
protected:
    void SetUp() override {
        SortWorld::SetUp();
        ASSERT_NE(CTreeViewSorter::GetSortManager(), nullptr);
    }
    CSorterManager& Manager() { return CTreeViewSorter::m_SorterManager; }
    // The answer for two nodes, or nullopt when the call failed.
    std::optional<LONG> Compare(CSorterManager& manager, IKrUITreeViewNode* a, IKrUITreeViewNode* b,
                                HRESULT expected = S_OK) {
        CComVariant answer;
        HRESULT hr = manager.SortNodes(a, b, &answer);
        EXPECT_EQ(hr, expected);
        if (FAILED(hr)) return std::nullopt;
        return CVariantHelper::VariantToLong(answer);
    }
    LONG Compare(std::initializer_list<std::wstring_view> a, std::initializer_list<std::wstring_view> b) {
        auto nodeA = Node(a);
        auto nodeB = Node(b);
        return Compare(Manager(), nodeA, nodeB).value_or(99);
    }
    void Options(std::optional<std::wstring> sort, std::optional<std::wstring> sortpart,
                 std::optional<std::wstring> property) {
        KrCurrentParamValues().PutOption(L"sort", sort);
        KrCurrentParamValues().PutOption(L"sortpart", sortpart);
        KrCurrentParamValues().PutOption(L"property", property);
    }
    CSortItemByHand* ByHand(std::initializer_list<std::wstring_view> parent) {
        auto node = Node(parent);
        EXPECT_EQ(Manager().AddSortItemByHand(m_tree, node), S_OK);
        CSortItemByHand* pItem = nullptr;
        Manager().FindSortItemByHand(node, pItem);
        return pItem;
    }
    void Position(CSortItemByHand* pItem, kr::store::Id object, int nSort) {
        auto* pChild = new CChildSortItemByHand;
        pChild->m_uObjID = static_cast<unsigned>(object);
        pChild->m_strMoniker = L"Part";
        pChild->m_nSort = nSort;
        pItem->m_lstChild.push_back(pChild);
    }
    CChildSortItemByProp* Rule(std::initializer_list<std::wstring_view> parent, const wchar_t* prop,
                               BOOL ascending) {
        auto node = Node(parent);
        EXPECT_EQ(Manager().AddSortItemByProp(m_tree, node), S_OK);
        CSortItemByProp* pItem = nullptr;
        Manager().FindSortItemByProp(node, pItem, 0);
        EXPECT_NE(pItem, nullptr);
        auto* pRule = new CChildSortItemByProp;
        pRule->m_strMoniker = L"part";
        pRule->m_strPropName = prop;
        pRule->m_bAssendFlag = ascending;
        pItem->m_lstChild.push_back(pRule);
        return pRule;
    }
    void WriteSetting(const std::string& xml) {
        m_folder.Write("sysdata/syscfg/commAppcfg/Setting.xml", xml);
    }
};

const std::initializer_list<std::wstring_view> kBolt = {L"Bike", L"Frame", L"Bolt"};
const std::initializer_list<std::wstring_view> kNut = {L"Bike", L"Frame", L"Nut"};

TEST_F(SortCompare, OptionsOrderPartsByCodeDetailNumberOrName) {
    struct Case {
        const char* name;
        std::optional<std::wstring> sort, sortpart, property;
        LONG boltVsNut;  // Bolt: P-104, item 3; Nut: P-102, item 1
    } cases[] = {
        {"no options", std::nullopt, std::nullopt, std::nullopt, 0},
        {"sort is not yes", L"no", L"yes", L"2", 0},
        {"by code", L"YES", std::nullopt, std::nullopt, 1},
        {"sortpart not yes keeps the code", L"yes", L"no", L"2", 1},
        {"by detail number", L"yes", L"YES", L"1", 1},
        {"by name", L"Yes", L"yes", L"2", -1},
        {"other property: code", L"yes", L"yes", L"7", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options(c.sort, c.sortpart, c.property);
        EXPECT_EQ(Compare(kBolt, kNut), c.boltVsNut);
        EXPECT_EQ(Compare(kNut, kBolt), -c.boltVsNut);
    }
}

TEST_F(SortCompare, OptionsOrderOtherNodesByLabelWithTheConfiguredStringCompare) {
    for (const wchar_t* name : {L"a10", L"a9"})
        m_world.Link(L"ProductDocument", m_p.product, m_world.Make(L"Document", name));
    OpenWindow();
    Options(L"yes", std::nullopt, std::nullopt);
    const std::initializer_list<std::wstring_view> a10 = {L"Bike", L"Documents", L"a10"};
    const std::initializer_list<std::wstring_view> a9 = {L"Bike", L"Documents", L"a9"};
    EXPECT_EQ(Compare(a10, a9), 1);  // numbers by value (the model's STRING_COMPARE_BY_NUMBER is 1)
    KrCurrentParamValues().PutGlobal(L"STRING_COMPARE_BY_NUMBER", std::nullopt);
    EXPECT_EQ(Compare(a10, a9), 1);
    KrCurrentParamValues().PutGlobal(L"STRING_COMPARE_BY_NUMBER", L"0");
    EXPECT_EQ(Compare(a10, a9), -1);  // the plain compare
    // Nodes of different parents, and root nodes, have no order.
    EXPECT_EQ(Compare(kBolt, a9), 0);
    EXPECT_EQ(Compare({L"Bike"}, {L"Bike"}), 0);
}

TEST_F(SortCompare, ByHandPositionsDecideAndNothingElseIsAsked) {
    Options(L"yes", std::nullopt, std::nullopt);  // would order by code otherwise
    CSortItemByHand* pItem = ByHand({L"Bike", L"Frame"});
    ASSERT_NE(pItem, nullptr);
    Position(pItem, m_nut, 5);
    Position(pItem, m_bolt, 2);
    Position(pItem, m_washer, 2);
    EXPECT_EQ(Compare(kBolt, kNut), -1);
    EXPECT_EQ(Compare(kNut, kBolt), 1);
    // Equal positions are no order, both ways.
    EXPECT_EQ(Compare(kBolt, {L"Bike", L"Frame", L"Washer"}), 0);
    EXPECT_EQ(Compare({L"Bike", L"Frame", L"Washer"}, kBolt), 0);
    // A child without a position: no order, and the options are not asked.
    EXPECT_EQ(Compare({L"Bike", L"Frame", L"Bracket"}, kNut), 0);
    // Positions added later are seen at once.
    Position(pItem, m_p.part, 9);
    EXPECT_EQ(Compare({L"Bike", L"Frame", L"Bracket"}, kNut), 1);
}

// The client sorts a parent's children with many compares; what the compare reads for the
// parent may serve them all, but a change of the stored orders between two sorts (a move and a
// save, a save of a rearranged tree, a deletion, a new reading of the store) shows in the next.
TEST_F(SortCompare, EverySortSeesTheStoredOrdersAsTheyAreThen) {
    auto frame = Node({L"Bike", L"Frame"});
    auto byModule = [&] {
        return KrSortChildren(m_tree, frame, [&](IKrUITreeViewNode* a, IKrUITreeViewNode* b) {
            return static_cast<int>(Compare(Manager(), a, b).value_or(99));
        });
    };
    // Fresh input for the next sort: the children by label, or against it.
    auto byLabel = [&](bool bAscending) {
        return KrSortChildren(m_tree, frame, [&](IKrUITreeViewNode* a, IKrUITreeViewNode* b) {
            int order = KrLabelOf(a).compare(KrLabelOf(b));
            return bAscending ? order : -order;
        });
    };
    CSortItemByHand* pItem = ByHand({L"Bike", L"Frame"});
    ASSERT_NE(pItem, nullptr);
    Position(pItem, m_nut, 1);
    Position(pItem, m_washer, 2);
    Position(pItem, m_bolt, 3);
    Position(pItem, m_p.part, 4);
    ASSERT_EQ(byModule(), S_OK);
    EXPECT_EQ(Shown({L"Bike", L"Frame"}), (Labels{L"Nut", L"Washer", L"Bolt", L"Bracket"}));

    // A move and a save give the same entries new places.
    Select({L"Bike", L"Frame", L"Bracket"});
    ASSERT_EQ(CTreeViewSorter::MoveHead(), S_OK);
    ASSERT_EQ(CTreeViewSorter::SaveSort(), S_OK);
    ASSERT_EQ(byLabel(false), S_OK);
    ASSERT_EQ(byModule(), S_OK);
    const Labels moved = {L"Bracket", L"Nut", L"Washer", L"Bolt"};
    EXPECT_EQ(Shown({L"Bike", L"Frame"}), moved);

    // A save of the order the tree shows now, with no move in between.
    ASSERT_EQ(byLabel(true), S_OK);
    ASSERT_EQ(CTreeViewSorter::SaveSort(), S_OK);
    ASSERT_EQ(byLabel(false), S_OK);
    ASSERT_EQ(byModule(), S_OK);
    const Labels byName = {L"Bolt", L"Bracket", L"Nut", L"Washer"};
    EXPECT_EQ(Shown({L"Bike", L"Frame"}), byName);

    // The store read again holds what was saved last. Then the order is deleted: nothing orders
    // the children any more, and they keep the order they come in.
    ASSERT_EQ(Manager().Load(), S_OK);
    ASSERT_EQ(byLabel(false), S_OK);
    ASSERT_EQ(byModule(), S_OK);
    EXPECT_EQ(Shown({L"Bike", L"Frame"}), byName);
    std::list<CSortItemByHand*>* pItems = nullptr;
    ASSERT_EQ(Manager().GetViewSortItemsByHand(L"TreeViewPrdTree", pItems), S_OK);
    ASSERT_TRUE(pItems != nullptr && pItems->size() == 1u);
    ASSERT_EQ(Manager().DeleteViewSortItemByHand(L"TreeViewPrdTree", pItems->front()), S_OK);
    ASSERT_EQ(byLabel(false), S_OK);
    ASSERT_EQ(byModule(), S_OK);
    EXPECT_EQ(Shown({L"Bike", L"Frame"}), (Labels{L"Washer", L"Nut", L"Bracket", L"Bolt"}));
}

// The places of a parent's children are read together, once; a node of that parent that its
// children do not list (one the tree would show) has its recorded place all the same, and a
// compare of it does not stop the others from answering by their places.
TEST_F(SortCompare, ANodeThatTheParentDoesNotListHasItsRecordedPlaceToo) {
    kr::store::Id spacer = m_world.Make(L"Part", L"Spacer", L"P-109");
    CSortItemByHand* pItem = ByHand({L"Bike", L"Frame"});
    ASSERT_NE(pItem, nullptr);
    Position(pItem, m_nut, 3);
    Position(pItem, m_bolt, 1);
    Position(pItem, spacer, 2);
    auto frame = Node({L"Bike", L"Frame"});
    auto nut = Node(kNut);
    auto bolt = Node(kBolt);
    CComPtr<IKrOtlObject> pSpacer;
    ASSERT_EQ(KrNewObject(spacer, &pSpacer), S_OK);
    CComPtr<IKrUITreeViewNode> pTrial;
    ASSERT_EQ(m_tree->try_insert_node_by_object(frame, pSpacer, &pTrial), S_OK);
    ASSERT_TRUE(pTrial);
    EXPECT_EQ(Compare(Manager(), bolt, nut), -1);
    EXPECT_EQ(Compare(Manager(), pTrial, nut), -1);
    EXPECT_EQ(Compare(Manager(), pTrial, bolt), 1);
    EXPECT_EQ(Compare(Manager(), nut, bolt), 1);
    EXPECT_EQ(Compare(Manager(), nut, pTrial), 1);
    // A new place for the same entry is a change of the stored orders only once recorded so.
    Select({L"Bike", L"Frame", L"Nut"});
    ASSERT_EQ(CTreeViewSorter::MoveHead(), S_OK);
    ASSERT_EQ(CTreeViewSorter::SaveSort(), S_OK);
    EXPECT_EQ(Compare(Manager(), nut, bolt), -1);
}

// The first compare under a parent whose children were never read: reading the places reads the
// children, which the client sorts with this same compare meanwhile; both come out by the places.
TEST_F(SortCompare, AComparePastAParentNotReadYetReadsAndSortsItsChildren) {
    KrSiblingCompareScope client([&](IKrUITreeViewNode* a, IKrUITreeViewNode* b) {
        return static_cast<int>(Compare(Manager(), a, b).value_or(99));
    });
    kr::store::Id spacer = m_world.Make(L"Part", L"Spacer", L"P-109");
    auto frame = Node({L"Bike", L"Frame"});
    std::shared_ptr<KrTreeModel> model = KrTreeModelOf(m_tree);
    const KrTreeModel::Node* pRecord = model->Find(model->HandleOf(frame));
    ASSERT_TRUE(pRecord != nullptr);
    CSortItemByHand* pItem = ByHand({L"Bike", L"Frame"});
    ASSERT_NE(pItem, nullptr);
    Position(pItem, m_washer, 0);
    Position(pItem, m_bolt, 1);
    Position(pItem, spacer, 2);
    Position(pItem, m_nut, 3);
    Position(pItem, m_p.part, 4);
    CComPtr<IKrOtlObject> pSpacer;
    ASSERT_EQ(KrNewObject(spacer, &pSpacer), S_OK);
    CComPtr<IKrUITreeViewNode> pTrial1, pTrial2;
    ASSERT_EQ(m_tree->try_insert_node_by_object(frame, pSpacer, &pTrial1), S_OK);
    ASSERT_EQ(m_tree->try_insert_node_by_object(frame, pSpacer, &pTrial2), S_OK);
    ASSERT_TRUE(pTrial1 && pTrial2);
    ASSERT_FALSE(pRecord->loaded) << "the children must not have been read before the compare";
    EXPECT_EQ(Compare(Manager(), pTrial1, pTrial2), 0);
    EXPECT_TRUE(pRecord->loaded);
    EXPECT_EQ(Shown({L"Bike", L"Frame"}), (Labels{L"Washer", L"Bolt", L"Nut", L"Bracket"}));
    EXPECT_EQ(Compare(Manager(), pTrial1, Node(kNut)), -1);
    EXPECT_EQ(Compare(Manager(), pTrial2, Node(kBolt)), 1);
    EXPECT_EQ(Compare(Manager(), Node(kNut), Node(kBolt)), 1);
}

TEST_F(SortCompare, PropertyRulesComeFromTheNearestAncestorAndTurnForDescending) {
    CChildSortItemByProp* pRule = Rule({L"Bike"}, L"Name", FALSE);  // on the grandparent
    EXPECT_EQ(Compare(kBolt, kNut), 1);                             // "Bolt" before "Nut", turned
    pRule->m_bAssendFlag = TRUE;
    EXPECT_EQ(Compare(kBolt, kNut), -1);
    pRule->m_strPropName = L"Material";  // missing on both: equal
    EXPECT_EQ(Compare(kBolt, kNut), 0);
    // A rule of the parent itself wins over the grandparent's.
    Rule({L"Bike", L"Frame"}, L"IdentityNo", TRUE);
    EXPECT_EQ(Compare(kBolt, kNut), 1);
}

TEST_F(SortCompare, SubtreeSortKeepsEqualChildrenAndRepeatsToTheSameOrder) {
    const Labels nodeOrder = {L"Bracket", L"Bolt", L"Nut", L"Washer"};
    CTreeSort sort(m_tree);
    // No source orders them: the order stays.
    ASSERT_EQ(sort.ExeSort(Node({L"Bike"})), S_OK);
    EXPECT_EQ(Shown({L"Bike", L"Frame"}), nodeOrder);

    Rule({L"Bike", L"Frame"}, L"Name", TRUE);
    ASSERT_EQ(sort.ExeSort(Node({L"Bike"})), S_OK);
    const Labels byName = {L"Bolt", L"Bracket", L"Nut", L"Washer"};
    EXPECT_EQ(Shown({L"Bike", L"Frame"}), byName);
    ASSERT_EQ(sort.ExeSort(Node({L"Bike"})), S_OK);
    EXPECT_EQ(Shown({L"Bike", L"Frame"}), byName);
    // A node without children: nothing to do.
    EXPECT_EQ(sort.ExeSort(Node({L"Bike", L"Frame", L"Bolt"})), S_OK);
}

TEST_F(SortCompare, ExpandAndCollapseTheWholeSubtreeWithLazyChildren) {
    std::shared_ptr<KrTreeModel> model = KrTreeModelOf(m_tree);
    auto expanded = [&](std::initializer_list<std::wstring_view> labels) {
        auto node = Node(labels);
        KrTreeModel::Node* record = model->Find(model->HandleOf(node));
        return record != nullptr && record->expanded;
    };
    CExapndCloseTree tool;
    ASSERT_EQ(KrSelectNodes(m_tree, std::span<IKrUITreeViewNode* const>()), S_OK);
    EXPECT_EQ(tool.ExpandAllSelNode(), S_FALSE);

    Select({L"Bike", L"Frame"});
    ASSERT_EQ(tool.ExpandAllSelNode(), S_OK);
    // The drawing below the bracket was never read before: expanding reads it and goes on.
    EXPECT_TRUE(expanded({L"Bike", L"Frame"}));
    EXPECT_TRUE(expanded({L"Bike", L"Frame", L"Bracket"}));
    EXPECT_TRUE(expanded({L"Bike", L"Frame", L"Bracket", L"Bracket drawing"}));
    EXPECT_FALSE(expanded({L"Bike"}));

    Select({L"Bike"});
    ASSERT_EQ(tool.CollapseAllSelNode(), S_OK);
    for (auto labels : {std::initializer_list<std::wstring_view>{L"Bike"},
                        {L"Bike", L"Frame"},
                        {L"Bike", L"Frame", L"Bracket"}})
        EXPECT_FALSE(expanded(labels));
    // The node is selected again.
    CComVariant selected;
    ASSERT_EQ(m_tree->get_selected_node(&selected), S_OK);
    EXPECT_EQ(model->Selection().size(), 1u);
    EXPECT_EQ(model->Selection()[0], model->HandleOf(Node({L"Bike"})));
}

TEST_F(SortCompare, ExtraProcedureAnswersAndFails) {
    auto bolt = Node(kBolt);
    auto nut = Node(kNut);
    Options(L"yes", std::nullopt, std::nullopt);  // the options answer 1 when asked
    {
        // No "Setting.xml": the options decide.
        CSorterManager manager;
        ASSERT_EQ(manager.Load(), S_OK);
        EXPECT_EQ(Compare(manager, bolt, nut), 1);
    }
    {
        // The procedure (script text) answers; it sees the type and the ascending flag.
        WriteSetting(
            R"(<Settings><Sort Type="3" Ascend="FALSE"><Body bodytype="1" )"
            R"x(bodyname="var p = CompareObjs; (p.get_property_value('Type') == 3 &amp;&amp; p.get_property_value('Ascend') === false) ? -1 : 7"/></Sort></Settings>)x");
        CSorterManager manager;
        ASSERT_EQ(manager.Load(), S_OK);
        EXPECT_EQ(Compare(manager, bolt, nut), -1);
    }
    {
        WriteSetting(
            R"x(<Settings><Sort><Body bodytype="1" bodyname="throw new Error('no order')"/></Sort></Settings>)x");
        CSorterManager manager;
        ASSERT_EQ(manager.Load(), S_OK);
        EXPECT_EQ(Compare(manager, bolt, nut, S_FALSE), 0);
    }
    {
        // An unreadable file fails every comparison that reaches it, until it can be read.
        WriteSetting("<Settings><Sort");
        CSorterManager manager;
        ASSERT_EQ(manager.Load(), S_OK);
        EXPECT_EQ(Compare(manager, bolt, nut, E_FAIL), std::nullopt);
        EXPECT_EQ(Compare(manager, bolt, nut, E_FAIL), std::nullopt);
        WriteSetting(R"(<Settings><Sort><Body bodytype="1" bodyname="-1"/></Sort></Settings>)");
        EXPECT_EQ(Compare(manager, bolt, nut), -1);
    }
}

}  // namespace
