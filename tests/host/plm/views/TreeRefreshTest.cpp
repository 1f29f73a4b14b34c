// A tree's refresh by the store's journal of link changes against a twin tree that reads every
// refresh in full: after any sequence of changes, rollbacks and failed changes both trees hold the
// same nodes with the same handles, children, shown order, expansion and selection.
#include <gtest/gtest.h>

#include <random>

#include "ViewsWorld.h"
#include "host/plm/store/StoreText.h"
#include "host/plm/views/UiTreeModel.h"

namespace views_test {
namespace {

using kr::store::kNoId;

// Runs random changes of the store against two KrTreeModels and compares them node by node after
// each step. Change alters the database, Use then makes the same calls on both trees, and
// ExpectSame compares what they hold; ReadAll loads both in full before the next step. Handles are
// compared as plain numbers, so each call on one tree has to be made on the other too, in the same
// order. The second test leaves the trees aside and checks which changes the store's journal
// covers.
class TreeRefresh : public ViewsWorld {
protected:
    void SetUp() override {
        ViewsWorld::SetUp();
        KrPlatform& p = KrCurrentPlatform();
        const kr::store::UiDef* def = p.Model()->FindWindow(L"TreeViewPrdTree");
        ASSERT_NE(def, nullptr);
        // Both models come from the same definition and session and differ only in the switch
        // below, so a difference between them comes from the way they refresh.
        byJournal = std::make_shared<KrTreeModel>(p.SharedModel(), *def, p.Session());
        inFull = std::make_shared<KrTreeModel>(p.SharedModel(), *def, p.Session());
        inFull->SetRefreshByJournal(false);
        // These pools are what Pick draws from. They start filled and only grow: ids of deleted
        // links and hidden objects stay in, so later changes also hit things that are gone and
        // fail.
        assemblies = {frame, wheel, hub};
        parts = {tube, spoke, bolt};
        documents = {tubeDrawing, tubeSpec, bikeDrawing, manual};
        links = {frameLink, wheelLink, boltLink, tubeLink, tubeDrawingLink, tubeSpecLink};
    }

    // Both trees read everything there is below the nodes read so far.
    void ReadAll(KrNodeHandle h = 0) {
        std::vector<KrNodeHandle> a, b;
        const HRESULT ha = byJournal->Children(h, a), hb = inFull->Children(h, b);
        ASSERT_EQ(ha, hb);
        ASSERT_EQ(a, b);
        // Depth first and in the order just found equal, so both trees meet new nodes in the same
        // sequence and can number them alike.
        for (KrNodeHandle child : a) ReadAll(child);
    }

    void ExpectSame(const char* after) {
        SCOPED_TRACE(after);
        // Handles are walked from 0 up to the first one that neither tree knows. A handle known to
        // just one tree ends the comparison at the assertion, before the null pointer would be
        // read.
        for (KrNodeHandle h = 0;; ++h) {
            const KrTreeModel::Node* a = byJournal->Find(h);
            const KrTreeModel::Node* b = inFull->Find(h);
            ASSERT_EQ(a == nullptr, b == nullptr) << "node " << h;
            if (a == nullptr) break;
            EXPECT_TRUE(a->entry == b->entry) << "node " << h;
            EXPECT_EQ(a->parent, b->parent) << "node " << h;
            EXPECT_EQ(a->inTree, b->inTree) << "node " << h;
            EXPECT_EQ(a->loaded, b->loaded) << "node " << h;
            EXPECT_EQ(a->expanded, b->expanded) << "node " << h;
            EXPECT_EQ(a->children, b->children) << "node " << h;
            EXPECT_EQ(a->display, b->display) << "node " << h;
        }
        EXPECT_EQ(byJournal->Selection(), inFull->Selection());
    }

    template <class T>
    T Pick(const std::vector<T>& from) {
        // The vector must not be empty: size() - 1 would wrap round to the largest size_t. Use
        // therefore tests shown before it picks.
        return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(rng)];
    }
    // Gives 0 to n - 1, so n must be at least 1; Below(3) == 0 holds about one time in three.
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

    // Puts the child under the bike one time in three, otherwise under a random assembly. Nothing
    // here keeps an assembly from being picked as its own child; the store's answer decides.
    kr::store::NewLink StructureLink(Id child) {
        const bool top = Below(3) == 0;
        kr::store::NewLink link;
        link.linkClass = top ? L"TopAssemblyInProd" : L"AssemblyStructure";
        link.a = top ? bike : Pick(assemblies);
        link.roleA = top ? L"ProductWithAssemblies" : L"AssemblyWithComponents";
        link.b = child;
        link.roleB = top ? L"AssemblyInProduct" : L"ComponentInAssembly";
        // One link in four gets an explicit order, from -2 to 3. The range is small, so equal
        // orders turn up among siblings.
        if (Below(4) == 0) link.order = Below(6) - 2;
        return link;
    }

    // The document is drawn from the whole pool whatever the link class, so the same document can
    // hang below several owners.
    kr::store::NewLink DocumentLink() {
        kr::store::NewLink link;
        const bool drawing = Below(2) == 0;
        link.linkClass = drawing ? L"PartDrawing" : L"ProductDocument";
        link.a = drawing ? Pick(parts) : (Below(2) == 0 ? bike : Pick(parts));
        link.roleA = drawing ? L"PartWithDrawings" : L"ProductWithDocuments";
        link.b = Pick(documents);
        link.roleB = drawing ? L"DrawingInPart" : L"DocumentInProduct";
        return link;
    }

    Id AnyComponent() { return Below(2) == 0 ? Pick(assemblies) : Pick(parts); }

    // One change of the structure; whether it fails does not matter.
    void Change() {
        kr::store::Database& db = Db();
        switch (Below(10)) {
            case 0: {
                const bool assembly = Below(2) == 0;
                kr::store::Property name{L"Name", kr::store::Value(assembly ? L"New assembly" : L"New part")};
                auto id = db.CreateObject(assembly ? L"Assembly" : L"Part", std::span(&name, 1));
                if (!id) break;
                (assembly ? assemblies : parts).push_back(*id);
                // The object is in its pool already, so if this link fails a later change can
                // still place it.
                if (auto link = db.CreateLink(StructureLink(*id))) links.push_back(*link);
                break;
            }
            case 1:
                if (auto link = db.CreateLink(Below(3) == 0 ? DocumentLink() : StructureLink(AnyComponent())))
                    links.push_back(*link);
                break;
            case 2: {
                std::vector<kr::store::NewLink> batch;
                kr::store::NewLink first = StructureLink(AnyComponent());
                // Makes one to three links: Below(3) = 2 runs the loop for i = 2, 1, 0. They share
                // parent, class and order and differ only in the child.
                for (int i = Below(3); i >= 0; --i) {
                    batch.push_back(first);
                    batch.back().b = AnyComponent();
                }
                if (auto made = db.CreateLinks(batch)) links.insert(links.end(), made->begin(), made->end());
                break;
            }
            case 3:
                (void)db.DeleteLink(Pick(links));
                break;
            case 4:
                (void)db.Relink(Pick(links), Below(4) == 0 ? kr::store::End::B : kr::store::End::A,
                                Below(4) == 0 ? bike : AnyComponent());
                break;
            case 5:
                (void)db.SetLinkOrder(Pick(links), Below(8) - 3);
                break;
            case 6: {
                // The copy goes down AssemblyStructure links and makes new children there; over
                // other links it refers to the same objects as the original.
                kr::store::CopyOptions options;
                options.structure = [](const kr::store::LinkRecord& link) {
                    return kr::store::SameName(link.linkClass, L"AssemblyStructure") ? kr::store::CopyStep::CopyChild
                                                                                     : kr::store::CopyStep::LinkToSame;
                };
                // The child is kNoId because the copy's root has no id until CopyObject has made
                // it.
                options.placeLink = StructureLink(kNoId);
                if (auto copy = db.CopyObject(Pick(assemblies), options)) {
                    assemblies.push_back(copy->root);
                    links.push_back(copy->placeLink);
                }
                break;
            }
            case 7:
                // Hiding and restoring end the journal: now and then.
                if (Below(4) != 0) {
                    if (auto link = db.CreateLink(StructureLink(AnyComponent()))) links.push_back(*link);
                } else if (Below(2) == 0) {
                    if (auto entry = db.DeleteToRecycleBin(AnyComponent())) recycled.push_back(*entry);
                } else if (!recycled.empty()) {
                    (void)db.Restore(recycled.back());
                    // The entry is dropped whether or not the restore worked, so each one is tried
                    // once.
                    recycled.pop_back();
                }
                break;
            case 8:
                if (auto link = db.CreateLink(DocumentLink())) links.push_back(*link);
                break;
            case 9:
                (void)db.DeleteLink(Pick(links));
                if (auto link = db.CreateLink(StructureLink(AnyComponent()))) links.push_back(*link);
                break;
        }
    }

    // What the client does with its trees after a change, the same in both.
    void Use() {
        std::vector<KrNodeHandle> shown;
        // The journal tree alone supplies the handles, which serve both trees because ExpectSame
        // holds them equal. Find also knows nodes that have left the tree; FindInTree filters
        // those out.
        for (KrNodeHandle h = 1; byJournal->Find(h) != nullptr; ++h)
            if (byJournal->FindInTree(h) != nullptr) shown.push_back(h);
        switch (Below(6)) {
            case 0:
            case 1:
            case 2:
                if (!shown.empty()) {
                    const KrNodeHandle h = Pick(shown);
                    EXPECT_EQ(byJournal->Refresh(h), inFull->Refresh(h));
                }
                break;
            case 3: {
                std::vector<Id> objects = assemblies;
                objects.push_back(bike);
                objects.insert(objects.end(), parts.begin(), parts.end());
                // The object may be in the tree several times or not at all; both trees must give
                // the same answer either way.
                const Id object = Pick(objects);
                EXPECT_EQ(byJournal->RefreshBelow(object), inFull->RefreshBelow(object));
                break;
            }
            case 4:
                if (!shown.empty()) {
                    const KrNodeHandle h = Pick(shown);
                    const bool expand = Below(3) != 0;
                    EXPECT_EQ(byJournal->Expand(h, expand), inFull->Expand(h, expand));
                }
                break;
            case 5:
                if (!shown.empty()) {
                    const KrNodeHandle h = Pick(shown);
                    const bool select = Below(3) != 0;
                    EXPECT_EQ(byJournal->Select(h, select), inFull->Select(h, select));
                }
                break;
        }
    }

    std::shared_ptr<KrTreeModel> byJournal, inFull;
    std::vector<Id> assemblies, parts, documents, links, recycled;
    std::mt19937 rng;
};

TEST_F(TreeRefresh, FollowsChangesRollbacksAndFailedChangesAsAFullReadingDoes) {
    // Only the generator is seeded anew. Database, pools and trees carry over, so seed 5 starts
    // from what seeds 1 to 4 left, and cannot be repeated without them.
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        rng.seed(seed);
        for (int step = 0; step < 150; ++step) {
            ReadAll();
            switch (Below(8)) {
                case 0: {
                    // Changes inside a transaction, seen by the trees half way, kept or undone.
                    kr::store::Transaction tx(Db());
                    ASSERT_TRUE(tx.status().ok());
                    for (int i = Below(4); i >= 0; --i) {
                        Change();
                        if (Below(2) == 0) Use();
                    }
                    // One time in four there is no commit, and tx undoes the changes as it leaves
                    // this block. That happens before the Use and ExpectSame below, so the trees
                    // must then drop what they saw half way.
                    if (Below(4) != 0) {
                        ASSERT_TRUE(tx.Commit().ok());
                    }
                    break;
                }
                case 1: {
                    // A statement fails half way through a change.
                    int countdown = 1 + Below(8);
                    // With countdown 3 the callback answers false, false, true, and false ever
                    // after, so one statement fails at most. A change with fewer statements passes
                    // untouched.
                    Db().SetFault([&] { return --countdown == 0; });
                    Change();
                    // The callback refers to the local countdown, so it has to go before this
                    // block ends.
                    Db().SetFault({});
                    break;
                }
                default:
                    Change();
                    break;
            }
            for (int i = Below(3); i >= 0; --i) Use();
            ExpectSame("after a step");
            // A failed ASSERT in ReadAll or ExpectSame leaves only that helper; this check is what
            // ends the test.
            if (HasFailure()) return;
        }
        // In the end a refresh of every node shows what a full reading of each shows.
        for (KrNodeHandle h = 1; byJournal->Find(h) != nullptr; ++h)
            if (byJournal->FindInTree(h) != nullptr) {
                EXPECT_EQ(byJournal->Refresh(h), inFull->Refresh(h));
            }
        ExpectSame("after refreshing everything");
    }
}

TEST_F(TreeRefresh, JournalCoversOnlyWhatItCanTell) {
    kr::store::Database& db = Db();
    const std::uint64_t start = db.ChangeCount();
    // An empty list means that nothing changed since the mark; no list at all, as further down,
    // means that the journal no longer reaches back to it.
    ASSERT_TRUE(db.LinkChangesSince(start));
    EXPECT_TRUE(db.LinkChangesSince(start)->empty());
    const Id seat = Object(L"Assembly", L"Seat");
    const Id seatLink = Link(L"TopAssemblyInProd", bike, seat, L"ProductWithAssemblies", L"AssemblyInProduct");
    auto changes = db.LinkChangesSince(start);
    ASSERT_TRUE(changes);
    // Creating the seat leaves no note, as only links are recorded; the one entry is its link to
    // the bike.
    ASSERT_EQ(changes->size(), 1u);
    EXPECT_TRUE((*changes)[0].added);
    EXPECT_EQ((*changes)[0].link, seatLink);
    EXPECT_EQ((*changes)[0].a, bike);
    EXPECT_EQ((*changes)[0].b, seat);

    // A failed change takes its notes back, wherever it fails; the journal still covers what came
    // before.
    kr::store::NewLink two{L"AssemblyStructure", seat, L"AssemblyWithComponents", bolt, L"ComponentInAssembly"};
    std::vector<kr::store::NewLink> batch{two, two};
    batch[1].b = spoke;
    bool made = false;
    // Fails the first statement, then the second, and so on, until countdown outlasts the
    // statements and the batch goes through. The limit of 100 keeps the loop finite.
    for (int failAt = 1; !made && failAt < 100; ++failAt) {
        const std::uint64_t before = db.ChangeCount();
        int countdown = failAt;
        db.SetFault([&] { return --countdown == 0; });
        made = db.CreateLinks(batch).ok();
        db.SetFault({});
        auto since = db.LinkChangesSince(before);
        ASSERT_TRUE(since) << "failing statement " << failAt;
        EXPECT_EQ(since->size(), made ? 2u : 0u) << "failing statement " << failAt;
        // Counted from start, the seat's own link comes on top: 1 after a failed batch, 1 + 2 = 3
        // after the good one.
        EXPECT_EQ(db.LinkChangesSince(start)->size(), made ? 3u : 1u) << "failing statement " << failAt;
    }
    EXPECT_TRUE(made);

    // A rollback, and a change the journal cannot tell (a hidden object), end what it covers.
    {
        // There is no commit, so the link is rolled back at the closing brace.
        kr::store::Transaction tx(db);
        Link(L"AssemblyStructure", seat, bolt, L"AssemblyWithComponents", L"ComponentInAssembly");
    }
    EXPECT_FALSE(db.LinkChangesSince(start));
    const std::uint64_t afterRollback = db.ChangeCount();
    ASSERT_TRUE(db.LinkChangesSince(afterRollback));
    ASSERT_TRUE(db.DeleteToRecycleBin(seat, seatLink));
    EXPECT_FALSE(db.LinkChangesSince(afterRollback));
    ASSERT_TRUE(db.LinkChangesSince(db.ChangeCount()));

    // A bounded journal: past its limit the older changes go, the recent ones stay.
    const std::uint64_t beforeMany = db.ChangeCount();
    kr::store::Transaction tx(db);
    // The orders run 0 to 6 over and over, so each call changes the value the one before it set.
    // At two notes a call this makes about 80,000, and the last order is 39,999 % 7 = 1, which
    // leaves the 3 below a real change.
    for (int i = 0; i < 40'000; ++i) ASSERT_TRUE(db.SetLinkOrder(boltLink, i % 7));
    const std::uint64_t recent = db.ChangeCount();
    ASSERT_TRUE(db.SetLinkOrder(boltLink, 3));
    EXPECT_FALSE(db.LinkChangesSince(beforeMany));
    ASSERT_TRUE(db.LinkChangesSince(recent));
    EXPECT_EQ(db.LinkChangesSince(recent)->size(), 2u);  // the order's link removed and added again
}

}  // namespace
}  // namespace views_test
