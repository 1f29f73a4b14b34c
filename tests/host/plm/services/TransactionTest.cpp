// Transactions: what is committed stays, a transaction released without Commit leaves nothing,
// and transactions end in the order they began.
#include <ObjectModelAccess.h>
#include <gtest/gtest.h>

#include "host/headless/Platform.h"
#include "support/World.h"

namespace {

// Each test changes the sample part through the object model and then reads it back, so that the
// effect of a commit, a rollback or a release is seen from outside the transaction object.
class TransactionTest : public ::testing::Test {
protected:
    KrTestWorld world;
    KrTestWorld::Product p = world.MakeProduct();

    std::wstring NameOfPart() const {
        CComVariant name;
        EXPECT_EQ(COtlObjectRef(world.Object(p.part)).GetPropertyValue(L"Name", name), S_OK);
        // A null string is turned into an empty one, because a std::wstring cannot be built from a
        // null pointer.
        return name.bstrVal ? name.bstrVal : L"";
    }
    void Rename(const wchar_t* name) {
        EXPECT_EQ(COtlObjectRef(world.Object(p.part)).SetPropertyValue(L"Name", CComVariant(name)), S_OK);
    }
};

TEST_F(TransactionTest, CommittedChangesStay) {
    CCslTransactionRef transaction(0, nullptr);
    // Prepare comes before Begin here, but it is not required: the rollback test below begins
    // without it.
    ASSERT_EQ(transaction.Prepare(nullptr), S_OK);
    ASSERT_EQ(transaction.Begin(), S_OK);
    Rename(L"Renamed");
    ASSERT_EQ(transaction.Commit(), S_OK);
    EXPECT_EQ(NameOfPart(), L"Renamed");
    EXPECT_EQ(transaction.Commit(), E_UNEXPECTED) << "committed already";
}

TEST_F(TransactionTest, ReleasingABegunTransactionWithoutCommitLeavesNothing) {
    // Counted before the transaction so that objects made inside it, and not only the changed
    // name, are shown to be gone.
    const auto objectsBefore = world.Db().CountObjects().value();
    {
        CCslTransactionRef transaction(0, nullptr);
        ASSERT_EQ(transaction.Prepare(nullptr), S_OK);
        ASSERT_EQ(transaction.Begin(), S_OK);
        Rename(L"Lost");
        world.Make(L"Part", L"Lost part");
        world.Link(L"PartDrawing", p.part, world.Make(L"drawing", L"Lost drawing"));
    }
    EXPECT_EQ(NameOfPart(), L"Bracket");
    EXPECT_EQ(world.Db().CountObjects().value(), objectsBefore);
    // Depth 0 shows that the release has also ended the transaction, so later work is not caught
    // inside it.
    EXPECT_EQ(world.Db().TransactionDepth(), 0);
}

TEST_F(TransactionTest, RollbackUndoesAndEndsTheTransaction) {
    CCslTransactionRef transaction(0, nullptr);
    ASSERT_EQ(transaction.Begin(), S_OK);
    Rename(L"Undone");
    ASSERT_EQ(transaction.Rollback(), S_OK);
    EXPECT_EQ(NameOfPart(), L"Bracket");
    // The first Rollback ended the transaction, so there is nothing left to undo and a second call
    // is refused.
    EXPECT_EQ(transaction.Rollback(), E_UNEXPECTED);
}

TEST_F(TransactionTest, TransactionsEndInsideOut) {
    CCslTransactionRef outer(0, nullptr);
    ASSERT_EQ(outer.Begin(), S_OK);
    EXPECT_EQ(outer.Begin(), E_UNEXPECTED) << "begun already";
    {
        // Nesting takes a second reference; the refused call above shows that one reference holds
        // at most one open transaction.
        CCslTransactionRef inner(0, nullptr);
        ASSERT_EQ(inner.Begin(), S_OK);
        Rename(L"Inner");
        // The refused Commit does no harm to outer: it stays open and commits below, once the
        // inner ones have ended.
        EXPECT_EQ(outer.Commit(), E_UNEXPECTED) << "the inner transaction is still open";
        ASSERT_EQ(inner.Commit(), S_OK);
    }
    {
        CCslTransactionRef dropped(0, nullptr);
        ASSERT_EQ(dropped.Begin(), S_OK);
        // Dropping this transaction undoes its own part only. The name committed by inner before
        // it survives in outer.
        world.Make(L"Part", L"Dropped");
    }
    ASSERT_EQ(outer.Commit(), S_OK);
    EXPECT_EQ(NameOfPart(), L"Inner");
    EXPECT_TRUE(world.Db().FindObjects(L"Name", kr::store::Value(L"Dropped")).value().empty());
}

TEST_F(TransactionTest, NothingBeginsWithoutADatabase) {
    CCslTransactionRef transaction(0, nullptr);
    ASSERT_EQ(transaction.Begin(), S_OK);
    KrCurrentPlatform().Close();  // the session ends under it: the database rolled it back
    EXPECT_EQ(transaction.Commit(), E_UNEXPECTED);
    // A fresh reference is tried as well, to show that the refusal comes from the closed platform
    // and not from the state of the old transaction.
    CCslTransactionRef later(0, nullptr);
    EXPECT_EQ(later.Begin(), E_UNEXPECTED);
}

}  // namespace
