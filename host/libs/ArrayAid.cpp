/*
 * Copies a list of strings into a new COM string array and hands it to the caller as a VT_DISPATCH
 * variant.
 */
#include <ArrayAid.h>

HRESULT CArrayAidHelper::StringList2Var(const std::list<CAdapt<CComBSTR>>& lst, VARIANT* pVar) {
    if (pVar == nullptr) return E_POINTER;
    // The variant is cleared first and filled last, so a failure in between does not leave a
    // half-filled array in it.
    VariantClear(pVar);
    IKrStringArray* pArray = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_KrStringArray, nullptr, CLSCTX_ALL, __uuidof(IKrStringArray),
                                  reinterpret_cast<void**>(&pArray));
    if (FAILED(hr)) return hr;
    if (pArray == nullptr) return E_NOINTERFACE;
    for (const CAdapt<CComBSTR>& item : lst) {
        hr = pArray->add_string(item.m_T.m_str);
        if (FAILED(hr)) {
            pArray->Release();
            return hr;
        }
    }
    pVar->vt = VT_DISPATCH;
    pVar->pdispVal = pArray;  // the reference CoCreateInstance gave
    return S_OK;
}
