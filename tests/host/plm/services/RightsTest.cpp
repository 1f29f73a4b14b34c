// Rights: the model's rules for the user logged on and the object's class (with its ancestors),
// the refusal text the user reads, and the glossary's operation names.
#include <KrPlatform.h>
#include <ObjectModelAccess.h>
#include <RuntimeAccess.h>
#include <gtest/gtest.h>

#include "host/com/ComObject.h"
#include "host/headless/Platform.h"
#include "host/testing/Resources.h"
#include "host/plm/store/StoreText.h"
#include "support/World.h"

namespace {

// The failure expected once an object named in a question has left the database. The tests below
// get it both for an object moved to the recycle bin and for one erased.
constexpr HRESULT kGone = static_cast<HRESULT>(0x83060101u);

// The behaviour parameter of a behaviour running on one object set.
class FakeParameter final : public KrComObject<IKrPlmBehaviorParameter> {
public:
    // The parameter keeps its own reference on the set and its own copies of both names, so a
    // caller may pass temporaries. A null set is accepted and makes a parameter that names no
    // object.
    FakeParameter(IKrOtlObjectSet* set, const wchar_t* behavior, const wchar_t* method)
        : m_set(set), m_behavior(behavior), m_method(method) {}
    HRESULT STDMETHODCALLTYPE get_current_uiwnd(IKrUIWnd** pp) override {
        *pp = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_current_object_set(IKrOtlObjectSet** pp) override {
        // CopyTo hands out an added reference that the caller must release. Without a set it
        // yields null and still returns S_OK, so whoever asks must test the pointer as well as the
        // result.
        return m_set.CopyTo(pp);
    }
    HRESULT STDMETHODCALLTYPE put_current_object_set(IKrOtlObjectSet* p) override {
        m_set = p;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_result(IKrPlmBehaviorResult** pp) override {
        *pp = nullptr;
        return E_NOTIMPL;
    }
    // No user is given here, so a check made through a parameter has to take its user from
    // elsewhere; in these tests that is the one named by KrCurrentUserScope.
    HRESULT STDMETHODCALLTYPE get_current_user(IKrCslPerson** pp) override {
        *pp = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_behavior_name(BSTR* p) override { return m_behavior.CopyTo(p); }
    HRESULT STDMETHODCALLTYPE get_method_name(BSTR* p) override { return m_method.CopyTo(p); }

private:
    CComPtr<IKrOtlObjectSet> m_set;
    CComBSTR m_behavior, m_method;
};

// The fixture gives each test a world of its own with one sample product. A test picks the user
// with KrCurrentUserScope, puts a question to CSecurityHelper and compares the answer, the error
// text or the collected error records.
class RightsTest : public ::testing::Test {
protected:
    // The error records are kept outside the fixture, and some tests expect exactly one. Clearing
    // them before and after each test keeps one test's records out of another's count.
    void SetUp() override { KrClearCollectedErrors(); }
    void TearDown() override { KrClearCollectedErrors(); }

    // Asks one question as the given user, who stays logged on only until the method returns. The
    // call itself must succeed even when the answer is a refusal: a refusal is an answer and not
    // an error.
    short Check(const wchar_t* user, kr::store::Id object, const wchar_t* behavior, const wchar_t* method) {
        KrCurrentUserScope as(user);
        // 7 is neither of the two answers, -1 for granted and 0 for refused, so a check that
        // returns S_OK without writing its answer still fails the comparison.
        short allowed = 7;
        EXPECT_EQ(
            CSecurityHelper().CheckObjectBehaviorMethod(world.Object(object), behavior, method, &allowed),
            S_OK);
        return allowed;
    }

    // Must stay declared before p, because members are initialised in the order of their
    // declaration and p is made by this world.
    KrTestWorld world;
    KrTestWorld::Product p = world.MakeProduct();
};

TEST_F(RightsTest, TheClosestRuleForTheUserAndTheClassDecides) {
    const kr::store::Id document = p.document;
    struct Case {
        const wchar_t* user;
        kr::store::Id object;
        const wchar_t* behavior;
        const wchar_t* method;
        bool granted;
    };
    // Many rows differ from another in one column, so that a wrong choice of rule shows. Read and
    // Modify by viewer on the same part differ only in the method, yet the first is granted and
    // the second refused. Reference by viewer is granted on the part and refused on the drawing,
    // which differ only in class.
    const Case cases[] = {
        {L"designer", p.part, L"ClipBoardBehavior", L"Cut", true},
        {L"designer", p.part, L"BaseBehavior", L"Delete", false},
        {L"viewer", p.part, L"ClipBoardBehavior", L"Cut", false},       // a rule on Component covers Part
        {L"viewer", p.assembly, L"ClipBoardBehavior", L"Copy", false},  // and Assembly
        {L"viewer", p.part, L"ClipBoardBehavior", L"Reference", true},  // no rule: the user's default
        {L"viewer", p.drawing, L"ClipBoardBehavior", L"Reference", false},
        {L"viewer", document, L"ClipBoardBehavior", L"Reference",
         true},  // a rule on drawing is not one on Document
        {L"viewer", p.product, L"ClipBoardBehavior", L"Copy", false},  // "*" method
        {L"viewer", p.part, L"BaseBehavior", L"Read", true},           // a named method before "*"
        {L"viewer", p.part, L"BaseBehavior", L"Modify", false},
        {L"admin", p.product, L"BaseBehavior", L"Delete", true},
        {L"guest", p.part, L"BaseBehavior", L"Read", false},
        {L"stranger", p.part, L"BaseBehavior", L"Read", false},  // not a user of the platform
        {L"", p.part, L"BaseBehavior", L"Read", false},          // nobody logged on
    };
    for (const Case& c : cases) {
        // The rows share one comparison and one helper method, so a failure, also one inside
        // Check, could not be matched to its row without this trace.
        SCOPED_TRACE(testing::Message()
                     << "user '" << kr::store::ToUtf8(c.user) << "', object " << c.object << ", "
                     << kr::store::ToUtf8(c.behavior) << "/" << kr::store::ToUtf8(c.method));
        EXPECT_EQ(Check(c.user, c.object, c.behavior, c.method), c.granted ? -1 : 0);
    }
}

TEST_F(RightsTest, AHelperForAnotherUserAsksForThatUser) {
    // Declared outside the block so that the person outlives the scope in which viewer was logged
    // on.
    CComPtr<IKrCslPerson> viewer;
    {
        KrCurrentUserScope as(L"viewer");
        CPlmSystemRef system;
        ASSERT_EQ(system.Create(), S_OK);
        ASSERT_EQ(system.GetCurUser(&viewer), S_OK);
    }
    short allowed = 7;
    // Cut on this part is granted to designer and refused to viewer, as the table above shows, so
    // the answer 0 can only come from the person handed to the helper.
    ASSERT_EQ(CSecurityHelper(viewer, L"krclient")
                  .CheckObjectBehaviorMethod(world.Object(p.part), L"ClipBoardBehavior", L"Cut", &allowed),
              S_OK);
    EXPECT_EQ(allowed, 0) << "designer is logged on, but the helper is viewer's";
}

TEST_F(RightsTest, TheParameterNamesTheBehaviourAndTheObject) {
    KrCurrentUserScope as(L"viewer");
    CComPtr<IKrPlmBehaviorParameter> param;
    // Attach takes over the reference the new object starts with. Assigning the raw pointer
    // instead would add a second one, and the object would never be released.
    param.Attach(new FakeParameter(world.ObjectSet(p.drawing), L"ClipBoardBehavior", L"Reference"));
    short allowed = 7;
    ASSERT_EQ(CSecurityHelper().CheckObjectBehaviorMethod(param, &allowed), S_OK);
    EXPECT_EQ(allowed, 0);
    CString text;
    // The same parameter feeds both the check and the message, so the text speaks of the question
    // that was refused. The operation in it is the method name, Reference, and the behaviour name
    // does not appear.
    ASSERT_EQ(CErrMsgCreator().CreateSecurityErrMsg(param, text), S_OK);
    EXPECT_STREQ(text, L"User viewer may not Reference the Drawing D-101 Bracket drawing.");

    CComPtr<IKrPlmBehaviorParameter> empty;
    empty.Attach(new FakeParameter(nullptr, L"ClipBoardBehavior", L"Reference"));
    // Without an object set there is nothing to judge, and the caller gets an argument error
    // instead of a refusal.
    EXPECT_EQ(CSecurityHelper().CheckObjectBehaviorMethod(empty, &allowed), E_INVALIDARG);
}

TEST_F(RightsTest, ARightsQueryOnADeletedObjectFailsAndLeavesARecord) {
    // The object is fetched while the part still exists; the question is then put through a
    // reference that has outlived what it refers to.
    CComPtr<IKrOtlObject> part = world.Object(p.part);
    ASSERT_TRUE(world.Db().DeleteToRecycleBin(p.part, p.assemblyPart).ok());
    short allowed = 7;
    EXPECT_EQ(CSecurityHelper().CheckObjectBehaviorMethod(part, L"ClipBoardBehavior", L"Cut", &allowed),
              kGone);
    // On failure the answer is left as the caller set it, so the result code must be looked at
    // before the answer.
    EXPECT_EQ(allowed, 7) << "no answer";
    const auto records = KrCollectedErrors();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].code, kGone);
    EXPECT_TRUE(records[0].hasObject);
    // The record carries the identity of the deleted object, which tells a reader which of the
    // objects asked about was gone.
    EXPECT_EQ(records[0].object, p.part);
}

TEST_F(RightsTest, CreatingAsksAboutTheNewObjectsClassAndTheLinkClass) {
    // The prototype supplies the class of the object to be created; the parent is passed beside it
    // as a second object.
    COtlObjectRef prototype;
    ASSERT_EQ(prototype.RawCreate(L"Part"), S_OK);
    // Asks whether the user may create a Part below the product through the given link class. An
    // empty link class is a valid question: designer is granted with and without one, and viewer
    // is refused on the class of the new object alone.
    auto check = [&](const wchar_t* user, const wchar_t* linkClass) {
        KrCurrentUserScope as(user);
        short allowed = 7;
        EXPECT_EQ(CSecurityHelper().CheckNewObjectBehaviorMethod(prototype, world.Object(p.product),
                                                                 linkClass, &allowed),
                  S_OK);
        return allowed;
    };
    EXPECT_EQ(check(L"designer", L"TopAssemblyInProd"), -1);
    EXPECT_EQ(check(L"designer", L""), -1);
    EXPECT_EQ(check(L"viewer", L""), 0);

    CComPtr<IKrOtlObject> gone = world.Object(p.assembly);
    // Erasing, unlike the other tests' move to the recycle bin, gives the same failure. The
    // prototype is still good here, so the failure comes from the parent.
    ASSERT_TRUE(world.Db().EraseObject(p.assembly).ok());
    short allowed = 7;
    EXPECT_EQ(CSecurityHelper().CheckNewObjectBehaviorMethod(prototype, gone, L"", &allowed), kGone)
        << "the parent is gone";
}

TEST_F(RightsTest, OneHelperSeesTheParentDeletedBetweenTwoChecks) {
    // A helper checks many objects below one parent; what it learnt of the parent must not outlive
    // a change of the database.
    COtlObjectRef prototype;
    ASSERT_EQ(prototype.RawCreate(L"Part"), S_OK);
    CComPtr<IKrOtlObject> parent = world.Object(p.assembly);
    CSecurityHelper helper;
    short allowed = 7;
    ASSERT_EQ(helper.CheckNewObjectBehaviorMethod(prototype, parent, L"", &allowed), S_OK);
    // The second question repeats the first, so the helper may answer it from what it already
    // knows of the parent. That is the state in which a deletion could be missed.
    ASSERT_EQ(helper.CheckNewObjectBehaviorMethod(prototype, parent, L"", &allowed), S_OK);
    ASSERT_TRUE(world.Db().DeleteToRecycleBin(p.assembly, p.productAssembly).ok());
    // The successful checks have overwritten the 7, so it is set again to show that the failing
    // one writes nothing.
    allowed = 7;
    EXPECT_EQ(helper.CheckNewObjectBehaviorMethod(prototype, parent, L"", &allowed), kGone);
    EXPECT_EQ(allowed, 7);
    // One record for three checks: the two that succeeded left none.
    ASSERT_EQ(KrCollectedErrors().size(), 1u);
}

TEST_F(RightsTest, AnEndOfALiveLinkIsJudgedByItsStoredClassUntilTheDatabaseChanges) {
    // The part read as the end of its link comes with its class: no reading of its own is needed,
    // but neither a class set for a trial nor a deletion since may go unnoticed.
    COtlLinkRef link(world.LinkObject(p.assemblyPart));
    CComPtr<IKrOtlObject> part, trial;
    // The end is asked for twice: trial receives the class set below, while part is kept as read
    // for the check after the deletion.
    ASSERT_EQ(link.GetNodeB(&part), S_OK);
    ASSERT_EQ(link.GetNodeB(&trial), S_OK);
    KrCurrentUserScope as(L"viewer");
    // Returns the result together with the answer, so that one comparison also shows whether the
    // answer was written; on failure the 7 is still there.
    auto reference = [](IKrOtlObject* object) {
        short allowed = 7;
        const HRESULT hr =
            CSecurityHelper().CheckObjectBehaviorMethod(object, L"ClipBoardBehavior", L"Reference", &allowed);
        return std::pair{hr, allowed};
    };
    EXPECT_EQ(reference(part), (std::pair{S_OK, short{-1}}));
    // A viewer may not reference a drawing, but the part stays a part.
    CComQIPtr<IKrOtlIdentifier> identifier{trial};
    ASSERT_TRUE(identifier);
    ASSERT_EQ(identifier->set_class_name(CComBSTR(L"Drawing")), S_OK);
    // Were the class set on the reference used, the answer would be 0, since viewer may not
    // reference a drawing. The -1 shows that the stored class, Part, decides.
    EXPECT_EQ(reference(trial), (std::pair{S_OK, short{-1}})) << "a class set for a trial";
    ASSERT_TRUE(world.Db().DeleteToRecycleBin(p.part, p.assemblyPart).ok());
    EXPECT_EQ(reference(part), (std::pair{kGone, short{7}})) << "deleted since it was read";
    EXPECT_EQ(KrCollectedErrors().size(), 1u);
}

TEST_F(RightsTest, DomainsAndAdministrators) {
    // A domain question names no object, so only the user and the three names can decide it.
    auto domain = [](const wchar_t* user) {
        KrCurrentUserScope as(user);
        short allowed = 7;
        EXPECT_EQ(CSecurityHelper().CheckDomainBehaviorMethod(L"PrdStrMgrInQuarn", L"TemplateMgrBehavior",
                                                              L"UploadTemplate", &allowed),
                  S_OK);
        return allowed;
    };
    EXPECT_EQ(domain(L"viewer"), 0);
    EXPECT_EQ(domain(L"designer"), -1);
    auto admin = [](const wchar_t* user) {
        KrCurrentUserScope as(user);
        // This answer is a plain 1 or 0, unlike the -1 or 0 of the rights checks, so the two kinds
        // must not be compared with the same constant.
        int is = 7;
        EXPECT_EQ(CSecurityHelper().IsSysAdmin(&is), S_OK);
        return is;
    };
    EXPECT_EQ(admin(L"admin"), 1);
    EXPECT_EQ(admin(L"designer"), 0);
}

TEST_F(RightsTest, TheRefusalNamesUserOperationAndObject) {
    KrCurrentUserScope as(L"viewer");
    CErrMsgCreator creator;
    CString text;
    // The operation name is given directly in this form. The form below takes a behaviour and a
    // method and puts only the method into the text.
    ASSERT_EQ(creator.CreateSecurityErrMsg(world.Object(p.part), L"Cut", 0, text), S_OK);
    EXPECT_STREQ(text, L"User viewer may not Cut the Part P-101 Bracket.");
    ASSERT_EQ(creator.CreateSecurityErrMsg(world.Object(p.product), L"BaseBehavior", L"Create", text), S_OK);
    EXPECT_STREQ(text, L"User viewer may not Create the Product P-1 Bike.");

    // An object without code or name is named by its identity.
    const kr::store::Id bare = world.Db().CreateObject(L"Folder").value();
    ASSERT_EQ(creator.CreateSecurityErrMsg(world.Object(bare), L"Copy", 0, text), S_OK);
    EXPECT_STREQ(text, (L"User viewer may not Copy the Folder #" + std::to_wstring(bare) + L".").c_str());

    // The language changes the sentence around the names; the class, code and name of the object
    // stay as stored, and the operation appears as the caller wrote it.
    KrUILanguageScope chinese(0x0804);
    ASSERT_EQ(creator.CreateSecurityErrMsg(world.Object(p.part), L"剪切", 0, text), S_OK);
    EXPECT_STREQ(text, L"用户 viewer 无权对 Part P-101 Bracket 执行“剪切”。");
    // A bare nullptr has no interface type, so the cast states which kind of first argument is
    // meant.
    EXPECT_EQ(creator.CreateSecurityErrMsg(static_cast<IKrOtlObject*>(nullptr), L"Cut", 0, text), E_POINTER);
}

TEST_F(RightsTest, GlossaryTermsFollowTheUserInterfaceLanguage) {
    {
        KrUILanguageScope english(0x0409);
        EXPECT_STREQ(CGlossaryTable::GetTerm(88, L""), L"Copy");
    }
    {
        KrUILanguageScope chinese(0x0804);
        EXPECT_STREQ(CGlossaryTable::GetTerm(17, L""), L"借用");
    }
    {
        KrUILanguageScope traditional(0x0404);  // no text of its own: the English one
        EXPECT_STREQ(CGlossaryTable::GetTerm(17, L""), L"Reference");
    }
    // The second argument comes back only when the number has no term. The calls above pass an
    // empty one, so a missing term would show as an empty string there.
    EXPECT_STREQ(CGlossaryTable::GetTerm(999, L"fallback"), L"fallback");
}

}  // namespace
