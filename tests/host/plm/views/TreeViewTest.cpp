// The client's trees: what they show, when they read it, the order they show it in, the selection.
#include <gtest/gtest.h>

#include <tuple>

#include <UiObjectAccess.h>

#include "ViewsWorld.h"
#include "host/plm/views/UiTreeModel.h"

namespace views_test {
namespace {

using Labels = std::vector<std::wstring>;

// Each test gets a fresh fixture, so the links it deletes, the nodes it moves and the selection it
// makes do not reach the next one. The tests mostly find nodes by their label path, change the
// database or the tree, and then compare labels, ids or node identity. Two orders have to be told
// apart: KrChildLabels gives the node order, which follows the definitions and the links, while
// KrDisplayedLabels gives the order shown, which moving and sorting change.
class TreeView : public ViewsWorld {};

TEST_F(TreeView, ShowsTheStructureThroughTheDefinitions) {
    // A null parent asks for the roots of the tree instead of the children of a node.
    EXPECT_EQ(KrChildLabels(productTree, nullptr), Labels{L"Bike"});
    // Assemblies, then parts, then the document folder: the order of the definitions.
    EXPECT_EQ(KrChildLabels(productTree, Node({L"Bike"})),
              (Labels{L"Frame", L"Wheel", L"Bolt", L"Documents"}));
    // An assembly in an assembly shows what any assembly shows.
    EXPECT_EQ(KrChildLabels(productTree, Node({L"Bike", L"Wheel"})), (Labels{L"Hub", L"Spoke"}));
    // The two documents hang by different link classes, PartDrawing and ProductDocument, so the
    // order here is that of the two definitions below the part and not the order of one list of
    // links.
    EXPECT_EQ(KrChildLabels(productTree, Node({L"Bike", L"Frame", L"Tube"})),
              (Labels{L"Tube drawing", L"Tube spec"}));
    // Below the placeholder hang the product's documents; the drawing goes to the definition of its
    // own class, although it was linked first and the document definition shows subclasses too.
    EXPECT_EQ(KrChildLabels(productTree, Node({L"Bike", L"Documents"})),
              (Labels{L"Manual", L"Bike drawing"}));
}

// The root definition names the class Folder and no link, so Sub and Deep fit it by class as well.
// They must not appear as roots, because a folder link already hangs each of them below another
// folder.
TEST_F(TreeView, RootsAreTheObjectsThatHangNowhereInTheTree) {
    EXPECT_EQ(KrChildLabels(folderTree, nullptr), Labels{L"Root"});
    // Deep is two folder links down, while the model defines the subfolder level only once.
    // Finding it shows that a subfolder in turn shows its own subfolders.
    EXPECT_TRUE(KrFindNode(folderTree, {L"Root", L"Sub", L"Deep"}));
    EXPECT_EQ(KrChildLabels(folderTree, KrFindNode(folderTree, {L"Root"})), (Labels{L"Sub", L"Note"}));
}

TEST_F(TreeView, ReadsChildrenOnFirstUseAndAgainOnlyOnRefresh) {
    // The children of the bike are still unread here, so the seat linked next is already there
    // when expand reads them for the first time.
    auto bikeNode = Node({L"Bike"});  // reads the roots only
    Link(L"TopAssemblyInProd", bike, Object(L"Assembly", L"Seat"), L"ProductWithAssemblies",
         L"AssemblyInProduct");
    ASSERT_EQ(productTree->expand(bikeNode, VARIANT_TRUE), S_OK);
    // The seat stands before the bolt although its link is newer: the assembly definition comes
    // before the part definition, and link order counts only within one definition.
    EXPECT_EQ(KrChildLabels(productTree, bikeNode),
              (Labels{L"Frame", L"Wheel", L"Seat", L"Bolt", L"Documents"}));

    // This node is held across the changes below, so that its identity can be compared after the
    // refresh.
    auto frameNode = Node({L"Bike", L"Frame"});
    Link(L"TopAssemblyInProd", bike, Object(L"Assembly", L"Brake"), L"ProductWithAssemblies",
         L"AssemblyInProduct");
    // One link is added and one removed, so a tree that read again too early would show it either
    // by an extra Brake or by a missing Wheel.
    ASSERT_EQ(Db().DeleteLink(wheelLink).ok(), true);
    EXPECT_EQ(KrChildLabels(productTree, bikeNode),
              (Labels{L"Frame", L"Wheel", L"Seat", L"Bolt", L"Documents"}));

    // Refreshing the bike reads its links again: Wheel goes, and Brake comes in after Seat, as the
    // newest link among the assemblies.
    ASSERT_EQ(productTree->refresh(bikeNode, 0), S_OK);
    EXPECT_EQ(KrChildLabels(productTree, bikeNode),
              (Labels{L"Frame", L"Seat", L"Brake", L"Bolt", L"Documents"}));
    // The node that stayed is the same object, with what was read below it.
    EXPECT_TRUE(SameObject(Node({L"Bike", L"Frame"}), frameNode));
}

TEST_F(TreeView, ARefreshKeepsTheShownOrderOfWhatStaysAndShowsNewChildrenLast) {
    auto bikeNode = Node({L"Bike"});
    auto boltNode = Node({L"Bike", L"Bolt"});
    // This node belongs to no tree. It only carries an id that move_node takes as the place to
    // insert after, here the marker for the front of the siblings.
    CComPtr<IKrUITreeViewNode> first;
    ASSERT_EQ(first.CoCreateInstance(CLSID_KrUITreeViewNode), S_OK);
    first->put_node_id(-0x0FFFF);  // TVI_FIRST
    // The shown order is now Bolt, Frame, Wheel, Documents. The refresh below has to start from
    // this order and not from the node order.
    ASSERT_EQ(productTree->move_node(boltNode, bikeNode, first), S_OK);
    // The wheel goes; a seat and a second use of the bolt come.
    Link(L"TopAssemblyInProd", bike, Object(L"Assembly", L"Seat"), L"ProductWithAssemblies",
         L"AssemblyInProduct");
    // The same object hangs below the bike by a second link, which makes a second node with an
    // equal label. Nodes therefore cannot be matched by object or label alone when the refresh
    // decides which of them stay.
    Link(L"TopAssemblyInProd", bike, bolt, L"ProductWithAssemblies", L"AssemblyInProduct");
    ASSERT_TRUE(Db().DeleteLink(wheelLink).ok());
    ASSERT_EQ(productTree->refresh(bikeNode, 0), S_OK);
    EXPECT_EQ(KrChildLabels(productTree, bikeNode), (Labels{L"Frame", L"Seat", L"Bolt", L"Bolt", L"Documents"}));
    // What stays keeps its shown order, Bolt, Frame, Documents, with the wheel dropped from
    // between. The newcomers Seat and the second Bolt follow in node order, even behind Documents.
    EXPECT_EQ(KrDisplayedLabels(productTree, bikeNode),
              (Labels{L"Bolt", L"Frame", L"Documents", L"Seat", L"Bolt"}));
    // Both bolts have the same label, so the path has to lead to the one that hangs by the older
    // link, which is the node found before the refresh.
    EXPECT_TRUE(SameObject(Node({L"Bike", L"Bolt"}), boltNode)) << "the first bolt is the node it was";
}

TEST_F(TreeView, DisplayOrderIsKeptApartFromTheNodeOrder) {
    auto bikeNode = Node({L"Bike"});
    auto boltNode = Node({L"Bike", L"Bolt"});
    CComPtr<IKrUITreeViewNode> first;
    ASSERT_EQ(first.CoCreateInstance(CLSID_KrUITreeViewNode), S_OK);
    first->put_node_id(-0x0FFFF);  // TVI_FIRST
    ASSERT_EQ(productTree->move_node(boltNode, bikeNode, first), S_OK);
    // Only the shown order has the bolt in front; the node order checked next still has it behind
    // the assemblies.
    EXPECT_EQ(KrDisplayedLabels(productTree, bikeNode), (Labels{L"Bolt", L"Frame", L"Wheel", L"Documents"}));
    EXPECT_EQ(KrChildLabels(productTree, bikeNode), (Labels{L"Frame", L"Wheel", L"Bolt", L"Documents"}));

    // The tree's window gives the display order too, as a tree control gives its items.
    HWND hwnd = nullptr;
    ASSERT_EQ(CComQIPtr<IKrUIWnd>(productTree)->get_wnd(&hwnd), S_OK);
    LONG_PTR bikeId = 0;
    bikeNode->get_node_id(&bikeId);
    std::vector<LONG_PTR> shown;
    // The window takes and returns node ids as its items. Asked with 4 and the bike's id it gives
    // the first child, asked with 1 and an item it gives the next sibling, and zero ends the walk.
    for (LRESULT item = SendMessageW(hwnd, 0x110A, 4, bikeId); item != 0;
         item = SendMessageW(hwnd, 0x110A, 1, item))
        shown.push_back(item);
    LONG_PTR boltId = 0;
    boltNode->get_node_id(&boltId);
    // The count is checked before front() is used, since front() on an empty vector is undefined.
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown.front(), boltId);

    // A refresh keeps the display order of the nodes that stay; a new one comes last.
    Link(L"TopAssemblyInProd", bike, Object(L"Assembly", L"Seat"), L"ProductWithAssemblies",
         L"AssemblyInProduct");
    ASSERT_EQ(productTree->refresh(bikeNode, 0), S_OK);
    EXPECT_EQ(KrDisplayedLabels(productTree, bikeNode),
              (Labels{L"Bolt", L"Frame", L"Wheel", L"Documents", L"Seat"}));
}

TEST_F(TreeView, SortingChangesTheDisplayOrderOnlyWhateverTheCompareSays) {
    auto bikeNode = Node({L"Bike"});
    // Labels compare by character code, and only the sign of the result orders the pair.
    auto byLabel = [](IKrUITreeViewNode* a, IKrUITreeViewNode* b) {
        return KrLabelOf(a).compare(KrLabelOf(b));
    };
    ASSERT_EQ(KrSortChildren(productTree, bikeNode, byLabel), S_OK);
    // The placeholder is sorted among its siblings like any other node: Documents moves from last
    // place to second.
    EXPECT_EQ(KrDisplayedLabels(productTree, bikeNode), (Labels{L"Bolt", L"Documents", L"Frame", L"Wheel"}));
    EXPECT_EQ(KrChildLabels(productTree, bikeNode), (Labels{L"Frame", L"Wheel", L"Bolt", L"Documents"}));

    // A compare that contradicts itself still leaves every node shown exactly once.
    int calls = 0;
    // The answers run -1, 0, 1, -1 and so on, whatever the two nodes are, so the same pair can be
    // called smaller once and greater the next time.
    auto erratic = [&](IKrUITreeViewNode*, IKrUITreeViewNode*) { return (calls++ % 3) - 1; };
    ASSERT_EQ(KrSortChildren(productTree, bikeNode, erratic), S_OK);
    Labels shown = KrDisplayedLabels(productTree, bikeNode);
    // No particular order can be expected after such a compare. Sorting the labels leaves only the
    // question whether one is lost or doubled.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (Labels{L"Bolt", L"Documents", L"Frame", L"Wheel"}));
}

// Enough siblings that the sort merges runs: a consistent compare orders them stably, and any
// answers at all leave each of them shown exactly once.
TEST_F(TreeView, SortingManySiblingsKeepsEveryNodeWhateverTheCompareSays) {
    Labels expected;
    for (int i = 0; i < 37; ++i) {
        // 17 and 37 share no factor, so (i * 17) % 37 takes each value from 0 to 36 once, in mixed
        // order. Halving gives 18 pairs and a single P18: i = 0 to 3 give 0, 17, 34 and 14, hence
        // P0, P8, P17 and P7.
        std::wstring name = L"P" + std::to_wstring((i * 17) % 37 / 2);  // pairs of equal names
        Link(L"AssemblyStructure", hub, Object(L"Part", name.c_str()), L"AssemblyWithComponents",
             L"ComponentInAssembly");
        expected.push_back(name);
    }
    auto hubNode = Node({L"Bike", L"Wheel", L"Hub"});
    // The hub had no children before, so its nodes are exactly the linked parts in the order of
    // linking. This also reads them before the first sort.
    ASSERT_EQ(KrDisplayedLabels(productTree, hubNode), expected);
    // No order at all: the display order stays the node order, also across merged runs.
    ASSERT_EQ(KrSortChildren(productTree, hubNode, [](IKrUITreeViewNode*, IKrUITreeViewNode*) { return 0; }),
              S_OK);
    EXPECT_EQ(KrDisplayedLabels(productTree, hubNode), expected);
    ASSERT_EQ(KrSortChildren(productTree, hubNode,
                             [](IKrUITreeViewNode* a, IKrUITreeViewNode* b) {
                                 return KrLabelOf(a).compare(KrLabelOf(b));
                             }),
              S_OK);
    Labels sorted = expected;
    // The reference order is that of strings and not of numbers: P10 comes before P2, just as the
    // compare above has it.
    std::stable_sort(sorted.begin(), sorted.end());
    EXPECT_EQ(KrDisplayedLabels(productTree, hubNode), sorted);
    ASSERT_EQ(KrSortChildren(productTree, hubNode,
                             [](IKrUITreeViewNode* a, IKrUITreeViewNode* b) {
                                 return KrLabelOf(b).compare(KrLabelOf(a));
                             }),
              S_OK);
    // Reading the ascending labels backwards is enough here, because two nodes of equal name
    // cannot be told apart by their labels.
    Labels descending(sorted.rbegin(), sorted.rend());
    EXPECT_EQ(KrDisplayedLabels(productTree, hubNode), descending);

    for (int seed = 0; seed < 3; ++seed) {
        unsigned state = 12345u + static_cast<unsigned>(seed);
        // The answers come from a generator with a fixed start, so a seed that fails does so again
        // on the next run. For seed 0 the first state shifted right by 16 is 54236, and 54236 % 3
        // - 1 gives 1. The unsigned arithmetic wraps around by definition, and state is captured
        // by reference, so it moves on with each comparison.
        auto erratic = [&](IKrUITreeViewNode*, IKrUITreeViewNode*) {
            state = state * 1103515245u + 12345u;
            return static_cast<int>((state >> 16) % 3) - 1;
        };
        ASSERT_EQ(KrSortChildren(productTree, hubNode, erratic), S_OK);
        Labels shown = KrDisplayedLabels(productTree, hubNode);
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, sorted) << "seed " << seed;
    }
}

TEST_F(TreeView, ThousandsOfNodesComeAndGoAndTheRestStayAsTheyWere) {
    // Enough siblings that their records span three pages of handles; the second goes whole but
    // for one record held, then with it.
    constexpr int kParts = 2'600, kGo = 2'100;
    std::vector<Id> links;
    for (int i = 0; i < kParts; ++i)
        links.push_back(Link(L"AssemblyStructure", hub, Object(L"Part", (L"P" + std::to_wstring(i)).c_str()),
                             L"AssemblyWithComponents", L"ComponentInAssembly"));
    std::shared_ptr<KrTreeModel> model = KrTreeModelOf(productTree);
    auto hubNode = Node({L"Bike", L"Wheel", L"Hub"});
    // The hub has been found but its children are unread, so this count is the base to which
    // exactly one record for each part is added.
    const size_t before = model->NodeCount();
    ASSERT_EQ(KrChildLabels(productTree, hubNode).size(), static_cast<size_t>(kParts));
    EXPECT_EQ(model->NodeCount(), before + kParts);
    // Handles come in child order, so handles[i] belongs to the part named P followed by i. The
    // checks after the refresh rely on this.
    std::vector<KrNodeHandle> handles;
    ASSERT_EQ(model->Children(model->HandleOf(hubNode), handles), S_OK);
    CComPtr<IKrUITreeViewNode> held;  // one of those that go, held past the refresh
    // Index 1500 lies below kGo, so this node leaves the tree while the pointer still holds it.
    ASSERT_EQ(model->NodeObject(handles[1'500], &held), S_OK);

    for (int i = 0; i < kGo; ++i) ASSERT_TRUE(Db().DeleteLink(links[static_cast<size_t>(i)]).ok());
    ASSERT_EQ(productTree->refresh(hubNode, 0), S_OK);
    Labels rest;
    for (int i = kGo; i < kParts; ++i) rest.push_back(L"P" + std::to_wstring(i));
    EXPECT_EQ(KrChildLabels(productTree, hubNode), rest);
    // Besides the 500 that stay, one record is still counted: the held node, which is out of the
    // tree but not released.
    EXPECT_EQ(model->NodeCount(), before + (kParts - kGo) + 1);
    std::vector<KrNodeHandle> stayed;
    ASSERT_EQ(model->Children(model->HandleOf(hubNode), stayed), S_OK);
    // The nodes that stay keep their old handles. They are not made anew, nor renumbered to fill
    // the gap in front of them.
    EXPECT_EQ(stayed, std::vector<KrNodeHandle>(handles.begin() + kGo, handles.end()));
    for (size_t i = 0; i < static_cast<size_t>(kGo); ++i) {
        // The two lookups differ for a node that left: FindInTree gives null, while Find still
        // answers with a record whose inTree is false. That holds for the held node and also for
        // those that NodeCount no longer counts.
        ASSERT_EQ(model->FindInTree(handles[i]), nullptr) << i;
        const KrTreeModel::Node* gone = model->Find(handles[i]);
        ASSERT_NE(gone, nullptr);
        EXPECT_FALSE(gone->inTree);
    }
    EXPECT_EQ(KrLabelOf(held), L"P1500");
    // The last holder lets go, and the count drops by that one record without another refresh.
    held.Release();
    EXPECT_EQ(model->NodeCount(), before + (kParts - kGo));

    // The nodes that stayed sort as before; new ones take handles never given.
    ASSERT_EQ(KrSortChildren(productTree, hubNode,
                             [](IKrUITreeViewNode* a, IKrUITreeViewNode* b) {
                                 return KrLabelOf(b).compare(KrLabelOf(a));
                             }),
              S_OK);
    Labels descending = rest;
    // The remaining names run from P2100 to P2599, all of one length, so string order and number
    // order agree and P2599 comes first.
    std::sort(descending.begin(), descending.end(), std::greater<>());
    EXPECT_EQ(KrDisplayedLabels(productTree, hubNode), descending);
    Link(L"AssemblyStructure", hub, Object(L"Part", L"New"), L"AssemblyWithComponents", L"ComponentInAssembly");
    ASSERT_EQ(productTree->refresh(hubNode, 0), S_OK);
    std::vector<KrNodeHandle> now;
    ASSERT_EQ(model->Children(model->HandleOf(hubNode), now), S_OK);
    ASSERT_EQ(now.size(), static_cast<size_t>(kParts - kGo) + 1);
    // The old handles were given in rising order, so the last is the greatest of them. A new
    // handle above it shows that none of the 2100 freed ones was used again.
    EXPECT_GT(now.back(), handles.back());
    EXPECT_EQ(KrDisplayedLabels(productTree, hubNode).back(), L"New");
}

TEST_F(TreeView, SelectionKeepsTheOrderOfSelecting) {
    auto frameNode = Node({L"Bike", L"Frame"});
    auto wheelNode = Node({L"Bike", L"Wheel"});
    auto boltNode = Node({L"Bike", L"Bolt"});
    // The selection is read as the ids of the shown objects, in the order the tree returns its
    // nodes. The checks inside are EXPECT because a fatal ASSERT returns nothing, which a lambda
    // with a result does not allow.
    auto selected = [&] {
        CComVariant var;
        EXPECT_EQ(productTree->get_selected_node(&var), S_OK);
        std::vector<Id> ids;
        for (const auto& node : ArrayElements<IKrUITreeViewNode>(var))
            ids.push_back(KrShownObjectOf(node).object);
        return ids;
    };
    EXPECT_TRUE(selected().empty());

    // The wheel is passed first although the tree shows the frame above it, so the order of
    // selecting and the order in the tree give different results.
    ASSERT_EQ(KrSelectNodes(productTree, {wheelNode, frameNode}), S_OK);
    EXPECT_EQ(selected(), (std::vector<Id>{wheel, frame}));

    CComVariant more = ArrayOf({boltNode, wheelNode}), less = ArrayOf({wheelNode});
    // VARIANT_TRUE adds to the selection. The array names the bolt before the wheel, yet only the
    // bolt is new and goes to the end.
    ASSERT_EQ(productTree->select_node(&more, VARIANT_TRUE), S_OK);  // the wheel keeps its place
    EXPECT_EQ(selected(), (std::vector<Id>{wheel, frame, bolt}));
    // VARIANT_FALSE takes out just the nodes in the array, and the others close up in their order.
    ASSERT_EQ(productTree->select_node(&less, VARIANT_FALSE), S_OK);
    EXPECT_EQ(selected(), (std::vector<Id>{frame, bolt}));

    // A node of another tree is refused and the selection stays.
    CComVariant foreign = ArrayOf({boltNode, KrFindNode(folderTree, {L"Root"})});
    EXPECT_EQ(productTree->select_node(&foreign, VARIANT_TRUE), E_INVALIDARG);
    EXPECT_EQ(selected(), (std::vector<Id>{frame, bolt}));
}

TEST_F(TreeView, NodeShowsItsObjectAndTheLinkItHangsBy) {
    // A root hangs by no link, so its link id is kNoId; the nodes below give the link by which
    // they were found.
    EXPECT_EQ(KrShownObjectOf(Node({L"Bike"})), (KrShownObject{bike, kr::store::kNoId}));
    EXPECT_EQ(KrShownObjectOf(Node({L"Bike", L"Frame"})), (KrShownObject{frame, frameLink}));
    EXPECT_EQ(KrShownObjectOf(Node({L"Bike", L"Frame", L"Tube", L"Tube drawing"})),
              (KrShownObject{tubeDrawing, tubeDrawingLink}));

    // The placeholder shows an object that is not stored, of its class, and the same one each time.
    CComQIPtr<IKrUIWnd> documents(Node({L"Bike", L"Documents"}));
    CComPtr<IKrOtlObjectSet> set1, set2;
    // The object set is asked for twice, so that the identity check below compares what two
    // separate calls give.
    ASSERT_EQ(documents->get_obj_set(&set1), S_OK);
    ASSERT_EQ(documents->get_obj_set(&set2), S_OK);
    CComPtr<IKrOtlObject> object1, object2;
    CComPtr<IKrOtlLink> link;
    set1->to_object(&object1);
    set2->to_object(&object2);
    set1->to_link(&link);
    EXPECT_FALSE(link);
    EXPECT_TRUE(SameObject(object1, object2));
    CComQIPtr<IKrOtlIdentifier> identifier(object1);
    // The start value differs from the expected 0, so the check also shows that get_id wrote its
    // result.
    ULONG id = 99;
    CComBSTR cls;
    identifier->get_id(&id);
    identifier->get_class_name(&cls);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(std::wstring(cls.m_str), L"FolderOfProduct");
}

TEST_F(TreeView, SelectedNodesShowTheirObjectsAsTheDatabaseIsWhenAsked) {
    // A null pointer, or an object without the identifier interface, gives 0 here. A missing link
    // or end therefore appears as 0 in the tuples below.
    auto idOf = [](IUnknown* p) {
        ULONG id = 0;
        if (CComQIPtr<IKrOtlIdentifier> identifier{p}) identifier->get_id(&id);
        return static_cast<Id>(id);
    };
    // The object, the link and the link's end A that the node's object set gives.
    struct Shown {
        Id object = 0, link = 0, endA = 0;
        // This starts as a failure, so a node without a link is not taken for one whose end could
        // be read.
        HRESULT endHr = E_FAIL;
    };
    // Each call asks the node for its object set again and follows the link to its end A at that
    // moment. The object and link ids can stay known while reading the end fails, which is why
    // endHr is kept apart.
    auto shown = [&](IKrUITreeViewNode* node) {
        Shown s;
        CComPtr<IKrOtlObjectSet> set;
        EXPECT_EQ(CComQIPtr<IKrUIWnd>(node)->get_obj_set(&set), S_OK);
        if (!set) return s;
        CComPtr<IKrOtlObject> object;
        CComPtr<IKrOtlLink> link;
        set->to_object(&object);
        set->to_link(&link);
        s.object = idOf(object);
        s.link = idOf(link);
        CComPtr<IKrOtlNode> end;
        if (link) s.endHr = link->get_nodeA(&end);
        s.endA = idOf(end);
        return s;
    };
    auto frameNode = Node({L"Bike", L"Frame"});
    auto wheelNode = Node({L"Bike", L"Wheel"});
    auto boltNode = Node({L"Bike", L"Bolt"});
    // All three are selected before the first is asked, and the database changes between the
    // questions. An answer kept from the first question would show up as a wrong end in the later
    // ones.
    ASSERT_EQ(KrSelectNodes(productTree, {frameNode, wheelNode, boltNode}), S_OK);
    const Shown f = shown(frameNode);
    EXPECT_EQ(std::tuple(f.object, f.link, f.endA, f.endHr), std::tuple(frame, frameLink, bike, S_OK));
    // What changes after the first node was asked shows in the nodes asked later.
    ASSERT_TRUE(Db().DeleteToRecycleBin(wheel, wheelLink));
    const Shown w = shown(wheelNode);
    EXPECT_EQ(std::tuple(w.object, w.link), std::tuple(wheel, wheelLink));
    // The wheel's node still tells which object and link it showed, but the link is in the recycle
    // bin with it, so its end can no longer be read.
    EXPECT_TRUE(FAILED(w.endHr)) << std::hex << w.endHr;
    const Shown b = shown(boltNode);
    EXPECT_EQ(std::tuple(b.object, b.link, b.endA, b.endHr), std::tuple(bolt, boltLink, bike, S_OK));

    // Object sets made before a change show the database as it is after it, asked in any order.
    auto boltEntry = Db().DeleteToRecycleBin(bolt, boltLink);
    ASSERT_TRUE(boltEntry);
    const Shown f2 = shown(frameNode);
    EXPECT_EQ(std::tuple(f2.object, f2.link, f2.endA, f2.endHr), std::tuple(frame, frameLink, bike, S_OK));
    const Shown b2 = shown(boltNode);
    EXPECT_EQ(std::tuple(b2.object, b2.link), std::tuple(bolt, boltLink));
    EXPECT_TRUE(FAILED(b2.endHr)) << std::hex << b2.endHr;
    EXPECT_TRUE(FAILED(shown(wheelNode).endHr));
    ASSERT_TRUE(Db().Restore(*boltEntry));
    const Shown b3 = shown(boltNode);
    // The restored link has its old id, so the node made before the deletion reads its end again
    // without a refresh.
    EXPECT_EQ(std::tuple(b3.object, b3.link, b3.endA, b3.endHr), std::tuple(bolt, boltLink, bike, S_OK));
}

TEST_F(TreeView, NodesKnowTheirTreeParentAndDefinition) {
    auto bikeNode = Node({L"Bike"});
    auto frameNode = Node({L"Bike", L"Frame"});
    CComPtr<IKrUITreeView> tree;
    ASSERT_EQ(frameNode->get_tree(&tree), S_OK);
    EXPECT_TRUE(SameObject(tree, productTree));
    CComPtr<IKrUITreeViewNode> parent;
    ASSERT_EQ(frameNode->get_parent_node(&parent), S_OK);
    EXPECT_TRUE(SameObject(parent, bikeNode));
    CComPtr<IKrUIWnd> parentWnd, none;
    CComQIPtr<IKrUIWnd>(frameNode)->get_parent(&parentWnd);
    // A node is a window too, and get_parent gives the same parent as get_parent_node. For the
    // bike it gives null, not the tree.
    EXPECT_TRUE(SameObject(parentWnd, bikeNode));
    CComQIPtr<IKrUIWnd>(bikeNode)->get_parent(&none);
    EXPECT_FALSE(none);

    // Trees and nodes both reach their definition through the window interface, so one helper
    // names either. A definition without a name gives an empty string.
    auto nameOf = [](IUnknown* wnd) {
        CComPtr<IKrUIMetaWnd> meta;
        CComQIPtr<IKrUIWnd>(wnd)->get_uimeta_wnd(&meta);
        CComBSTR name;
        CComQIPtr<IKrMetaElement>(meta)->get_internal_name(&name);
        return std::wstring(name.m_str ? name.m_str : L"");
    };
    EXPECT_EQ(nameOf(productTree), L"TreeViewPrdTree");
    EXPECT_EQ(nameOf(frameNode), L"PrdAssembly");
    CComPtr<IKrUIMetaWnd> meta;
    CComQIPtr<IKrUIWnd>(frameNode)->get_uimeta_wnd(&meta);
    CComBSTR role, display;
    meta->get_related_class_role(&role);
    CComQIPtr<IKrUIMetaTreeNode>(meta)->get_display_name(&display);
    EXPECT_EQ(std::wstring(role.m_str), L"AssemblyInProduct");
    // This is the display name of the definition, not the label of the node, which would be Frame.
    EXPECT_EQ(std::wstring(display.m_str), L"Assembly");
    EXPECT_FALSE(CComQIPtr<IKrUIMetaList>(meta));
    CComPtr<IKrMetaClass> related, noClass;
    ASSERT_EQ(meta->get_related_class(&related), S_OK);
    CComBSTR className;
    CComQIPtr<IKrMetaElement>(related)->get_internal_name(&className);
    EXPECT_EQ(std::wstring(className.m_str), L"Assembly");
    CComPtr<IKrUIMetaWnd> treeMeta;
    CComQIPtr<IKrUIWnd>(productTree)->get_uimeta_wnd(&treeMeta);
    // Having no class is not an error: the call succeeds and leaves the pointer null.
    ASSERT_EQ(treeMeta->get_related_class(&noClass), S_OK);
    EXPECT_FALSE(noClass);  // a tree shows no class

    CComPtr<IKrUIWnd> found;
    // The name is that of a definition, and the search returns a node made from it. It has to
    // reach below the tube, although this test has opened nothing below the frame, and Tube
    // drawing is the only object that hangs by that definition.
    ASSERT_EQ(CComQIPtr<IKrUIWnd>(productTree)->find_child_wnd_by_name(CComBSTR(L"PrdPartDrawing"), &found),
              S_OK);
    EXPECT_EQ(KrShownObjectOf(found).object, tubeDrawing);
}

TEST_F(TreeView, OnlyTreesAnswerAsTrees) {
    CComPtr<IKrUITreeView> asTree;
    // The interface is asked for directly because the exact result matters. A failed query leaves
    // the pointer null, so asTree can be passed again for the list below.
    EXPECT_EQ(Node({L"Bike"})->QueryInterface(__uuidof(IKrUITreeView), reinterpret_cast<void**>(&asTree)),
              E_NOINTERFACE);
    CComPtr<IKrUIListView> list = KrShowList(L"ListViewDocument", tube);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->QueryInterface(__uuidof(IKrUITreeView), reinterpret_cast<void**>(&asTree)),
              E_NOINTERFACE);
    EXPECT_FALSE(asTree);
    CComPtr<IKrUIWnd> listWnd;
    // The list is also looked up by name in the main window, so that both ways of reaching it are
    // checked.
    ASSERT_EQ(CQuarnApp::m_app.GetMainWnd()->FindWnd(L"ListViewDocument", listWnd), S_OK);
    EXPECT_FALSE(CComQIPtr<IKrUITreeView>(listWnd));
    EXPECT_TRUE(CComQIPtr<IKrUITreeView>(KrFindTree(L"TreeViewFolderTree")));
}

TEST_F(TreeView, NodeOfADeletedObjectStaysReadable) {
    auto frameNode = Node({L"Bike", L"Frame"});
    ASSERT_TRUE(Db().DeleteToRecycleBin(frame, frameLink));
    // The node is still in the tree, since nothing was refreshed, but its children are unread and
    // reading them needs the deleted object. The code has its top bit set, so it counts as a
    // failed HRESULT.
    EXPECT_EQ(productTree->expand(frameNode, VARIANT_TRUE), static_cast<HRESULT>(0x83060101));
    ASSERT_EQ(productTree->refresh(Node({L"Bike"}), 0), S_OK);
    EXPECT_EQ(KrChildLabels(productTree, Node({L"Bike"})), (Labels{L"Wheel", L"Bolt", L"Documents"}));
    // Out of the tree, it can no longer be selected, but it still tells what it showed.
    EXPECT_EQ(KrSelectNodes(productTree, {frameNode}), E_INVALIDARG);
    EXPECT_EQ(KrShownObjectOf(frameNode), (KrShownObject{frame, frameLink}));
}

TEST_F(TreeView, AHeldNodeOutOfTheTreeKeepsWhatItShowedAndGoesWithItsLastHolder) {
    std::shared_ptr<KrTreeModel> model = KrTreeModelOf(productTree);
    ASSERT_TRUE(model);
    auto tubeNode = Node({L"Bike", L"Frame", L"Tube"});
    // The tube's children are read now, so that they are records of their own before the tube
    // leaves the tree.
    ASSERT_EQ(KrChildLabels(productTree, tubeNode), (Labels{L"Tube drawing", L"Tube spec"}));
    EXPECT_EQ(KrShownObjectOf(tubeNode), (KrShownObject{tube, tubeLink}));
    EXPECT_EQ(KrShownObjectOf(Node({L"Bike", L"Frame"})), (KrShownObject{frame, frameLink}));
    // The count is taken after all the reading, so from here on it changes only when records go or
    // new nodes are read.
    const size_t shown = model->NodeCount();

    // The tube leaves the frame, then the frame leaves the bike: the tube is held, the frame only
    // by what hangs below it.
    ASSERT_TRUE(Db().DeleteLink(tubeLink).ok());
    ASSERT_EQ(productTree->refresh(Node({L"Bike", L"Frame"}), 0), S_OK);
    ASSERT_TRUE(Db().DeleteLink(frameLink).ok());
    ASSERT_EQ(productTree->refresh(Node({L"Bike"}), 0), S_OK);
    EXPECT_EQ(KrChildLabels(productTree, Node({L"Bike"})), (Labels{L"Wheel", L"Bolt", L"Documents"}));
    // Nothing is freed yet: the held tube keeps its two children below it and the frame above it,
    // although both links are deleted.
    EXPECT_EQ(model->NodeCount(), shown);

    EXPECT_EQ(KrLabelOf(tubeNode), L"Tube");
    EXPECT_EQ(KrShownObjectOf(tubeNode), (KrShownObject{tube, tubeLink}));
    EXPECT_EQ(KrChildLabels(productTree, tubeNode), (Labels{L"Tube drawing", L"Tube spec"}));
    CComPtr<IKrUITreeViewNode> frameNode, bikeNode, again;
    // The parent comes from the records that were kept, not from the database, where the link
    // between frame and tube is gone.
    ASSERT_EQ(tubeNode->get_parent_node(&frameNode), S_OK);
    ASSERT_TRUE(frameNode);
    EXPECT_EQ(KrLabelOf(frameNode), L"Frame");
    EXPECT_EQ(KrShownObjectOf(frameNode), (KrShownObject{frame, frameLink}));
    ASSERT_EQ(frameNode->get_parent_node(&bikeNode), S_OK);
    EXPECT_TRUE(SameObject(bikeNode, Node({L"Bike"})));
    ASSERT_EQ(tubeNode->get_parent_node(&again), S_OK);
    EXPECT_TRUE(SameObject(again, frameNode));
    LONG_PTR tubeId = 0, frameId = 0;
    tubeNode->get_node_id(&tubeId);
    frameNode->get_node_id(&frameId);
    EXPECT_EQ(KrSelectNodes(productTree, {tubeNode}), E_INVALIDARG);
    // The id a node tells is its handle in the model. That is why tubeId and frameId can be looked
    // up after the nodes themselves are released.
    EXPECT_EQ(model->HandleOf(tubeNode), tubeId);

    // Letting go of the frame alone keeps both; with the tube's last holder the frame, the tube and
    // the tube's children go, and their handles are not given again.
    frameNode.Release();
    again.Release();
    EXPECT_EQ(model->NodeCount(), shown);
    CComVariant childVar;
    ASSERT_EQ(tubeNode->get_child_node(&childVar), S_OK);
    std::vector<CComPtr<IKrUITreeViewNode>> children = ArrayElements<IKrUITreeViewNode>(childVar);
    ASSERT_EQ(children.size(), 2u);
    // The array holds references of its own. Once it is cleared, the vector is the only holder of
    // the two children.
    childVar.Clear();
    tubeNode.Release();
    EXPECT_EQ(model->NodeCount(), shown);  // a child still held keeps them all
    children.clear();
    // The four are the frame, the tube and the tube's two documents. The bike is their parent too
    // but stays, because it is still in the tree.
    EXPECT_EQ(model->NodeCount(), shown - 4);
    EXPECT_EQ(model->FindInTree(tubeId), nullptr);
    EXPECT_EQ(model->FindInTree(frameId), nullptr);
    Link(L"TopAssemblyInProd", bike, frame, L"ProductWithAssemblies", L"AssemblyInProduct");
    ASSERT_EQ(productTree->refresh(Node({L"Bike"}), 0), S_OK);
    LONG_PTR newId = 0;
    Node({L"Bike", L"Frame"})->get_node_id(&newId);
    // The same frame object returns by a new link as a new node. The tube was read after the
    // frame, so its handle is the greater one, and a handle beyond it reuses neither.
    EXPECT_GT(newId, tubeId);
}

TEST_F(TreeView, ANodeThatARefreshTakesOutDuringASortGoesAfterTheSort) {
    std::shared_ptr<KrTreeModel> model = KrTreeModelOf(productTree);
    auto bikeNode = Node({L"Bike"});
    ASSERT_EQ(KrChildLabels(productTree, bikeNode).size(), 4u);
    const size_t before = model->NodeCount();
    bool refreshed = false;
    std::vector<std::wstring> compared;
    auto compare = [&](IKrUITreeViewNode* a, IKrUITreeViewNode* b) {
        if (!refreshed) {
            // The flag is set before the refresh, so only the first comparison changes the tree,
            // while the sort is already running.
            refreshed = true;
            EXPECT_TRUE(Db().DeleteLink(boltLink).ok());
            EXPECT_EQ(productTree->refresh(bikeNode, 0), S_OK);
            // The bolt has left the tree, but its record must outlast the sort, which can still
            // hand it to the compare.
            EXPECT_EQ(model->NodeCount(), before);
        }
        // Labels are noted only after the refresh, so a Bolt found in this list was read from a
        // node already out of the tree.
        compared.push_back(KrLabelOf(a));
        compared.push_back(KrLabelOf(b));
        return 0;
    };
    EXPECT_EQ(KrSortChildren(productTree, bikeNode, compare), S_OK);
    // The bolt still told its label to the compare after it left; it went with the sort.
    EXPECT_NE(std::find(compared.begin(), compared.end(), L"Bolt"), compared.end());
    // Only the bolt's record goes, and it does so without another refresh once the sort has
    // returned.
    EXPECT_EQ(model->NodeCount(), before - 1);
}

}  // namespace
}  // namespace views_test
