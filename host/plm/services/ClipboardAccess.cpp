// CStaticClipBoard: the module's way to the client's clipboard.
#include <ClipboardAccess.h>

#include <vector>

#include "host/plm/services/Clipboard.h"
#include "host/plm/services/ClipboardData.h"

HRESULT CStaticClipBoard::GetUIClipboard(IKrUIClipboard** ppClipboard) {
    return KrClientClipboard(ppClipboard);
}

HRESULT CStaticClipBoard::GetUIClipboard(CComPtr<IKrUIClipboard>& pClipboard) {
    // Taking the address of a filled CComPtr would lose its reference. The caller's old pointer is
    // therefore gone even if the call fails.
    pClipboard.Release();
    return KrClientClipboard(&pClipboard);
}

HRESULT CStaticClipBoard::GetUIClipboard(IKrUIClipboardPtr& pClipboard) {
    IKrUIClipboard* p = nullptr;
    HRESULT hr = KrClientClipboard(&p);
    // Attach takes over the reference that KrClientClipboard gave, without adding another.
    pClipboard.Attach(p);
    return hr;
}

HRESULT CStaticClipBoard::SetLstUIClipboardItemToClipboard(
    const std::list<CAdapt<CComPtr<IKrUIClipboardItem>>>& lstItems, LONG nAction) {
    // This is a range test: each number between the two constants passes.
    if (nAction < CLIPBOARD_ACTION_CUT || nAction > CLIPBOARD_ACTION_REFERENCE) return E_INVALIDARG;
    std::vector<CComPtr<IKrUIClipboardItem>> items;
    // CAdapt hides CComPtr's own address operator from the list; m_T is the pointer inside. Null
    // items are copied too and make KrNewClipboardData fail, while an empty list gives data
    // without items.
    for (const auto& item : lstItems) items.push_back(item.m_T);
    CComPtr<IKrUIClipboardData> pData;
    HRESULT hr = KrNewClipboardData(std::move(items), nAction, &pData);
    if (FAILED(hr)) return hr;
    CComPtr<IKrUIClipboard> pClipboard;
    hr = KrClientClipboard(&pClipboard);
    if (FAILED(hr)) return hr;
    // The clipboard and the global store take their own references, so the local ones may go at
    // return.
    return pClipboard->set_clipboard_data(pData);
}

// Goes from the item to its window interface, from there to the object set, and takes the object
// and the link from that set.
HRESULT CStaticClipBoard::GetFromUIClipboardItem(IKrUIClipboardItem* pItem, IKrOtlObject** ppObject,
                                                 IKrOtlLink** ppLink) {
    if (ppObject == nullptr || ppLink == nullptr) return E_POINTER;
    *ppObject = nullptr;
    *ppLink = nullptr;
    if (pItem == nullptr) return E_POINTER;
    CComPtr<IKrUIWnd> pWnd;
    HRESULT hr = pItem->QueryInterface(__uuidof(IKrUIWnd), reinterpret_cast<void**>(&pWnd));
    if (FAILED(hr)) return hr;
    CComPtr<IKrOtlObjectSet> pSet;
    hr = pWnd->get_obj_set(&pSet);
    // An item without an object set is no error: the result is success with both pointers null.
    if (FAILED(hr) || !pSet) return hr;
    // Both are fetched into locals first, so that the caller gets the pair or, if the link fails,
    // neither.
    CComPtr<IKrOtlObject> pObject;
    CComPtr<IKrOtlLink> pLink;
    hr = pSet->to_object(&pObject);
    if (SUCCEEDED(hr)) hr = pSet->to_link(&pLink);
    if (FAILED(hr)) return hr;
    *ppObject = pObject.Detach();
    *ppLink = pLink.Detach();
    return S_OK;
}

HRESULT CStaticClipBoard::GetFromUIClipboardItem(IKrUIClipboardItem* pItem, CComPtr<IKrOtlObject>& pObject,
                                                 CComPtr<IKrOtlLink>& pLink) {
    pObject.Release();
    pLink.Release();
    return GetFromUIClipboardItem(pItem, &pObject, &pLink);
}

HRESULT CStaticClipBoard::GetFromUIClipboardItem(IKrUIClipboardItem* pItem, IKrOtlObjectPtr& pObject,
                                                 IKrOtlLinkPtr& pLink) {
    IKrOtlObject* pRawObject = nullptr;
    IKrOtlLink* pRawLink = nullptr;
    HRESULT hr = GetFromUIClipboardItem(pItem, &pRawObject, &pRawLink);
    // After a failure the raw pointers are null, so attaching them empties the caller's smart
    // pointers.
    pObject.Attach(pRawObject);
    pLink.Attach(pRawLink);
    return hr;
}
