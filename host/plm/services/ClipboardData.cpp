/*
 * Implements clipboard data as an ordered list of client items with one action. KrNewClipboardData
 * refuses null items, which is why the methods of the class call their items without testing them.
 * KrCopyClipboardData reads its source through the interface alone and builds the copy through the
 * same check. A copy shares the item objects but has a list of its own, so remove_item on one
 * leaves the other as it is.
 */
#include "host/plm/services/ClipboardData.h"

#include <algorithm>

#include "host/com/ComObject.h"
#include "host/plm/views/UiArray.h"

namespace {

class KrClipboardData final : public KrComObject<IKrUIClipboardData> {
public:
    KrClipboardData(std::vector<CComPtr<IKrUIClipboardItem>> items, LONG action)
        : m_items(std::move(items)), m_action(action) {}

    HRESULT STDMETHODCALLTYPE get_type(LONG* pType) override {
        if (pType == nullptr) return E_POINTER;
        *pType = KR_CLIPBOARD_DATA_ITEMS;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_all_items(VARIANT* pItems) override {
        if (pItems == nullptr) return E_POINTER;
        // These are borrowed pointers without references of their own; m_items keeps the objects
        // alive during the call.
        std::vector<IDispatch*> elements(m_items.begin(), m_items.end());
        return KrArrayToVariant(elements, pItems);
    }
    HRESULT STDMETHODCALLTYPE get_item_count(LONG* pCount) override {
        if (pCount == nullptr) return E_POINTER;
        *pCount = static_cast<LONG>(m_items.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_item(LONG nIndex, IKrUIClipboardItem** ppItem) override {
        if (ppItem == nullptr) return E_POINTER;
        *ppItem = nullptr;
        // With three items, 0 to 2 are valid; -1 and 3 fail and leave *ppItem null.
        if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_items.size()) return E_INVALIDARG;
        return m_items[static_cast<size_t>(nIndex)].CopyTo(ppItem);
    }
    HRESULT STDMETHODCALLTYPE get_operate_type(LONG* pType) override {
        if (pType == nullptr) return E_POINTER;
        *pType = m_action;
        return S_OK;
    }
    // Client items come with no shell data object.
    HRESULT STDMETHODCALLTYPE get_ole_data(IDataObject** ppDataObject) override {
        if (ppDataObject == nullptr) return E_POINTER;
        *ppDataObject = nullptr;
        return S_OK;
    }
    // The first item's object set (a copy, so that what the caller adds stays off the item).
    HRESULT STDMETHODCALLTYPE get_uiwnd_data(IKrOtlObjectSet** ppObjSet) override {
        if (ppObjSet == nullptr) return E_POINTER;
        *ppObjSet = nullptr;
        if (m_items.empty()) return S_OK;
        CComPtr<IKrUIWnd> pWnd;
        HRESULT hr = m_items.front()->QueryInterface(__uuidof(IKrUIWnd), reinterpret_cast<void**>(&pWnd));
        if (FAILED(hr)) return hr;
        CComPtr<IKrOtlObjectSet> pSet;
        hr = pWnd->get_obj_set(&pSet);
        // A window may succeed without giving a set; the caller then gets success and null.
        if (FAILED(hr) || !pSet) return hr;
        return pSet->copy(ppObjSet);
    }
    // S_FALSE when the data do not hold the item.
    HRESULT STDMETHODCALLTYPE remove_item(IKrUIClipboardItem* pItem) override {
        if (pItem == nullptr) return E_POINTER;
        // COM promises one fixed pointer per object only for IUnknown. Two interface pointers to
        // the same item may differ, so both sides are compared by that identity.
        CComPtr<IUnknown> pIdentity;
        pItem->QueryInterface(__uuidof(IUnknown), reinterpret_cast<void**>(&pIdentity));
        auto same =
            std::find_if(m_items.begin(), m_items.end(), [&](const CComPtr<IKrUIClipboardItem>& item) {
                CComPtr<IUnknown> pOther;
                item->QueryInterface(__uuidof(IUnknown), reinterpret_cast<void**>(&pOther));
                return pOther == pIdentity;
            });
        if (same == m_items.end()) return S_FALSE;
        // Only the first match goes, so an item listed twice stays once. Later items move up:
        // after removing index 1, the former index 2 is found at 1, which matters to callers that
        // loop by index.
        m_items.erase(same);
        return S_OK;
    }

private:
    // Each entry holds a reference, released when the item is removed or the data are destroyed.
    std::vector<CComPtr<IKrUIClipboardItem>> m_items;
    LONG m_action;
};

}  // namespace

HRESULT KrNewClipboardData(std::vector<CComPtr<IKrUIClipboardItem>> items, LONG action,
                           IKrUIClipboardData** ppData) {
    if (ppData == nullptr) return E_POINTER;
    *ppData = nullptr;
    // Checked before anything is built, so one null item refuses the whole list.
    for (const auto& item : items)
        if (!item) return E_POINTER;
    *ppData = new KrClipboardData(std::move(items), action);
    return S_OK;
}

HRESULT KrCopyClipboardData(IKrUIClipboardData* pData, IKrUIClipboardData** ppCopy) {
    if (ppCopy == nullptr) return E_POINTER;
    *ppCopy = nullptr;
    if (pData == nullptr) return E_POINTER;
    LONG count = 0, action = 0;
    HRESULT hr = pData->get_item_count(&count);
    if (SUCCEEDED(hr)) hr = pData->get_operate_type(&action);
    if (FAILED(hr)) return hr;
    std::vector<CComPtr<IKrUIClipboardItem>> items;
    for (LONG i = 0; i < count; ++i) {
        CComPtr<IKrUIClipboardItem> pItem;
        hr = pData->get_item(i, &pItem);
        // A failure midway drops the items gathered so far and leaves *ppCopy null; no partial
        // copy is handed out.
        if (FAILED(hr)) return hr;
        items.push_back(pItem);
    }
    // The source may be another implementation, so a null item that it returned with success is
    // caught by the check in KrNewClipboardData.
    return KrNewClipboardData(std::move(items), action, ppCopy);
}
