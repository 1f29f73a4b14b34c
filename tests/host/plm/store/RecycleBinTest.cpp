// The recycle bin: a deleted object keeps its place and comes back with its structure.
#include <gtest/gtest.h>

#include "tests/host/plm/store/StoreTesting.h"

namespace kr::store {
namespace {

using testing::MemoryDatabase;
using testing::Need;

// assembly -[qty 3]-> part -> drawing, and a second assembly to restore into.
class RecycleBinTest : public ::testing::Test {
protected:
    // The order of the links matters: first is linked to assembly before part, so the tests expect
    // the children as {first, part}. The fixture ends with three links: two under assembly and one
    // from part to drawing.
    void SetUp() override {
        assembly = Need(db.CreateObject(L"Assembly"));
        other = Need(db.CreateObject(L"Assembly"));
        first = Need(db.CreateObject(L"Part"));
        part = Need(db.CreateObject(L"Part", std::vector<Property>{{L"Name", L"Fork"}}));
        drawing = Need(db.CreateObject(L"drawing"));
        Need(db.CreateLink({L"AssemblyStructure", assembly, L"Parent", first, L"Child"}));
        NewLink structure{L"AssemblyStructure", assembly, L"Parent", part, L"Child"};
        // The quantity belongs to the link, not to part, so reading 3 again after a restore shows
        // that the link itself came back with its attributes.
        structure.attributes = {{L"AssemblyQuantity", 3}};
        place = Need(db.CreateLink(structure));
        drawingLink =
            Need(db.CreateLink({L"PartDrawing", part, L"PartWithDrawings", drawing, L"DrawingInPart"}));
    }

    // Collects the B ends in the order ChildLinks returns them, so comparing with a vector checks
    // the order of the children as well as which they are. A failed query aborts through Need
    // instead of looking like an empty list.
    std::vector<Id> Children(Id parent) {
        std::vector<Id> ids;
        for (const LinkRecord& l : Need(db.ChildLinks(parent))) ids.push_back(l.b);
        return ids;
    }

    // GoogleTest builds a new fixture for each test, so every test starts with its own in-memory
    // database and nothing deleted in one is seen in another.
    Database db = MemoryDatabase();
    Id assembly = 0, other = 0, first = 0, part = 0, drawing = 0, place = 0, drawingLink = 0;
};

TEST_F(RecycleBinTest, DeletedObjectComesBackToItsPlaceWithItsStructure) {
    // Read before the deletion because the link is compared by its order number after the restore.
    const LinkRecord placeBefore = Need(db.GetLink(place));
    const Id entry = Need(db.DeleteToRecycleBin(part, place, L"admin"));

    EXPECT_FALSE(db.Exists(part));
    EXPECT_EQ(db.GetObject(part).code(), Code::NotFound);
    EXPECT_EQ(Children(assembly), std::vector<Id>{first});
    EXPECT_EQ(db.GetLink(drawingLink).code(), Code::NotFound) << "links of a deleted object are hidden";
    EXPECT_TRUE(db.Exists(drawing)) << "only the object itself is deleted";
    // Of the three links, place and drawingLink both touch part and are hidden with it, which
    // leaves only assembly to first.
    EXPECT_EQ(Need(db.CountLinks()), 1);

    const auto bin = Need(db.RecycleBin());
    ASSERT_EQ(bin.size(), 1u);
    EXPECT_EQ(bin[0].id, entry);
    EXPECT_EQ(bin[0].object, part);
    EXPECT_EQ(bin[0].className, L"Part");
    EXPECT_EQ(bin[0].parent, assembly);
    EXPECT_EQ(bin[0].link, place);
    EXPECT_EQ(bin[0].linkClass, L"AssemblyStructure");
    EXPECT_EQ(bin[0].deletedBy, L"admin");
    EXPECT_EQ(Need(db.KindOf(entry)), Kind::RecycleEntry);
    // What the bin shows of the deleted object can still be read.
    EXPECT_EQ(Need(db.GetObject(part, Visibility::WithRecycled)).recycleEntry, entry);
    EXPECT_EQ(Need(db.GetProperty(part, L"Name", Visibility::WithRecycled)), Value(L"Fork"));
    // WithRecycled opens a deleted object for reading only; a write still answers as if the object
    // did not exist.
    EXPECT_EQ(db.SetProperty(part, L"Name", L"changed").code(), Code::NotFound);

    // With no target given, the object goes back to the parent and link recorded in the entry.
    KR_ASSERT_OK(db.Restore(entry));
    EXPECT_TRUE(db.Exists(part));
    EXPECT_EQ(Children(assembly), (std::vector<Id>{first, part}));
    const LinkRecord placeAfter = Need(db.GetLink(place));
    EXPECT_EQ(placeAfter.order, placeBefore.order);
    EXPECT_EQ(Need(db.GetProperty(place, L"AssemblyQuantity")), Value(3));
    EXPECT_EQ(Children(part), std::vector<Id>{drawing});
    EXPECT_TRUE(Need(db.RecycleBin()).empty());
    // A successful restore uses up the entry, so the same id cannot be restored twice.
    EXPECT_EQ(db.Restore(entry).code(), Code::NotFound);
}

TEST_F(RecycleBinTest, RestoreToAnotherPlaceMovesTheOldLink) {
    // Gives other a child beforehand, so the position of the restored part among existing children
    // can be checked.
    Need(db.CreateLink({L"AssemblyStructure", other, L"Parent", first, L"Child"}));
    const Id entry = Need(db.DeleteToRecycleBin(part, place));
    const Id link = Need(
        db.Restore(entry, {other, L"AssemblyStructure", L"AssemblyWithComponents", L"ComponentInAssembly"}));
    // The old link is reused under its own id: its parent and roles change to the target's, while
    // the quantity set in SetUp stays.
    EXPECT_EQ(link, place);
    EXPECT_EQ(Children(other), (std::vector<Id>{first, part})) << "it goes after the children already there";
    EXPECT_EQ(Children(assembly), std::vector<Id>{first});
    const LinkRecord moved = Need(db.GetLink(link));
    EXPECT_EQ(moved.roleA, L"AssemblyWithComponents");
    EXPECT_EQ(moved.roleB, L"ComponentInAssembly");
    EXPECT_EQ(Need(db.GetProperty(link, L"AssemblyQuantity")), Value(3));

    // An object deleted without a place gets a new link.
    const Id loose = Need(db.CreateObject(L"Part"));
    const Id looseEntry = Need(db.DeleteToRecycleBin(loose));
    // No link was named at deletion, so the entry has no parent to go back to and the restore
    // below names a target.
    EXPECT_EQ(Need(db.GetRecycleEntry(looseEntry)).parent, kNoId);
    const Id newLink = Need(db.Restore(looseEntry, {other, L"AssemblyStructure", L"P", L"C"}));
    EXPECT_NE(newLink, kNoId);
    EXPECT_EQ(Children(other).back(), loose);
}

TEST_F(RecycleBinTest, RestoreWithoutItsPlaceIsRefusedAndChangesNothing) {
    const Id entry = Need(db.DeleteToRecycleBin(part, place));
    // The parent is deleted after the part, so the part's recorded place now leads to an object
    // that is itself in the bin.
    const Id parentEntry = Need(db.DeleteToRecycleBin(assembly));
    const auto refused = db.Restore(entry);
    EXPECT_EQ(refused.code(), Code::NotFound);
    EXPECT_NE(refused.message().find("cannot go back"), std::string::npos) << refused.message();
    EXPECT_FALSE(db.Exists(part));
    // Both entries remain after the refusal, which is what lets the same ids be restored below.
    EXPECT_EQ(Need(db.RecycleBin()).size(), 2u);

    // The parent has to come back first; then the part's recorded place is valid again and its old
    // position after first is kept.
    KR_ASSERT_OK(db.Restore(parentEntry));
    KR_ASSERT_OK(db.Restore(entry));
    EXPECT_EQ(Children(assembly), (std::vector<Id>{first, part}));

    // Once the parent is erased for good only a new place will do.
    const Id again = Need(db.DeleteToRecycleBin(part, place));
    KR_ASSERT_OK(db.EraseObject(assembly));
    // The refused restore leaves the entry usable, so the next call can restore the same entry to
    // a new place.
    EXPECT_EQ(db.Restore(again).code(), Code::NotFound);
    KR_EXPECT_OK(db.Restore(again, {other, L"AssemblyStructure", L"P", L"C"}));
    EXPECT_EQ(Children(other), std::vector<Id>{part});
}

TEST_F(RecycleBinTest, DeletesThatCannotBeDoneChangeNothing) {
    // An id far above those handed out so far stands for a link that does not exist. The case
    // below uses a link that exists but does not have part at either end, and gets a different
    // code.
    EXPECT_EQ(db.DeleteToRecycleBin(part, drawingLink + 1000).code(), Code::NotFound);
    const Id unrelated = Need(db.CreateLink({L"AssemblyStructure", other, L"P", first, L"C"}));
    EXPECT_EQ(db.DeleteToRecycleBin(part, unrelated).code(), Code::InvalidArgument);
    EXPECT_TRUE(db.Exists(part));
    EXPECT_TRUE(Need(db.RecycleBin()).empty());

    Need(db.DeleteToRecycleBin(part, place));
    EXPECT_EQ(db.DeleteToRecycleBin(part).code(), Code::NotFound);
    // An object in the bin cannot be given new links either; it counts as not found.
    EXPECT_EQ(db.CreateLink({L"AssemblyStructure", other, L"P", part, L"C"}).code(), Code::NotFound);
}

TEST_F(RecycleBinTest, PurgeErasesForGood) {
    const Id entry = Need(db.DeleteToRecycleBin(part, place));
    KR_ASSERT_OK(db.Purge(entry));
    // KindOf succeeds with Kind::None for an erased id, so Need does not abort here. Both links of
    // the part are gone, not just the one named as its place, while drawing stays.
    EXPECT_EQ(Need(db.KindOf(part)), Kind::None);
    EXPECT_EQ(Need(db.KindOf(place)), Kind::None);
    EXPECT_EQ(Need(db.KindOf(drawingLink)), Kind::None);
    EXPECT_TRUE(db.Exists(drawing));
    EXPECT_TRUE(Need(db.RecycleBin()).empty());
    // Unlike after a plain deletion, even WithRecycled finds nothing now.
    EXPECT_EQ(db.GetProperties(part, Visibility::WithRecycled).code(), Code::NotFound);
}

}  // namespace
}  // namespace kr::store
