// The item objects of a client list.
#include "host/plm/views/UiListObjects.h"
#include "host/plm/views/UiMetaWnd.h"

HRESULT KrListModel::ItemObject(KrItemHandle handle, IKrUIListViewItem** ppItem) {
    if (ppItem == nullptr) return E_POINTER;
    *ppItem = nullptr;
    Item* item = Find(handle);
    if (item == nullptr) return E_INVALIDARG;
    // At most one COM item lives per handle, so repeated calls give the same object. item->com
    // takes no reference of its own; the item's destructor clears it through ForgetItemObject.
    if (item->com != nullptr) {
        item->com->AddRef();
    } else {
        item->com = new KrUiListItem(shared_from_this(), handle);
    }
    *ppItem = item->com;
    return S_OK;
}

// The item object's last reference went: an item out of the list goes with it.
void KrListModel::ForgetItemObject(KrItemHandle handle, IKrUIListViewItem* pItem) {
    auto it = m_records.find(handle);
    // The pointer is compared as well as the handle, so that only the object the record names can
    // clear it.
    if (it == m_records.end() || it->second.com != pItem) return;
    it->second.com = nullptr;
    if (!it->second.inList) m_records.erase(it);
}

KrUiListItem::KrUiListItem(std::shared_ptr<KrListModel> model, KrItemHandle handle)
    : m_model(std::move(model)), m_handle(handle) {}

// m_model is a shared_ptr member, so the model is still alive here even when this item was its
// last holder.
KrUiListItem::~KrUiListItem() { m_model->ForgetItemObject(m_handle, this); }

HRESULT KrUiListItem::get_obj_set(IKrOtlObjectSet** ppObjSet) {
    return m_model->ObjectSet(m_handle, ppObjSet);
}

HRESULT KrUiListItem::put_obj_set(IKrOtlObjectSet* pObjSet) {
    m_model->PutObjectSet(m_handle, pObjSet);
    return S_OK;
}

HRESULT KrUiListItem::get_uimeta_wnd(IKrUIMetaWnd** ppMetaWnd) {
    // Find needs no null test: while this object lives, com is set in its record, and TakeOut
    // leaves such a record in place even after the item has left the list.
    return KrNewMetaWnd(m_model->SharedModel(), *m_model->Find(m_handle)->entry.def, ppMetaWnd);
}

// An item's parent window is its list view.
HRESULT KrUiListItem::get_parent(IKrUIWnd** ppParent) {
    if (ppParent == nullptr) return E_POINTER;
    *ppParent = nullptr;
    CComPtr<IKrUIListView> pView;
    HRESULT hr = m_model->ViewObject(&pView);
    if (FAILED(hr)) return hr;
    return pView->QueryInterface(__uuidof(IKrUIWnd), reinterpret_cast<void**>(ppParent));
}

HRESULT KrUiListItem::get_all_child_wnds(VARIANT* pChildren) {
    if (pChildren == nullptr) return E_POINTER;
    // Items have no windows below them; clearing the VARIANT leaves VT_EMPTY, the form of an empty
    // list.
    return VariantClear(pChildren);
}

HRESULT KrUiListItem::find_child_wnd_by_name(BSTR /*bstrName*/, IKrUIWnd** ppWnd) {
    if (ppWnd == nullptr) return E_POINTER;
    *ppWnd = nullptr;
    return S_OK;
}

HRESULT KrUiListItem::get_wnd(HWND* phWnd) {
    if (phWnd == nullptr) return E_POINTER;
    *phWnd = m_model->Window();
    return S_OK;
}

HRESULT KrUiListItem::enable_catch_one_event(BSTR /*bstrEvent*/, VARIANT_BOOL /*bEnable*/) { return S_OK; }
