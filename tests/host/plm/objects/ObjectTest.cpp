// Objects, links, property sets and object sets through their COM interfaces and the wrappers:
// what a caller stores is what the database holds, transient properties stay on the one object,
// and an object deleted behind a caller's back says so.
#include <KrPlatform.h>
#include <ObjectModelAccess.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/plm/objects/Objects.h"
#include "host/plm/objects/WrapperPool.h"
#include "host/plm/views/UiArray.h"
#include "host/headless/Platform.h"
#include "support/World.h"

namespace {

using kr::store::Value;

// The tests keep two failures apart: kNoProperty comes from an object that exists but lacks the
// property, kGone from an object that the database no longer has, whatever was asked of it.
constexpr HRESULT kNoProperty = static_cast<HRESULT>(0x83060100u);
constexpr HRESULT kGone = static_cast<HRESULT>(0x83060101u);

// Takes an IUnknown so that it serves objects and links alike. The query comes first in the
// condition, so get_info is not called on a null pointer; on failure the test is marked failed and
// null is returned.
CComPtr<IKrPropertySet> InfoOf(IUnknown* p) {
    CComQIPtr<IKrOtlAttribute> attribute{p};
    CComPtr<IKrPropertySet> info;
    EXPECT_TRUE(attribute && SUCCEEDED(attribute->get_info(&info)));
    return info;
}

// Each test gets a world and a product of its own, so it may delete, relink or close what it likes
// without touching the next one.
class ObjectTest : public ::testing::Test {
protected:
    KrTestWorld world;
    KrTestWorld::Product p = world.MakeProduct();
};

TEST_F(ObjectTest, PropertiesRoundTripThroughTheDatabaseInTheModelsTypes) {
    struct Case {
        const wchar_t* name;
        CComVariant in;
        Value stored;      // what the database holds afterwards
        VARTYPE readBack;  // what a reader gets
    };
    const Case cases[] = {
        {L"Description", CComVariant(L"steel bracket"), Value(L"steel bracket"), VT_BSTR},
        {L"Weight", CComVariant(L"2.5"), Value(2.5), VT_R8},  // text into a real property
        {L"StandardPart", CComVariant(true), Value(true), VT_BOOL},
        {L"Material", CComVariant(42), Value(L"42"), VT_BSTR},  // a number into a text property
        {L"Colour", CComVariant(7), Value(7), VT_I4},           // not in the model: its own kind
    };
    CComPtr<IKrPropertySet> info = InfoOf(world.Object(p.part));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name);
        // define_property takes a pointer to a variant that is not const, and the cases are const,
        // hence the copy.
        CComVariant in = c.in;
        ASSERT_EQ(info->define_property(CComBSTR(c.name), &in), S_OK);
        auto stored = world.Db().GetProperty(p.part, c.name);
        ASSERT_TRUE(stored.ok());
        // The value is checked in the database in the model's type: the text "2.5" must be there
        // as the real number 2.5, and the integer 42 as the text "42" because Material is text.
        EXPECT_EQ(*stored, c.stored);
        // A second object of the same identity reads the database, not the first one's memory.
        CComVariant out;
        ASSERT_EQ(InfoOf(world.Object(p.part))->get_property_value(CComBSTR(c.name), &out), S_OK);
        EXPECT_EQ(out.vt, c.readBack);
    }
    // "heavy" cannot become a number, so the conversion fails before anything is written, and the
    // 2.5 stored by the loop must still be there.
    CComVariant bad(L"heavy");
    EXPECT_EQ(info->define_property(CComBSTR(L"Weight"), &bad), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(*world.Db().GetProperty(p.part, L"Weight"), Value(2.5)) << "a refused value changes nothing";

    CComVariant missing;
    // Reading an undefined property is a failure, while asking whether it is defined succeeds and
    // answers false. The flag starts as true to show that it gets written.
    EXPECT_EQ(info->get_property_value(CComBSTR(L"Nonsense"), &missing), kNoProperty);
    VARIANT_BOOL defined = VARIANT_TRUE;
    EXPECT_EQ(info->is_property_defined(CComBSTR(L"Nonsense"), &defined), S_OK);
    EXPECT_EQ(defined, VARIANT_FALSE);
}

TEST_F(ObjectTest, TransientPropertiesStayOnTheirObjectAndAreNeverStored) {
    CComPtr<IKrOtlObject> object = world.Object(p.drawing);
    COtlObjectRef ref(object);
    // The names with a leading asterisk are the ones kept in memory here; compare Colour in the
    // test above, which the model does not know either and which is stored all the same.
    ASSERT_EQ(ref.SetPropertyValue(L"*CLASS_NAME_REPLACE", CComVariant(L"Document")), S_OK);
    CComVariant value;
    ASSERT_EQ(ref.GetPropertyValue(L"*CLASS_NAME_REPLACE", value), S_OK);
    EXPECT_STREQ(value.bstrVal, L"Document");

    // Neither the database nor a second wrapper of the same identity may see the value, which
    // rules out both storing it and sharing it between wrappers.
    EXPECT_EQ(world.Db().GetProperty(p.drawing, L"*CLASS_NAME_REPLACE").code(), kr::store::Code::NoProperty);
    CComVariant other;
    EXPECT_EQ(COtlObjectRef(world.Object(p.drawing)).GetPropertyValue(L"*CLASS_NAME_REPLACE", other),
              kNoProperty);

    // The listing holds the stored properties first, then the transient ones.
    CComPtr<IKrPropertySet> info;
    ASSERT_EQ(ref.GetInfo(&info), S_OK);
    LONG count = 0;
    // The count has to be asked for first, since get_all_properties takes it as an argument. It
    // includes the transient properties: Name, IdentityNo and the one set above make 3.
    ASSERT_EQ(info->get_number_of_properties(&count), S_OK);
    CComVariant values, names;
    ASSERT_EQ(info->get_all_properties(count, &values, &names), S_OK);
    ASSERT_EQ(names.vt, VT_ARRAY | VT_BSTR);
    ASSERT_EQ(values.vt, VT_ARRAY | VT_VARIANT);
    BSTR* n = nullptr;
    // The array's memory may be used only between access and unaccess, so the names are copied
    // into strings of their own before it is given back.
    SafeArrayAccessData(names.parray, reinterpret_cast<void**>(&n));
    std::vector<std::wstring> listed(n, n + count);
    SafeArrayUnaccessData(names.parray);
    EXPECT_THAT(listed, testing::ElementsAre(L"Name", L"IdentityNo", L"*CLASS_NAME_REPLACE"));

    ASSERT_EQ(info->delete_property(CComBSTR(L"*CLASS_NAME_REPLACE")), S_OK);
    // Deleting a second time is reported as kNoProperty, which shows that the first call really
    // removed the transient value.
    EXPECT_EQ(info->delete_property(CComBSTR(L"*CLASS_NAME_REPLACE")), kNoProperty);
}

TEST_F(ObjectTest, TheStateIsALookupOfItsNumber) {
    COtlObjectRef part(world.Object(p.part));
    short state = 0;
    // The part made by the fixture starts in state 1. GetState gives the number, while the
    // property of the same state gives a lookup object.
    ASSERT_EQ(part.GetState(state), S_OK);
    EXPECT_EQ(state, 1);

    // The state is set by its text and read back as a number: "Frozen" becomes 5.
    ASSERT_EQ(part.SetPropertyValue(L"state", CComVariant(L"Frozen")), S_OK);
    ASSERT_EQ(part.GetState(state), S_OK);
    EXPECT_EQ(state, 5);
    CComVariant lookup;
    ASSERT_EQ(part.GetPropertyValue(L"state", lookup), S_OK);
    CComVariant text;
    // A state read as a property arrives as a dispatch pointer to the lookup, not as text, and
    // ToVariant gives the text. The temporary query pointer lives until the end of the whole
    // expression, so it is valid during the call.
    ASSERT_EQ(COtlLookupRef(CComQIPtr<IKrOtlLookup>(lookup.pdispVal)).ToVariant(text), S_OK);
    EXPECT_STREQ(text.bstrVal, L"Frozen");

    // Created directly in the database, so this part never gets the state that the fixture's part
    // has. A missing state is an error and not a state of 0.
    const kr::store::Id plain = world.Db().CreateObject(L"Part").value();
    EXPECT_EQ(COtlObjectRef(world.Object(plain)).GetState(state), kNoProperty) << "an object without a state";
}

TEST_F(ObjectTest, ADeletedObjectAnswersThatItIsGone) {
    CComPtr<IKrOtlObject> object = world.Object(p.part);
    COtlObjectRef ref(object);
    // The deletion goes straight to the database, so the wrapper is not told and has to find out
    // by itself at the next call.
    ASSERT_TRUE(world.Db().DeleteToRecycleBin(p.part, p.assemblyPart).ok());

    CComVariant value;
    EXPECT_EQ(ref.GetPropertyValue(L"Name", value), kGone);
    // On failure the output stays empty, so no older name is handed out beside the error.
    EXPECT_EQ(value.vt, VT_EMPTY);
    EXPECT_EQ(ref.SetPropertyValue(L"Name", CComVariant(L"x")), kGone);
    // Restore on a wrapper reads the object again from the database; it does not fetch it out of
    // the recycle bin, and so it fails as long as the object is there.
    EXPECT_EQ(ref.Restore(), kGone);
    short state = 0;
    EXPECT_EQ(ref.GetState(state), kGone);
    CComQIPtr<IKrOtlPersistObject> persist{object.p};
    VARIANT_BOOL exists = VARIANT_TRUE;
    // Asking whether the object exists is the one question that succeeds here: the answer is false
    // with S_OK, not kGone.
    ASSERT_EQ(persist->is_exist(&exists), S_OK);
    EXPECT_EQ(exists, VARIANT_FALSE);
    CComQIPtr<IKrOtlRevisionObject> revision{object.p};
    CComPtr<IKrOtlObject> master;
    EXPECT_EQ(revision->get_revision_master(&master), kGone);
    // Its identity stays readable: callers name what is gone.
    ULONG id = 0;
    CComBSTR cls;
    EXPECT_EQ(ref.GetID(id), S_OK);
    EXPECT_EQ(id, p.part);
    EXPECT_EQ(ref.GetClassName(cls), S_OK);
    EXPECT_STREQ(cls, L"Part");
    // So does a transient property: it lives on the object, not in the database.
    EXPECT_EQ(ref.SetPropertyValue(L"*ATTACH_RESULT", CComVariant(1)), S_OK);

    // Back from the recycle bin, the same object works again.
    ASSERT_TRUE(world.Db()
                    .Restore(world.Db().GetObject(p.part, kr::store::Visibility::WithRecycled)->recycleEntry)
                    .ok());
    // The database's Restore brought the object back; the wrapper's own Restore then reloads it,
    // and the wrapper made before the deletion serves again.
    EXPECT_EQ(ref.Restore(), S_OK);
    EXPECT_EQ(ref.GetPropertyValue(L"Name", value), S_OK);
    EXPECT_STREQ(value.bstrVal, L"Bracket");
}

TEST_F(ObjectTest, AnObjectOfAClosedSessionIsGone) {
    COtlObjectRef ref(world.Object(p.part));
    // Wrappers may outlive the session they came from. After the close they must answer with
    // kGone, the same code as for a deleted object, so callers need only one check.
    KrCurrentPlatform().Close();
    CComVariant value;
    EXPECT_EQ(ref.GetPropertyValue(L"Name", value), kGone);
    EXPECT_EQ(ref.Restore(), kGone);
}

TEST_F(ObjectTest, IdentityDecidesEqualityAndATransientObjectCanStandForAStoredOne) {
    COtlObjectRef stored(world.Object(p.part));
    COtlObjectRef raw;
    // RawCreate makes an object of a class with no identity yet, so it equals no stored object and
    // has nothing to reload from.
    ASSERT_EQ(raw.RawCreate(L"Part"), S_OK);
    BOOL equal = TRUE;
    ASSERT_EQ(raw.IsEqual(stored, equal), S_OK);
    EXPECT_FALSE(equal);
    EXPECT_EQ(raw.Restore(), kGone) << "an object that never was stored";

    // Once it is given the identity of a stored object it counts as that object: equality compares
    // identities and not wrappers, and Restore then fills it from the database.
    ASSERT_EQ(raw.SetID(p.part), S_OK);
    ASSERT_EQ(raw.IsEqual(stored, equal), S_OK);
    EXPECT_TRUE(equal);
    EXPECT_EQ(raw.Restore(), S_OK);
    CComVariant name;
    ASSERT_EQ(raw.GetPropertyValue(L"Name", name), S_OK);
    EXPECT_STREQ(name.bstrVal, L"Bracket");

    // Two new objects both lack an identity, and the two missing identities must not count as a
    // match. Comparing an object with itself still has to be true, so equality cannot rest on the
    // identity alone.
    COtlObjectRef a, b;
    ASSERT_EQ(a.RawCreate(L"Part"), S_OK);
    ASSERT_EQ(b.RawCreate(L"Part"), S_OK);
    ASSERT_EQ(a.IsEqual(b, equal), S_OK);
    EXPECT_FALSE(equal) << "two new objects are two objects";
    ASSERT_EQ(a.IsEqual(a, equal), S_OK);
    EXPECT_TRUE(equal);

    // An unknown class name and an empty one are refused in the same way.
    EXPECT_EQ(a.RawCreate(L"NoSuchClass"), E_INVALIDARG);
    EXPECT_EQ(a.RawCreate(L""), E_INVALIDARG);
}

TEST_F(ObjectTest, AClassSetForATrialStaysInMemory) {
    CComPtr<IKrOtlObject> object = world.Object(p.drawing);
    CComQIPtr<IKrOtlIdentifier> identifier{object.p};
    // Only this wrapper takes the new class; the database goes on holding drawing. Restore reads
    // the stored class again and so ends the trial.
    ASSERT_EQ(identifier->set_class_name(CComBSTR(L"Document")), S_OK);
    CComBSTR cls;
    COtlObjectRef(object).GetClassName(cls);
    EXPECT_STREQ(cls, L"Document");
    EXPECT_EQ(world.Db().GetObject(p.drawing)->className, L"drawing");
    ASSERT_EQ(COtlObjectRef(object).Restore(), S_OK);
    COtlObjectRef(object).GetClassName(cls);
    EXPECT_STREQ(cls, L"drawing");
}

TEST_F(ObjectTest, ALinkKnowsItsEndsRolesAndAttributes) {
    COtlLinkRef link(world.LinkObject(p.assemblyPart));
    CComBSTR cls, roleA, roleB;
    ASSERT_EQ(link.GetClassName(cls), S_OK);
    EXPECT_STREQ(cls, L"AssemblyStructure");
    ASSERT_EQ(link.GetRoleA(roleA), S_OK);
    ASSERT_EQ(link.GetRoleB(roleB), S_OK);
    // Role A belongs to the assembly and role B to the part, in the same order as the ends read
    // below.
    EXPECT_STREQ(roleA, L"AssemblyWithComponents");
    EXPECT_STREQ(roleB, L"ComponentInAssembly");

    CComPtr<IKrOtlObject> a, b;
    ASSERT_EQ(link.GetNodeA(&a), S_OK);
    ASSERT_EQ(link.GetNodeB(&b), S_OK);
    ULONG idA = 0, idB = 0;
    COtlObjectRef(a).GetID(idA);
    COtlObjectRef(b).GetID(idB);
    EXPECT_EQ(idA, p.assembly);
    EXPECT_EQ(idB, p.part);

    CComBSTR other, own;
    // The role at the other end comes first and the object's own role second. For the part, the
    // other is AssemblyWithComponents and its own is ComponentInAssembly.
    ASSERT_EQ(link.GetRoleByObject(world.Object(p.part), other, own), S_OK);
    EXPECT_STREQ(other, L"AssemblyWithComponents");
    EXPECT_STREQ(own, L"ComponentInAssembly");
    // The drawing exists but is at neither end of this link, so the argument is refused.
    EXPECT_EQ(link.GetRoleByObject(world.Object(p.drawing), other, own), E_INVALIDARG);

    CComVariant quantity, reference;
    ASSERT_EQ(link.GetPropertyValue(L"AssemblyQuantity", quantity), S_OK);
    EXPECT_EQ(quantity.vt, VT_I4);
    EXPECT_EQ(quantity.lVal, 2);
    // An attribute that was never set is missing, not false. Setting it through the link then
    // writes it to the database under the link's identity.
    EXPECT_EQ(link.GetPropertyValue(L"reference", reference), kNoProperty);
    ASSERT_EQ(link.SetPropertyValue(L"reference", CComVariant(true)), S_OK);
    EXPECT_EQ(*world.Db().GetProperty(p.assemblyPart, L"reference"), Value(true));

    COtlLinkRef found;
    // The ends are given as A and B, each followed by the role it plays.
    ASSERT_EQ(found.Find(COtlObjectRef(world.Object(p.assembly)), L"AssemblyWithComponents",
                         COtlObjectRef(world.Object(p.part)), L"ComponentInAssembly"),
              S_OK);
    ULONG id = 0;
    ASSERT_FALSE(found.IsNull());
    found.GetID(id);
    EXPECT_EQ(id, p.assemblyPart);
    // The wrapper still holds the link found before, so the null afterwards shows that a search
    // without a match clears it. Since the result is S_OK either way, callers must test IsNull.
    ASSERT_EQ(found.Find(COtlObjectRef(world.Object(p.product)), L"ProductWithAssemblies",
                         COtlObjectRef(world.Object(p.part)), L"AssemblyInProduct"),
              S_OK);
    EXPECT_TRUE(found.IsNull()) << "no such link: S_OK and nothing";
}

TEST_F(ObjectTest, ALinksEndsFollowAMoveAndADeletionMadeBehindItsBack) {
    COtlLinkRef link(world.LinkObject(p.assemblyPart));
    // A second wrapper of the same link, taken while the link still exists, so that erasing it
    // later meets a link that someone else has removed.
    CComQIPtr<IKrOtlPersistObject> other{world.LinkObject(p.assemblyPart)};
    ASSERT_TRUE(other);
    // Asks the link for the end anew on each call and keeps nothing between them. The id stays 0
    // when the call fails, so only the code means anything then.
    auto endId = [&](bool a) {
        CComPtr<IKrOtlObject> end;
        const HRESULT hr = a ? link.GetNodeA(&end) : link.GetNodeB(&end);
        ULONG id = 0;
        if (SUCCEEDED(hr)) COtlObjectRef(end).GetID(id);
        return std::pair{hr, id};
    };
    // ULONG{} gives the pair the same types as the lambda's result, and the outer parentheses keep
    // the macro from splitting its arguments at the comma inside the braces.
    EXPECT_EQ(endId(true), (std::pair{S_OK, ULONG{p.assembly}}));
    // Only end A is moved, so B must still be the part. An end remembered from the first reading
    // would give the assembly here.
    ASSERT_TRUE(world.Db().Relink(p.assemblyPart, kr::store::End::A, p.product).ok());
    EXPECT_EQ(endId(true), (std::pair{S_OK, ULONG{p.product}}));
    EXPECT_EQ(endId(false), (std::pair{S_OK, ULONG{p.part}}));
    ASSERT_TRUE(world.Db().DeleteLink(p.assemblyPart).ok());
    EXPECT_EQ(endId(false).first, kGone);
    EXPECT_EQ(other->erase(), kGone) << "a link erased already";
}

// A link read with its ends answers for its attributes from the database as it is now: a change
// made behind its back after that reading counts, and so does its end going to the recycle bin.
TEST_F(ObjectTest, ALinksAttributesFollowChangesMadeAfterItsEndsWereRead) {
    // The property set comes from the same link object whose ends are read below, so what that
    // reading leaves in the link can affect its answers.
    CComPtr<IKrOtlLink> link = world.LinkObject(p.assemblyPart);
    CComPtr<IKrPropertySet> info = InfoOf(link);
    ASSERT_TRUE(info);
    auto readEnds = [&] {
        CComPtr<IKrOtlObject> end;
        return COtlLinkRef(link).GetNodeB(&end);
    };
    // Returns the code together with the count, so that a failure cannot pass for a number.
    auto count = [&] {
        LONG n = -1;
        const HRESULT hr = info->get_number_of_properties(&n);
        return std::pair{hr, n};
    };
    ASSERT_EQ(readEnds(), S_OK);
    // The expected count is taken from the database and not written as a number, so the test holds
    // when the fixture's link gains attributes.
    const LONG stored = static_cast<LONG>(world.Db().GetProperties(p.assemblyPart)->size());
    ASSERT_GE(stored, 1);
    EXPECT_EQ(count(), (std::pair{S_OK, stored}));
    // Written past the link object. An answer remembered from the reading of the ends would still
    // give the old count.
    ASSERT_TRUE(world.Db().SetProperty(p.assemblyPart, L"reference", Value(true)).ok());
    EXPECT_EQ(count(), (std::pair{S_OK, stored + 1}));
    // Reading the ends once more must not bring an older count back.
    ASSERT_EQ(readEnds(), S_OK);
    EXPECT_EQ(count(), (std::pair{S_OK, stored + 1}));
    // The link itself is not deleted, only the part at its end, yet the link has to answer as
    // gone.
    ASSERT_TRUE(world.Db().DeleteToRecycleBin(p.part).ok());
    EXPECT_EQ(count().first, kGone) << "the link's end is in the recycle bin";
}

// A graph whose entries hang by new links in memory: each {object A, object B} pair is one link of
// the class, the entry standing for the end that is not the target.
CComPtr<IKrOtlObjectGraph> GraphOf(KrTestWorld& world, const wchar_t* linkClass,
                                   const std::vector<std::pair<kr::store::Id, kr::store::Id>>& ends,
                                   kr::store::Id target) {
    CComPtr<IKrOtlLinkFactory> factory;
    CComPtr<IKrOtlObjectGraph> graph;
    EXPECT_EQ(factory.CoCreateInstance(CLSID_KrOtlLinkFactory), S_OK);
    EXPECT_EQ(graph.CoCreateInstance(CLSID_KrOtlObjectGraph), S_OK);
    // Holds the references to the nodes; the plain pointers gathered from it below are only
    // borrowed.
    std::vector<CComPtr<IKrOtlObjectGraphNode>> nodes;
    for (const auto& [a, b] : ends) {
        CComPtr<IKrOtlLink> link;
        // raw_create makes a link in memory. Its ends are set here, and nothing is stored until a
        // graph is attached or merged.
        EXPECT_EQ(factory->raw_create(CComBSTR(linkClass), &link), S_OK);
        link->put_nodeA(CComQIPtr<IKrOtlNode>(world.Object(a)));
        link->put_nodeB(CComQIPtr<IKrOtlNode>(world.Object(b)));
        CComPtr<IKrOtlObjectGraphNode> node;
        EXPECT_EQ(node.CoCreateInstance(CLSID_KrOtlObjectGraphNode), S_OK);
        // Picks the end that is not the target. With the fork as target, the pair {fork, spare}
        // gives spare, and {part, fork} gives the part, so an entry may hang below the target or
        // above it.
        node->put_contained_object(world.Object(a == target ? b : a));
        node->put_contained_link(link);
        nodes.push_back(node);
    }
    // Copies bare pointers without adding references. They stay valid because nodes lives until
    // the function returns, after the array has been made and given to the graph.
    std::vector<IDispatch*> raw(nodes.begin(), nodes.end());
    CComVariant array;
    EXPECT_EQ(KrArrayToVariant(raw, &array), S_OK);
    EXPECT_EQ(graph->put_entry_nodes(&array), S_OK);
    return graph;
}

TEST_F(ObjectTest, ATrialAttachAnswersAsTheAttachDoesAndStoresNothing) {
    // Frame > Bracket > drawing; a second assembly Fork and a spare part.
    const kr::store::Id fork = world.Make(L"Assembly", L"Fork");
    const kr::store::Id spare = world.Make(L"Part", L"Spare");
    struct Case {
        const char* what;
        kr::store::Id target;
        std::vector<std::pair<kr::store::Id, kr::store::Id>> ends;
        HRESULT answer;
    };
    // In the second case the frame is already above the bracket, so putting it below closes a
    // cycle, and the harmless spare is refused with it. In the third the drawing already hangs
    // below the bracket, by a link with the roles PartWithDrawings and DrawingInPart, so links
    // with other roles than those attached here count in the search for cycles.
    const Case cases[] = {
        {"two parts below the fork", fork, {{fork, spare}, {fork, p.part}}, S_OK},
        {"the frame below its own part", p.part, {{p.part, spare}, {p.part, p.assembly}}, S_FALSE},
        {"the target below what hangs below it", p.part, {{p.drawing, p.part}}, S_FALSE},
        // The first entry puts the fork above the bracket, the second the frame below the fork: only
        // the two together close a cycle (frame > bracket > fork > frame).
        {"entries at both ends that close a cycle together",
         fork,
         {{p.part, fork}, {fork, p.assembly}},
         S_FALSE},
        {"entries at both ends that do not", fork, {{spare, fork}, {fork, p.drawing}}, S_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CComPtr<IKrOtlObjectGraph> target, graph = GraphOf(world, L"AssemblyStructure", c.ends, c.target);
        ASSERT_EQ(target.CoCreateInstance(CLSID_KrOtlObjectGraph), S_OK);
        CComPtr<IKrOtlObjectGraphNode> node;
        ASSERT_EQ(node.CoCreateInstance(CLSID_KrOtlObjectGraphNode), S_OK);
        // This node names the object that the entries are attached to. It has to be the target
        // given to GraphOf, or the entries would stand for the wrong ends.
        node->put_contained_object(world.Object(c.target));
        const auto links = world.Db().CountLinks(L"");
        // The trial goes first, while the database is as the case found it, and must give the
        // answer that the real attach gives.
        EXPECT_EQ(target->try_attach(nullptr, node, graph), c.answer);
        EXPECT_EQ(world.Db().CountLinks(L"").value(), links.value());
        // Nothing commits this transaction, so the links go again at the end of each round. The
        // cases need that: with the first case's link fork > spare still stored, spare > fork in
        // the last case would close a cycle and be refused.
        kr::store::Transaction undo(world.Db());
        EXPECT_EQ(target->attach(nullptr, node, graph), c.answer);
        // Attaching is all or nothing: S_OK adds one link for each entry, 2 for a pair of entries,
        // and S_FALSE adds none, not even for the entries that would have been fine alone.
        EXPECT_EQ(world.Db().CountLinks(L"").value(), links.value() + (c.answer == S_OK ? c.ends.size() : 0));
    }
}

// A merge attaches what is not there yet and keeps the links that are; its trial stores nothing.
TEST_F(ObjectTest, AMergeKeepsTheLinksThereAndAttachesTheRest) {
    const kr::store::Id fork = world.Make(L"Assembly", L"Fork");
    const kr::store::Id spare = world.Make(L"Part", L"Spare");
    // The quantity 4 marks this link: the in-memory link for the same two ends carries no
    // quantity, so a replaced link would show.
    const kr::store::Id kept = world.Link(L"AssemblyStructure", fork, spare, {{L"AssemblyQuantity", 4}});
    CComPtr<IKrOtlObjectGraph> target,
        graph = GraphOf(world, L"AssemblyStructure", {{fork, spare}, {fork, p.part}}, fork);
    ASSERT_EQ(target.CoCreateInstance(CLSID_KrOtlObjectGraph), S_OK);
    CComPtr<IKrOtlObjectGraphNode> node;
    ASSERT_EQ(node.CoCreateInstance(CLSID_KrOtlObjectGraphNode), S_OK);
    node->put_contained_object(world.Object(fork));

    const auto before = world.Db().CountLinks(L"AssemblyStructure").value();
    // The trial succeeds with one link still to be made, and the count taken before must not
    // change.
    EXPECT_EQ(target->try_merge(0, node, graph), S_OK);
    EXPECT_EQ(world.Db().CountLinks(L"AssemblyStructure").value(), before);
    EXPECT_EQ(target->merge(0, node, graph), S_OK);
    auto children = world.Db().ChildLinks(fork, L"AssemblyStructure").value();
    ASSERT_EQ(children.size(), 2u);
    // The same identity means that the old link was kept, not deleted and made anew, and it still
    // comes before the new one. The quantity checked below shows that its attributes were left
    // alone too.
    EXPECT_EQ(children[0].id, kept);
    EXPECT_EQ(children[0].b, spare);
    EXPECT_EQ(children[1].b, p.part);
    EXPECT_EQ(world.Db().GetProperty(kept, L"AssemblyQuantity").value(), kr::store::Value(4));
    // Merged again: everything is there already.
    EXPECT_EQ(target->merge(0, node, graph), S_OK);
    // Still two links: a merge can be repeated without making duplicates, and having nothing to do
    // is a success.
    EXPECT_EQ(world.Db().ChildLinks(fork, L"AssemblyStructure").value().size(), 2u);
}

TEST_F(ObjectTest, ACopiedObjectSetSharesObjectAndLinkButNotRelatedData) {
    CComPtr<IKrOtlObjectSet> set = world.ObjectSet(p.part, p.assemblyPart);
    CComPtr<IKrPropertySet> related;
    // The related data is a property set that belongs to the set itself and describes the object's
    // part in it, here the role it plays.
    ASSERT_EQ(KrNewPropertySet(&related), S_OK);
    CComVariant role(L"ComponentInAssembly");
    related->define_property(CComBSTR(L"*FirstObjRole"), &role);
    ASSERT_EQ(set->put_related_data(related), S_OK);

    CComPtr<IKrOtlObjectSet> copy;
    ASSERT_EQ(set->copy(&copy), S_OK);
    CComPtr<IKrOtlObject> original, copied;
    set->to_object(&original);
    copy->to_object(&copied);
    // Compares pointers: the copy holds the very same object, so a transient property set through
    // one is seen through the other.
    EXPECT_EQ(original, copied);
    CComPtr<IKrOtlLink> link;
    ASSERT_EQ(copy->to_link(&link), S_OK);
    EXPECT_NE(link, nullptr);
    CComPtr<IKrPropertySet> none;
    ASSERT_EQ(copy->get_related_data(&none), S_OK);
    // The copy starts without related data and answers S_OK with null, so a caller that needs it
    // has to set it again.
    EXPECT_EQ(none, nullptr);

    CComPtr<IKrOtlObjectSet> bare = world.ObjectSet(p.product);
    CComPtr<IKrOtlLink> noLink;
    // A set made without a link also answers S_OK with null; the return code does not tell whether
    // there is one.
    ASSERT_EQ(bare->to_link(&noLink), S_OK);
    EXPECT_EQ(noLink, nullptr);
}

TEST_F(ObjectTest, FactoriesRefuseWhatTheDatabaseDoesNotName) {
    CComPtr<IKrOtlObject> object;
    // A number that belongs to something of the other kind is a wrong argument, while a number
    // that names nothing is kGone. Both leave the output pointer null.
    EXPECT_EQ(KrNewObject(p.assemblyPart, &object), E_INVALIDARG) << "a link's identity";
    EXPECT_EQ(KrNewObject(999999, &object), kGone);
    EXPECT_EQ(object, nullptr);
    CComPtr<IKrOtlLink> link;
    EXPECT_EQ(KrNewLink(p.part, &link), E_INVALIDARG);
    EXPECT_EQ(KrIdOf(world.Object(p.part)), p.part);
    // A null pointer has the identity kNoId and is not an error, so callers may pass on what they
    // have.
    EXPECT_EQ(KrIdOf(nullptr), kr::store::kNoId);
}

TEST_F(ObjectTest, TheModuleMakesObjectsByClassId) {
    // Creates the class as IUnknown, runs it, and only then asks for the interface. Each step is
    // skipped once one has failed, so the first failure is what comes back. The query gives the
    // caller a reference of its own, and the temporary one goes when the lambda returns.
    auto make = [](REFCLSID clsid, REFIID iid, void** pp) {
        CComPtr<IUnknown> unknown;
        HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, __uuidof(IUnknown),
                                      reinterpret_cast<void**>(&unknown));
        if (SUCCEEDED(hr)) hr = OleRun(unknown);
        if (SUCCEEDED(hr)) hr = unknown->QueryInterface(iid, pp);
        return hr;
    };
    CComPtr<IKrOtlObjectFactory> factory;
    ASSERT_EQ(
        make(CLSID_KrOtlObjectFactory, __uuidof(IKrOtlObjectFactory), reinterpret_cast<void**>(&factory)),
        S_OK);
    CComPtr<IKrOtlObject> object;
    ASSERT_EQ(factory->raw_create(CComBSTR(L"Part"), &object), S_OK);
    // Starts at 1 so that the 0 below shows that GetID wrote it: an object that was never stored
    // has the identity 0.
    ULONG id = 1;
    COtlObjectRef(object).GetID(id);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(COtlObjectRef(object).SetPropertyValue(L"Name", CComVariant(L"new")), S_OK);
    // The count of 1 is the fixture's own part. Neither making the new object nor setting its name
    // added a second.
    EXPECT_EQ(world.Db().CountObjects(L"Part").value(), 1) << "an object in memory stores nothing";

    CComPtr<IKrOtlLinkFactory> links;
    ASSERT_EQ(make(CLSID_KrOtlLinkFactory, __uuidof(IKrOtlLinkFactory), reinterpret_cast<void**>(&links)),
              S_OK);
    CComPtr<IKrOtlLink> link;
    ASSERT_EQ(links->find(world.Object(p.part), CComBSTR(L"PartWithDrawings"), world.Object(p.drawing),
                          CComBSTR(L"DrawingInPart"), &link),
              S_OK);
    EXPECT_EQ(KrIdOf(link), p.partDrawing);

    // For these two classes only the creation and the interface are checked; what they do is
    // tested through other ways of making them.
    CComPtr<IKrPropertySet> set;
    EXPECT_EQ(make(CLSID_KrPropertySet, __uuidof(IKrPropertySet), reinterpret_cast<void**>(&set)), S_OK);
    CComPtr<IKrOtlObjectSet> objectSet;
    EXPECT_EQ(make(CLSID_KrOtlObjectSet, __uuidof(IKrOtlObjectSet), reinterpret_cast<void**>(&objectSet)),
              S_OK);
}

TEST_F(ObjectTest, PooledWrappersUseAgainWhatWasGivenBackAndOutliveTheirPool) {
    // Reads through a property set taken anew each time. The variant's type is tested before its
    // text is touched, since a failed read leaves no string there.
    auto described = [&](IKrOtlObject* object, const wchar_t* description) {
        CComVariant out;
        EXPECT_EQ(InfoOf(object)->get_property_value(CComBSTR(L"Description"), &out), S_OK);
        EXPECT_EQ(out.vt, VT_BSTR);
        return out.vt == VT_BSTR && std::wstring_view(out.bstrVal) == description;
    };
    CComVariant steel(L"steel");
    // Stored through an ordinary wrapper, so that the pooled ones have to read the text from the
    // database.
    ASSERT_EQ(InfoOf(world.Object(p.part))->define_property(CComBSTR(L"Description"), &steel), S_OK);
    // Kept on the heap so that the test can destroy the pool while wrappers made from it are still
    // held.
    auto pool = std::make_unique<KrWrapperPool>();
    // KrNewStoredObject is told the class by its caller, so it is looked up first. When that fails
    // the result is null and the test is marked failed.
    auto make = [&](kr::store::Id id) {
        CComPtr<IKrOtlObject> object;
        auto cls = world.Db().ObjectClass(id);
        EXPECT_TRUE(cls.ok());
        if (cls.ok()) {
            EXPECT_EQ(KrNewStoredObject(id, *cls, &object, pool.get()), S_OK);
        }
        return object;
    };

    // A wrapper that went while its property set is held keeps its piece.
    CComPtr<IKrOtlObject> first = make(p.part);
    CComPtr<IKrPropertySet> firstInfo = InfoOf(first);
    // Remembered only to be compared; it is not followed once the wrapper has been released.
    IKrOtlObject* const firstAt = first.p;
    first.Release();
    CComPtr<IKrOtlObject> second = make(p.part);
    // The property set still uses the first wrapper's memory, so giving that memory to the second
    // would let two live objects share it.
    EXPECT_NE(second.p, firstAt);
    // Once the set went too, the piece is made again into an object of another identity; a link
    // given back in between has pieces of another size.
    firstInfo.Release();
    CComPtr<IKrOtlLink> link;
    // This link is made and released at once, so that the pool has a free piece of the link's size
    // as well when the next object is asked for.
    ASSERT_EQ(KrNewStoredLink(p.assemblyPart, L"AssemblyStructure", &link, pool.get()), S_OK);
    link.Release();
    CComPtr<IKrOtlObject> reused = make(p.assembly);
    // The same address shows that the memory was used again, and the identity below shows that
    // nothing of the former part is left in it.
    EXPECT_EQ(reused.p, firstAt);
    EXPECT_EQ(KrIdOf(reused), p.assembly);
    // Made again and held this time, so that a link as well as objects is alive when the pool
    // goes.
    ASSERT_EQ(KrNewStoredLink(p.assemblyPart, L"AssemblyStructure", &link, pool.get()), S_OK);
    EXPECT_TRUE(described(second, L"steel"));

    // What is still held after the pool went stays whole.
    pool.reset();
    // The wrappers must keep what they need of the pool's memory alive by themselves. Not only the
    // identities they carry are checked but also reads that go to the database, through a new
    // property set and through is_exist.
    EXPECT_EQ(KrIdOf(reused), p.assembly);
    EXPECT_EQ(KrIdOf(link), p.assemblyPart);
    EXPECT_TRUE(described(second, L"steel"));
    VARIANT_BOOL exists = VARIANT_FALSE;
    EXPECT_EQ(CComQIPtr<IKrOtlPersistObject>(reused)->is_exist(&exists), S_OK);
    EXPECT_EQ(exists, VARIANT_TRUE);
}

}  // namespace
