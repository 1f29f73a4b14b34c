// _bstr_t, _variant_t, CComBSTR, CComVariant and _com_error as module code uses them.
#include <atlbase.h>
#include <comdef.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Pins down the ownership, conversion and error behaviour of the COM wrapper classes on a host
// where long is 64 bits and narrow strings are UTF-8. The tests share no state: each builds its
// own wrappers, and a raw BSTR or VARIANT taken out of a wrapper is freed by the test itself. A
// failed conversion surfaces as a thrown _com_error from _variant_t, but as a VT_ERROR value in a
// CComVariant built with an unsuitable type.
TEST(BstrT, CopiesShareOneStringAndConvertToUtf8) {
    _bstr_t a(L"\u4E2D-");
    _bstr_t b = a;
    // On wide pointers EXPECT_EQ compares addresses, which is what shows the sharing; EXPECT_STREQ
    // below compares text.
    EXPECT_EQ(static_cast<const wchar_t*>(a), static_cast<const wchar_t*>(b));  // shared
    // The append has to give b a string of its own first, or a would change with it.
    b += L"x";
    EXPECT_STREQ(static_cast<const wchar_t*>(a), L"\u4E2D-");  // a is untouched
    EXPECT_STREQ(static_cast<const wchar_t*>(b), L"\u4E2D-x");
    EXPECT_STREQ(static_cast<const char*>(b), "\xE4\xB8\xAD-x");
    EXPECT_EQ(_bstr_t("\xE4\xB8\xAD"), _bstr_t(L"\u4E2D"));
    // Length counts wide characters, not UTF-8 bytes: 3 here, while the narrow form above takes 5
    // bytes.
    EXPECT_EQ(b.length(), 3u);
    EXPECT_TRUE(L"pre" + a == L"pre\u4E2D-");
}

TEST(BstrT, NullAndEmptyCompareEqualButOnlyNullIsNot) {
    _bstr_t null, empty(L"");
    EXPECT_TRUE(null == empty);
    EXPECT_TRUE(null == L"");
    EXPECT_TRUE(!null);
    EXPECT_FALSE(!empty);
    EXPECT_EQ(null.length(), 0u);
    EXPECT_TRUE(_bstr_t(L"a") < _bstr_t(L"b"));
}

TEST(BstrT, AttachDetachAndAddressOwnership) {
    // With false the wrapper takes over the allocated BSTR instead of copying it, so nothing here
    // frees the original.
    _bstr_t a(SysAllocString(L"owned"), false);
    _bstr_t shared = a;
    BSTR detached = a.Detach();  // shared: the caller gets a copy, the other keeps its string
    EXPECT_STREQ(detached, L"owned");
    EXPECT_STREQ(static_cast<const wchar_t*>(shared), L"owned");
    SysFreeString(detached);

    // The slot points into the wrapper, so a string stored through it belongs to shared and is
    // released with it.
    BSTR* slot = shared.GetAddress();  // for an [out] argument: the old string is gone
    EXPECT_EQ(*slot, nullptr);
    *slot = SysAllocString(L"filled");
    EXPECT_STREQ(static_cast<const wchar_t*>(shared), L"filled");
    BSTR copy = shared.copy();
    EXPECT_NE(copy, static_cast<BSTR>(shared));
    SysFreeString(copy);
}

// For a native long the VARTYPE depends on the value as well as the type: 5L gives VT_I4, but 1 <<
// 40 = 1099511627776 is past 2147483647 and gives VT_I8. Code that switches on vt after storing a
// long must handle both.
TEST(VariantT, IntegerSizesFollowWindows) {
    EXPECT_EQ(_variant_t(LONG{5}).vt, VT_I4);
    EXPECT_EQ(_variant_t(5L).vt, VT_I4);             // a native long that fits is a LONG
    EXPECT_EQ(_variant_t(long{1} << 40).vt, VT_I8);  // one that does not keeps its value
    EXPECT_EQ(_variant_t(static_cast<LONGLONG>(1) << 40).llVal, LONGLONG{1} << 40);
    EXPECT_EQ(_variant_t(5LL).vt, VT_I8);
    EXPECT_EQ(_variant_t(ULONG{5}).vt, VT_UI4);
    EXPECT_EQ(_variant_t(short{5}).vt, VT_I2);
    EXPECT_EQ(_variant_t(true).boolVal, VARIANT_TRUE);
    EXPECT_EQ(_variant_t(DISP_E_PARAMNOTFOUND, VT_ERROR).vt, VT_ERROR);
    EXPECT_EQ(vtMissing.vt, VT_ERROR);
    EXPECT_EQ(vtMissing.scode, DISP_E_PARAMNOTFOUND);

    _variant_t big(L"8589934592");
    EXPECT_EQ(static_cast<long>(big), 8589934592L);   // long is 64 bits here: no overflow
    EXPECT_THROW(static_cast<int>(big), _com_error);  // LONG is not
    EXPECT_EQ(static_cast<LONGLONG>(big), 8589934592LL);
}

TEST(VariantT, ConversionsThrowComErrors) {
    _variant_t text(L"12.5");
    EXPECT_EQ(static_cast<double>(text), 12.5);
    EXPECT_EQ(static_cast<int>(text), 12);  // half to even
    EXPECT_STREQ(static_cast<const wchar_t*>(_bstr_t(_variant_t(3.25))), L"3.25");
    EXPECT_TRUE(static_cast<bool>(_variant_t(L"True")));
    // A try block instead of EXPECT_THROW, because the code and message of the exception are
    // checked too.
    try {
        static_cast<void>(static_cast<int>(_variant_t(L"twelve")));
        FAIL() << "no exception";
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), DISP_E_TYPEMISMATCH);
        EXPECT_STREQ(e.ErrorMessage(), L"Type mismatch");
    }
    _variant_t v(L"5");
    v.ChangeType(VT_I4);
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_THROW(v.ChangeType(VT_DISPATCH), _com_error);
    EXPECT_EQ(v.vt, VT_I4);  // unchanged after the failure
    EXPECT_TRUE(v == _variant_t(5));
    EXPECT_FALSE(v == _variant_t(5.0));  // same value, other type
}

// One BSTR passes from raw to owner to back. Each giver is left VT_EMPTY, so a single VARIANT owns
// the string at any time and only the last one needs clearing.
TEST(VariantT, AttachDetachMoveOwnership) {
    VARIANT raw;
    VariantInit(&raw);
    raw.vt = VT_BSTR;
    raw.bstrVal = SysAllocString(L"moved");
    _variant_t owner;
    owner.Attach(raw);
    EXPECT_EQ(raw.vt, VT_EMPTY);
    VARIANT back = owner.Detach();
    EXPECT_EQ(owner.vt, VT_EMPTY);
    EXPECT_STREQ(back.bstrVal, L"moved");
    VariantClear(&back);
}

TEST(ComError, MessagesForKnownAndUnknownCodes) {
    EXPECT_STREQ(_com_error(E_POINTER).ErrorMessage(), L"Invalid pointer");
    EXPECT_STREQ(_com_error(static_cast<HRESULT>(0x83080132)).ErrorMessage(), L"Unknown error 0x83080132");
    // The message shows the 3 that went in, so ErrorMessage must be able to undo the mapping to an
    // HRESULT.
    EXPECT_STREQ(_com_error(_com_error::WCodeToHRESULT(3)).ErrorMessage(), L"IDispatch error #3");
    _com_error copy = _com_error(E_FAIL);
    EXPECT_EQ(copy.Error(), E_FAIL);
    EXPECT_EQ(copy.Description().length(), 0u);
}

TEST(CComBSTR, AppendCompareAndCopy) {
    CComBSTR s(L"ab");
    // Source and target are the same buffer, so the old text must be read before it is released.
    s.Append(s);  // from itself
    s += L"!";
    EXPECT_TRUE(s == L"abab!");
    EXPECT_EQ(s.Length(), 5u);
    EXPECT_EQ(s.AppendBSTR(nullptr), S_OK);
    s.Append(L'\0');  // an embedded 0 counts
    EXPECT_EQ(s.Length(), 6u);

    CComBSTR null, empty(L"");
    EXPECT_TRUE(null == empty);
    EXPECT_TRUE(null == nullptr);
    EXPECT_TRUE(!null);
    EXPECT_FALSE(!empty);
    EXPECT_TRUE(CComBSTR("\xE4\xB8\xAD") == L"\u4E2D");

    BSTR copy = nullptr;
    // The copy goes by the stored length, so the trailing 0 survives and 6 characters arrive, not
    // 5.
    EXPECT_EQ(s.CopyTo(&copy), S_OK);
    EXPECT_EQ(SysStringLen(copy), 6u);
    SysFreeString(copy);
    EXPECT_TRUE(CComBSTR(IID_IDispatch) == L"{00020400-0000-0000-C000-000000000046}");
}

TEST(CComVariant, ValuesAndComparisons) {
    CComVariant number(42), text(L"42"), real(42.0);
    EXPECT_EQ(number.vt, VT_I4);
    EXPECT_FALSE(number == text);  // other type
    EXPECT_TRUE(number < CComVariant(43));
    EXPECT_EQ(text.ChangeType(VT_I4), S_OK);
    EXPECT_TRUE(number == text);
    EXPECT_EQ(CComVariant(long{1} << 40).vt, VT_I8);
    // A constructor has no HRESULT to return, so the failure is kept in the variant itself:
    // callers must look at vt.
    CComVariant bad(1, VT_BSTR);  // not a type for a number
    EXPECT_EQ(bad.vt, VT_ERROR);
    EXPECT_EQ(bad.scode, E_INVALIDARG);
    BSTR out = nullptr;
    EXPECT_EQ(real.CopyTo(&out), S_OK);
    EXPECT_STREQ(out, L"42");
    SysFreeString(out);
}

}  // namespace
