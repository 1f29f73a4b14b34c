// The COM objects of a client list: the view (IKrUIListView and IKrUIWnd) and its items
// (IKrUIListViewItem, IKrUIWnd and IKrUIClipboardItem), thin over the shared KrListModel.
#pragma once

#include <KrPlatform.h>

#include <memory>

#include "host/com/ComObject.h"
#include "host/plm/views/UiListModel.h"

// Holds its model by shared pointer, while the model keeps only an uncounted pointer back to the
// view (see ViewObject). The two therefore never keep each other alive, and the model lasts at
// least as long as the view. The view has no list state of its own: rows, selection, owner and
// window are read from the model on each call.
class KrUiListView final : public KrComObject<IKrUIListView, IKrUIWnd> {
public:
    explicit KrUiListView(std::shared_ptr<KrListModel> model);
    // Must tell the model that the view is gone; otherwise the next ViewObject would call AddRef
    // on a freed object.
    ~KrUiListView() override;
    const std::shared_ptr<KrListModel>& Model() const { return m_model; }

    // IKrUIListView
    HRESULT STDMETHODCALLTYPE get_selected_item(VARIANT* pItems) override;
    HRESULT STDMETHODCALLTYPE try_insert_item_by_object(LONG nPosition, IKrOtlObject* pObject,
                                                        IKrUIListViewItem** ppItem) override;
    HRESULT STDMETHODCALLTYPE insert_item_by_object_set(LONG nPosition, IKrOtlObjectSet* pObjSet,
                                                        IKrUIListViewItem** ppItem) override;
    HRESULT STDMETHODCALLTYPE get_item_count(LONG* pCount) override;
    HRESULT STDMETHODCALLTYPE get_item(LONG nIndex, IKrUIListViewItem** ppItem) override;
    HRESULT STDMETHODCALLTYPE remove_item(IKrUIListViewItem* pItem) override;
    HRESULT STDMETHODCALLTYPE refresh() override;

    // IKrUIWnd
    HRESULT STDMETHODCALLTYPE get_obj_set(IKrOtlObjectSet** ppObjSet) override;
    HRESULT STDMETHODCALLTYPE put_obj_set(IKrOtlObjectSet* pObjSet) override;
    HRESULT STDMETHODCALLTYPE get_uimeta_wnd(IKrUIMetaWnd** ppMetaWnd) override;
    HRESULT STDMETHODCALLTYPE get_parent(IKrUIWnd** ppParent) override;
    HRESULT STDMETHODCALLTYPE get_all_child_wnds(VARIANT* pChildren) override;
    HRESULT STDMETHODCALLTYPE find_child_wnd_by_name(BSTR bstrName, IKrUIWnd** ppWnd) override;
    HRESULT STDMETHODCALLTYPE get_wnd(HWND* phWnd) override;
    HRESULT STDMETHODCALLTYPE enable_catch_one_event(BSTR bstrEvent, VARIANT_BOOL bEnable) override;

private:
    std::shared_ptr<KrListModel> m_model;
};

// An item is a model plus a handle. HandleOf and KrListModelOf cast to this concrete class, so
// another implementation of IKrUIListViewItem is not recognised as a row.
class KrUiListItem final : public KrComObject<IKrUIListViewItem, IKrUIWnd, IKrUIClipboardItem> {
public:
    KrUiListItem(std::shared_ptr<KrListModel> model, KrItemHandle handle);
    ~KrUiListItem() override;
    // HandleOf compares this pointer with its own model, which is how a list tells its items from
    // those of another list.
    const std::shared_ptr<KrListModel>& Model() const { return m_model; }
    KrItemHandle Handle() const { return m_handle; }

    // IKrUIWnd
    HRESULT STDMETHODCALLTYPE get_obj_set(IKrOtlObjectSet** ppObjSet) override;
    HRESULT STDMETHODCALLTYPE put_obj_set(IKrOtlObjectSet* pObjSet) override;
    HRESULT STDMETHODCALLTYPE get_uimeta_wnd(IKrUIMetaWnd** ppMetaWnd) override;
    HRESULT STDMETHODCALLTYPE get_parent(IKrUIWnd** ppParent) override;
    HRESULT STDMETHODCALLTYPE get_all_child_wnds(VARIANT* pChildren) override;
    HRESULT STDMETHODCALLTYPE find_child_wnd_by_name(BSTR bstrName, IKrUIWnd** ppWnd) override;
    HRESULT STDMETHODCALLTYPE get_wnd(HWND* phWnd) override;
    HRESULT STDMETHODCALLTYPE enable_catch_one_event(BSTR bstrEvent, VARIANT_BOOL bEnable) override;

private:
    std::shared_ptr<KrListModel> m_model;
    // A handle, not a row number: KrUiListView::get_item turns an index into a handle through
    // Items() before it asks for the item object.
    KrItemHandle m_handle;
};
