// Transactions of the product database: what stays after commit, rollback, nesting and failures.
#include <gtest/gtest.h>

#include <tuple>

#include "tests/host/plm/store/StoreTesting.h"

namespace kr::store {
namespace {

using testing::MemoryDatabase;
using testing::Need;

// Everything a change can touch: objects, properties, links, their order and the recycle bin.
struct Snapshot {
    std::int64_t objects = 0, links = 0;
    std::size_t recycled = 0;
    std::vector<Property> rootProperties;
    std::vector<LinkRecord> rootChildren;
    bool operator==(const Snapshot& o) const {
        if (objects != o.objects || links != o.links || recycled != o.recycled ||
            rootProperties != o.rootProperties || rootChildren.size() != o.rootChildren.size())
            return false;
        for (std::size_t i = 0; i < rootChildren.size(); ++i)
            if (rootChildren[i].id != o.rootChildren[i].id || rootChildren[i].b != o.rootChildren[i].b ||
                rootChildren[i].order != o.rootChildren[i].order)
                return false;
        return true;
    }
};

Snapshot Take(const Database& db, Id root) {
    return {Need(db.CountObjects()), Need(db.CountLinks()), Need(db.RecycleBin()).size(),
            Need(db.GetProperties(root)), Need(db.ChildLinks(root))};
}

class TransactionTest : public ::testing::Test {
protected:
    void SetUp() override {
        root =
            Need(db.CreateObject(L"Assembly", std::vector<Property>{{L"Name", L"Frame"}, {L"Weight", 2.5}}));
        child = Need(db.CreateObject(L"Part"));
        link = Need(db.CreateLink({L"AssemblyStructure", root, L"Parent", child, L"Child"}));
    }

    // A bit of every kind of change.
    void ChangeEverything() {
        const Id extra = Need(db.CreateObject(L"Part"));
        Need(db.CreateLink({L"AssemblyStructure", root, L"Parent", extra, L"Child"}));
        KR_ASSERT_OK(db.SetProperty(root, L"Name", L"Changed"));
        KR_ASSERT_OK(db.DeleteProperty(root, L"Weight"));
        KR_ASSERT_OK(db.SetLinkOrder(link, 99));
        Need(db.DeleteToRecycleBin(child, link));
    }

    Database db = MemoryDatabase();
    Id root = 0, child = 0, link = 0;
};

TEST_F(TransactionTest, DestroyedWithoutCommitLeavesNothing) {
    const Snapshot before = Take(db, root);
    const auto countBefore = db.ChangeCount();
    {
        Transaction tx(db);
        KR_ASSERT_OK(tx.status());
        ChangeEverything();
        EXPECT_FALSE(Take(db, root) == before);
    }
    EXPECT_EQ(db.TransactionDepth(), 0);
    EXPECT_TRUE(Take(db, root) == before);
    // Views that looked during the transaction must refresh again.
    EXPECT_GT(db.ChangeCount(), countBefore + 1);
}

TEST_F(TransactionTest, CommittedChangesStay) {
    Snapshot expected;
    {
        Transaction tx(db);
        ChangeEverything();
        expected = Take(db, root);
        KR_ASSERT_OK(tx.Commit());
        EXPECT_FALSE(tx.active());
    }
    EXPECT_TRUE(Take(db, root) == expected);
}

TEST_F(TransactionTest, NestedLevelsKeepOnlyWhatEveryLevelAroundThemCommitted) {
    for (bool commitOuter : {false, true}) {
        SCOPED_TRACE(commitOuter ? "outer committed" : "outer rolled back");
        Database fresh = MemoryDatabase();
        Id outerObject = 0, rolledBack = 0, committedInner = 0;
        {
            Transaction outer(fresh);
            outerObject = Need(fresh.CreateObject(L"Part"));
            {
                Transaction inner(fresh);
                EXPECT_EQ(fresh.TransactionDepth(), 2);
                rolledBack = Need(fresh.CreateObject(L"Part"));
                KR_ASSERT_OK(inner.Rollback());
            }
            EXPECT_TRUE(fresh.Exists(outerObject)) << "an inner rollback ends only the inner level";
            {
                Transaction inner(fresh);
                committedInner = Need(fresh.CreateObject(L"Part"));
                KR_ASSERT_OK(inner.Commit());
            }
            if (commitOuter) {
                KR_ASSERT_OK(outer.Commit());
            }
        }
        EXPECT_EQ(fresh.Exists(outerObject), commitOuter);
        EXPECT_FALSE(fresh.Exists(rolledBack));
        EXPECT_EQ(fresh.Exists(committedInner), commitOuter);
    }
}

TEST_F(TransactionTest, EndingLevelsOutOfOrderIsRefused) {
    EXPECT_EQ(db.Commit().code(), Code::TransactionState);
    EXPECT_EQ(db.Rollback().code(), Code::TransactionState);

    Transaction outer(db);
    Id inside = 0;
    {
        Transaction inner(db);
        inside = Need(db.CreateObject(L"Part"));
        EXPECT_EQ(outer.Commit().code(), Code::TransactionState);
        EXPECT_EQ(outer.Rollback().code(), Code::TransactionState);
        EXPECT_TRUE(db.Exists(inside)) << "a refused end changes nothing";
        KR_EXPECT_OK(inner.Commit());
        EXPECT_EQ(inner.Commit().code(), Code::TransactionState);
    }
    KR_EXPECT_OK(outer.Commit());
    EXPECT_EQ(outer.Rollback().code(), Code::TransactionState);
    EXPECT_TRUE(db.Exists(inside));
}

TEST_F(TransactionTest, OuterLevelDestroyedFirstEndsTheInnerOneToo) {
    auto outer = std::make_unique<Transaction>(db);
    Transaction inner(db);
    const Id inside = Need(db.CreateObject(L"Part"));
    outer.reset();
    EXPECT_EQ(db.TransactionDepth(), 0);
    EXPECT_FALSE(inner.active());
    EXPECT_EQ(inner.Commit().code(), Code::TransactionState);
    EXPECT_FALSE(db.Exists(inside));
}

TEST_F(TransactionTest, FailedOperationChangesNothingAndKeepsTheTransaction) {
    Transaction tx(db);
    const Id kept = Need(db.CreateObject(L"Part"));
    // The second property cannot be stored, so neither is.
    const std::vector<Property> properties{{L"Name", L"first"}, {L"*CLASS_NAME_REPLACE", L"Document"}};
    EXPECT_EQ(db.SetProperties(kept, properties).code(), Code::InvalidArgument);
    EXPECT_EQ(db.GetProperty(kept, L"Name").code(), Code::NoProperty);
    EXPECT_EQ(db.CreateLink({L"AssemblyStructure", root, L"Parent", 4242, L"Child"}).code(), Code::NotFound);
    // Failures half way through: the object or link was already written when its second
    // property was refused.
    const auto objectsBefore = Need(db.CountObjects());
    NewObject half;
    half.className = L"Part";
    half.properties = properties;
    EXPECT_EQ(db.CreateObject(half).code(), Code::InvalidArgument);
    EXPECT_EQ(Need(db.CountObjects()), objectsBefore);
    NewLink halfLink{L"AssemblyStructure", root, L"Parent", kept, L"Child"};
    halfLink.attributes = properties;
    EXPECT_EQ(db.CreateLink(halfLink).code(), Code::InvalidArgument);
    EXPECT_EQ(Need(db.ChildLinks(root)).size(), 1u);
    EXPECT_EQ(db.Relink(link, End::A, child).code(), Code::Cycle);
    KR_ASSERT_OK(tx.Commit());
    EXPECT_TRUE(db.Exists(kept));
    EXPECT_EQ(Need(db.CountLinks()), 1);
    EXPECT_EQ(Need(db.GetLink(link)).a, root);
}

// A link deleted inside a transaction keeps no savepoint: when its attributes cannot go after
// it, the link is stored again as it was, with its identity, order and attributes, and the
// transaction goes on.
TEST_F(TransactionTest, ALinkDeletionFailingHalfWayInsideATransactionLeavesTheLinkAsItWas) {
    NewLink made{L"AssemblyStructure", root, L"Parent", Need(db.CreateObject(L"Part")), L"Child"};
    made.attributes = {{L"AssemblyQuantity", Value(3)}, {L"Note", L"kept"}};
    const Id other = Need(db.CreateLink(made));
    Transaction tx(db);
    const Snapshot before = Take(db, root);
    const LinkRecord record = Need(db.GetLink(other));
    const auto attributes = Need(db.GetProperties(other));
    int statements = 0;
    for (int failAt = 1;; ++failAt) {
        int seen = 0;
        db.SetFault([&] { return ++seen == failAt; });
        const Status deleted = db.DeleteLink(other);
        db.SetFault({});
        if (deleted) break;
        statements = failAt;
        EXPECT_EQ(Take(db, root), before) << "failing statement " << failAt;
        const LinkRecord again = Need(db.GetLink(other));
        EXPECT_EQ(std::tie(again.linkClass, again.a, again.roleA, again.b, again.roleB, again.order),
                  std::tie(record.linkClass, record.a, record.roleA, record.b, record.roleB, record.order));
        EXPECT_EQ(Need(db.GetProperties(other)), attributes) << "failing statement " << failAt;
    }
    EXPECT_GT(statements, 1);
    EXPECT_EQ(db.GetLink(other).code(), Code::NotFound);
    KR_ASSERT_OK(tx.Commit());
    EXPECT_EQ(db.GetLink(other).code(), Code::NotFound);
    EXPECT_EQ(Need(db.ChildLinks(root)).size(), 1u);
}

// A copy whose caller rolls its level back on failure keeps no savepoint: what a failed copy
// left is never committed, the level refuses further changes until it is rolled back, and the
// rollback takes everything back.
TEST_F(TransactionTest, ACopyThatLeavesItsFailureToTheLevelCannotBeCommittedHalfDone) {
    CopyOptions options;
    options.levelUndoesFailure = true;
    options.placeLink = NewLink{L"AssemblyStructure", root, L"Parent", kNoId, L"Child"};
    const Snapshot before = Take(db, root);
    int statements = 0;
    for (int failAt = 1;; ++failAt) {
        Transaction tx(db);
        KR_ASSERT_OK(tx.status());
        int seen = 0;
        db.SetFault([&] { return ++seen == failAt; });
        auto copied = db.CopyObject(child, options);
        db.SetFault({});
        if (copied) {
            KR_ASSERT_OK(tx.Rollback());
            break;
        }
        statements = failAt;
        if (Need(db.CountObjects()) != before.objects) {
            EXPECT_FALSE(tx.Commit()) << "failing statement " << failAt;
            EXPECT_FALSE(db.CreateObject(L"Part")) << "failing statement " << failAt;
        }
        KR_ASSERT_OK(tx.Rollback());
        EXPECT_EQ(Take(db, root), before) << "failing statement " << failAt;
    }
    EXPECT_GT(statements, 2);
    // Refused only until the level is gone.
    KR_EXPECT_OK(db.CreateObject(L"Part"));
    // Outside a transaction a copy is one change of its own whatever it was told.
    for (int failAt = 1;; ++failAt) {
        const Snapshot now = Take(db, root);
        int seen = 0;
        db.SetFault([&] { return ++seen == failAt; });
        auto copied = db.CopyObject(child, options);
        db.SetFault({});
        if (copied) break;
        EXPECT_EQ(Take(db, root), now) << "failing statement " << failAt;
    }
}

// Inside a transaction the store remembers which objects are live; every way an object can leave
// or come back within the transaction must still be seen by the next check.
TEST_F(TransactionTest, ObjectsCheckedInATransactionFollowEveryChangeOfTheirState) {
    Transaction tx(db);
    KR_ASSERT_OK(tx.status());
    const Id other = Need(db.CreateObject(L"Part"));
    auto linkTo = [&](Id b) { return db.CreateLink({L"AssemblyStructure", root, L"Parent", b, L"Child"}); };
    KR_ASSERT_OK(db.LiveObject(child));
    KR_ASSERT_OK(db.LiveObject(other));

    // Deleted and restored inside the transaction.
    const Id entry = Need(db.DeleteToRecycleBin(child, link));
    EXPECT_EQ(db.LiveObject(child).code(), Code::NotFound);
    EXPECT_EQ(linkTo(child).code(), Code::NotFound);
    KR_ASSERT_OK(db.Restore(entry));
    KR_EXPECT_OK(db.LiveObject(child));

    // Deleted in a level that is rolled back: live again.
    {
        Transaction inner(db);
        KR_ASSERT_OK(inner.status());
        Need(db.DeleteToRecycleBin(child, link));
        EXPECT_EQ(db.LiveObject(child).code(), Code::NotFound);
    }
    KR_EXPECT_OK(db.LiveObject(child));
    KR_EXPECT_OK(linkTo(child));

    // A deletion that fails half way leaves the object live.
    int statements = 0;
    for (int failAt = 1;; ++failAt) {
        int seen = 0;
        db.SetFault([&] { return ++seen == failAt; });
        auto deleted = db.DeleteToRecycleBin(other);
        db.SetFault({});
        if (deleted) break;
        KR_EXPECT_OK(db.LiveObject(other)) << "failing statement " << failAt;
        statements = failAt;
    }
    EXPECT_GT(statements, 1);
    EXPECT_EQ(db.LiveObject(other).code(), Code::NotFound);

    // Erased for good.
    const Id erased = Need(db.CreateObject(L"Part"));
    KR_ASSERT_OK(db.LiveObject(erased));
    KR_ASSERT_OK(db.EraseObject(erased));
    EXPECT_EQ(linkTo(erased).code(), Code::NotFound);
    KR_ASSERT_OK(tx.Rollback());

    // After the transaction the rolled-back object is unknown again.
    EXPECT_EQ(db.LiveObject(other).code(), Code::NotFound);
    KR_EXPECT_OK(db.LiveObject(child));
}

TEST(TransactionFileTest, OnlyCommittedWorkSurvivesClosing) {
    testing::TempFolder folder;
    const std::string path = folder.File("product.db");
    Id committed = 0, open = 0;
    {
        Database db = Need(Database::Open(path));
        committed = Need(db.CreateObject(L"Part", std::vector<Property>{{L"Name", L"kept"}}));
        KR_ASSERT_OK(db.Begin());
        open = Need(db.CreateObject(L"Part"));
        // Closed with the transaction still open.
    }
    Database db = Need(Database::Open(path));
    EXPECT_EQ(Need(db.GetProperty(committed, L"Name")), Value(L"kept"));
    EXPECT_FALSE(db.Exists(open));
    // The identity of the lost object is not handed out again for something else.
    EXPECT_GT(Need(db.CreateObject(L"Part")), committed);
}

TEST(TransactionFileTest, IdentitiesOfATransactionAreCountedInTheFileAcrossRolledBackLevels) {
    testing::TempFolder folder;
    const std::string path = folder.File("product.db");
    std::vector<Id> kept;
    {
        Database db = Need(Database::Open(path));
        KR_ASSERT_OK(db.Begin());
        kept.push_back(Need(db.CreateObject(L"Part")));
        kept.push_back(Need(db.CreateObject(L"Part")));
        KR_ASSERT_OK(db.Begin());
        const Id undone = Need(db.CreateObject(L"Part"));
        KR_ASSERT_OK(db.Rollback());
        // A failed change rolls its own part back too.
        EXPECT_EQ(db.CreateLink({L"AssemblyStructure", kept[0], L"P", 999, L"C"}).code(), Code::NotFound);
        kept.push_back(Need(db.CreateObject(L"Part")));
        EXPECT_GT(kept.back(), undone);
        KR_ASSERT_OK(db.Commit());
    }
    // Another session of the file goes on after every identity stored.
    Database db = Need(Database::Open(path));
    for (Id id : kept) EXPECT_TRUE(db.Exists(id));
    const Id next = Need(db.CreateObject(L"Part"));
    for (Id id : kept) EXPECT_GT(next, id);
}

TEST(TransactionFileTest, IdentitiesOfChangesThatMakeSeveralRowsAreCountedInTheFile) {
    testing::TempFolder folder;
    const std::string path = folder.File("product.db");
    std::vector<Id> kept;
    {
        Database db = Need(Database::Open(path));
        const Id assembly = Need(db.CreateObject(L"Assembly"));
        const Id part = Need(db.CreateObject(L"Part"));
        kept = {assembly, part};
        // Outside a transaction and inside one: a copy with the link to its place, links made
        // together, and such a batch that fails half way.
        CopyOptions placed;
        placed.placeLink = NewLink{L"AssemblyStructure", assembly, L"P", kNoId, L"C"};
        const CopyResult copy = Need(db.CopyObject(part, placed));
        kept.insert(kept.end(), {copy.root, copy.placeLink});
        const NewLink again{L"AssemblyStructure", assembly, L"P", part, L"C"};
        const NewLink gone{L"AssemblyStructure", assembly, L"P", 999, L"C"};
        EXPECT_EQ(db.CreateLinks(std::vector<NewLink>{again, gone}).code(), Code::NotFound);
        KR_ASSERT_OK(db.Begin());
        for (Id id : Need(db.CreateLinks(std::vector<NewLink>{again, again}))) kept.push_back(id);
        const CopyResult inside = Need(db.CopyObject(part, placed));
        kept.insert(kept.end(), {inside.root, inside.placeLink});
        KR_ASSERT_OK(db.Commit());
        EXPECT_EQ(Need(db.ChildLinks(assembly)).size(), 4u);
    }
    Database db = Need(Database::Open(path));
    const Id next = Need(db.CreateObject(L"Part"));
    for (Id id : kept) EXPECT_GT(next, id);
}

TEST(TransactionFileTest, ACommitThatCannotCountItsIdentitiesStaysOpenAndCountsThemWhenItCommits) {
    testing::TempFolder folder;
    const std::string path = folder.File("product.db");
    std::vector<Id> kept;
    {
        Database db = Need(Database::Open(path));
        KR_ASSERT_OK(db.Begin());
        kept.push_back(Need(db.CreateObject(L"Part")));
        KR_ASSERT_OK(db.Begin());
        kept.push_back(Need(db.CreateObject(L"Part")));
        KR_ASSERT_OK(db.Commit());
        // The commit's first statement (after its own check) is the writing of the counter.
        int calls = 0;
        db.SetFault([&] { return ++calls == 2; });
        EXPECT_EQ(db.Commit().code(), Code::Database);
        db.SetFault(nullptr);
        EXPECT_EQ(db.TransactionDepth(), 1);
        kept.push_back(Need(db.CreateObject(L"Part")));
        KR_ASSERT_OK(db.Commit());
    }
    Database db = Need(Database::Open(path));
    for (Id id : kept) EXPECT_TRUE(db.Exists(id));
    const Id next = Need(db.CreateObject(L"Part"));
    for (Id id : kept) EXPECT_GT(next, id);
}

TEST(TransactionFileTest, AFileThatIsNoProductDatabaseIsRefused) {
    testing::TempFolder folder;
    const std::string path = folder.File("notes.txt");
    {
        std::FILE* f = std::fopen(path.c_str(), "w");
        std::fputs("these are not the tables you are looking for\n", f);
        std::fclose(f);
    }
    auto db = Database::Open(path);
    ASSERT_FALSE(db);
    EXPECT_EQ(db.code(), Code::Unsupported);
    EXPECT_NE(db.status().message().find(path), std::string::npos) << db.status().message();

    auto missingFolder = Database::Open(folder.File("no/such/folder/x.db"));
    EXPECT_EQ(missingFolder.code(), Code::Io);
}

}  // namespace
}  // namespace kr::store
