// Conversions between a VARIANT holding the platform's array object and a list of smart pointers
// of one interface.
#pragma once

#include <windows.h>
#include <atlbase.h>
#include <IKrIDispatchArray.h>

#include <list>

class CArrHelper {
public:
    // Appends the array's elements, each asked for T, to lst (which is not emptied first). The
    // first failing step ends the conversion with its HRESULT; what was appended stays.
    template <class T>
    static HRESULT Var2List(const VARIANT& var, std::list<CAdapt<CComPtr<T>>>& lst) {
        CComPtr<IKrIDispatchArray> pArray;
        HRESULT hr = CreateArray(pArray);
        if (FAILED(hr)) return hr;
        hr = pArray->create_from(const_cast<VARIANT*>(&var));
        if (FAILED(hr)) return hr;
        ULONG nCount = 0;
        pArray->size(&nCount);  // an unreadable size counts as empty
        for (ULONG i = 0; i < nCount; ++i) {
            CComPtr<IDispatch> pElement;
            hr = pArray->get_element(static_cast<LONG>(i), &pElement);
            if (FAILED(hr)) return hr;
            CComPtr<T> pItem;
            hr = pElement->QueryInterface(__uuidof(T), reinterpret_cast<void**>(&pItem));
            if (FAILED(hr)) return hr;
            lst.push_back(CAdapt<CComPtr<T>>(pItem));
        }
        return S_OK;
    }

    // Builds an array object from the list into *pVar. *pVar is cleared first and stays empty on
    // failure and for an empty list.
    template <class T>
    static HRESULT List2Var(std::list<CAdapt<CComPtr<T>>>& lst, VARIANT* pVar) {
        VariantClear(pVar);
        VariantInit(pVar);
        if (lst.empty()) return S_OK;
        CComPtr<IKrIDispatchArray> pArray;
        HRESULT hr = CreateArray(pArray);
        if (FAILED(hr)) return hr;
        hr = pArray->create_new(static_cast<LONG>(lst.size()));
        if (FAILED(hr)) return hr;
        LONG nIndex = 0;
        for (auto& item : lst) {
            hr = pArray->put_element(nIndex++, item.m_T);
            if (FAILED(hr)) return hr;
        }
        return pArray->to_variant(pVar);
    }

    // A list of strings as the platform's string array object in *pVar (ArrayAid).
    static HRESULT StringList2Var(const std::list<CAdapt<CComBSTR>>& lst, VARIANT* pVar);

private:
    static HRESULT CreateArray(CComPtr<IKrIDispatchArray>& pArray);
};
