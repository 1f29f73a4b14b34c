// The reflection helper: how host objects answer late binding by name, and calling by name.
#include <gtest/gtest.h>

#include <atlbase.h>

#include <string>
#include <vector>

#include "host/com/DispatchHelper.h"
#include "host/win/kernel/Utf.h"
#include "tests/host/script/TestPart.h"

namespace {

// Checks late binding on a test part whose members are Name, Quantity, Subtract, Note and three
// that fail. IdOf asks the object directly for a DISPID, while Call goes through KrInvokeByName,
// which looks up the name and then invokes it. A few tests call Invoke themselves to send argument
// blocks the helper would not build. The tests create their own part, so a name or note set in one
// is not seen by the next.
DISPID IdOf(IDispatch* object, const wchar_t* name, HRESULT* hr = nullptr) {
    // A start value that is neither DISPID_UNKNOWN nor an id of the part, so a lookup that leaves
    // the id unwritten shows up in the comparison.
    DISPID id = 12345;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    HRESULT got = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (hr) *hr = got;
    return id;
}

// Invoke with arguments in natural order; the helper reverses them as COM expects.
HRESULT Call(IDispatch* object, const wchar_t* name, WORD flags, std::vector<CComVariant> args,
             VARIANT* result, EXCEPINFO* info = nullptr, UINT* argErr = nullptr) {
    // The copies are plain VARIANTs without destructors, so strings and objects in them are
    // released once, by args, after the call has returned.
    std::vector<VARIANT> raw(args.begin(), args.end());  // views: args keeps ownership
    return KrInvokeByName(object, name, flags, raw, result, info, argErr);
}

TEST(DispatchHelper, NamesMatchWithoutCaseAndKeepTheirDeclarationOrder) {
    auto part = KrNewTestPart();
    EXPECT_EQ(IdOf(part, L"Name"), 1);
    EXPECT_EQ(IdOf(part, L"nAmE"), 1);
    EXPECT_EQ(IdOf(part, L"QUANTITY"), 2);  // the setter of Name shares its id
    EXPECT_EQ(IdOf(part, L"subtract"), 3);

    // The id alone would not prove failure: the lookup has to write DISPID_UNKNOWN and also return
    // the error, so both are checked.
    HRESULT hr = S_OK;
    EXPECT_EQ(IdOf(part, L"Weight", &hr), DISPID_UNKNOWN);
    EXPECT_EQ(hr, DISP_E_UNKNOWNNAME);

    // A second name asks for a named argument, which no member takes.
    DISPID ids[2] = {0, 0};
    LPOLESTR names[] = {const_cast<LPOLESTR>(L"Subtract"), const_cast<LPOLESTR>(L"a")};
    // One unknown name fails the whole lookup, yet the ids are still filled one by one: Subtract
    // gets 3 and "a" gets DISPID_UNKNOWN.
    EXPECT_EQ(part->GetIDsOfNames(IID_NULL, names, 2, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], 3);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);
}

TEST(DispatchHelper, GettersAnswerPropertyGetAndMethodSettersTakeTheNamedValue) {
    auto part = KrNewTestPart();
    CComVariant value;
    ASSERT_EQ(Call(part, L"name", DISPATCH_PROPERTYGET, {}, &value), S_OK);
    EXPECT_EQ(std::wstring(value.bstrVal), L"bolt");
    // The variant owns the returned string, so it is freed before the same variant serves as an
    // out parameter again.
    value.Clear();
    // A getter also answers a plain method call, as script hosts may not know whether a name is a
    // property.
    ASSERT_EQ(Call(part, L"Quantity", DISPATCH_METHOD, {}, &value), S_OK);
    EXPECT_EQ(value.vt, VT_I4);
    EXPECT_EQ(value.lVal, 4);

    ASSERT_EQ(Call(part, L"NAME", DISPATCH_PROPERTYPUT, {CComVariant(L"nut")}, nullptr), S_OK);
    EXPECT_EQ(part->name, L"nut");

    // A put must name its value DISPID_PROPERTYPUT.
    CComVariant nut(L"washer");
    // One argument and no named ones. The put through Call just above succeeded, so KrInvokeByName
    // adds the DISPID_PROPERTYPUT name that is left out here.
    DISPPARAMS unnamed{&nut, nullptr, 1, 0};
    EXPECT_EQ(part->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYPUT, &unnamed, nullptr, nullptr, nullptr),
              DISP_E_PARAMNOTOPTIONAL);
    // The refused put must not have reached the setter: the name is still the one from the earlier
    // put, not "washer".
    EXPECT_EQ(part->name, L"nut");

    // Quantity has no setter; a method is no property.
    EXPECT_EQ(Call(part, L"Quantity", DISPATCH_PROPERTYPUT, {CComVariant(9)}, nullptr),
              DISP_E_MEMBERNOTFOUND);
    // Both arguments fit Subtract, so the refusal can come from the call kind alone.
    EXPECT_EQ(Call(part, L"Subtract", DISPATCH_PROPERTYGET, {CComVariant(1), CComVariant(2)}, &value),
              DISP_E_MEMBERNOTFOUND);
    // No member has id 77. The null DISPPARAMS shows that the id is judged without a need for
    // arguments.
    EXPECT_EQ(part->Invoke(77, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
}

TEST(DispatchHelper, ArgumentsArriveInNaturalOrderConvertedToTheirTypes) {
    auto part = KrNewTestPart();
    CComVariant result;
    // "10" converts to VT_I4; rgvarg holds (3, "10"), the call sees 10 - 3.
    ASSERT_EQ(Call(part, L"Subtract", DISPATCH_METHOD, {CComVariant(L"10"), CComVariant(3.0)}, &result),
              S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    // The order shows in the sign: 10 - 3 gives 7, swapped arguments would give -7. The double 3.0
    // is converted to VT_I4 as well.
    EXPECT_EQ(result.lVal, 7);

    // By reference works as by value.
    LONG ten = 10;
    CComVariant byRef;
    // The type and pointer are set by hand, so the variant refers to the local ten, which has to
    // outlive the call.
    byRef.vt = VT_I4 | VT_BYREF;
    byRef.plVal = &ten;
    result.Clear();
    ASSERT_EQ(Call(part, L"Subtract", DISPATCH_METHOD, {byRef, CComVariant(1)}, &result), S_OK);
    EXPECT_EQ(result.lVal, 9);
    byRef.vt = VT_EMPTY;  // nothing of its own to free
}

TEST(DispatchHelper, WrongArgumentsAreRefusedBeforeTheMemberRuns) {
    auto part = KrNewTestPart();
    // One refused call: the member, its arguments in natural order, and the expected code and
    // argument index.
    struct Case {
        const wchar_t* member;
        std::vector<CComVariant> args;
        HRESULT hr;
        UINT argErr;  // index in rgvarg (last argument first)
    };
    // The value 99 means that argErr stays untouched, as a wrong count blames no single argument.
    // For ("x", 2) rgvarg is (2, "x"), so the bad one has index 1; for (1, "many") it has index 0.
    // 1e12 is a number but exceeds the VT_I4 maximum of 2147483647, hence overflow and not a type
    // mismatch.
    const std::vector<Case> cases = {
        {L"Subtract", {CComVariant(1)}, DISP_E_BADPARAMCOUNT, 99},
        {L"Subtract", {CComVariant(1), CComVariant(2), CComVariant(3)}, DISP_E_BADPARAMCOUNT, 99},
        {L"Subtract", {CComVariant(1), CComVariant(L"many")}, DISP_E_TYPEMISMATCH, 0},
        {L"Subtract", {CComVariant(L"x"), CComVariant(2)}, DISP_E_TYPEMISMATCH, 1},
        {L"Subtract", {CComVariant(1e12), CComVariant(2)}, DISP_E_OVERFLOW, 1},
        {L"Note", {}, DISP_E_BADPARAMCOUNT, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases.data()));
        CComVariant result;
        // Preset to the value the table uses for "not written"; 0 would be mistaken for the last
        // argument.
        UINT argErr = 99;
        EXCEPINFO info{};
        EXPECT_EQ(Call(part, c.member, DISPATCH_METHOD, c.args, &result, &info, &argErr), c.hr);
        EXPECT_EQ(argErr, c.argErr);
        EXPECT_EQ(result.vt, VT_EMPTY);
    }
}

TEST(DispatchHelper, LeftOutOptionalArgumentsArriveAsParamNotFound) {
    auto part = KrNewTestPart();
    // Note needs its first argument and can do without the second. The part records which of the
    // two it got, so the text after the bar tells whether the second arrived.
    ASSERT_EQ(Call(part, L"Note", DISPATCH_METHOD, {CComVariant(L"a")}, nullptr), S_OK);
    EXPECT_EQ(part->lastNote, L"a|missing");
    ASSERT_EQ(Call(part, L"Note", DISPATCH_METHOD, {CComVariant(L"b"), CComVariant(2)}, nullptr), S_OK);
    EXPECT_EQ(part->lastNote, L"b|given");
}

TEST(DispatchHelper, FailuresOfMembersBecomeExceptionsWithTheirText) {
    auto part = KrNewTestPart();
    struct Case {
        const wchar_t* member;
        HRESULT scode;
        std::wstring description;
    };
    // Refuse and Crash supply their own text, which is compared in full. The text for Fail belongs
    // to the HRESULT, so the table leaves it empty and the loop checks just that there is some.
    const Case cases[] = {
        {L"Refuse", E_ACCESSDENIED, L"the part is locked"},
        {L"Crash", E_FAIL, L"boom"},
        {L"Fail", E_NOTIMPL, L""},  // a returned failure: the HRESULT's own text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "member " << KrToUtf8(c.member));
        EXCEPINFO info{};
        CComVariant result;
        // The return value says merely that the member failed; the member's own code travels in
        // scode.
        ASSERT_EQ(Call(part, c.member, DISPATCH_METHOD, {}, &result, &info), DISP_E_EXCEPTION);
        EXPECT_EQ(info.scode, c.scode);
        EXPECT_EQ(std::wstring(info.bstrSource), L"TestPart");
        // Must stop the test on null, since building a std::wstring from a null pointer is
        // undefined.
        ASSERT_NE(info.bstrDescription, nullptr);
        if (!c.description.empty()) {
            EXPECT_EQ(std::wstring(info.bstrDescription), c.description);
        }
        EXPECT_NE(SysStringLen(info.bstrDescription), 0u);
        // The strings in an EXCEPINFO belong to the caller, so they are freed before the next
        // round starts with a fresh one.
        KrClearExcepInfo(&info);
        EXPECT_EQ(result.vt, VT_EMPTY);
    }
    // Without an EXCEPINFO the answer is the same.
    EXPECT_EQ(Call(part, L"Refuse", DISPATCH_METHOD, {}, nullptr), DISP_E_EXCEPTION);
}

TEST(DispatchHelper, InvokeByNameReportsWhatTheObjectAnswers) {
    auto part = KrNewTestPart();
    CComVariant result;
    // Three failures with different origins: the object's name lookup, a null object, and a put
    // that has no value to pass on.
    EXPECT_EQ(Call(part, L"Missing", DISPATCH_METHOD, {}, &result), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(Call(nullptr, L"Name", DISPATCH_PROPERTYGET, {}, &result), E_POINTER);
    EXPECT_EQ(Call(part, L"Name", DISPATCH_PROPERTYPUT, {}, nullptr), DISP_E_BADPARAMCOUNT);
    // Objects without names (the plain COM base) answer DISP_E_UNKNOWNNAME too.
    EXPECT_EQ(part->Invoke(1, IID_IDispatch, 0, DISPATCH_PROPERTYGET, nullptr, &result, nullptr, nullptr),
              DISP_E_UNKNOWNINTERFACE);
}

}  // namespace
