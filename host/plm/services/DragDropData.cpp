/*
 * Makes the clipboard data object for a drop by wrapping ordinary clipboard data.
 * KrNewDragDropData builds the inner data from the items and puts the wrapper around it; the
 * wrapper answers the type and the data object from its own members and passes calls about items
 * and the operation type on to the inner data. The data object is a plain counted pointer, so the
 * factory's AddRef and the destructor's Release must stay paired.
 */
#include "host/plm/services/DragDropData.h"

#include "host/com/ComObject.h"
#include "host/plm/services/ClipboardData.h"

namespace {

// The items as clipboard data keep them, with the drop's own flags and data object.
class KrDragDropData final : public KrComObject<IKrUIClipboardData> {
public:
    // Adopts a reference on pFiles that the caller has already added; it takes none itself.
    KrDragDropData(LONG type, CComPtr<IKrUIClipboardData> items, IDataObject* pFiles)
        : m_type(type), m_items(std::move(items)), m_files(pFiles) {}

    HRESULT STDMETHODCALLTYPE get_type(LONG* pType) override {
        if (pType == nullptr) return E_POINTER;
        *pType = m_type;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_all_items(VARIANT* pItems) override { return m_items->get_all_items(pItems); }
    HRESULT STDMETHODCALLTYPE get_item_count(LONG* pCount) override { return m_items->get_item_count(pCount); }
    HRESULT STDMETHODCALLTYPE get_item(LONG nIndex, IKrUIClipboardItem** ppItem) override {
        return m_items->get_item(nIndex, ppItem);
    }
    HRESULT STDMETHODCALLTYPE get_operate_type(LONG* pType) override { return m_items->get_operate_type(pType); }
    HRESULT STDMETHODCALLTYPE get_ole_data(IDataObject** ppDataObject) override {
        if (ppDataObject == nullptr) return E_POINTER;
        *ppDataObject = m_files;
        // The caller gets a reference of its own to release; a drop without files answers S_OK
        // with a null pointer.
        if (m_files) m_files->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_uiwnd_data(IKrOtlObjectSet** ppObjSet) override {
        return m_items->get_uiwnd_data(ppObjSet);
    }
    HRESULT STDMETHODCALLTYPE remove_item(IKrUIClipboardItem* pItem) override { return m_items->remove_item(pItem); }

private:
    ~KrDragDropData() override {
        if (m_files) m_files->Release();
    }
    LONG m_type;
    CComPtr<IKrUIClipboardData> m_items;
    IDataObject* m_files;
};

}  // namespace

HRESULT KrNewDragDropData(LONG type, std::vector<CComPtr<IKrUIClipboardItem>> items, IDataObject* pFiles,
                          IKrUIClipboardData** ppData) {
    if (ppData == nullptr) return E_POINTER;
    *ppData = nullptr;
    CComPtr<IKrUIClipboardData> pItems;
    // A drag of items carries the copy action until the drop's operation is chosen.
    HRESULT hr = KrNewClipboardData(std::move(items), CLIPBOARD_ACTION_COPY, &pItems);
    if (FAILED(hr)) return hr;
    // Taken only once the inner data exist, so the failure return above has no reference to give
    // back.
    if (pFiles) pFiles->AddRef();
    *ppData = new KrDragDropData(type, pItems, pFiles);
    return S_OK;
}
