// Conversions between the platform's array object and lists of interface pointers.
#include <gtest/gtest.h>

#include "frame/ArrHelper.h"
#include "host/com/ComObject.h"
#include "host/testing/ClassRegistry.h"

// Tests CArrHelper both ways: List2Var packs a list of interface pointers into a VARIANT and
// Var2List appends the elements of such a VARIANT to a list. Two small interfaces with their own
// IIDs supply elements that do or do not fit the list's type. New objects start with one
// reference, which the tests hand to a CComPtr by Attach.
struct IKrTestShape : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_name(BSTR* pName) = 0;
};
KR_DEFINE_IID(IKrTestShape, "7A0D1C55-0000-4000-8000-00000000A001");

// It adds no methods; only its IID matters, because a query for IKrTestShape on such an object has
// to fail.
struct IKrTestOther : public IDispatch {};
KR_DEFINE_IID(IKrTestOther, "7A0D1C55-0000-4000-8000-00000000A002");

namespace {

class Shape final : public KrComObject<IKrTestShape> {
public:
    explicit Shape(const wchar_t* name) : m_name(name) {}
    HRESULT STDMETHODCALLTYPE get_name(BSTR* pName) override {
        *pName = SysAllocString(m_name);
        return S_OK;
    }
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const wchar_t* m_name;
};

class Other final : public KrComObject<IKrTestOther> {};

using ShapeList = std::list<CAdapt<CComPtr<IKrTestShape>>>;

// The CComBSTR frees the string that get_name allocated; a null string is turned into an empty
// one.
std::wstring Name(IKrTestShape* p) {
    CComBSTR name;
    p->get_name(&name);
    return std::wstring(name.m_str ? name.m_str : L"");
}

// A VARIANT holding an array of the given elements, made through List2Var.
CComVariant ArrayOf(std::list<CAdapt<CComPtr<IDispatch>>> elements) {
    CComVariant var;
    EXPECT_EQ(CArrHelper::List2Var(elements, &var), S_OK);
    return var;
}

// Attach takes over the reference the new object has. Building the CComPtr from the raw pointer
// would add a second one, and the object would never be freed.
CComPtr<IDispatch> Own(IDispatch* p) {
    CComPtr<IDispatch> ptr;
    ptr.Attach(p);
    return ptr;
}

TEST(ArrHelper, RoundTripKeepsOrderAndAppendsBehindWhatTheListHeld) {
    ShapeList source;
    for (const wchar_t* n : {L"first", L"second", L"third"}) {
        CComPtr<IKrTestShape> p;
        p.Attach(new Shape(n));
        source.push_back(CAdapt<CComPtr<IKrTestShape>>(p));
    }
    CComVariant var;
    ASSERT_EQ(CArrHelper::List2Var(source, &var), S_OK);
    EXPECT_EQ(source.size(), 3u);  // the input list is not changed

    ShapeList out;
    CComPtr<IKrTestShape> earlier;
    earlier.Attach(new Shape(L"earlier"));
    // One element is in the list beforehand, to show that Var2List adds at the end and does not
    // replace.
    out.push_back(CAdapt<CComPtr<IKrTestShape>>(earlier));
    ASSERT_EQ(CArrHelper::Var2List(var, out), S_OK);
    std::vector<std::wstring> names;
    for (auto& p : out) names.push_back(Name(p.m_T));
    EXPECT_EQ(names, (std::vector<std::wstring>{L"earlier", L"first", L"second", L"third"}));
}

TEST(ArrHelper, EmptyArraysAndEmptyVariants) {
    ShapeList out;
    CComPtr<IKrTestShape> kept;
    kept.Attach(new Shape(L"kept"));
    out.push_back(CAdapt<CComPtr<IKrTestShape>>(kept));

    CComVariant empty;  // VT_EMPTY counts as an empty array
    EXPECT_EQ(CArrHelper::Var2List(empty, out), S_OK);
    EXPECT_EQ(out.size(), 1u);

    // An empty list gives VT_EMPTY, also into a VARIANT that held a value.
    ShapeList none;
    CComVariant var(L"old value");
    EXPECT_EQ(CArrHelper::List2Var(none, &var), S_OK);
    EXPECT_EQ(var.vt, VT_EMPTY);
    // The VARIANT made from the empty list goes straight back in, so both directions must agree on
    // what an empty array looks like.
    EXPECT_EQ(CArrHelper::Var2List(var, out), S_OK);
    EXPECT_EQ(out.size(), 1u);
}

TEST(ArrHelper, AnElementOfTheWrongInterfaceStopsWithWhatCameBeforeIt) {
    // The third of four elements does not fit: a and b arrive, the call stops at Other, and d is
    // not added even though it would fit.
    CComVariant var = ArrayOf({CAdapt<CComPtr<IDispatch>>(Own(new Shape(L"a"))),
                               CAdapt<CComPtr<IDispatch>>(Own(new Shape(L"b"))),
                               CAdapt<CComPtr<IDispatch>>(Own(new Other)),
                               CAdapt<CComPtr<IDispatch>>(Own(new Shape(L"d")))});
    ShapeList out;
    EXPECT_EQ(CArrHelper::Var2List(var, out), E_NOINTERFACE);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(Name(out.back().m_T), L"b");
}

TEST(ArrHelper, AnArrayObjectThatCannotBeMadeFailsBothWaysAndLeavesTheVariantEmpty) {
    ShapeList source;
    CComPtr<IKrTestShape> p;
    p.Attach(new Shape(L"x"));
    source.push_back(CAdapt<CComPtr<IKrTestShape>>(p));

    // Stays in force to the end of the test, so it covers both calls.
    KrScopedClassFailure fail(CLSID_KrIDispatchArray, E_OUTOFMEMORY);
    // Starts with a value, so VT_EMPTY afterwards proves that the failing call cleared it.
    CComVariant var(42);
    EXPECT_EQ(CArrHelper::List2Var(source, &var), E_OUTOFMEMORY);
    EXPECT_EQ(var.vt, VT_EMPTY);
    ShapeList out;
    // The VARIANT is empty by now, yet the call fails: Var2List needs the array object even when
    // there is nothing to read.
    EXPECT_EQ(CArrHelper::Var2List(var, out), E_OUTOFMEMORY);
    EXPECT_TRUE(out.empty());
}

}  // namespace
