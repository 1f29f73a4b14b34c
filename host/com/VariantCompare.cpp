// VarCmp and VarBstrCmp: ordinal, locale-neutral comparisons.
#include <oleauto.h>

#include <string_view>

#include "host/com/VariantNumber.h"
#include "host/win/kernel/Utf.h"

namespace {

std::wstring_view TextOf(BSTR b) { return b ? std::wstring_view(b, SysStringLen(b)) : std::wstring_view(); }

// Turns a negative, zero or positive order into the VARCMP codes. These are success codes, so
// FAILED does not tell them apart.
HRESULT Order(int c) { return c < 0 ? VARCMP_LT : c > 0 ? VARCMP_GT : VARCMP_EQ; }

// Compares unit by unit, and when one text is the start of the other the shorter comes first: "ab"
// is less than "abc". Ignoring case folds to lower case, which can change an order: "_" (0x5F)
// follows "A" (0x41) but precedes "a" (0x61).
int CompareText(std::wstring_view a, std::wstring_view b, bool ignoreCase) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        wchar_t x = a[i], y = b[i];
        if (ignoreCase) {
            x = KrToLower(x);
            y = KrToLower(y);
        }
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool IsIntegral(const KrNumber& n) { return n.kind == KrNumber::Kind::Int || n.kind == KrNumber::Kind::UInt; }

int CompareNumbers(const KrNumber& a, const KrNumber& b) {
    if (IsIntegral(a) && IsIntegral(b)) {
        // The 128-bit type holds both the int64_t and the uint64_t range. In 64 unsigned bits -1
        // would equal the largest VT_UI8 value.
        __int128 x = a.kind == KrNumber::Kind::Int ? a.i : static_cast<__int128>(a.u);
        __int128 y = b.kind == KrNumber::Kind::Int ? b.i : static_cast<__int128>(b.u);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    double x = a.ToDouble(), y = b.ToDouble();
    return x < y ? -1 : x > y ? 1 : 0;
}

// The order of the tests decides mixed cases: null wins over arrays and errors. Two texts compare
// as text, so "10" is less than "9", while "10" against the number 9 compares as numbers and is
// greater.
HRESULT ComparePlain(const VARIANT& a, const VARIANT& b, ULONG dwFlags) {
    if (a.vt == VT_NULL || b.vt == VT_NULL) return VARCMP_NULL;
    if ((a.vt & VT_ARRAY) || (b.vt & VT_ARRAY)) return DISP_E_TYPEMISMATCH;
    if (a.vt == VT_ERROR || b.vt == VT_ERROR) {
        if (a.vt != b.vt) return DISP_E_TYPEMISMATCH;
        return Order(a.scode < b.scode ? -1 : a.scode > b.scode ? 1 : 0);
    }
    bool ignoreCase = (dwFlags & NORM_IGNORECASE) != 0;
    bool aText = a.vt == VT_BSTR, bText = b.vt == VT_BSTR;
    // An empty variant counts as empty text beside a string, but as 0 beside a number.
    if (aText && (bText || b.vt == VT_EMPTY))
        return Order(CompareText(TextOf(a.bstrVal), TextOf(b.bstrVal), ignoreCase));
    if (bText && a.vt == VT_EMPTY)
        return Order(CompareText(std::wstring_view(), TextOf(b.bstrVal), ignoreCase));
    KrNumber x, y;
    HRESULT hx = KrNumberFromVariant(a, x);
    HRESULT hy = KrNumberFromVariant(b, y);
    if (aText && FAILED(hx) && SUCCEEDED(hy)) return VARCMP_GT;  // a number is less than a string
    if (bText && FAILED(hy) && SUCCEEDED(hx)) return VARCMP_LT;
    if (FAILED(hx) || FAILED(hy)) return DISP_E_TYPEMISMATCH;
    return Order(CompareNumbers(x, y));
}

}  // namespace

STDAPI VarBstrCmp(BSTR bstrLeft, BSTR bstrRight, LCID lcid, ULONG dwFlags) {
    return Order(CompareText(TextOf(bstrLeft), TextOf(bstrRight), (dwFlags & NORM_IGNORECASE) != 0));
}

STDAPI VarCmp(LPVARIANT pvarLeft, LPVARIANT pvarRight, LCID lcid, ULONG dwFlags) {
    if (pvarLeft == nullptr || pvarRight == nullptr) return E_INVALIDARG;
    VARIANT a, b;
    // Both are initialized before the first copy, so the common cleanup below also works when a
    // copy fails.
    VariantInit(&a);
    VariantInit(&b);
    HRESULT hr = VariantCopyInd(&a, pvarLeft);
    if (SUCCEEDED(hr)) hr = VariantCopyInd(&b, pvarRight);
    if (SUCCEEDED(hr)) {
        // This precedes the null test in ComparePlain: an object against VT_NULL is a type
        // mismatch, not VARCMP_NULL.
        if (a.vt == VT_DISPATCH || a.vt == VT_UNKNOWN || b.vt == VT_DISPATCH || b.vt == VT_UNKNOWN)
            hr = DISP_E_TYPEMISMATCH;
        else
            hr = ComparePlain(a, b, dwFlags);
    }
    VariantClear(&a);
    VariantClear(&b);
    return hr;
}
