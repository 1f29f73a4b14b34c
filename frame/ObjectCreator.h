// Platform objects that the module makes itself are made one way: CoCreateInstance for IUnknown
// (no outer object, every context), OleRun on the new object, then QueryInterface for the
// interface wanted. A failure of any of the three is the creation's failure.
#pragma once

#include <windows.h>
#include <atlbase.h>

class CObjectCreator {
public:
    static HRESULT CreateUnknown(REFCLSID clsid, IUnknown** ppUnknown);

    template <class T>
    static HRESULT Create(REFCLSID clsid, CComPtr<T>& pObject) {
        pObject.Release();
        CComPtr<IUnknown> pUnknown;
        HRESULT hr = CreateUnknown(clsid, &pUnknown);
        if (FAILED(hr)) return hr;
        return pUnknown->QueryInterface(__uuidof(T), reinterpret_cast<void**>(&pObject));
    }
};
