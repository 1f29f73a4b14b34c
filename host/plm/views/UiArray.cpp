/*
 * Carries a list of dispatch pointers in a VARIANT and back, both ways through a KrIDispatchArray
 * COM object that is created for each call.
 */
#include "host/plm/views/UiArray.h"

HRESULT KrArrayToVariant(std::span<IDispatch* const> elements, VARIANT* pVar) {
    if (pVar == nullptr) return E_POINTER;
    // The VARIANT must be initialised beforehand, as VariantClear releases what it holds. It stays
    // VT_EMPTY for an empty list and after a later failure.
    VariantClear(pVar);
    if (elements.empty()) return S_OK;
    CComPtr<IKrIDispatchArray> pArray;
    HRESULT hr = CoCreateInstance(CLSID_KrIDispatchArray, nullptr, CLSCTX_INPROC_SERVER,
                                  __uuidof(IKrIDispatchArray), reinterpret_cast<void**>(&pArray));
    if (FAILED(hr)) return hr;
    hr = pArray->create_new(static_cast<LONG>(elements.size()));
    if (FAILED(hr)) return hr;
    for (size_t i = 0; i < elements.size(); ++i) {
        hr = pArray->put_element(static_cast<LONG>(i), elements[i]);
        if (FAILED(hr)) return hr;
    }
    pVar->vt = VT_DISPATCH;
    // Detach hands the array's reference over to the VARIANT, whose VariantClear will release it.
    pVar->pdispVal = pArray.Detach();
    return S_OK;
}

HRESULT KrArrayFromVariant(const VARIANT* pVar, std::vector<CComPtr<IDispatch>>& elements) {
    elements.clear();
    if (pVar == nullptr) return E_POINTER;
    CComPtr<IKrIDispatchArray> pArray;
    HRESULT hr = CoCreateInstance(CLSID_KrIDispatchArray, nullptr, CLSCTX_INPROC_SERVER,
                                  __uuidof(IKrIDispatchArray), reinterpret_cast<void**>(&pArray));
    if (FAILED(hr)) return hr;
    hr = pArray->create_from(const_cast<VARIANT*>(pVar));
    if (FAILED(hr)) return hr;
    ULONG n = 0;
    hr = pArray->size(&n);
    if (FAILED(hr)) return hr;
    for (ULONG i = 0; i < n; ++i) {
        CComPtr<IDispatch> p;
        hr = pArray->get_element(static_cast<LONG>(i), &p);
        // A failure midway leaves the elements read so far in the vector, so its size alone does
        // not show success.
        if (FAILED(hr)) return hr;
        elements.push_back(p);
    }
    return S_OK;
}
