// Objects and their properties: typed values kept exactly, names, identities, copies.
#include <gtest/gtest.h>

#include "tests/host/plm/store/StoreTesting.h"

namespace kr::store {
namespace {

using testing::MemoryDatabase;
using testing::Need;

// Drives the product database through its public calls and reads every result back, so that what
// is tested is what a caller sees. The tests build their own in-memory database, which keeps
// identities and counts independent of the other tests. Need takes the value out of a call that
// has to succeed, while a refusal is checked by the code of the bare call. Properties sit on
// objects and on links through the same calls, which is why several checks run over both. The copy
// tests come last and combine the rest: properties, states, revisions, links and identities.
TEST(ObjectTest, TextIsStoredVerbatimWhateverItHolds) {
    // Values and names that would break SQL built from text; every one goes in as a parameter.
    const std::wstring texts[] = {
        L"O'Brien's \"quoted\" part",
        L"x'); DROP TABLE objects; --",
        L"a;b;c; DELETE FROM props WHERE 1=1;",
        L"%_\\ LIKE wildcards \\%",
        L"? ?1 :name @p $v",
        L"数字化 产品 — ünïcödé \U0001F6B2",
        std::wstring(L"nul\0inside", 10),
        L"",
        std::wstring(5000, L'x'),
    };
    Database db = MemoryDatabase();
    std::vector<Id> ids;
    for (const std::wstring& text : texts) {
        // Where the text is empty the class falls back to Part, since an object needs a class
        // name. The text itself is still stored as the value of Name.
        const Id id = Need(db.CreateObject(text.empty() ? L"Part" : text));
        KR_ASSERT_OK(db.SetProperty(id, L"Name", text));
        if (!text.empty()) {
            // The same text serves as a property name too, so one string passes through the class,
            // the value and the name.
            KR_ASSERT_OK(db.SetProperty(id, text, 1));
        }
        // The identities stay in step with the texts: ids[i] belongs to texts[i], which the second
        // loop relies on.
        ids.push_back(id);
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::wstring& text = texts[i];
        SCOPED_TRACE(i);
        // Whole strings are compared. The text with a NUL at index 3 has to come back with all 10
        // characters; a store that stopped at the NUL would return three.
        EXPECT_EQ(Need(db.GetProperty(ids[i], L"Name")), Value(text));
        if (text.empty()) continue;
        EXPECT_EQ(Need(db.GetObject(ids[i])).className, text);
        EXPECT_EQ(Need(db.GetProperty(ids[i], text)), Value(1));
        // The texts differ from one another, so the search has to give exactly one object; a
        // second hit would mean the text was matched loosely.
        EXPECT_EQ(Need(db.FindObjects(L"Name", text)), std::vector<Id>{ids[i]});
        EXPECT_EQ(Need(db.ObjectsOfClass(text)), std::vector<Id>{ids[i]});
    }
    // Nine texts give nine objects. Had one of the SQL fragments been executed, the count or the
    // readings above would differ.
    EXPECT_EQ(Need(db.CountObjects()), static_cast<std::int64_t>(ids.size()));
}

TEST(ObjectTest, ValuesKeepTheirType) {
    using namespace std::chrono;
    // The date has a part below the second, 13:07:00.250, so a store that rounds to whole seconds
    // fails here.
    const Date date = Date{sys_days{2024y / March / 5}} + hours{13} + minutes{7} + milliseconds{250};
    // Chosen where conversions lose something: -9007199254740993 is -(2^53 + 1), which a double
    // cannot hold, and 0.1 + 0.2 differs from 0.3 in its last bits. The second date lies 30 hours
    // before 30 December 1899, that is 28 December at 18:00.
    const Value values[] = {
        Value(),          Value(L"12"), Value(12),   Value(-9007199254740993LL),
        Value(0.1 + 0.2), Value(-0.0),  Value(date), Value(Date{sys_days{1899y / December / 30}} - hours{30}),
        Value(true),      Value(false),
    };
    Database db = MemoryDatabase();
    const Id id = Need(db.CreateObject(L"Part"));
    // The name carries the index, so p2 is the number 12 and p8 is true in the searches below.
    for (std::size_t i = 0; i < std::size(values); ++i)
        KR_ASSERT_OK(db.SetProperty(id, L"p" + std::to_wstring(i), values[i]));
    const auto properties = Need(db.GetProperties(id));
    // The empty value counts as well: setting it stores a property without a value and does not
    // remove the name.
    ASSERT_EQ(properties.size(), std::size(values));
    for (std::size_t i = 0; i < std::size(values); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(properties[i].name, L"p" + std::to_wstring(i))
            << "properties keep the order they were set in";
        EXPECT_EQ(properties[i].value, values[i]);
    }
    // A search matches type and value: the text "12" is not the number 12.
    EXPECT_EQ(Need(db.FindObjects(L"p2", Value(12))), std::vector<Id>{id});
    EXPECT_TRUE(Need(db.FindObjects(L"p2", Value(L"12"))).empty());
    // p8 holds true, and a search for the number 1 must not find it, even if both were stored as
    // the same integer.
    EXPECT_TRUE(Need(db.FindObjects(L"p8", Value(1))).empty());
}

// A copy is read from the source and written anew: it has the same values of the same types in the
// order they were set (which is not the order of their names), and no state where the source has none.
TEST(ObjectTest, ACopyKeepsThePropertiesInTheirOrderWithTheirTypes) {
    using namespace std::chrono;
    // Sorted without regard to case, these names would begin Alpha, beta, Gamma, so a copy that
    // read them by name fails at index 0, where zeta belongs.
    const std::pair<const wchar_t*, Value> set[] = {
        {L"zeta", Value(L"text")},   {L"Alpha", Value(0.1 + 0.2)},
        {L"mid", Value(Date{sys_days{2024y / March / 5}} + milliseconds{250})},
        {L"beta", Value()},          {L"Gamma", Value(true)},
        {L"n", Value(-9007199254740993LL)},
    };
    Database db = MemoryDatabase();
    const Id source = Need(db.CreateObject(L"Part"));
    for (const auto& [name, value] : set) KR_ASSERT_OK(db.SetProperty(source, name, value));
    const Id copy = Need(db.CopyObject(source)).root;
    const auto properties = Need(db.GetProperties(copy));
    ASSERT_EQ(properties.size(), std::size(set));
    for (std::size_t i = 0; i < std::size(set); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(properties[i].name, set[i].first);
        EXPECT_EQ(properties[i].value, set[i].second);
    }
    EXPECT_EQ(Need(db.GetObject(copy)).state.has_value(), Need(db.GetObject(source)).state.has_value());
}

TEST(ObjectTest, AllPropertiesOfObjectsAndLinksComeInTheOrderSetAndOnlyForLiveOwners) {
    // Names set against their alphabetical order, on an object, a link, and an object without any;
    // a later value keeps the name's place.
    Database db = MemoryDatabase();
    const Id a = Need(db.CreateObject(L"Assembly"));
    const Id b = Need(db.CreateObject(L"Part"));
    const Id bare = Need(db.CreateObject(L"Part"));
    // A link is given as its class, then end A with its role, then end B with its role; here P and
    // C are the roles.
    const Id link = Need(db.CreateLink({L"AssemblyStructure", a, L"P", b, L"C"}));
    for (const Id owner : {b, link}) {
        for (const wchar_t* name : {L"zeta", L"Alpha", L"mid", L"beta"}) KR_ASSERT_OK(db.SetProperty(owner, name, 1));
        // This differs from Alpha in case alone, so it replaces the value at index 1 and adds no
        // fifth name.
        KR_ASSERT_OK(db.SetProperty(owner, L"ALPHA", 2));
        const auto properties = Need(db.GetProperties(owner));
        std::vector<std::wstring> names;
        for (const Property& p : properties) names.push_back(p.name);
        EXPECT_EQ(names, (std::vector<std::wstring>{L"zeta", L"Alpha", L"mid", L"beta"})) << owner;
        EXPECT_EQ(properties[1].value, Value(2));
    }
    EXPECT_TRUE(Need(db.GetProperties(bare)).empty());
    // An owner without properties gives an empty list, an identity nobody has gives NotFound. The
    // link was created last, so a number 1000 above it is still free.
    EXPECT_EQ(db.GetProperties(link + 1000).code(), Code::NotFound);
    // An owner in the recycle bin (a link through its end) answers only when asked for with it.
    Need(db.DeleteToRecycleBin(b, link));
    for (const Id owner : {b, link}) {
        EXPECT_EQ(db.GetProperties(owner).code(), Code::NotFound) << owner;
        EXPECT_EQ(Need(db.GetProperties(owner, Visibility::WithRecycled)).size(), 4u) << owner;
    }
}

TEST(ObjectTest, PropertyNamesIgnoreCaseAndKeepTheirFirstSpelling) {
    Database db = MemoryDatabase();
    const Id id =
        Need(db.CreateObject(L"Part", std::vector<Property>{{L"Reference", false}, {L"Name", L"a"}}));
    KR_ASSERT_OK(db.SetProperty(id, L"reference", true));
    EXPECT_EQ(Need(db.GetProperty(id, L"REFERENCE")), Value(true));
    const auto properties = Need(db.GetProperties(id));
    // Two names went in at creation, and setting reference changed the first in place; a third
    // entry would mean that the spelling had made a new property.
    ASSERT_EQ(properties.size(), 2u);
    EXPECT_EQ(properties[0].name, L"Reference");

    // The object exists and the name is missing, hence NoProperty; on the next line the owner
    // itself is missing, hence NotFound.
    EXPECT_EQ(db.GetProperty(id, L"state").code(), Code::NoProperty);
    EXPECT_EQ(db.GetProperty(4711, L"Name").code(), Code::NotFound);
    EXPECT_EQ(db.DeleteProperty(id, L"missing").code(), Code::NoProperty);
    KR_EXPECT_OK(db.DeleteProperty(id, L"NAME"));
    EXPECT_EQ(db.GetProperty(id, L"Name").code(), Code::NoProperty);
    // The platform's transient properties live on objects in memory only.
    EXPECT_EQ(db.SetProperty(id, L"*ATTACH_RESULT", 1).code(), Code::InvalidArgument);
    EXPECT_EQ(db.SetProperty(id, L"", 1).code(), Code::InvalidArgument);
    EXPECT_EQ(db.CreateObject(L"").code(), Code::InvalidArgument);
}

TEST(ObjectTest, StatesAndRevisions) {
    Database db = MemoryDatabase();
    KR_ASSERT_OK(db.DefineState({1, L"Working", L"In work"}));
    KR_ASSERT_OK(db.DefineState({2, L"Released", L"Released"}));
    // Identity 3 is free, but the name is taken: state names are compared without regard to case.
    EXPECT_EQ(db.DefineState({3, L"released", L""}).code(), Code::Exists);
    NewObject object;
    object.className = L"drawing";
    object.state = L"working";
    object.revision = 3;
    object.isolatedRevision = true;
    const Id id = Need(db.CreateObject(object));
    ObjectRecord r = Need(db.GetObject(id));
    // Stops the test here if there is no state, because the next line reads through the optional.
    ASSERT_TRUE(r.state);
    EXPECT_EQ(r.state->id, 1);
    EXPECT_EQ(r.revision, 3);
    EXPECT_TRUE(r.isolatedRevision);

    KR_ASSERT_OK(db.SetState(id, L"Released"));
    KR_ASSERT_OK(db.SetRevision(id, 4, false));
    r = Need(db.GetObject(id));
    EXPECT_EQ(r.state->name, L"Released");
    EXPECT_EQ(r.revision, 4);
    EXPECT_FALSE(r.isolatedRevision);
    EXPECT_EQ(db.SetState(id, L"Obsolete").code(), Code::NotFound);
    // The refused change has left the earlier state in place.
    EXPECT_EQ(Need(db.GetObject(id)).state->id, 2);
    KR_ASSERT_OK(db.SetState(id, L""));
    EXPECT_FALSE(Need(db.GetObject(id)).state);
}

TEST(ObjectTest, IdentitiesAreUniqueAndNeverHandedOutTwice) {
    Database db = MemoryDatabase();
    const Id object = Need(db.CreateObject(L"Part"));
    const Id other = Need(db.CreateObject(L"Part"));
    const Id link = Need(db.CreateLink({L"AssemblyStructure", object, L"P", other, L"C"}));
    EXPECT_EQ(Need(db.KindOf(object)), Kind::Object);
    EXPECT_EQ(Need(db.KindOf(link)), Kind::Link);
    EXPECT_NE(link, object);

    // Declared outside the block so that the number outlives the transaction it was handed out in.
    Id rolledBack = 0;
    {
        // The block ends without a commit, so the object is undone when tx goes out of scope.
        Transaction tx(db);
        rolledBack = Need(db.CreateObject(L"Part"));
    }
    // Strictly greater: the undone object is gone, but its number stays spent. Handing it out
    // again would make both equal and fail.
    EXPECT_GT(Need(db.CreateObject(L"Part")), rolledBack);

    NewObject wanted;
    wanted.className = L"Part";
    wanted.id = 500;
    EXPECT_EQ(Need(db.CreateObject(wanted)), 500u);
    EXPECT_EQ(db.CreateObject(wanted).code(), Code::Exists);
    wanted.id = link;
    EXPECT_EQ(db.CreateObject(wanted).code(), Code::Exists) << "links and objects share identities";
    // A wished identity moves the counter: after 500 the next is 501, and the two refused attempts
    // in between have used up nothing.
    EXPECT_EQ(Need(db.CreateObject(L"Part")), 501u);
    wanted.id = 0xFFFFFFFFu;
    EXPECT_EQ(db.CreateObject(wanted).code(), Code::InvalidArgument);
}

// assembly -> {part (twice: quantity 2 and a spare), bolt (a reference)}, part -> drawing
TEST(ObjectTest, CopyTakesTheStructureItIsToldTo) {
    Database db = MemoryDatabase();
    KR_ASSERT_OK(db.DefineState({2, L"Released", L""}));
    NewObject asmObject;
    asmObject.className = L"Assembly";
    asmObject.properties = {{L"Name", L"Frame"}, {L"Weight", 2.5}};
    asmObject.state = L"Released";
    // Differs from 1 so that the check on the copy can tell a reset revision from one carried
    // over.
    asmObject.revision = 7;
    const Id assembly = Need(db.CreateObject(asmObject));
    const Id part = Need(db.CreateObject(L"Part", std::vector<Property>{{L"Name", L"Tube"}}));
    const Id bolt = Need(db.CreateObject(L"Part"));
    const Id drawing = Need(db.CreateObject(L"drawing"));
    NewLink use{L"AssemblyStructure", assembly, L"P", part, L"C"};
    use.attributes = {{L"AssemblyQuantity", 2}};
    Need(db.CreateLink(use));
    Need(db.CreateLink({L"AssemblyStructure", assembly, L"P", part, L"C"}));
    NewLink ref{L"AssemblyStructure", assembly, L"P", bolt, L"C"};
    ref.attributes = {{L"reference", true}};
    Need(db.CreateLink(ref));
    Need(db.CreateLink({L"PartDrawing", part, L"PartWithDrawings", drawing, L"DrawingInPart"}));
    // Four objects so far: assembly, part, bolt and drawing.
    const auto objectsBefore = Need(db.CountObjects());

    CopyOptions options;
    // The copy asks this for the links it meets in the source, and the answer decides whether the
    // child is copied, shared or left out.
    options.structure = [&](const LinkRecord& link) {
        if (link.linkClass == L"PartDrawing") return CopyStep::Skip;
        // A link without the attribute gives a failed result, which counts as no reference. The
        // result is therefore tested before its value is read.
        const auto isReference = db.GetProperty(link.id, L"reference");
        return isReference && *isReference == Value(true) ? CopyStep::LinkToSame : CopyStep::CopyChild;
    };
    const CopyResult copy = Need(db.CopyObject(assembly, options));

    EXPECT_EQ(Need(db.CountObjects()), objectsBefore + 2) << "the assembly and its part, once";
    const ObjectRecord r = Need(db.GetObject(copy.root));
    EXPECT_EQ(r.className, L"Assembly");
    EXPECT_EQ(r.state->name, L"Released");
    // The copy starts at revision 1 although the source is at 7, while the state is taken over.
    EXPECT_EQ(r.revision, 1);
    EXPECT_EQ(Need(db.GetProperties(copy.root)), Need(db.GetProperties(assembly)));

    const auto children = Need(db.ChildLinks(copy.root));
    ASSERT_EQ(children.size(), 3u);
    EXPECT_NE(children[0].b, part);
    // The part is reached by two links but copied at the first one; the second has to find that
    // copy again, otherwise the count above would be three more.
    EXPECT_EQ(children[0].b, children[1].b) << "one copied part, used twice";
    EXPECT_EQ(Need(db.GetProperty(children[0].id, L"AssemblyQuantity")), Value(2));
    EXPECT_EQ(children[2].b, bolt) << "a reference links the copy to the same object";
    EXPECT_EQ(Need(db.GetProperty(children[0].b, L"Name")), Value(L"Tube"));
    EXPECT_TRUE(Need(db.ChildLinks(children[0].b)).empty()) << "the drawing link was skipped";
    ASSERT_EQ(copy.objects.size(), 2u);
    // The pairs run from source to copy and begin with the root.
    EXPECT_EQ(copy.objects[0], (std::pair{assembly, copy.root}));
    // Both uses of the part and the reference to the bolt; the skipped drawing link is not among
    // them.
    EXPECT_EQ(copy.links.size(), 3u);

    // Without a structure callback the copy takes the object alone, although the part has a
    // drawing link.
    const CopyResult flat = Need(db.CopyObject(part));
    EXPECT_TRUE(Need(db.ChildLinks(flat.root)).empty());
    EXPECT_EQ(db.CopyObject(12345).code(), Code::NotFound);

    // The copy joined to its place in the same change: the link after the place's children, and
    // a place that cannot take it leaves no copy.
    CopyOptions placed;
    // End B is left as kNoId because the copy has no identity yet; it is filled in when the copy
    // exists.
    placed.placeLink = NewLink{L"AssemblyStructure", assembly, L"P", kNoId, L"C"};
    const CopyResult below = Need(db.CopyObject(bolt, placed));
    const LinkRecord link = Need(db.GetLink(below.placeLink));
    EXPECT_EQ(link.a, assembly);
    EXPECT_EQ(link.b, below.root);
    EXPECT_EQ(Need(db.ChildLinks(assembly)).back().id, below.placeLink);
    const auto count = Need(db.CountObjects());
    placed.placeLink->a = 54321;
    EXPECT_EQ(db.CopyObject(bolt, placed).code(), Code::NotFound);
    placed.placeLink->a = kNoId;
    // With both ends open, both are filled with the copy, which would make it its own parent.
    placed.placeLink->b = kNoId;
    EXPECT_EQ(db.CopyObject(bolt, placed).code(), Code::Cycle) << "a copy linked to itself";
    // Both refusals come with an unchanged count, so the copy is undone together with its link.
    EXPECT_EQ(Need(db.CountObjects()), count);
}

}  // namespace
}  // namespace kr::store
