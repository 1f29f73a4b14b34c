// Metadata: classes and their hierarchy, link classes with their ends and behaviours, and the
// dictionary that finds the link class of a class and role.
#include <MetaModelAccess.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/plm/meta/MetaObjects.h"
#include "host/plm/store/StoreText.h"
#include "support/World.h"

namespace {

// A null BSTR becomes an empty string, since building a wstring from a null pointer is undefined.
// The length comes from the BSTR, so the text does not end at an embedded null character.
std::wstring Text(const CComBSTR& b) { return b ? std::wstring(b, b.Length()) : std::wstring(); }

class MetaTest : public ::testing::Test {
protected:
    KrTestWorld world;
};

TEST_F(MetaTest, AClassIsItselfAndItsAncestorsDescendant) {
    struct Case {
        const wchar_t* base;
        const wchar_t* cls;
        int is;
    };
    const Case cases[] = {
        {L"Part", L"Part", 1},
        {L"Component", L"Part", 1},
        {L"Object", L"drawing", 1},
        {L"Part", L"Component", 0},
        {L"Document", L"Part", 0},
        {L"part", L"PART", 1},      // letter case
        {L"Part", L"Par", 0},       // a name that only begins another's names no class
        {L"Part", L"PARTs", 0},     // nor one that is longer
        {L"Componen", L"Part", 0},  // nor a base of that kind
        {L"Document", L"NoSuchClass", 0},
    };
    // The base comes first and the class in question second: Component and Part give 1 because a
    // Part is a Component, while the same pair turned round gives 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << kr::store::ToUtf8(c.base) << " / " << kr::store::ToUtf8(c.cls));
        // 7 is neither answer, so a call that leaves the result unwritten fails the comparison.
        int is = 7;
        // A name that no class has is still S_OK with the answer 0. The return code alone does not
        // tell an unknown class from an unrelated one.
        ASSERT_EQ(CMetaClassRef::IsDescendentOrSelfClass(c.base, c.cls, is), S_OK);
        EXPECT_EQ(is, c.is);
    }
    CMetaClassRef document, drawing;
    ASSERT_EQ(document.Create(L"Document"), S_OK);
    ASSERT_EQ(drawing.Create(L"drawing"), S_OK);
    int is = 0;
    // In this form the object called is the base and the argument is the class being tested, so
    // swapping the two swaps the answer.
    ASSERT_EQ(document.IsDescendentOrSelfClass(drawing, is), S_OK);
    EXPECT_EQ(is, 1);
    ASSERT_EQ(drawing.IsDescendentOrSelfClass(document, is), S_OK);
    EXPECT_EQ(is, 0);
    // Unlike the comparison by name, creating a wrapper refuses an unknown class with an error.
    EXPECT_EQ(CMetaClassRef().Create(L"NoSuchClass"), E_INVALIDARG);
    EXPECT_EQ(CMetaClassRef().IsDescendentOrSelfClass(drawing, is), E_POINTER) << "an empty wrapper";
}

TEST_F(MetaTest, NamesBehavioursAndPropertiesOfAClass) {
    CMetaClassRef part;
    ASSERT_EQ(part.Create(L"Part"), S_OK);
    CComBSTR name, display;
    ASSERT_EQ(part.GetInternalName(name), S_OK);
    ASSERT_EQ(part.GetDisplayName(display), S_OK);
    EXPECT_EQ(Text(name), L"Part");
    EXPECT_EQ(Text(display), L"Part");

    BOOL has = FALSE;
    ASSERT_EQ(part.GetBehavior(L"ClipBoardBehavior", has), S_OK);
    EXPECT_TRUE(has) << "inherited from Object";
    // The self form leaves out the ancestors. The variable still holds TRUE from the call before,
    // so FALSE shows that this call wrote it.
    ASSERT_EQ(part.GetSelfBehavior(L"ClipBoardBehavior", has), S_OK);
    EXPECT_FALSE(has);

    std::list<CMetaPropertyRef> properties;
    ASSERT_EQ(part.GetAllProperty(properties), S_OK);
    std::vector<std::wstring> names;
    for (const CMetaPropertyRef& p : properties) {
        CComBSTR n;
        p.GetInternalName(n);
        names.push_back(Text(n));
    }
    // ElementsAre compares order as well as content, so a property added to the test model or
    // moved within it has to be changed here too.
    EXPECT_THAT(names, testing::ElementsAre(L"Name", L"IdentityNo", L"Description", L"creator",
                                            L"creationdate", L"Weight", L"Material", L"StandardPart"));
    // The answer is the return value itself, 1 or 0, not an HRESULT; testing it with SUCCEEDED
    // would accept both.
    EXPECT_EQ(part.IsInterProperty(L"creator"), 1);
    EXPECT_EQ(part.IsInterProperty(L"Name"), 0);

    CMetaPropertyRef weight, none;
    ASSERT_EQ(part.GetProperty(L"Weight", weight), S_OK);
    LONG type = 0;
    ASSERT_EQ(weight.GetType(type), S_OK);
    EXPECT_EQ(type, 5) << "a real number";
    // A missing property is no error: the call returns S_OK and leaves the wrapper null. Callers
    // must test IsNull before they use it.
    ASSERT_EQ(part.GetProperty(L"NoSuchProperty", none), S_OK);
    EXPECT_TRUE(none.IsNull());
}

TEST_F(MetaTest, ALinkClassHasTwoEndsAndItsOwnBehaviours) {
    CMetaLinkRef link;
    ASSERT_EQ(link.Create(L"AssemblyStructure"), S_OK);
    CMetaClassRef a, b;
    CComBSTR roleA, roleB;
    // The order of the ends matters: A is the assembly above and B the component below, each with
    // the role that it plays in the link.
    ASSERT_EQ(link.GetNodeA(a, roleA), S_OK);
    ASSERT_EQ(link.GetNodeB(b, roleB), S_OK);
    CComBSTR nameA, nameB;
    a.GetInternalName(nameA);
    b.GetInternalName(nameB);
    EXPECT_EQ(Text(nameA), L"Assembly");
    EXPECT_EQ(Text(roleA), L"AssemblyWithComponents");
    EXPECT_EQ(Text(nameB), L"Component");
    EXPECT_EQ(Text(roleB), L"ComponentInAssembly");

    BOOL reference = FALSE;
    ASSERT_EQ(link.GetBehavior(L"ReferenceRelationship", reference), S_OK);
    EXPECT_TRUE(reference);
    CMetaLinkRef drawings;
    ASSERT_EQ(drawings.Create(L"PartDrawing"), S_OK);
    // The variable is reused with TRUE in it, so the second link class must write FALSE to pass.
    ASSERT_EQ(drawings.GetBehavior(L"ReferenceRelationship", reference), S_OK);
    EXPECT_FALSE(reference);

    CMetaClassRef assembly, part, document;
    assembly.Create(L"Assembly");
    part.Create(L"Part");
    document.Create(L"Document");
    int can = 7;
    // The third argument says whether descendants of the end classes count. With 1 a Part fits the
    // end of class Component; with 0 the same pair is refused, because Part is not the very class
    // named there. A Document is no Component, so it fails even with 1.
    ASSERT_EQ(link.TwoClassCanLink(assembly, part, 1, can), S_OK);
    EXPECT_EQ(can, 1) << "a Part is a Component";
    ASSERT_EQ(link.TwoClassCanLink(assembly, part, 0, can), S_OK);
    EXPECT_EQ(can, 0) << "only the ends' own classes";
    ASSERT_EQ(link.TwoClassCanLink(assembly, document, 1, can), S_OK);
    EXPECT_EQ(can, 0);

    // The same link class through its COM aspects.
    CComQIPtr<IKrMetaRelationship> relation{link.GetMetaLink()};
    // The metadata object answers for several interfaces, and the relationship aspect has to be
    // asked for separately.
    ASSERT_TRUE(relation);
    CComBSTR display;
    ASSERT_EQ(relation->get_roleB_display_name(&display), S_OK);
    // The display name of role B differs from its internal name, ComponentInAssembly, so the two
    // are not interchangeable in lookups.
    EXPECT_EQ(Text(display), L"Component");
    EXPECT_EQ(KrMetaNameOf(link.GetMetaLink()), L"AssemblyStructure");
}

TEST_F(MetaTest, TheDictionaryFindsTheLinkClassOfAClassAndRole) {
    CMetaDictionaryRef dictionary;
    CMetaLinkRef link;
    CMetaClassRef part;
    ASSERT_EQ(part.Create(L"Part"), S_OK);
    // The dictionary wrapper has to be created before its first lookup; until then it answers
    // E_UNEXPECTED and does not create itself.
    EXPECT_EQ(dictionary.GetLinkByClassAndRole(part, L"ComponentInAssembly", link), E_UNEXPECTED)
        << "not created";
    ASSERT_EQ(dictionary.Create(), S_OK);
    // The role is the one the class itself plays. The end is declared for Component, so finding it
    // for Part means that the search also accepts descendants of the end's class.
    ASSERT_EQ(dictionary.GetLinkByClassAndRole(part, L"ComponentInAssembly", link), S_OK);
    CComBSTR name;
    link.GetInternalName(name);
    EXPECT_EQ(Text(name), L"AssemblyStructure");
    // The role has to fit the class as well: a role at the far end of a link is refused with an
    // error, not answered with a null link.
    EXPECT_EQ(dictionary.GetLinkByClassAndRole(part, L"DrawingInPart", link), E_INVALIDARG)
        << "a part is no drawing";
}

}  // namespace
