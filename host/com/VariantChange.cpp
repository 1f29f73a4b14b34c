// VariantChangeType: conversions between the automation types (rules in oleauto.h).
#include <oleauto.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "host/com/VariantDate.h"
#include "host/com/VariantNumber.h"
#include "host/com/VariantTypes.h"
#include "host/win/kernel/Utf.h"

namespace {

// The length comes from the BSTR's own length prefix, so embedded null characters stay part of the
// text. A null BSTR reads as empty text. The view borrows the variant's string and must not
// outlive it.
std::wstring_view TextOf(const VARIANT& v) {
    return v.bstrVal ? std::wstring_view(v.bstrVal, SysStringLen(v.bstrVal)) : std::wstring_view();
}

// Case is folded one character at a time, so texts of different length cannot match and are turned
// down before b is indexed.
bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (KrToLower(a[i]) != KrToLower(b[i])) return false;
    return true;
}

std::wstring_view TrimBlanks(std::wstring_view text) {
    auto blank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// The type tag is set before the result is tested, so after a failed allocation out is a VT_BSTR
// with a null pointer, which VariantClear accepts. On success out owns the new string.
HRESULT MakeText(const std::wstring& text, VARIANT& out) {
    out.vt = VT_BSTR;
    out.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return out.bstrVal ? S_OK : E_OUTOFMEMORY;
}

// Types whose text differs from the text of their number are handled first, and the rest go
// through KrNumber. Without its own case a VT_BOOL of True would come out as "-1".
HRESULT ToText(const VARIANT& src, VARIANT& out) {
    switch (src.vt) {
        case VT_BOOL:
            return MakeText(src.boolVal ? L"True" : L"False", out);
        case VT_DATE:
            if (!KrIsValidDate(src.date)) return DISP_E_OVERFLOW;
            return MakeText(KrDateToText(src.date), out);
        // A float carries about 7 significant digits. Going through KrNumber would print the
        // widened double to 15 of them, and 0.1f would read 0.100000001490116 instead of 0.1.
        case VT_R4:
            return MakeText(KrRealToText(src.fltVal, 7), out);
        case VT_EMPTY:
            return MakeText(std::wstring(), out);
        default:
            break;
    }
    KrNumber n;
    HRESULT hr = KrNumberFromVariant(src, n);
    if (FAILED(hr)) return hr;
    return MakeText(KrNumberToText(n), out);
}

// Text is tried as the words True and False first, in either letter case and with blanks around
// them, and then as a number. Text that is neither fails with the error of KrNumberFromVariant.
HRESULT ToBool(const VARIANT& src, VARIANT& out) {
    if (src.vt == VT_BSTR) {
        std::wstring_view text = TrimBlanks(TextOf(src));
        if (EqualsNoCase(text, L"True") || EqualsNoCase(text, L"False")) {
            out.vt = VT_BOOL;
            out.boolVal = EqualsNoCase(text, L"True") ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        }
    }
    KrNumber n;
    HRESULT hr = KrNumberFromVariant(src, n);
    if (FAILED(hr)) return hr;
    out.vt = VT_BOOL;
    // The value is tested before rounding: the text "0.4" gives True, although the same text
    // converts to 0 as an integer.
    out.boolVal = n.IsZero() ? VARIANT_FALSE : VARIANT_TRUE;
    return S_OK;
}

// Text has to be in a form KrDateFromText reads, so a day count written as text, such as "45000",
// is refused. Other types are taken as the day count itself: the number 1.25 is 1899-12-31 06:00.
HRESULT ToDate(const VARIANT& src, VARIANT& out) {
    double d;
    if (src.vt == VT_BSTR) {
        HRESULT hr = KrDateFromText(TextOf(src), d);
        if (FAILED(hr)) return hr;
    } else {
        KrNumber n;
        HRESULT hr = KrNumberFromVariant(src, n);
        if (FAILED(hr)) return hr;
        d = n.ToDouble();
        // Only this branch needs the range check, because text has already passed the limits of
        // MakeDate.
        if (std::isnan(d) || !KrIsValidDate(d)) return DISP_E_OVERFLOW;
    }
    out.vt = VT_DATE;
    out.date = d;
    return S_OK;
}

// Reads src as a KrNumber and lets a range-checked helper narrow it to vt. True arrives as -1,
// which fits the signed targets but would overflow the unsigned ones, so for those it is replaced
// by the largest value of the type.
HRESULT ToNumber(const VARIANT& src, VARTYPE vt, VARIANT& out) {
    KrNumber n;
    HRESULT hr = KrNumberFromVariant(src, n);
    if (FAILED(hr)) return hr;
    // True is all bits set, also in the unsigned types (255 as VT_UI1), as oleaut32 does.
    if (src.vt == VT_BOOL && src.boolVal != 0 &&
        (vt == VT_UI1 || vt == VT_UI2 || vt == VT_UI4 || vt == VT_UINT || vt == VT_UI8))
        n = KrNumber::UInt(vt == VT_UI1   ? UINT8_MAX
                           : vt == VT_UI2 ? UINT16_MAX
                           : vt == VT_UI8 ? UINT64_MAX
                                          : UINT32_MAX);
    // The helpers can return an overflow without writing their result, and the casts below run
    // before hr is tested. The zeros keep those casts from reading an indeterminate value.
    int64_t s = 0;
    uint64_t u = 0;
    // The integer helpers round fractions half to even: 2.5 becomes 2 and 3.5 becomes 4.
    switch (vt) {
        case VT_I1:
            hr = KrNumberToInt64(n, INT8_MIN, INT8_MAX, s);
            out.cVal = static_cast<CHAR>(s);
            break;
        case VT_I2:
            hr = KrNumberToInt64(n, INT16_MIN, INT16_MAX, s);
            out.iVal = static_cast<SHORT>(s);
            break;
        case VT_I4:
            hr = KrNumberToInt64(n, INT32_MIN, INT32_MAX, s);
            out.lVal = static_cast<LONG>(s);
            break;
        case VT_INT:
            hr = KrNumberToInt64(n, INT32_MIN, INT32_MAX, s);
            out.intVal = static_cast<INT>(s);
            break;
        case VT_I8:
            hr = KrNumberToInt64(n, INT64_MIN, INT64_MAX, s);
            out.llVal = s;
            break;
        case VT_UI1:
            hr = KrNumberToUInt64(n, UINT8_MAX, u);
            out.bVal = static_cast<BYTE>(u);
            break;
        case VT_UI2:
            hr = KrNumberToUInt64(n, UINT16_MAX, u);
            out.uiVal = static_cast<USHORT>(u);
            break;
        case VT_UI4:
            hr = KrNumberToUInt64(n, UINT32_MAX, u);
            out.ulVal = static_cast<ULONG>(u);
            break;
        case VT_UINT:
            hr = KrNumberToUInt64(n, UINT32_MAX, u);
            out.uintVal = static_cast<UINT>(u);
            break;
        case VT_UI8:
            hr = KrNumberToUInt64(n, UINT64_MAX, u);
            out.ullVal = u;
            break;
        case VT_R4: {
            double d = n.ToDouble();
            // Infinities and NaN exist in a float too and pass through. A finite value such as
            // 1e39 has no float near it and is an overflow.
            if (std::isfinite(d) && std::fabs(d) > FLT_MAX) return DISP_E_OVERFLOW;
            out.fltVal = static_cast<float>(d);
            break;
        }
        case VT_R8:
            out.dblVal = n.ToDouble();
            break;
        case VT_CY:
            hr = KrNumberToCurrency(n, out.cyVal);
            break;
        case VT_DECIMAL: {
            // The decimal is built in a local because decVal covers the whole variant, including
            // the type tag, so out must not be touched unless the conversion succeeded.
            DECIMAL dec;
            hr = KrNumberToDecimal(n, dec);
            if (SUCCEEDED(hr)) out.decVal = dec;
            break;
        }
        default:
            return DISP_E_BADVARTYPE;
    }
    if (FAILED(hr)) {
        // The value member may have been written already. Resetting to VT_EMPTY gives the caller a
        // result it can clear.
        VariantInit(&out);
        return hr;
    }
    out.vt = vt;  // after the value: a decimal's first word is the type tag
    return S_OK;
}

// Obtains the requested interface from an object. An empty source becomes a null pointer of type
// vt, and a source that is neither empty nor an object is a type mismatch.
HRESULT ToInterface(const VARIANT& src, VARTYPE vt, VARIANT& out) {
    if (src.vt == VT_EMPTY) {
        out.vt = vt;
        out.punkVal = nullptr;
        return S_OK;
    }
    if (src.vt != VT_DISPATCH && src.vt != VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
    out.vt = vt;
    // The pointer is null until QueryInterface succeeds, so out never carries the tag of an object
    // with an indeterminate pointer. punkVal shares its storage with pdispVal and serves both
    // targets.
    out.punkVal = nullptr;
    if (src.punkVal == nullptr) return S_OK;
    void* p = nullptr;
    HRESULT hr = src.punkVal->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &p);
    if (FAILED(hr)) {
        VariantInit(&out);
        // A missing IDispatch is reported as a conversion that is not possible. For IUnknown the
        // object's own error is passed on.
        return vt == VT_DISPATCH ? DISP_E_TYPEMISMATCH : hr;
    }
    // QueryInterface has already added the reference that out now owns, so there is no AddRef
    // here.
    out.punkVal = static_cast<IUnknown*>(p);
    return S_OK;
}

// An object converts through its default property (DISPID_VALUE).
HRESULT DefaultValue(IDispatch* pDisp, VARIANT& value) {
    VariantInit(&value);
    // A null object has no default property to read, so it cannot be converted to a plain value.
    if (pDisp == nullptr) return DISP_E_TYPEMISMATCH;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    HRESULT hr = pDisp->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                               &value, nullptr, nullptr);
    // The object's own error code is replaced by DISP_E_TYPEMISMATCH, and whatever it may have put
    // into value is released first.
    if (FAILED(hr)) {
        VariantClear(&value);
        return DISP_E_TYPEMISMATCH;
    }
    // Objects, references and arrays are refused as a default value. This also keeps the recursion
    // in Convert to one level, since the value handed back is not an object again.
    if (value.vt == VT_DISPATCH || value.vt == VT_UNKNOWN || (value.vt & (VT_BYREF | VT_ARRAY))) {
        VariantClear(&value);
        return DISP_E_TYPEMISMATCH;
    }
    return S_OK;
}

// The conversion of a plain (dereferenced) value into vt.
HRESULT Convert(const VARIANT& src, USHORT wFlags, VARTYPE vt, VARIANT& out) {
    // out is initialized before the first return, so the caller may clear it whatever the outcome.
    VariantInit(&out);
    // An equal type is a plain copy and comes before the refusals below, which is how VT_NULL,
    // VT_ERROR and arrays can still be converted to their own type.
    if (vt == src.vt || vt == VT_VARIANT) return VariantCopy(&out, &src);
    // This comes before the default property is read: a request for an interface concerns the
    // object itself and not its value.
    if (vt == VT_DISPATCH || vt == VT_UNKNOWN) return ToInterface(src, vt, out);
    if (src.vt == VT_DISPATCH && !(wFlags & VARIANT_NOVALUEPROP)) {
        VARIANT value;
        HRESULT hr = DefaultValue(src.pdispVal, value);
        // DefaultValue has already cleared value when it fails, so there is nothing to release
        // here.
        if (FAILED(hr)) return hr;
        hr = Convert(value, wFlags, vt, out);
        VariantClear(&value);
        return hr;
    }
    if ((src.vt & VT_ARRAY) || (vt & VT_ARRAY)) return DISP_E_TYPEMISMATCH;
    // VT_DISPATCH gets this far only when the caller passed VARIANT_NOVALUEPROP. VT_UNKNOWN has no
    // default property to ask for.
    if (src.vt == VT_NULL || src.vt == VT_ERROR || src.vt == VT_DISPATCH || src.vt == VT_UNKNOWN)
        return DISP_E_TYPEMISMATCH;
    switch (vt) {
        case VT_EMPTY:
        case VT_NULL:
        case VT_ERROR:
            return DISP_E_TYPEMISMATCH;
        case VT_BSTR:
            return ToText(src, out);
        case VT_BOOL:
            return ToBool(src, out);
        case VT_DATE:
            return ToDate(src, out);
        default:
            return ToNumber(src, vt, out);
    }
}

// Checks the requested type alone, before the source is looked at. References and vectors are
// refused as targets. An array type may pass, but Convert then accepts it only from a source of
// the same type.
bool IsTarget(VARTYPE vt) {
    if (vt & (VT_BYREF | VT_VECTOR | VT_RESERVED)) return false;
    return vt == VT_EMPTY || vt == VT_NULL || vt == VT_VARIANT || KrIsValidVariantType(vt);
}

}  // namespace

// Works in three steps: dereference the source into plain, convert into result, then replace the
// destination. Because the destination is touched last, it may be the same variant as the source,
// and a failed conversion leaves it unchanged.
STDAPI VariantChangeTypeEx(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, LCID lcid, USHORT wFlags,
                           VARTYPE vt) {
    if (pvargDest == nullptr || pvarSrc == nullptr) return E_INVALIDARG;
    if (!KrIsValidVariantType(pvarSrc->vt) || !IsTarget(vt)) return DISP_E_BADVARTYPE;

    VARIANT plain;  // the source without a reference
    VariantInit(&plain);
    HRESULT hr = VariantCopyInd(&plain, pvarSrc);
    if (FAILED(hr)) return hr;
    // Needs no VariantInit here because Convert starts with it on each path.
    VARIANT result;
    hr = Convert(plain, wFlags, vt, result);
    VariantClear(&plain);
    if (FAILED(hr)) {
        VariantClear(&result);
        return hr;  // the destination is left as it was
    }
    hr = VariantClear(pvargDest);  // also when it is the source: the result is already made
    if (FAILED(hr)) {
        VariantClear(&result);
        return hr;
    }
    // The bytes are moved, not copied: the string or reference in result now belongs to the
    // destination, so result must not be cleared after this.
    std::memcpy(static_cast<void*>(pvargDest), &result, sizeof(VARIANT));
    return S_OK;
}

STDAPI VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags, VARTYPE vt) {
    return VariantChangeTypeEx(pvargDest, pvarSrc, LOCALE_USER_DEFAULT, wFlags, vt);
}
