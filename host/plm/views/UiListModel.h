// The state of one client list (a document list): the object that owns the list, the items the list
// definition shows for it, read from the database, and the selection. An item that leaves the list
// (a refresh, remove_item, or a trial item) keeps its record while its object has references, so
// that an item in someone's hand still tells what it showed; with the last reference the record
// goes, and its handle is never given again. The COM objects (the view and its items) are made on
// demand and known only weakly.
#pragma once

#include <KrPlatform.h>
#include <atlbase.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/plm/views/UiChildren.h"

// An item's number in its list's records (not its position in the list), never given twice.
using KrItemHandle = size_t;

class KrListModel : public std::enable_shared_from_this<KrListModel> {
public:
    struct Item {
        KrUiEntry entry;
        bool inList = true;  // false once a refresh or remove_item took it out, and for a trial item
        CComPtr<IKrOtlObjectSet> objSet;
        bool objSetMade = false;
        IKrUIListViewItem* com = nullptr;  // the live COM item, not held; while there, the record stays
    };

    KrListModel(std::shared_ptr<const kr::store::Model> model, const kr::store::UiDef& list,
                std::uint64_t session);
    ~KrListModel();
    KrListModel(const KrListModel&) = delete;
    KrListModel& operator=(const KrListModel&) = delete;

    const kr::store::UiDef& Def() const { return *m_list; }
    const std::shared_ptr<const kr::store::Model>& SharedModel() const { return m_model; }

    // The owner's object set (null: the list shows nothing). Setting it reads the list.
    IKrOtlObjectSet* Owner() const { return m_owner; }
    HRESULT SetOwner(IKrOtlObjectSet* pOwner);
    // Reads the items again: items still there stay (same objects, same place in the selection).
    HRESULT Refresh();

    // The items in list order.
    const std::vector<KrItemHandle>& Items() const { return m_items; }
    // An item in the list or out of it and still held; null for any other handle.
    Item* Find(KrItemHandle item);
    Item* FindInList(KrItemHandle item);
    HRESULT Label(KrItemHandle item, std::wstring& label);
    HRESULT ObjectSet(KrItemHandle item, IKrOtlObjectSet** ppSet);
    void PutObjectSet(KrItemHandle item, IKrOtlObjectSet* pSet);
    // Takes the item out of the list (the database is not touched).
    HRESULT Remove(KrItemHandle item);
    // The item the list would show for the object, kept out of the list; npos when none.
    HRESULT TrialItem(std::wstring_view cls, IKrOtlObject* pObject, KrItemHandle& item);
    // Shows the set's object at the position (clamped to the list) without reading the database.
    HRESULT Insert(LONG position, std::wstring_view cls, IKrOtlObjectSet* pSet, KrItemHandle& item);
    static constexpr KrItemHandle npos = static_cast<KrItemHandle>(-1);
    // The item records kept: the items in the list and those out of it still held.
    size_t RecordCount() const { return m_records.size(); }

    // --- Selection: items in the order they were selected.
    const std::vector<KrItemHandle>& Selection() const { return m_selection; }
    HRESULT Select(KrItemHandle item, bool select);
    void ClearSelection() { m_selection.clear(); }

    // --- The COM objects (UiListView.cpp).
    HRESULT ItemObject(KrItemHandle item, IKrUIListViewItem** ppItem);
    void ForgetItemObject(KrItemHandle item, IKrUIListViewItem* pItem);
    HRESULT ViewObject(IKrUIListView** ppView);
    void ForgetViewObject(IKrUIListView* pView);
    HRESULT ItemArray(const std::vector<KrItemHandle>& items, VARIANT* pVar);
    // The handle of an item object of this list; npos for anything else.
    KrItemHandle HandleOf(IUnknown* pItem);

    HWND Window() const;
    void SetWindow(HWND hwnd) { m_hwnd = hwnd; }

private:
    HRESULT Read(std::vector<KrUiEntry>& entries);
    KrItemHandle Add(const KrUiEntry& entry);
    // Takes an item out of the list (and the selection); its record goes unless its object is held.
    void TakeOut(KrItemHandle item);

    std::shared_ptr<const kr::store::Model> m_model;
    const kr::store::UiDef* m_list;
    std::uint64_t m_session;
    CComPtr<IKrOtlObjectSet> m_owner;
    std::unordered_map<KrItemHandle, Item> m_records;  // by handle (records do not move)
    KrItemHandle m_nextHandle = 0;
    std::vector<KrItemHandle> m_items;
    std::vector<KrItemHandle> m_selection;
    IKrUIListView* m_view = nullptr;
    HWND m_hwnd = nullptr;
};

// The model behind an item or view object of any list; null for other objects.
std::shared_ptr<KrListModel> KrListModelOf(IUnknown* pItemOrView);
