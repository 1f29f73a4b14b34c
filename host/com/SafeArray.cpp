// SAFEARRAY: a descriptor (with the element type kept in front of it, as FADF_HAVEVARTYPE arrays
// do on Windows) and one block of elements. Indexes are given leftmost dimension first
// (rgIndices[0]); the leftmost index varies fastest in memory.
#include <oleauto.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "host/com/VariantTypes.h"

namespace {

// Implements creation, copying, element access and locking of SAFEARRAYs over one zeroed data
// block. Index lists pass through Offset, which checks bounds and yields a byte offset;
// StoreElement then makes owned copies of values and ClearElement releases them, both choosing by
// the type that TypeOf reads from in front of the descriptor. The lock count in the descriptor
// ties the calls together: while it is above zero SafeArrayDestroy refuses, so each lock or data
// access needs its matching unlock first.
constexpr size_t kTypeSlot = 16;  // keeps the descriptor aligned behind the type slot

// Valid only for descriptors made by AllocateDescriptor, since the slot lies in front of the
// pointer callers hold.
VARTYPE& TypeOf(SAFEARRAY* psa) {
    return *reinterpret_cast<VARTYPE*>(reinterpret_cast<char*>(psa) - kTypeSlot);
}

// Bounds of dimension `d` counted from the left (0-based); stored rightmost first.
SAFEARRAYBOUND& Bound(SAFEARRAY* psa, UINT d) { return psa->rgsabound[psa->cDims - 1 - d]; }

// The product fits because SafeArrayCreate checked it; one dimension without elements makes it 0.
size_t ElementCount(SAFEARRAY* psa) {
    size_t count = 1;
    for (UINT d = 0; d < psa->cDims; ++d) count *= Bound(psa, d).cElements;
    return count;
}

USHORT FeatureOf(VARTYPE vt) {
    switch (vt) {
        case VT_BSTR:
            return FADF_BSTR;
        case VT_UNKNOWN:
            return FADF_UNKNOWN;
        case VT_DISPATCH:
            return FADF_DISPATCH;
        case VT_VARIANT:
            return FADF_VARIANT;
        default:
            return 0;
    }
}

SAFEARRAY* AllocateDescriptor(VARTYPE vt, UINT cDims) {
    // SAFEARRAY already contains one bound, so only cDims - 1 more are added; cDims must be at
    // least 1. Three dimensions add two bounds.
    size_t size = kTypeSlot + sizeof(SAFEARRAY) + (cDims - 1) * sizeof(SAFEARRAYBOUND);
    char* block = static_cast<char*>(std::calloc(1, size));
    if (block == nullptr) return nullptr;
    SAFEARRAY* psa = reinterpret_cast<SAFEARRAY*>(block + kTypeSlot);
    TypeOf(psa) = vt;
    psa->cDims = static_cast<USHORT>(cDims);
    psa->fFeatures = FADF_HAVEVARTYPE | FeatureOf(vt);
    psa->cbElements = static_cast<ULONG>(KrElementSize(vt));
    return psa;
}

// The allocation starts at the type slot, so the pointer must be moved back before it is freed.
// The element block is not touched here.
void FreeDescriptor(SAFEARRAY* psa) { std::free(reinterpret_cast<char*>(psa) - kTypeSlot); }

// Releases what element i holds and leaves it zeroed.
void ClearElement(SAFEARRAY* psa, void* element) {
    switch (TypeOf(psa)) {
        case VT_BSTR:
            SysFreeString(*static_cast<BSTR*>(element));
            break;
        case VT_UNKNOWN:
        case VT_DISPATCH:
            // One case serves both types because IDispatch derives from IUnknown.
            if (IUnknown* p = *static_cast<IUnknown**>(element)) p->Release();
            break;
        case VT_VARIANT:
            VariantClear(static_cast<VARIANT*>(element));
            break;
        default:
            break;
    }
    // Zero is the empty state of each element type, so clearing the element again releases nothing
    // twice.
    std::memset(element, 0, psa->cbElements);
}

// Copies a value of the array's type into an element (dest uninitialised or zeroed). `value`
// is what SafeArrayPutElement takes: the BSTR or interface pointer itself, else a pointer to the value.
HRESULT StoreElement(VARTYPE vt, void* dest, const void* value, size_t size) {
    switch (vt) {
        case VT_BSTR: {
            BSTR src = static_cast<BSTR>(const_cast<void*>(value));
            BSTR copy = nullptr;
            if (src != nullptr) {
                // Copying by byte length keeps embedded null characters and odd byte counts, which
                // a terminator-based copy would lose.
                copy = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(src), SysStringByteLen(src));
                if (copy == nullptr) return E_OUTOFMEMORY;
            }
            *static_cast<BSTR*>(dest) = copy;
            return S_OK;
        }
        case VT_UNKNOWN:
        case VT_DISPATCH: {
            IUnknown* p = static_cast<IUnknown*>(const_cast<void*>(value));
            // Interface pointers are shared, not cloned: the element holds its own reference,
            // which ClearElement later releases.
            if (p) p->AddRef();
            *static_cast<IUnknown**>(dest) = p;
            return S_OK;
        }
        case VT_VARIANT:
            // VariantCopy clears its destination first, so uninitialised bytes must become
            // VT_EMPTY before the call.
            VariantInit(static_cast<VARIANT*>(dest));
            return VariantCopy(static_cast<VARIANT*>(dest), static_cast<const VARIANT*>(value));
        default:
            std::memcpy(dest, value, size);
            return S_OK;
    }
}

// Bridges the two conventions: strings and interfaces are passed as the pointer stored in the
// slot, other types as the address of the slot.
void* ElementValue(VARTYPE vt, void* element) {
    // What StoreElement takes for an element of the array itself.
    if (vt == VT_BSTR || vt == VT_UNKNOWN || vt == VT_DISPATCH) return *static_cast<void**>(element);
    return element;
}

HRESULT Offset(SAFEARRAY* psa, LONG* rgIndices, size_t& offset) {
    if (psa == nullptr || rgIndices == nullptr) return E_INVALIDARG;
    size_t cell = 0, stride = 1;
    // Each stride is the product of the dimensions to its left. With 3 by 2 elements and lower
    // bounds of 0, indexes (2, 1) give cell 2 * 1 + 1 * 3 = 5.
    for (UINT d = 0; d < psa->cDims; ++d) {
        const SAFEARRAYBOUND& b = Bound(psa, d);
        // Widened to 64 bits because subtracting a negative lower bound can overflow a LONG.
        int64_t index = static_cast<int64_t>(rgIndices[d]) - b.lLbound;
        // A dimension without elements rejects any index, so the null pvData of an empty array is
        // never used as an element address.
        if (index < 0 || index >= static_cast<int64_t>(b.cElements)) return DISP_E_BADINDEX;
        cell += static_cast<size_t>(index) * stride;
        stride *= b.cElements;
    }
    offset = cell * psa->cbElements;
    return S_OK;
}

}  // namespace

STDAPI_(SAFEARRAY*) SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound) {
    // The limit of 64 dimensions matches the fixed bounds buffer in SafeArrayCopy. An element size
    // of 0 marks types that cannot be stored in an array.
    if (cDims == 0 || cDims > 64 || rgsabound == nullptr || KrElementSize(vt) == 0) return nullptr;
    size_t count = 1;
    for (UINT d = 0; d < cDims; ++d) {
        // Dividing before multiplying detects overflow without causing it: for 65536 by 65536,
        // 65536 exceeds 4294967295 / 65536 = 65535 and the array is refused. The zero test
        // prevents a division by zero.
        if (rgsabound[d].cElements != 0 &&
            count > std::numeric_limits<uint32_t>::max() / rgsabound[d].cElements)
            return nullptr;
        count *= rgsabound[d].cElements;
    }
    SAFEARRAY* psa = AllocateDescriptor(vt, cDims);
    if (psa == nullptr) return nullptr;
    for (UINT d = 0; d < cDims; ++d) Bound(psa, d) = rgsabound[d];
    // An array with no elements is valid and keeps pvData null.
    if (count > 0) {
        psa->pvData = std::calloc(count, psa->cbElements);  // zeroed: empty strings, null pointers, VT_EMPTY
        if (psa->pvData == nullptr) {
            FreeDescriptor(psa);
            return nullptr;
        }
    }
    return psa;
}

STDAPI_(SAFEARRAY*) SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
    SAFEARRAYBOUND bound{cElements, lLbound};
    return SafeArrayCreate(vt, 1, &bound);
}

STDAPI SafeArrayDestroy(SAFEARRAY* psa) {
    if (psa == nullptr) return S_OK;
    // A locked array is left whole, so pointers handed out by SafeArrayAccessData stay usable
    // until the unlock.
    if (psa->cLocks > 0) return DISP_E_ARRAYISLOCKED;
    if (psa->pvData != nullptr) {
        size_t count = ElementCount(psa);
        char* data = static_cast<char*>(psa->pvData);
        for (size_t i = 0; i < count; ++i) ClearElement(psa, data + i * psa->cbElements);
        std::free(psa->pvData);
    }
    FreeDescriptor(psa);
    return S_OK;
}

STDAPI SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut) {
    if (ppsaOut == nullptr) return E_INVALIDARG;
    *ppsaOut = nullptr;
    if (psa == nullptr) return S_OK;
    VARTYPE vt = TypeOf(psa);
    SAFEARRAYBOUND bounds[64];
    // Read through Bound to get leftmost-first order, which SafeArrayCreate expects and reverses
    // again for storage.
    for (UINT d = 0; d < psa->cDims; ++d) bounds[d] = Bound(psa, d);
    // The copy gets a fresh descriptor, so it starts unlocked even when the source is locked.
    SAFEARRAY* copy = SafeArrayCreate(vt, psa->cDims, bounds);
    if (copy == nullptr) return E_OUTOFMEMORY;
    size_t count = ElementCount(psa);
    char* from = static_cast<char*>(psa->pvData);
    char* to = static_cast<char*>(copy->pvData);
    for (size_t i = 0; i < count; ++i) {
        size_t at = i * psa->cbElements;
        HRESULT hr = StoreElement(vt, to + at, ElementValue(vt, from + at), psa->cbElements);
        if (FAILED(hr)) {
            // The elements not yet filled are still zero, so destroying the partial copy releases
            // only what was stored.
            SafeArrayDestroy(copy);
            return hr;
        }
    }
    *ppsaOut = copy;
    return S_OK;
}

STDAPI_(UINT) SafeArrayGetDim(SAFEARRAY* psa) { return psa ? psa->cDims : 0; }

STDAPI_(UINT) SafeArrayGetElemsize(SAFEARRAY* psa) { return psa ? psa->cbElements : 0; }

STDAPI SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt) {
    if (psa == nullptr || pvt == nullptr) return E_INVALIDARG;
    *pvt = TypeOf(psa);
    return S_OK;
}

STDAPI SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound) {
    if (psa == nullptr || plLbound == nullptr) return E_INVALIDARG;
    if (nDim < 1 || nDim > psa->cDims) return DISP_E_BADINDEX;
    *plLbound = Bound(psa, nDim - 1).lLbound;
    return S_OK;
}

STDAPI SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound) {
    if (psa == nullptr || plUbound == nullptr) return E_INVALIDARG;
    if (nDim < 1 || nDim > psa->cDims) return DISP_E_BADINDEX;
    // The upper bound is inclusive: lower bound 1 with 5 elements gives 5, and lower bound 0 with
    // none gives -1.
    const SAFEARRAYBOUND& b = Bound(psa, nDim - 1);
    *plUbound = static_cast<LONG>(static_cast<int64_t>(b.lLbound) + b.cElements - 1);
    return S_OK;
}

// Hands out an address inside the array without a copy or a lock; the array still owns the
// element.
STDAPI SafeArrayPtrOfIndex(SAFEARRAY* psa, LONG* rgIndices, void** ppvData) {
    if (ppvData == nullptr) return E_INVALIDARG;
    size_t offset;
    HRESULT hr = Offset(psa, rgIndices, offset);
    if (FAILED(hr)) return hr;
    *ppvData = static_cast<char*>(psa->pvData) + offset;
    return S_OK;
}

STDAPI SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
    if (pv == nullptr) return E_INVALIDARG;
    size_t offset;
    HRESULT hr = Offset(psa, rgIndices, offset);
    if (FAILED(hr)) return hr;
    VARTYPE vt = TypeOf(psa);
    char* element = static_cast<char*>(psa->pvData) + offset;
    // The caller owns the copy. Whatever pv held before is overwritten, not released.
    return StoreElement(vt, pv, ElementValue(vt, element), psa->cbElements);
}

STDAPI SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
    size_t offset;
    HRESULT hr = Offset(psa, rgIndices, offset);
    if (FAILED(hr)) return hr;
    VARTYPE vt = TypeOf(psa);
    // A null string or interface is a legal value; for other types pv must point to something to
    // copy.
    if (pv == nullptr && vt != VT_BSTR && vt != VT_UNKNOWN && vt != VT_DISPATCH) return E_INVALIDARG;
    char* element = static_cast<char*>(psa->pvData) + offset;
    // Store into a scratch copy first: pv may be the element itself.
    alignas(16) char scratch[sizeof(VARIANT) > sizeof(DECIMAL) ? sizeof(VARIANT) : sizeof(DECIMAL)];
    // A failed copy also leaves the old element in place.
    hr = StoreElement(vt, scratch, pv, psa->cbElements);
    if (FAILED(hr)) return hr;
    ClearElement(psa, element);
    // Moves ownership from scratch to the element bit by bit, so scratch must not be cleared
    // afterwards.
    std::memcpy(element, scratch, psa->cbElements);
    return S_OK;
}

STDAPI SafeArrayLock(SAFEARRAY* psa) {
    if (psa == nullptr) return E_INVALIDARG;
    // One more lock would wrap the 16-bit count to 0 and make the array look unlocked.
    if (psa->cLocks == 65535) return E_UNEXPECTED;
    ++psa->cLocks;
    return S_OK;
}

STDAPI SafeArrayUnlock(SAFEARRAY* psa) {
    if (psa == nullptr) return E_INVALIDARG;
    if (psa->cLocks == 0) return E_UNEXPECTED;
    --psa->cLocks;
    return S_OK;
}

STDAPI SafeArrayAccessData(SAFEARRAY* psa, void** ppvData) {
    if (psa == nullptr || ppvData == nullptr) return E_INVALIDARG;
    // The lock stays held on success, and SafeArrayUnaccessData gives it back.
    HRESULT hr = SafeArrayLock(psa);
    if (FAILED(hr)) return hr;
    *ppvData = psa->pvData;
    return S_OK;
}

STDAPI SafeArrayUnaccessData(SAFEARRAY* psa) { return SafeArrayUnlock(psa); }
