// The view object of a client list.
#include "host/plm/views/UiArray.h"
#include "host/plm/views/UiListObjects.h"
#include "host/plm/views/UiMetaWnd.h"
#include "host/plm/store/StoreText.h"

// Hands out one view object per model for as long as someone holds it. The pointer kept in m_view
// is not counted, so the view dies with its last outside reference, and a later call makes a new
// one.
HRESULT KrListModel::ViewObject(IKrUIListView** ppView) {
    if (ppView == nullptr) return E_POINTER;
    if (m_view != nullptr) {
        // An existing view needs a reference for this caller. A new one starts with a reference
        // that goes to the caller, so the other branch adds none.
        m_view->AddRef();
    } else {
        // shared_from_this needs a model that a shared_ptr already owns, as KrMainWnd::Create
        // arranges with make_shared.
        m_view = new KrUiListView(shared_from_this());
    }
    *ppView = m_view;
    return S_OK;
}

// Called from the view's destructor. The comparison keeps a view other than the remembered one
// from clearing the pointer.
void KrListModel::ForgetViewObject(IKrUIListView* pView) {
    if (m_view == pView) m_view = nullptr;
}

// Turns handles into item objects in the given order. If one item fails, its error is returned
// before pVar is touched.
HRESULT KrListModel::ItemArray(const std::vector<KrItemHandle>& items, VARIANT* pVar) {
    std::vector<CComPtr<IKrUIListViewItem>> objects;
    for (KrItemHandle item : items) {
        CComPtr<IKrUIListViewItem> pItem;
        HRESULT hr = ItemObject(item, &pItem);
        if (FAILED(hr)) return hr;
        objects.push_back(pItem);
    }
    // These raw pointers borrow the references held in objects, so objects must stay alive until
    // KrArrayToVariant has returned.
    std::vector<IDispatch*> elements(objects.begin(), objects.end());
    return KrArrayToVariant(elements, pVar);
}

// Maps a COM item back to its handle. Null, an object that is no list item, an item of another
// implementation and an item of another list all give npos.
KrItemHandle KrListModel::HandleOf(IUnknown* pItem) {
    CComPtr<IKrUIListViewItem> pListItem;
    if (pItem == nullptr ||
        FAILED(pItem->QueryInterface(__uuidof(IKrUIListViewItem), reinterpret_cast<void**>(&pListItem))))
        return npos;
    auto* impl = dynamic_cast<KrUiListItem*>(pListItem.p);
    return impl != nullptr && impl->Model().get() == this ? impl->Handle() : npos;
}

// Finds the model behind either kind of object, trying the view first and then the item.
// QueryInterface proves only the interface, so the dynamic_cast decides whether the object is one
// of the host's own; anything else gives null.
std::shared_ptr<KrListModel> KrListModelOf(IUnknown* pItemOrView) {
    if (pItemOrView == nullptr) return nullptr;
    CComPtr<IKrUIListView> pView;
    if (SUCCEEDED(pItemOrView->QueryInterface(__uuidof(IKrUIListView), reinterpret_cast<void**>(&pView))))
        if (auto* impl = dynamic_cast<KrUiListView*>(pView.p)) return impl->Model();
    CComPtr<IKrUIListViewItem> pItem;
    if (SUCCEEDED(pItemOrView->QueryInterface(__uuidof(IKrUIListViewItem), reinterpret_cast<void**>(&pItem))))
        if (auto* impl = dynamic_cast<KrUiListItem*>(pItem.p)) return impl->Model();
    return nullptr;
}

KrUiListView::KrUiListView(std::shared_ptr<KrListModel> model) : m_model(std::move(model)) {}

KrUiListView::~KrUiListView() { m_model->ForgetViewObject(this); }

HRESULT KrUiListView::get_selected_item(VARIANT* pItems) {
    if (pItems == nullptr) return E_POINTER;
    return m_model->ItemArray(m_model->Selection(), pItems);
}

// Asks the model for a trial item for the object's class. The position plays no part here, unlike
// in insert_item_by_object_set.
HRESULT KrUiListView::try_insert_item_by_object(LONG /*nPosition*/, IKrOtlObject* pObject,
                                                IKrUIListViewItem** ppItem) {
    if (ppItem == nullptr) return E_POINTER;
    *ppItem = nullptr;
    std::wstring className;
    HRESULT hr = KrClassNameOf(pObject, className);
    if (FAILED(hr)) return hr;
    KrItemHandle trial = KrListModel::npos;
    hr = m_model->TrialItem(className, pObject, trial);
    // A successful call that leaves trial at npos returns its success code with *ppItem null, so
    // callers must test the pointer as well as the HRESULT.
    if (FAILED(hr) || trial == KrListModel::npos) return hr;
    return m_model->ItemObject(trial, ppItem);
}

HRESULT KrUiListView::insert_item_by_object_set(LONG nPosition, IKrOtlObjectSet* pObjSet,
                                                IKrUIListViewItem** ppItem) {
    if (ppItem == nullptr) return E_POINTER;
    *ppItem = nullptr;
    if (pObjSet == nullptr) return E_POINTER;
    CComPtr<IKrOtlObject> pObject;
    // The single object is fetched only to learn the class name; what goes into the model is the
    // set itself.
    HRESULT hr = pObjSet->to_object(&pObject);
    if (FAILED(hr)) return hr;
    std::wstring className;
    hr = KrClassNameOf(pObject, className);
    if (FAILED(hr)) return hr;
    KrItemHandle item = KrListModel::npos;
    hr = m_model->Insert(nPosition, className, pObjSet, item);
    if (FAILED(hr)) return hr;
    return m_model->ItemObject(item, ppItem);
}

HRESULT KrUiListView::get_item_count(LONG* pCount) {
    if (pCount == nullptr) return E_POINTER;
    *pCount = static_cast<LONG>(m_model->Items().size());
    return S_OK;
}

HRESULT KrUiListView::get_item(LONG nIndex, IKrUIListViewItem** ppItem) {
    if (ppItem == nullptr) return E_POINTER;
    *ppItem = nullptr;
    const std::vector<KrItemHandle>& items = m_model->Items();
    // The sign is tested before the cast, because -1 as size_t would be a huge number. With 3
    // items, 0 to 2 are valid, while -1 and 3 give E_INVALIDARG.
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= items.size()) return E_INVALIDARG;
    return m_model->ItemObject(items[static_cast<size_t>(nIndex)], ppItem);
}

HRESULT KrUiListView::remove_item(IKrUIListViewItem* pItem) {
    if (pItem == nullptr) return E_POINTER;
    // An item that is not from this list reaches Remove as npos, and Remove's answer goes back to
    // the caller.
    return m_model->Remove(m_model->HandleOf(pItem));
}

HRESULT KrUiListView::refresh() { return m_model->Refresh(); }

HRESULT KrUiListView::get_obj_set(IKrOtlObjectSet** ppObjSet) {
    if (ppObjSet == nullptr) return E_POINTER;
    *ppObjSet = m_model->Owner();
    // The caller gets its own reference to the owner set. A list without an owner answers S_OK
    // with null.
    if (*ppObjSet != nullptr) (*ppObjSet)->AddRef();
    return S_OK;
}

HRESULT KrUiListView::put_obj_set(IKrOtlObjectSet* pObjSet) { return m_model->SetOwner(pObjSet); }

HRESULT KrUiListView::get_uimeta_wnd(IKrUIMetaWnd** ppMetaWnd) {
    // Passes the shared model along with the definition, since the meta window refers to the
    // definition inside it and keeps the model alive.
    return KrNewMetaWnd(m_model->SharedModel(), m_model->Def(), ppMetaWnd);
}

// A list view reports no parent: S_OK with null, even while it stands in a main window.
HRESULT KrUiListView::get_parent(IKrUIWnd** ppParent) {
    if (ppParent == nullptr) return E_POINTER;
    *ppParent = nullptr;
    return S_OK;
}

HRESULT KrUiListView::get_all_child_wnds(VARIANT* pChildren) {
    if (pChildren == nullptr) return E_POINTER;
    return m_model->ItemArray(m_model->Items(), pChildren);
}

HRESULT KrUiListView::find_child_wnd_by_name(BSTR bstrName, IKrUIWnd** ppWnd) {
    if (ppWnd == nullptr) return E_POINTER;
    *ppWnd = nullptr;
    for (KrItemHandle item : m_model->Items()) {
        // Compares the name of the row's definition, not of its object. If three rows share one
        // definition, the first in list order is returned. A null name is searched as an empty
        // one, and no match ends in S_OK with null.
        if (!kr::store::SameName(m_model->Find(item)->entry.def->name, bstrName ? bstrName : L"")) continue;
        CComPtr<IKrUIListViewItem> pItem;
        HRESULT hr = m_model->ItemObject(item, &pItem);
        if (FAILED(hr)) return hr;
        return pItem->QueryInterface(__uuidof(IKrUIWnd), reinterpret_cast<void**>(ppWnd));
    }
    return S_OK;
}

HRESULT KrUiListView::get_wnd(HWND* phWnd) {
    if (phWnd == nullptr) return E_POINTER;
    *phWnd = m_model->Window();
    return S_OK;
}

// Accepts the request and ignores it, so callers that switch events on or off do not fail.
HRESULT KrUiListView::enable_catch_one_event(BSTR /*bstrEvent*/, VARIANT_BOOL /*bEnable*/) { return S_OK; }
