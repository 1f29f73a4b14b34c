// Links: children in order, parents, lookups by role, moving an end, and no cycles.
#include <gtest/gtest.h>

#include "tests/host/plm/store/StoreTesting.h"

namespace kr::store {
namespace {

using testing::MemoryDatabase;
using testing::Need;

// Picks one end of each link and keeps the order and any duplicates, so a comparison with a list
// of objects also checks the order of the links.
std::vector<Id> Ends(const std::vector<LinkRecord>& links, End end) {
    std::vector<Id> ids;
    for (const LinkRecord& l : links) ids.push_back(end == End::A ? l.a : l.b);
    return ids;
}

// product -> a1 -> {p1, p2}, product -> a2, and a drawing of p1.
class LinkTest : public ::testing::Test {
protected:
    // The order of the links made here is the order the tests expect: a1 before a2 below the
    // product, and p1 before p2 below a1. Only toP1 gets the quantity 4, so a test can tell its
    // attribute from the default 1 of the other structure links.
    void SetUp() override {
        product = Need(db.CreateObject(L"Product"));
        a1 = Need(db.CreateObject(L"Assembly"));
        a2 = Need(db.CreateObject(L"Assembly"));
        p1 = Need(db.CreateObject(L"Part"));
        p2 = Need(db.CreateObject(L"Part"));
        drawing = Need(db.CreateObject(L"drawing"));
        toA1 = Link(L"TopAssemblyInProd", product, a1);
        toA2 = Link(L"TopAssemblyInProd", product, a2);
        toP1 = Link(L"AssemblyStructure", a1, p1, 4);
        toP2 = Link(L"AssemblyStructure", a1, p2);
        toDrawing = Need(db.CreateLink({L"PartDrawing", p1, L"PartWithDrawings", drawing, L"DrawingInPart"}));
    }

    // Makes a link with the roles Parent and Child and a quantity as its attribute. Need is
    // applied to the result, so a caller gets the identity directly; tests of refused links call
    // the database themselves.
    Id Link(const wchar_t* cls, Id a, Id b, std::int64_t quantity = 1) {
        NewLink link{cls, a, L"Parent", b, L"Child"};
        link.attributes = {{L"AssemblyQuantity", quantity}};
        return Need(db.CreateLink(link));
    }

    // A database of its own for each test, held in memory. The identities below are valid only in
    // it.
    Database db = MemoryDatabase();
    Id product = 0, a1 = 0, a2 = 0, p1 = 0, p2 = 0, drawing = 0;
    Id toA1 = 0, toA2 = 0, toP1 = 0, toP2 = 0, toDrawing = 0;
};

TEST_F(LinkTest, ChildrenComeInTheirOrderAndByClass) {
    const Id bell = Need(db.CreateObject(L"Part"));
    const Id doc = Need(db.CreateObject(L"Document"));
    Link(L"TopAssemblyInProd", product, bell);
    Need(db.CreateLink({L"ProductDocument", product, L"ProductWithDocuments", doc, L"DocumentInProduct"}));

    // Without a class the children of all link classes come in one common order: the document,
    // linked last under another class, stands last.
    EXPECT_EQ(Ends(Need(db.ChildLinks(product)), End::B), (std::vector<Id>{a1, a2, bell, doc}));
    EXPECT_EQ(Ends(Need(db.ChildLinks(product, L"topassemblyinprod")), End::B),
              (std::vector<Id>{a1, a2, bell}));
    EXPECT_EQ(Ends(Need(db.ChildLinks(product, L"ProductDocument")), End::B), std::vector<Id>{doc});
    EXPECT_TRUE(Need(db.ChildLinks(p2)).empty());

    // An explicit position puts a link where it is asked to be.
    const auto third = Need(db.ChildLinks(product))[2];
    // Position 0 puts bell ahead of a1 and a2, which keep their order between themselves. The
    // document keeps its place at the end.
    KR_ASSERT_OK(db.SetLinkOrder(third.id, 0));
    EXPECT_EQ(Ends(Need(db.ChildLinks(product)), End::B), (std::vector<Id>{bell, a1, a2, doc}));
}

TEST_F(LinkTest, LinkedObjectsComeWithTheirClassFromEitherEndByRole) {
    const Id other = Need(db.CreateObject(L"Part"));
    // A third child of a1 in the same link class but under another role, so that a lookup by role
    // has something to leave out.
    const Id spare = Need(db.CreateLink({L"AssemblyStructure", a1, L"Parent", other, L"Spare"}));
    auto ids = [](const std::vector<LinkedObject>& linked) {
        std::vector<std::pair<Id, Id>> out;
        for (const LinkedObject& l : linked) out.emplace_back(l.link, l.object);
        return out;
    };
    // 100 puts toP1 behind both toP2 and the spare link, which is why the row for the role Parent
    // expects toP2, spare, toP1.
    KR_ASSERT_OK(db.SetLinkOrder(toP1, 100));  // now last
    const std::vector<std::pair<Id, Id>> children{{toP2, p2}, {toP1, p1}};
    struct Case {
        Id object;
        // objectEnd is the end at which the given object sits; roleEnd is the end that must carry
        // the role and whose object is returned. When both are the same, the object finds itself,
        // once for each link: a1 as Parent comes back three times.
        End objectEnd, roleEnd;
        const wchar_t* role;
        std::vector<std::pair<Id, Id>> expected;
    } cases[] = {
        {a1, End::A, End::B, L"child", children},                   // below, in order, any case
        {a1, End::A, End::B, L"Spare", {{spare, other}}},
        {a1, End::A, End::A, L"Parent", {{toP2, a1}, {spare, a1}, {toP1, a1}}},
        {p1, End::B, End::A, L"Parent", {{toP1, a1}}},              // above
        {p1, End::B, End::A, L"PARENT", {{toP1, a1}}},
        {p1, End::B, End::B, L"Child", {{toP1, p1}}},
        {p1, End::B, End::B, L"Spare", {}},
    };
    for (const Case& c : cases) {
        auto linked = Need(db.LinkedObjects(c.object, c.objectEnd, L"assemblystructure", c.roleEnd, c.role));
        EXPECT_EQ(ids(linked), c.expected) << testing::ToUtf8Text(c.role);
        // The class delivered with each linked object must equal the one read from the object
        // itself, so callers can do without that second reading.
        for (const LinkedObject& l : linked)
            EXPECT_EQ(l.className, Need(db.GetObject(l.object)).className);
    }
    // Links hidden with a deleted object are not seen, from either end.
    Need(db.DeleteToRecycleBin(p2, toP2));
    EXPECT_EQ(ids(Need(db.LinkedObjects(a1, End::A, L"AssemblyStructure", End::B, L"Child"))),
              (std::vector<std::pair<Id, Id>>{{toP1, p1}}));
    EXPECT_TRUE(Need(db.LinkedObjects(p2, End::B, L"AssemblyStructure", End::A, L"Parent")).empty());
    // An object that does not exist gives an empty list and no error, so an empty answer does not
    // prove that the object is there.
    EXPECT_TRUE(Need(db.LinkedObjects(12345, End::A, L"AssemblyStructure", End::B, L"Child")).empty());

    // The ends of one link with their classes.
    const LinkEndsRecord ends = Need(db.GetLinkEnds(toDrawing));
    EXPECT_EQ(ends.link.a, p1);
    EXPECT_EQ(ends.link.b, drawing);
    EXPECT_EQ(ends.classA, L"Part");
    EXPECT_EQ(ends.classB, L"drawing");
    Need(db.DeleteToRecycleBin(drawing, toDrawing));
    // Hiding one end hides the link: its ends cannot be read although the part at end A is still
    // live.
    EXPECT_EQ(db.GetLinkEnds(toDrawing).code(), Code::NotFound);

    // Several at once, by position: only live links answer, as GetLinkEnds would.
    const Id asked[] = {toP1, toDrawing, toP2, p1, 12345, toP1};
    // The list mixes toP1, given twice, with two links hidden by the deletions above, the identity
    // of an object and an unknown number. The answer has one slot for each entry: slots 0 and 5
    // are filled and slots 1 to 4 stay empty, so one dead link spoils neither the call nor the
    // positions.
    const auto several = Need(db.LiveLinkEnds(asked));
    ASSERT_EQ(several.size(), std::size(asked));
    const LinkEndsRecord one = Need(db.GetLinkEnds(toP1));
    for (size_t i : {size_t{0}, size_t{5}}) {
        ASSERT_TRUE(several[i]) << i;
        EXPECT_EQ(several[i]->link.id, toP1);
        EXPECT_EQ(several[i]->link.linkClass, one.link.linkClass);
        EXPECT_EQ(std::pair(several[i]->link.a, several[i]->link.b), std::pair(one.link.a, one.link.b));
        EXPECT_EQ(std::pair(several[i]->link.roleA, several[i]->link.roleB), std::pair(one.link.roleA, one.link.roleB));
        EXPECT_EQ(several[i]->link.order, one.link.order);
        EXPECT_EQ(several[i]->link.modified, one.link.modified);
        EXPECT_EQ(std::pair(several[i]->classA, several[i]->classB), std::pair(one.classA, one.classB));
    }
    for (size_t i : {size_t{1}, size_t{2}, size_t{3}, size_t{4}}) EXPECT_FALSE(several[i]) << i;
    EXPECT_TRUE(Need(db.LiveLinkEnds({})).empty());
}

TEST_F(LinkTest, ParentsAndLookupsByRole) {
    // p1 also used (referenced) in a2.
    const Id reference = Link(L"AssemblyStructure", a2, p1);
    EXPECT_EQ(Ends(Need(db.ParentLinks(p1)), End::A), (std::vector<Id>{a1, a2}));
    // p1 does take part in a PartDrawing link, but at end A. Parent links are those that hold the
    // object at end B.
    EXPECT_EQ(Ends(Need(db.ParentLinks(p1, L"PartDrawing")), End::A), std::vector<Id>{});
    EXPECT_EQ(Ends(Need(db.ParentLinks(drawing)), End::A), std::vector<Id>{p1});

    EXPECT_EQ(Need(db.FindLink(a2, L"Parent", p1, L"Child")).id, reference);
    EXPECT_EQ(Need(db.FindLink(p1, L"partwithdrawings", drawing, L"DRAWINGINPART")).id, toDrawing);
    // The same two objects under other roles are not that link.
    EXPECT_EQ(db.FindLink(a2, L"Child", p1, L"Parent").code(), Code::NotFound);
    // Here the ends are swapped as well as the order of the objects, and a2 is not below p1, so
    // this is no match either.
    EXPECT_EQ(db.FindLink(p1, L"Parent", a2, L"Child").code(), Code::NotFound);

    // Conditions that are set must all hold, and those left unset do not restrict. Role and end
    // alone find both uses of p1; the link class added below leaves none, since p1 hangs directly
    // below no product.
    LinkQuery byRole;
    byRole.roleB = L"Child";
    byRole.b = p1;
    EXPECT_EQ(Need(db.FindLinks(byRole)).size(), 2u);
    byRole.linkClass = L"TopAssemblyInProd";
    EXPECT_TRUE(Need(db.FindLinks(byRole)).empty());
}

TEST_F(LinkTest, LookupsAmongManySiblingsFindTheFirstLinkAndFoldOnlyAsciiLetters) {
    // With 200 more parts, a1 has 202 children under the same roles, so a lookup has to pick its
    // link by the child and not by the parent and roles alone.
    for (int i = 0; i < 200; ++i) Link(L"AssemblyStructure", a1, Need(db.CreateObject(L"Part")));
    const Id valve = Need(db.CreateObject(L"Part"));
    // Each role contains one letter outside ASCII, so that folding of the ASCII letters and of the
    // others can be tested apart.
    const Id umlaut =
        Need(db.CreateLink({L"AssemblyStructure", a2, L"Baugruppe-\u00c4", valve, L"Teil-\u00d6"}));
    struct Case {
        const char* what;
        Id a;
        const wchar_t* roleA;
        Id b;
        const wchar_t* roleB;
        // 0 can stand for none because the links of this fixture have other identities.
        Id found;  // 0: none
    } cases[] = {
        {"as stored", a1, L"Parent", p2, L"Child", toP2},
        {"ASCII letters in another case", a1, L"PARENT", p2, L"child", toP2},
        {"non-ASCII roles as stored", a2, L"Baugruppe-\u00c4", valve, L"Teil-\u00d6", umlaut},
        {"ASCII letters of non-ASCII roles in another case", a2, L"BAUGRUPPE-\u00c4", valve, L"teil-\u00d6",
         umlaut},
        {"non-ASCII letters in another case", a2, L"Baugruppe-\u00e4", valve, L"Teil-\u00f6", 0},
        {"the roles of the other end", a1, L"Child", p2, L"Parent", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto link = db.FindLink(c.a, c.roleA, c.b, c.roleB);
        // A miss has to be NotFound and not just some failure, so a broken query cannot pass as a
        // link that is absent.
        if (c.found == 0) {
            EXPECT_EQ(link.code(), Code::NotFound);
        } else {
            ASSERT_TRUE(link.ok()) << link.status().message();
            EXPECT_EQ(link->id, c.found);
        }
    }
    // Of two links between the same objects in the same roles, the first in order is found.
    const Id second = Link(L"AssemblyStructure", a1, p2);
    EXPECT_EQ(Need(db.FindLink(a1, L"Parent", p2, L"Child")).id, toP2);
    // Negative positions are allowed and sort before those already given, so the newer link now
    // comes first and is the one found.
    KR_ASSERT_OK(db.SetLinkOrder(second, -1));
    EXPECT_EQ(Need(db.FindLink(a1, L"Parent", p2, L"Child")).id, second);
}

TEST_F(LinkTest, RelinkMovesOneEndAndKeepsTheLink) {
    // p1 moves from a1 to a2: same link, same attributes, after a2's children.
    const Id existing = Link(L"AssemblyStructure", a2, p2);
    KR_ASSERT_OK(db.Relink(toP1, End::A, a2));
    EXPECT_EQ(Ends(Need(db.ChildLinks(a1)), End::B), std::vector<Id>{p2});
    EXPECT_EQ(Ends(Need(db.ChildLinks(a2)), End::B), (std::vector<Id>{p2, p1}));
    // The attribute belongs to the link and is read by the link's identity, so the 4 given in
    // SetUp is still there after the move.
    EXPECT_EQ(Need(db.GetProperty(toP1, L"AssemblyQuantity")), Value(4));
    EXPECT_EQ(Need(db.ChildLinks(p1)).size(), 1u) << "what hangs below the moved part moves with it";
    (void)existing;

    // End B: the link now holds another part.
    KR_ASSERT_OK(db.Relink(toP1, End::B, p2));
    // a2 now holds p2 through two links, this one and the one made at the start. Two links between
    // the same objects are allowed.
    EXPECT_EQ(Need(db.GetLink(toP1)).b, p2);
    // toP1 was the only link above p1, so p1 is now without a parent but still exists.
    EXPECT_TRUE(Need(db.ParentLinks(p1)).empty());
}

TEST_F(LinkTest, LinksThatWouldPutAnObjectBelowItselfAreRefused) {
    struct Case {
        const char* what;
        Id link;
        End end;
        Id object;
        Code code;
    };
    // The rows move an end of an existing link. toA1 is product to a1; with p1 as its end A it
    // would run from p1 to a1, while a1 already holds p1. The drawing closes a longer ring:
    // drawing, a1, p1, drawing. In the fourth row product would hang below p1, which is itself
    // below product by way of a1.
    const Case cases[] = {
        {"assembly under its own part", toA1, End::A, p1, Code::Cycle},
        {"assembly under the drawing of its part", toA1, End::A, drawing, Code::Cycle},
        {"assembly linked to itself", toP1, End::B, a1, Code::Cycle},
        {"product below its own part", toDrawing, End::B, product, Code::Cycle},
        {"an object that does not exist", toP1, End::A, 999, Code::NotFound},
        {"a link that does not exist", 998, End::A, a2, Code::NotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reading the link may fail, as it does for 998, so the result is kept unopened and the
        // comparison below is made only for links that exist.
        const auto before = db.GetLink(c.link);
        EXPECT_EQ(db.Relink(c.link, c.end, c.object).code(), c.code);
        if (before) {
            const LinkRecord after = Need(db.GetLink(c.link));
            EXPECT_EQ(after.a, before->a);
            EXPECT_EQ(after.b, before->b);
            // Besides both ends, the position must be as before: a refused move must not have
            // taken a new place among the siblings.
            EXPECT_EQ(after.order, before->order);
        }
    }
    // Moving a node to where it already hangs is no cycle.
    KR_EXPECT_OK(db.Relink(toP1, End::A, a1));

    // Creating a link is held to the same rule as moving one: p1 is below a1, so a1 cannot go
    // below p1.
    EXPECT_EQ(db.CreateLink({L"AssemblyStructure", p1, L"P", a1, L"C"}).code(), Code::Cycle);
    EXPECT_EQ(db.CreateLink({L"AssemblyStructure", p1, L"P", p1, L"C"}).code(), Code::Cycle);
    // A second use of a part is fine; a deleted object still counts, since restoring it brings its
    // links back.
    KR_EXPECT_OK(db.CreateLink({L"AssemblyStructure", a2, L"P", p1, L"C"}));
    Need(db.DeleteToRecycleBin(a1, toA1));
    // The only way from product down to p2 leads through a1, now in the recycle bin. Ignoring
    // hidden links would allow this one, and restoring a1 would then close the ring.
    EXPECT_EQ(db.CreateLink({L"AssemblyStructure", p2, L"P", product, L"C"}).code(), Code::Cycle);
}

TEST_F(LinkTest, LinksMadeTogetherAreMadeAsOneAfterTheOtherAllOrNone) {
    const Id bolt = Need(db.CreateObject(L"Part"));
    NewLink first{L"AssemblyStructure", a2, L"Parent", p1, L"Child"};
    first.attributes = {{L"AssemblyQuantity", 3}};
    NewLink placed{L"AssemblyStructure", a2, L"Parent", p2, L"Child"};
    // first and after are given no position; only this link has one, so the numbering must
    // continue from it.
    placed.order = 50;
    const NewLink after{L"AssemblyStructure", a2, L"Parent", bolt, L"Child"};
    const std::vector<Id> ids = Need(db.CreateLinks(std::vector<NewLink>{first, placed, after}));
    ASSERT_EQ(ids.size(), 3u);
    // Identities are consecutive and follow the order of the request, so ids[i] belongs to the
    // i-th link of the list.
    EXPECT_EQ(ids[1], ids[0] + 1);
    EXPECT_EQ(ids[2], ids[1] + 1);
    const auto children = Need(db.ChildLinks(a2));
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(Ends(children, End::B), (std::vector<Id>{p1, p2, bolt}));
    EXPECT_EQ(children[1].order, 50);
    EXPECT_EQ(children[2].order, 51) << "after the highest order, as a link made alone";
    EXPECT_EQ(Need(db.GetProperty(ids[0], L"AssemblyQuantity")), Value(3));
    // The next identity follows the links.
    EXPECT_EQ(Need(db.CreateObject(L"Part")), ids[2] + 1);

    // One link that cannot be made: none is made.
    const auto linksBefore = Need(db.CountLinks());
    const NewLink gone{L"AssemblyStructure", a2, L"Parent", 999, L"Child"};
    // The valid link stands first in the list, so an unchanged count shows that it does not remain
    // when the second one fails.
    EXPECT_EQ(db.CreateLinks(std::vector<NewLink>{after, gone}).code(), Code::NotFound);
    EXPECT_EQ(Need(db.CountLinks()), linksBefore);
}

TEST_F(LinkTest, ACheckedLinkIsStillRefusedWhereLinksMadeWithItOrSinceCloseACycle) {
    const Id x = Need(db.CreateObject(L"Part"));
    const Id y = Need(db.CreateObject(L"Part"));
    const NewLink down{L"AssemblyStructure", x, L"Parent", y, L"Child"};
    const NewLink up{L"AssemblyStructure", y, L"Parent", x, L"Child"};
    // The checks and the creations share one transaction, so what was learnt in a check may still
    // be known when the links are made.
    Transaction transaction(db);
    KR_ASSERT_OK(transaction.status());
    // Each alone is sound; together they put x below itself.
    KR_ASSERT_OK(db.CheckNewLink(down));
    KR_ASSERT_OK(db.CheckNewLink(up));
    // CheckNewLink judges a link against what is stored at that moment. Here down is sound until
    // up joins it, so passing the check separately does not free a list from being tested as a
    // whole.
    EXPECT_EQ(db.CreateLinks(std::vector<NewLink>{down, up}).code(), Code::Cycle);
    // Not even the first link of the refused list is left, although the surrounding transaction is
    // still open and goes on being used.
    EXPECT_TRUE(Need(db.ChildLinks(x)).empty());
    // A link made after the check changes the answer.
    KR_ASSERT_OK(db.CheckNewLink(down));
    Need(db.CreateLink(up));
    // The check of down is out of date once up exists. Both ways of making the link have to notice
    // this, so a passed check is no promise.
    EXPECT_EQ(db.CreateLinks(std::vector<NewLink>{down}).code(), Code::Cycle);
    EXPECT_EQ(db.CreateLink(down).code(), Code::Cycle);
    // Links that all leave one object are made as checked.
    const NewLink other{L"AssemblyStructure", a2, L"Parent", x, L"Child"};
    const NewLink second{L"AssemblyStructure", a2, L"Parent", p1, L"Child"};
    KR_ASSERT_OK(db.CheckNewLink(other));
    KR_ASSERT_OK(db.CheckNewLink(second));
    // Both links start at a2, so neither can lie on a way that leads back through the other.
    EXPECT_EQ(Need(db.CreateLinks(std::vector<NewLink>{other, second})).size(), 2u);
    // The refusals above have not broken the transaction: it still commits what succeeded.
    KR_EXPECT_OK(transaction.Commit());
}

TEST_F(LinkTest, DeletingALinkTakesItsAttributes) {
    KR_ASSERT_OK(db.DeleteLink(toP1));
    EXPECT_EQ(db.GetLink(toP1).code(), Code::NotFound);
    EXPECT_EQ(db.GetProperty(toP1, L"AssemblyQuantity").code(), Code::NotFound);
    EXPECT_EQ(db.DeleteLink(toP1).code(), Code::NotFound);
    // Only the link goes; the part it held stays as an object.
    EXPECT_TRUE(db.Exists(p1));
    EXPECT_EQ(Need(db.CountLinks(L"AssemblyStructure")), 1);
    // A link hidden with its object in the recycle bin is not deleted: it comes back with the object.
    Need(db.DeleteToRecycleBin(p2, toP2));
    // The link is stored but hidden with p2. Deleting it is refused with the same code as for a
    // link that is not there, and the message is what tells the two cases apart.
    const Status hidden = db.DeleteLink(toP2);
    EXPECT_EQ(hidden.code(), Code::NotFound);
    EXPECT_NE(hidden.message().find("recycle bin"), std::string::npos) << hidden.message();
    // The refused deletion has changed nothing: with recycled records made visible, both the
    // attribute and the end can still be read.
    EXPECT_EQ(Need(db.GetProperty(toP2, L"AssemblyQuantity", Visibility::WithRecycled)), Value(1));
    EXPECT_EQ(Need(db.GetLink(toP2, Visibility::WithRecycled)).b, p2);
}

// A view of the structure refreshes only the nodes a removal touches: the journal must name both
// ends of a deleted link, whether the deletion is its own change or one of a transaction's.
TEST_F(LinkTest, TheJournalNamesTheEndsOfADeletedLink) {
    // Both passes delete the same kind of link and expect the same single note; each makes its
    // link anew, since the deletion uses it up.
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "inside a transaction" : "on its own");
        const Id link = Link(L"AssemblyStructure", a2, p1);
        // Taken after the link was made, so that its creation is not among the changes read below.
        const std::uint64_t before = db.ChangeCount();
        // Empty in the first pass, where the deletion commits by itself. In the second pass
        // emplace begins the transaction before the deletion.
        std::optional<Transaction> transaction;
        if (inTransaction) transaction.emplace(db);
        KR_ASSERT_OK(db.DeleteLink(link));
        if (transaction) {
            KR_ASSERT_OK(transaction->Commit());
        }
        // Read after the commit, so in the second pass the note is looked for once the whole
        // transaction has taken effect.
        const auto notes = db.LinkChangesSince(before);
        // The answer is an optional, so it must be tested before its notes are read. An empty list
        // would be a different answer from no list at all.
        ASSERT_TRUE(notes.has_value());
        ASSERT_EQ(notes->size(), 1u);
        const LinkChange& note = notes->front();
        EXPECT_FALSE(note.added);
        EXPECT_EQ(note.link, link);
        // By now the link can no longer be read from the database, so the note is where a view
        // learns which parent lost which child.
        EXPECT_EQ(note.a, a2);
        EXPECT_EQ(note.b, p1);
    }
    // A link that is not there any more notes nothing.
    const std::uint64_t before = db.ChangeCount();
    EXPECT_EQ(db.DeleteLink(toP1 + 1000).code(), Code::NotFound);
    KR_ASSERT_OK(db.DeleteLink(toP1));
    EXPECT_EQ(db.DeleteLink(toP1).code(), Code::NotFound);
    const auto notes = db.LinkChangesSince(before);
    ASSERT_TRUE(notes.has_value());
    // Three deletions were tried and one succeeded. The attempt on an unknown link and the
    // repeated one add no note.
    ASSERT_EQ(notes->size(), 1u);
    EXPECT_EQ(notes->front().a, a1);
}

}  // namespace
}  // namespace kr::store
