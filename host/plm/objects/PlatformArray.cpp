/*
 * Creates the platform's array object by class id, sizes it, fills it by index and lets it wrap
 * itself into the caller's VARIANT.
 */
#include "host/plm/objects/PlatformArray.h"

#include <atlbase.h>

#include "host/com/ClassRegistry.h"

HRESULT KrMakeArrayVariant(const std::vector<IDispatch*>& elements, VARIANT* pOut) {
    if (pOut == nullptr) return E_POINTER;
    VariantClear(pOut);
    CComPtr<IUnknown> unknown;
    HRESULT hr = KrCreateObject(CLSID_KrIDispatchArray, &unknown);
    if (FAILED(hr)) return hr;
    CComQIPtr<IKrIDispatchArray> array{unknown};
    if (!array) return E_NOINTERFACE;
    hr = array->create_new(static_cast<LONG>(elements.size()));
    // The first failing element ends the loop, and pOut then stays empty.
    for (size_t i = 0; i < elements.size() && SUCCEEDED(hr); ++i)
        hr = array->put_element(static_cast<LONG>(i), elements[i]);
    if (FAILED(hr)) return hr;
    return array->to_variant(pOut);
}
