// The error service: one collector per process, the reporter's messages, and what the user is
// shown (through the UI driver) and the display recorder keeps.
#include <KrPlatform.h>
#include <ObjectModelAccess.h>
#include <gtest/gtest.h>

#include "host/testing/ClassRegistry.h"
#include "host/headless/Platform.h"
#include "host/headless/UiDriver.h"
#include "support/World.h"

namespace {

// The set high bit makes both codes failures for SUCCEEDED and FAILED. The literals are unsigned
// and lie beyond the range of the signed HRESULT, so the cast makes that conversion explicit.
constexpr HRESULT kGone = static_cast<HRESULT>(0x83060101u);
constexpr HRESULT kCutRefused = static_cast<HRESULT>(0x83060118u);

// Creates the class as IUnknown and only then asks for the interface, so a class that cannot be
// made and a class without the interface fail at different checks. The checks are EXPECT because a
// gtest ASSERT cannot be used in a function that returns a value; after a failure the caller gets
// a null pointer.
template <class I>
CComPtr<I> Make(REFCLSID clsid) {
    CComPtr<IUnknown> unknown;
    EXPECT_EQ(
        CoCreateInstance(clsid, nullptr, CLSCTX_ALL, __uuidof(IUnknown), reinterpret_cast<void**>(&unknown)),
        S_OK);
    CComQIPtr<I> p{unknown};
    EXPECT_TRUE(p);
    return CComPtr<I>(p);
}

// Builds one record as a caller of the service would. The string array is made only when there are
// parameters, so a record without any is passed on with that field never set.
CComPtr<IKrErrorRecord> Record(HRESULT code, const wchar_t* source, IDispatch* object = nullptr,
                               std::vector<std::wstring> parameters = {}) {
    auto record = Make<IKrErrorRecord>(CLSID_KrErrorRecord);
    record->put_code(code);
    record->put_source(CComBSTR(source));
    record->put_object(object);
    if (!parameters.empty()) {
        auto strings = Make<IKrStringArray>(CLSID_KrStringArray);
        for (const auto& s : parameters) strings->add_string(CComBSTR(s.c_str()));
        record->put_parameters(strings);
    }
    return record;
}

class ErrorServiceTest : public ::testing::Test {
protected:
    // Collected errors, shown errors and UI events are process-wide and outlive a test. The
    // fixture's members are built before SetUp runs, so whatever making the product left behind is
    // cleared too, and a test can count from zero.
    void SetUp() override {
        KrClearCollectedErrors();
        KrClearShownErrors();
        KrClearUiEvents();
    }
    // TearDown runs before the members are destroyed, so collected records, which may hold an
    // object of the world, go while the world still stands.
    void TearDown() override { KrClearCollectedErrors(); }

    KrTestWorld world;
    // Must stay below world: members are initialized in the order of their declaration, and this
    // one calls into it.
    KrTestWorld::Product p = world.MakeProduct();
};

TEST_F(ErrorServiceTest, EveryCollectorInstanceSharesTheProcesssRecords) {
    auto pusher = Make<IKrErrorCollector>(CLSID_KrErrorCollector);
    auto reader = Make<IKrErrorCollector>(CLSID_KrErrorCollector);
    CComVariant none;
    // No records is answered with S_OK and an empty variant, not with an empty array, so a reader
    // has to test the variant's type before using pdispVal.
    ASSERT_EQ(reader->get_records(&none), S_OK);
    EXPECT_EQ(none.vt, VT_EMPTY) << "nothing collected";

    ASSERT_EQ(pusher->add_record(Record(kGone, L"ClipboardCheck:57")), S_OK);
    ASSERT_EQ(pusher->add_record(Record(kCutRefused, L"ImpCut:133")), S_OK);
    CComVariant records;
    ASSERT_EQ(reader->get_records(&records), S_OK);
    ASSERT_EQ(records.vt, VT_DISPATCH);
    CComQIPtr<IKrIDispatchArray> array{records.pdispVal};
    ASSERT_TRUE(array);
    ULONG n = 0;
    array->size(&n);
    ASSERT_EQ(n, 2u);
    CComPtr<IDispatch> last;
    // Indexes start at 0: of the two records, element 1 is the one added second, kCutRefused.
    array->get_element(1, &last);
    HRESULT code = S_OK;
    CComQIPtr<IKrErrorRecord>(last)->get_code(&code);
    EXPECT_EQ(code, kCutRefused) << "oldest first";

    // Cleared through the reader and looked at through the pusher, which shows the sharing in the
    // other direction as well.
    ASSERT_EQ(reader->clear_records(), S_OK);
    CComVariant after;
    pusher->get_records(&after);
    EXPECT_EQ(after.vt, VT_EMPTY);
    EXPECT_EQ(pusher->add_record(nullptr), E_POINTER);
}

TEST_F(ErrorServiceTest, TheReporterShowsItsMessageToTheUserAndRecordsIt) {
    auto reporter = Make<IKrErrorReporter>(CLSID_KrErrorReporter);
    CComPtr<IKrErrorMessage> message;
    ASSERT_EQ(reporter->get_current_message(&message), S_OK);
    EXPECT_EQ(message, nullptr) << "a new reporter builds no message yet";
    ASSERT_EQ(reporter->get_new_message(&message), S_OK);
    ASSERT_NE(message, nullptr);
    CComQIPtr<IDispatch> part{world.Object(p.part).p};
    // The parameter is "Frame" while the object is the part named Bracket, so the text checked
    // below shows which words come from the parameters and which from the object.
    message->add_record(Record(kCutRefused, L"ImpCut:133", part, {L"Frame"}));
    message->put_icon_style(MB_ICONINFORMATION);

    KrScriptedDriver user;
    // The driver has to be scripted and in scope before show, which asks for the answer during the
    // call. Pending at 0 afterwards means that the one scripted answer was used.
    user.AnswerMessageBox(IDOK, L"does not allow");
    KrUiDriverScope scope(user);
    LONG answer = 0;
    ASSERT_EQ(reporter->show(&answer), S_OK);
    EXPECT_EQ(answer, IDOK);
    EXPECT_TRUE(user.Problems().empty());
    EXPECT_EQ(user.Pending(), 0u);

    const auto shown = KrShownErrors();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].iconStyle, static_cast<UINT>(MB_ICONINFORMATION));
    ASSERT_EQ(shown[0].records.size(), 1u);
    EXPECT_EQ(shown[0].records[0].code, kCutRefused);
    EXPECT_EQ(shown[0].records[0].source, L"ImpCut:133");
    EXPECT_EQ(shown[0].records[0].parameters, std::vector<std::wstring>{L"Frame"});
    EXPECT_EQ(shown[0].records[0].object, p.part);
    EXPECT_EQ(shown[0].text,
              L"The state of \"Frame\" does not allow this change. Object: Part P-101 Bracket. [0x83060118, "
              L"ImpCut:133]");

    const auto events = KrUiEvents();
    ASSERT_EQ(events.size(), 1u);
    // The box and the display recorder must hold the same text, so checking the wording once
    // covers both.
    EXPECT_EQ(events[0].text, shown[0].text);
    // The style of a box also carries its buttons; the mask leaves only the icon bits to compare.
    EXPECT_EQ(events[0].style & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
}

// The module's failure display: the collected records go into the reporter's message unchanged.
TEST_F(ErrorServiceTest, CollectedRecordsAreShownAsTheyWereCollected) {
    // The wrapper is taken before the object is erased, so the security check gets a valid pointer
    // whose object is no longer in the database.
    CComPtr<IKrOtlObject> part = world.Object(p.part);
    ASSERT_TRUE(world.Db().EraseObject(p.part).ok());
    short allowed = 0;
    ASSERT_EQ(CSecurityHelper().CheckObjectBehaviorMethod(part, L"ClipBoardBehavior", L"Cut", &allowed),
              kGone);

    auto collector = Make<IKrErrorCollector>(CLSID_KrErrorCollector);
    CComVariant records;
    ASSERT_EQ(collector->get_records(&records), S_OK);
    // The variant keeps the records after the collector is emptied. Clearing here also makes the
    // last check meaningful: anything collected by then would have come from the display itself.
    collector->clear_records();
    auto reporter = Make<IKrErrorReporter>(CLSID_KrErrorReporter);
    CComPtr<IKrErrorMessage> message;
    reporter->get_new_message(&message);
    ASSERT_EQ(message->put_records(&records), S_OK);
    LONG answer = 0;
    ASSERT_EQ(reporter->show(&answer), S_OK);  // no driver: the box ends as Escape ends it

    const auto shown = KrShownErrors();
    ASSERT_EQ(shown.size(), 1u);
    // The recorder keeps the message's own style, 0, while the UI event has MB_ICONERROR: the
    // default is applied when the box is put up and is not written back to the message.
    EXPECT_EQ(shown[0].iconStyle, 0u) << "nobody set the icon; the box shows an error icon";
    ASSERT_EQ(shown[0].records.size(), 1u);
    EXPECT_EQ(shown[0].records[0].code, kGone);
    EXPECT_EQ(shown[0].records[0].source, L"CSecurityHelper::CheckObjectBehaviorMethod");
    EXPECT_EQ(KrUiEvents().at(0).style & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
    EXPECT_TRUE(KrCollectedErrors().empty());
}

TEST_F(ErrorServiceTest, AnEmptyMessageShowsNothing) {
    auto reporter = Make<IKrErrorReporter>(CLSID_KrErrorReporter);
    // Starts at -1 so that the 0 at the end proves that the answer is written even when no box
    // appears.
    LONG answer = -1;
    EXPECT_EQ(reporter->show(&answer), S_FALSE) << "no message at all";
    CComPtr<IKrErrorMessage> message;
    reporter->get_new_message(&message);
    // The message gets a record first so that clear has something to remove; an empty variant
    // given to put_records must then leave it empty.
    message->add_record(Record(kGone, L"X:1"));
    ASSERT_EQ(message->clear(), S_OK);
    CComVariant empty;
    ASSERT_EQ(message->put_records(&empty), S_OK);
    EXPECT_EQ(reporter->show(&answer), S_FALSE);
    EXPECT_EQ(answer, 0);
    EXPECT_TRUE(KrShownErrors().empty());
    EXPECT_TRUE(KrUiEvents().empty());
}

TEST_F(ErrorServiceTest, ACollectorThatCannotBeMadeLosesTheRecordQuietly) {
    CComPtr<IKrOtlObject> part = world.Object(p.part);
    ASSERT_TRUE(world.Db().EraseObject(p.part).ok());
    {
        // While this object lives, making a collector fails with E_OUTOFMEMORY. The check must
        // still answer kGone: trouble with reporting an error may not replace the error itself.
        KrScopedClassFailure broken(CLSID_KrErrorCollector, E_OUTOFMEMORY);
        short allowed = 0;
        EXPECT_EQ(CSecurityHelper().CheckObjectBehaviorMethod(part, L"ClipBoardBehavior", L"Cut", &allowed),
                  kGone);
    }
    EXPECT_TRUE(KrCollectedErrors().empty());
}

}  // namespace
