/*
 * Creates and runs an object, handing its one reference to the caller only after both steps
 * succeed.
 */
#include "ObjectCreator.h"

HRESULT CObjectCreator::CreateUnknown(REFCLSID clsid, IUnknown** ppUnknown) {
    *ppUnknown = nullptr;
    IUnknown* pUnknown = nullptr;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&pUnknown));
    if (FAILED(hr)) return hr;
    hr = OleRun(pUnknown);
    if (FAILED(hr)) {
        // The caller's pointer is still null here, so the reference must be dropped locally.
        pUnknown->Release();
        return hr;
    }
    *ppUnknown = pUnknown;
    return S_OK;
}
