// COM objects: creation through the class registry, OleRun, the smart pointers and the reference
// counts that VARIANTs and containers keep.
#include <KrPlm.h>
#include <atlbase.h>
#include <comdef.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <list>

#include "host/testing/ClassRegistry.h"

// Exercises the host's COM layer with one small object, CTestPart, which reports its lifetime and
// its Run calls to a Counters owned by the test. PartFactory puts it behind the class registry,
// and scoped registrations add, replace or break the class for one block. Smart pointers, variants
// and lists then take and release references, and the tests compare the reference count or the
// number alive. Counters is declared before whatever holds an object, because the destructor still
// writes to it.
struct IKrTestPart : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_name(BSTR* pName) = 0;
};
// Ties the interface to the ID that __uuidof answers, which the smart pointer and QueryInterface
// below both use.
KR_DEFINE_IID(IKrTestPart, "6E3C1D2A-0B7F-4C55-9A1E-3D2F4B5C6A70");
_COM_SMARTPTR_TYPEDEF(IKrTestPart, __uuidof(IKrTestPart));

namespace {

const CLSID CLSID_TestPart = KrParseGuid("6E3C1D2A-0B7F-4C55-9A1E-3D2F4B5C6A71");
// Registered only within one block of the library test; elsewhere the tests rely on its absence.
const CLSID CLSID_Missing = KrParseGuid("6E3C1D2A-0B7F-4C55-9A1E-3D2F4B5C6A72");

// What the objects of a test did: how many are alive, how often Run was called.
struct Counters {
    int alive = 0;
    int runs = 0;
};

// Both bases derive from IUnknown, so the object has two IUnknown addresses. QueryInterface
// settles on the one through IKrTestPart, which is what lets pointers to different interfaces be
// recognised as one object.
class CTestPart final : public IKrTestPart, public IRunnableObject {
public:
    CTestPart(Counters& counters, bool runnable, HRESULT runResult = S_OK)
        : m_counters(counters), m_runnable(runnable), m_runResult(runResult) {
        ++m_counters.alive;
    }
    ~CTestPart() { --m_counters.alive; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == __uuidof(IKrTestPart))
            *ppv = static_cast<IKrTestPart*>(this);
        else if (riid == IID_IRunnableObject && m_runnable)
            *ppv = static_cast<IRunnableObject*>(this);
        if (*ppv == nullptr) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is copied first, as m_refs is gone once the object has deleted itself.
        ULONG refs = --m_refs;
        if (refs == 0) delete this;
        return refs;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override {
        *pctinfo = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    // The default property is the name.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result,
                                     EXCEPINFO*, UINT*) override {
        // Only reading the default property is supported; this is the path by which a variant
        // holding the object becomes text.
        if (id != DISPID_VALUE || !(flags & DISPATCH_PROPERTYGET) || result == nullptr)
            return DISP_E_MEMBERNOTFOUND;
        result->vt = VT_BSTR;
        // The new string passes to the caller, who frees it by clearing the variant.
        return get_name(&result->bstrVal);
    }
    HRESULT STDMETHODCALLTYPE get_name(BSTR* pName) override {
        *pName = SysAllocString(L"part");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetRunningClass(LPCLSID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Run(LPBINDCTX) override {
        ++m_counters.runs;
        return m_runResult;
    }
    // Answered from the shared counters, so objects with the same Counters report the same state.
    BOOL STDMETHODCALLTYPE IsRunning() override { return m_counters.runs > 0; }
    HRESULT STDMETHODCALLTYPE LockRunning(BOOL, BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetContainedObject(BOOL) override { return S_OK; }

    ULONG Refs() const { return m_refs; }

private:
    Counters& m_counters;
    bool m_runnable;
    HRESULT m_runResult;
    // The creator owns this first reference, so raw objects are attached below without another
    // AddRef.
    ULONG m_refs = 1;
};

// The factory holds the counters by reference and may run at any time while the class is
// registered, so they must outlive the registration. The new object's first reference goes to the
// caller.
KrClassFactory PartFactory(Counters& counters, bool runnable = false, HRESULT runResult = S_OK) {
    return [&counters, runnable, runResult](IUnknown** pp) {
        *pp = static_cast<IKrTestPart*>(new CTestPart(counters, runnable, runResult));
        return S_OK;
    };
}

// --- the class registry -----------------------------------------------------------------------

TEST(ClassRegistry, UnknownClassAndAggregationFail) {
    // Starts as a non-null dummy, so the check below proves that the failed call cleared it.
    IUnknown* object = reinterpret_cast<IUnknown*>(0x1);
    EXPECT_EQ(
        CoCreateInstance(CLSID_Missing, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object)),
        REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);

    Counters counters;
    KrScopedClass part(CLSID_TestPart, PartFactory(counters));
    // Serves only as a non-null outer object; it points at nothing and must not be used.
    IUnknown* outer = reinterpret_cast<IUnknown*>(0x1);
    EXPECT_EQ(
        CoCreateInstance(CLSID_TestPart, outer, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object)),
        CLASS_E_NOAGGREGATION);
    EXPECT_EQ(counters.alive, 0);
}

TEST(ClassRegistry, MissingInterfaceReleasesTheNewObject) {
    Counters counters;
    KrScopedClass part(CLSID_TestPart, PartFactory(counters));
    void* p = nullptr;
    // The class exists but the interface is not offered, so the reference the factory handed out
    // has to be released again.
    EXPECT_EQ(CoCreateInstance(CLSID_TestPart, nullptr, CLSCTX_ALL, IID_IEnumVARIANT, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(counters.alive, 0);
}

TEST(ClassRegistry, ScopedReplacementIsUndoneAtTheEndOfTheScope) {
    Counters original, replacement;
    KrScopedClass registered(CLSID_TestPart, PartFactory(original));
    {
        KrScopedClass fake(CLSID_TestPart, PartFactory(replacement));
        IKrTestPartPtr part(CLSID_TestPart);
        EXPECT_EQ(replacement.alive, 1);
        {
            // The innermost registration decides, so creation fails with its code although two
            // working factories lie beneath it.
            KrScopedClassFailure broken(CLSID_TestPart, E_ACCESSDENIED);
            IKrTestPartPtr none;
            EXPECT_EQ(none.CreateInstance(CLSID_TestPart), E_ACCESSDENIED);
            EXPECT_FALSE(none);
        }
        IKrTestPartPtr again(CLSID_TestPart);
        // `part` and `again` are alive; the failed creation added nothing.
        EXPECT_EQ(replacement.alive, 2);
    }
    IKrTestPartPtr part(CLSID_TestPart);
    EXPECT_EQ(original.alive, 1);
    // `part` was declared after `fake`, so it was released before the original factory came back.
    EXPECT_EQ(replacement.alive, 0);
    {
        // A null factory hides the class for the block, even though an outer registration exists.
        KrScopedClass gone(CLSID_TestPart, nullptr);
        EXPECT_FALSE(KrIsClassRegistered(CLSID_TestPart));
    }
    EXPECT_TRUE(KrIsClassRegistered(CLSID_TestPart));
}

TEST(ClassRegistry, ALibraryNeitherTakesOverNorRemovesAnotherLibrarysClass) {
    // The string array belongs to the helper library; this test program is another one.
    testing::internal::CaptureStderr();
    {
        // This factory would answer E_FAIL, so the successful creation below shows that the first
        // library's class is still in place.
        KrClassRegistration second(CLSID_KrStringArray, [](IUnknown** pp) {
            *pp = nullptr;
            return E_FAIL;
        });
        CComPtr<IKrStringArray> strings;
        EXPECT_EQ(strings.CoCreateInstance(CLSID_KrStringArray), S_OK);
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_THAT(log, testing::HasSubstr("{529A1137-A721-48F2-B5F2-F1278E55CE93}"));
    EXPECT_THAT(log, testing::HasSubstr("refused"));
    // Asked again after the refused registration has ended, since its destructor must not remove a
    // class it never owned.
    CComPtr<IKrStringArray> strings;
    EXPECT_EQ(strings.CoCreateInstance(CLSID_KrStringArray), S_OK);

    // Its own class a library registers and, at the end, removes.
    Counters counters;
    {
        KrClassRegistration own(CLSID_Missing, PartFactory(counters));
        EXPECT_TRUE(KrIsClassRegistered(CLSID_Missing));
    }
    EXPECT_FALSE(KrIsClassRegistered(CLSID_Missing));
}

TEST(ClassRegistry, ProgIdsAndClassIdTexts) {
    Counters counters;
    KrClassRegistration registration(CLSID_TestPart, PartFactory(counters), L"Kr.TestPart");
    IKrTestPartPtr byName;
    // The name was registered with capitals, so the lookup has to ignore case.
    EXPECT_EQ(byName.CreateInstance(L"kr.testpart"), S_OK);
    IKrTestPartPtr byText;
    EXPECT_EQ(byText.CreateInstance(L"{6e3c1d2a-0b7f-4c55-9a1e-3d2f4b5c6a71}"), S_OK);
    IKrTestPartPtr unknown;
    EXPECT_EQ(unknown.CreateInstance(L"Kr.Nothing"), CO_E_CLASSSTRING);
    EXPECT_EQ(counters.alive, 2);

    // 32 digits, 4 hyphens and 2 braces make 38 characters, and the final zero makes 39.
    wchar_t text[39];
    EXPECT_EQ(StringFromGUID2(IID_IDispatch, text, 39), 39);
    EXPECT_STREQ(text, L"{00020400-0000-0000-C000-000000000046}");
    // One place too few gives 0. The buffer is parsed below, so the failed call must leave the
    // earlier text whole.
    EXPECT_EQ(StringFromGUID2(IID_IDispatch, text, 38), 0);
    CLSID parsed;
    EXPECT_EQ(CLSIDFromString(text, &parsed), S_OK);
    EXPECT_EQ(parsed, IID_IDispatch);
    // The last group has 11 digits instead of 12.
    EXPECT_EQ(IIDFromString(L"{00020400-0000-0000-C000-00000000004}", &parsed), E_INVALIDARG);
}

TEST(OleRun, RunsObjectsThatHaveARunningState) {
    Counters counters;
    {
        // E_ABORT shows that OleRun passes on the result of Run itself.
        KrScopedClass runnable(CLSID_TestPart, PartFactory(counters, true, E_ABORT));
        IUnknownPtr object(CLSID_TestPart);
        EXPECT_EQ(OleRun(object), E_ABORT);
        EXPECT_EQ(counters.runs, 1);
    }
    KrScopedClass plain(CLSID_TestPart, PartFactory(counters, false));
    IUnknownPtr object(CLSID_TestPart);
    // Without IRunnableObject there is nothing to run: the call succeeds and the count stays at 1
    // from the block above.
    EXPECT_EQ(OleRun(object), S_OK);
    EXPECT_EQ(counters.runs, 1);
    EXPECT_EQ(OleRun(nullptr), E_INVALIDARG);
}

// --- _com_ptr_t -------------------------------------------------------------------------------

TEST(ComPtr, UsingAnEmptyPointerThrowsEPointer) {
    IKrTestPartPtr empty;
    BSTR name = nullptr;
    try {
        empty->get_name(&name);
        FAIL() << "no exception";
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), E_POINTER);
        EXPECT_STREQ(e.ErrorMessage(), L"Invalid pointer");
    }
    EXPECT_THROW(*empty, _com_error);
    EXPECT_THROW(empty.Release(), _com_error);
    EXPECT_TRUE(empty == NULL);
    EXPECT_TRUE(empty == nullptr);
}

TEST(ComPtr, ComparesObjectsNotInterfaces) {
    Counters counters;
    CTestPart* raw = new CTestPart(counters, true);
    // `false` takes over the first reference instead of adding one.
    IKrTestPartPtr part(static_cast<IKrTestPart*>(raw), false);
    IRunnableObjectPtr runnable(part);  // QueryInterface
    ASSERT_TRUE(runnable);
    // The two interfaces lie at different addresses in the object, so the equality below cannot
    // come from comparing raw pointers.
    EXPECT_NE(static_cast<void*>(runnable.GetInterfacePtr()), static_cast<void*>(part.GetInterfacePtr()));
    EXPECT_TRUE(part == runnable);
    EXPECT_TRUE(part == static_cast<IRunnableObject*>(raw));
    IDispatchPtr none;
    EXPECT_FALSE(part == none);

    IEnumVARIANTPtr unsupported(part);  // not offered: empty, no exception
    EXPECT_FALSE(unsupported);
    runnable = nullptr;
    // With `runnable` cleared only the reference of `part` is left, so the comparisons and the
    // failed query kept none.
    EXPECT_EQ(raw->Refs(), 1u);
}

TEST(ComPtr, AddressOfReleasesWhatWasHeld) {
    Counters counters;
    IKrTestPartPtr part(static_cast<IKrTestPart*>(new CTestPart(counters, false)), false);
    // Taking the address empties the pointer first, so an out argument cannot overwrite a
    // reference still held.
    IKrTestPart** slot = &part;
    EXPECT_EQ(*slot, nullptr);
    EXPECT_EQ(counters.alive, 0);
}

TEST(ComPtr, FromVariantQueriesTheObject) {
    Counters counters;
    _variant_t v(static_cast<IDispatch*>(new CTestPart(counters, false)), false);
    IKrTestPartPtr part(v);
    ASSERT_TRUE(part);
    _variant_t number(5);
    // The number 5 has no object form, which throws, unlike an object that lacks the interface.
    EXPECT_THROW(IKrTestPartPtr bad(number), _com_error);
}

// --- CComPtr, CComQIPtr, CAdapt ---------------------------------------------------------------

TEST(CComPtr, KeepsCountsRightThroughCopiesListsAndOutArguments) {
    Counters counters;
    CTestPart* raw = new CTestPart(counters, true);
    {
        CComPtr<IKrTestPart> part;
        part.Attach(raw);
        // CAdapt hides the pointer's own address operator, which containers may otherwise trip
        // over.
        std::list<CAdapt<CComPtr<IKrTestPart>>> parts;
        parts.push_back(CAdapt<CComPtr<IKrTestPart>>(part));
        parts.push_back(part);
        // `part` and the two list entries.
        EXPECT_EQ(raw->Refs(), 3u);
        std::list<CAdapt<CComPtr<IKrTestPart>>> copy = parts;
        // Copying the list adds one reference for each of its two entries, 3 + 2 = 5.
        EXPECT_EQ(raw->Refs(), 5u);
        copy.clear();

        CComQIPtr<IRunnableObject> runnable(part);
        ASSERT_TRUE(runnable);
        EXPECT_TRUE(part.IsEqualObject(runnable));

        IKrTestPart* out = nullptr;
        EXPECT_EQ(part.CopyTo(&out), S_OK);
        // The cleared copy took the count back to 3; `runnable` and `out` make it 5.
        EXPECT_EQ(raw->Refs(), 5u);
        out->Release();

        CComPtr<IDispatch> asDispatch;
        asDispatch = parts.front().m_T;  // another interface type: asked for by QueryInterface
        CComPtr<IUnknown> asUnknown;
        EXPECT_EQ(part.QueryInterface(&asUnknown), S_OK);
        IUnknown** slot = &asUnknown;  // releases what it held
        EXPECT_EQ(*slot, nullptr);
        // `part`, two list entries, `runnable` and `asDispatch` make 5; the sixth, held by
        // `asUnknown`, went when its address was taken.
        EXPECT_EQ(raw->Refs(), 5u);
    }
    EXPECT_EQ(counters.alive, 0);
}

TEST(CComPtr, CreatesThroughTheRegistry) {
    Counters counters;
    KrScopedClass registered(CLSID_TestPart, PartFactory(counters));
    CComPtr<IKrTestPart> part;
    EXPECT_EQ(part.CoCreateInstance(CLSID_TestPart), S_OK);
    CComBSTR name;
    EXPECT_EQ(part->get_name(&name), S_OK);
    EXPECT_TRUE(name == L"part");
    CComPtr<IKrTestPart> missing;
    EXPECT_EQ(missing.CoCreateInstance(CLSID_Missing), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(missing.QueryInterface(&part), E_POINTER);  // an empty pointer answers, it does not crash
}

// --- VARIANTs holding objects ------------------------------------------------------------------

TEST(VariantObjects, CopiesAddReferencesAndClearReleases) {
    Counters counters;
    CTestPart* raw = new CTestPart(counters, false);
    {
        _variant_t held(static_cast<IDispatch*>(raw), false);
        _variant_t copy = held;
        EXPECT_EQ(raw->Refs(), 2u);
        IDispatch* extracted = held;  // the extractor hands out a reference of its own
        EXPECT_EQ(raw->Refs(), 3u);
        extracted->Release();

        _variant_t text;
        // The conversion reads the default property through Invoke, which answers the name.
        ASSERT_EQ(VariantChangeType(&text, &held, 0, VT_BSTR), S_OK);  // through the default value
        EXPECT_STREQ(text.bstrVal, L"part");
        // With the default property ruled out the object has no text form, so the types do not
        // match.
        EXPECT_EQ(VariantChangeType(&text, &held, VARIANT_NOVALUEPROP, VT_BSTR), DISP_E_TYPEMISMATCH);

        _variant_t unknown;
        ASSERT_EQ(VariantChangeType(&unknown, &held, 0, VT_UNKNOWN), S_OK);
        EXPECT_EQ(unknown.vt, VT_UNKNOWN);
        CComVariant same(static_cast<IDispatch*>(raw));
        EXPECT_TRUE(same == held.GetVARIANT());
    }
    // Every variant in the block has released its reference, including the first one that `held`
    // took over.
    EXPECT_EQ(counters.alive, 0);
}

}  // namespace
