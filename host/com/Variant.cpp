// VariantInit, VariantClear, VariantCopy and VariantCopyInd.
#include <oleauto.h>

#include <cstddef>
#include <cstring>

#include "host/com/VariantTypes.h"

// The Windows x64 layouts, which code that copies VARIANTs bytewise relies on.
static_assert(sizeof(GUID) == 16);
static_assert(sizeof(DECIMAL) == 16);
static_assert(sizeof(VARIANT) == 24);
// VariantCopyInd writes plain values through llVal, so this is where the value part must start.
static_assert(offsetof(VARIANT, llVal) == 8);
// A DECIMAL covers the whole front of the VARIANT, including vt, so storing one overwrites the
// type tag.
static_assert(offsetof(VARIANT, decVal) == 0);

// Answers 0 for types that cannot be array elements, such as VT_EMPTY; array creation and the type
// check both rely on that.
size_t KrElementSize(VARTYPE vt) {
    switch (vt) {
        case VT_I1:
        case VT_UI1:
            return 1;
        case VT_I2:
        case VT_UI2:
        case VT_BOOL:
            return 2;
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_R4:
        case VT_ERROR:
            return 4;
        case VT_I8:
        case VT_UI8:
        case VT_R8:
        case VT_CY:
        case VT_DATE:
            return 8;
        case VT_DECIMAL:
            return sizeof(DECIMAL);
        case VT_BSTR:
        case VT_DISPATCH:
        case VT_UNKNOWN:
            return sizeof(void*);
        case VT_VARIANT:
            return sizeof(VARIANT);
        default:
            return 0;
    }
}

// Accepts a base type with optional VT_BYREF and VT_ARRAY flags and no other bits. VT_VARIANT
// needs one of those flags: VT_ARRAY | VT_VARIANT passes, plain VT_VARIANT does not. VT_EMPTY and
// VT_NULL cannot be references.
bool KrIsValidVariantType(VARTYPE vt) {
    VARTYPE base = vt & VT_TYPEMASK;
    if ((vt & ~(VT_TYPEMASK | VT_BYREF | VT_ARRAY)) != 0) return false;
    if (vt & VT_ARRAY) return KrElementSize(base) != 0;
    if (base == VT_EMPTY || base == VT_NULL) return (vt & VT_BYREF) == 0;
    if (base == VT_VARIANT) return (vt & VT_BYREF) != 0;
    return KrElementSize(base) != 0;
}

namespace {

// What VariantInit does, without the call through the library's exports.
inline void Zero(VARIANTARG* pvarg) { std::memset(static_cast<void*>(pvarg), 0, sizeof(VARIANT)); }

}  // namespace

STDAPI_(void) VariantInit(VARIANTARG* pvarg) {
    if (pvarg != nullptr) Zero(pvarg);
}

STDAPI VariantClear(VARIANTARG* pvarg) {
    if (pvarg == nullptr) return E_INVALIDARG;
    // The most frequent, with nothing to free (an answer, an empty result).
    if (pvarg->vt == VT_EMPTY || pvarg->vt == VT_I4) {
        Zero(pvarg);
        return S_OK;
    }
    // An unknown type leaves the variant unchanged, since there is no telling what it owns.
    if (!KrIsValidVariantType(pvarg->vt)) return DISP_E_BADVARTYPE;
    if (pvarg->vt & VT_ARRAY) {
        // A reference does not own its array, so only the variant itself is reset.
        if (!(pvarg->vt & VT_BYREF) && pvarg->parray != nullptr) {
            HRESULT hr = SafeArrayDestroy(pvarg->parray);
            if (FAILED(hr)) return hr;  // locked: the variant keeps it
        }
    } else {
        // Switches on the full vt, so VT_BSTR | VT_BYREF falls to the default and the caller's
        // string is not freed.
        switch (pvarg->vt) {
            case VT_BSTR:
                SysFreeString(pvarg->bstrVal);
                break;
            case VT_DISPATCH:
                if (pvarg->pdispVal) pvarg->pdispVal->Release();
                break;
            case VT_UNKNOWN:
                if (pvarg->punkVal) pvarg->punkVal->Release();
                break;
            default:
                break;
        }
    }
    Zero(pvarg);
    return S_OK;
}

namespace {

// A deep copy of what a (valid) non-reference variant holds.
HRESULT CopyValue(const VARIANT& src, VARIANT& dest) {
    // dest is treated as uninitialised: its old contents are not released.
    VariantInit(&dest);
    if ((src.vt & VT_ARRAY) && !(src.vt & VT_BYREF)) {
        SAFEARRAY* copy = nullptr;
        if (src.parray != nullptr) {
            HRESULT hr = SafeArrayCopy(src.parray, &copy);
            if (FAILED(hr)) return hr;
        }
        // The type is set only after the array copy succeeded, so on failure dest is still
        // VT_EMPTY.
        dest.vt = src.vt;
        dest.parray = copy;
        return S_OK;
    }
    // Copies all 24 bytes, which completes plain values and DECIMAL; owned pointers are only
    // shared until the switch below gives dest its own string or reference.
    std::memcpy(static_cast<void*>(&dest), &src, sizeof(VARIANT));
    switch (src.vt) {
        case VT_BSTR:
            if (src.bstrVal != nullptr) {
                dest.bstrVal = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(src.bstrVal),
                                                     SysStringByteLen(src.bstrVal));
                if (dest.bstrVal == nullptr) {
                    // Turns the half-made string back into VT_EMPTY, so the caller has nothing to
                    // clean up.
                    VariantInit(&dest);
                    return E_OUTOFMEMORY;
                }
            }
            break;
        case VT_DISPATCH:
        case VT_UNKNOWN:
            if (src.punkVal) src.punkVal->AddRef();
            break;
        default:
            break;
    }
    return S_OK;
}

// Replaces dest by an already made value (dest is cleared first).
HRESULT Replace(VARIANT* dest, VARIANT& value) {
    // Takes over value in either case: it is moved into dest or, when dest holds a locked array
    // and cannot be cleared, released here.
    HRESULT hr = VariantClear(dest);
    if (FAILED(hr)) {
        VariantClear(&value);
        return hr;
    }
    // A bytewise move: value must not be cleared afterwards, because dest now owns its contents.
    std::memcpy(static_cast<void*>(dest), &value, sizeof(VARIANT));
    return S_OK;
}

}  // namespace

STDAPI VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc) {
    if (pvargDest == nullptr || pvargSrc == nullptr) return E_INVALIDARG;
    // Copying onto itself changes nothing and skips even the type check.
    if (pvargDest == pvargSrc) return S_OK;
    if (!KrIsValidVariantType(pvargSrc->vt)) return DISP_E_BADVARTYPE;
    VARIANT copy;
    HRESULT hr = CopyValue(*pvargSrc, copy);  // before the clear: src may live inside dest
    if (FAILED(hr)) return hr;
    return Replace(pvargDest, copy);
}

STDAPI VariantCopyInd(VARIANT* pvarDest, const VARIANTARG* pvargSrc) {
    if (pvarDest == nullptr || pvargSrc == nullptr) return E_INVALIDARG;
    // Without a reference there is nothing to follow, so this is a plain copy.
    if (!(pvargSrc->vt & VT_BYREF)) return VariantCopy(pvarDest, pvargSrc);
    if (!KrIsValidVariantType(pvargSrc->vt)) return DISP_E_BADVARTYPE;
    if (pvargSrc->byref == nullptr) return E_INVALIDARG;

    VARTYPE vt = pvargSrc->vt & ~VT_BYREF;
    VARIANT value;
    VariantInit(&value);
    HRESULT hr = S_OK;
    if (vt == VT_VARIANT) {
        const VARIANT* inner = pvargSrc->pvarVal;
        // Only one level is followed: a variant that refers to another reference is refused.
        if ((inner->vt & VT_BYREF) || !KrIsValidVariantType(inner->vt)) return E_INVALIDARG;
        hr = CopyValue(*inner, value);
    } else if (vt & VT_ARRAY) {
        // Borrows the caller's array just to give CopyValue a non-reference variant. It is never
        // cleared, as that would destroy the array.
        VARIANT array;
        VariantInit(&array);
        array.vt = vt;
        array.parray = *pvargSrc->pparray;
        hr = CopyValue(array, value);
    } else if (vt == VT_DECIMAL) {
        value.decVal = *pvargSrc->pdecVal;
        value.vt = VT_DECIMAL;  // after: the decimal's first word is the type tag
    } else {
        VARIANT direct;
        VariantInit(&direct);
        direct.vt = vt;
        // Copies only as many bytes as the type has, for instance 2 for VT_I2. A string or
        // interface arrives as a borrowed pointer, which CopyValue then duplicates or references.
        std::memcpy(&direct.llVal, pvargSrc->byref, KrElementSize(vt));
        hr = CopyValue(direct, value);
    }
    if (FAILED(hr)) return hr;
    // The value is complete before the destination is cleared, so the reference may point into
    // pvarDest itself.
    return Replace(pvarDest, value);
}
