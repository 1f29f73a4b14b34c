/*
 * Keeps the items of one client list in step with what the store links to the list's owner.
 * SetOwner stores the owner's set and calls Refresh, which reads the entries through
 * KrReadChildren and matches them to the items already there, so that surviving items keep their
 * handles. Records live in m_records, while m_items and m_selection hold handles alone: Add makes
 * a record and leaves placing the handle to its caller, and TakeOut drops the record unless a COM
 * item still uses it. Insert and TrialItem add records without reading the database.
 */
#include "host/plm/views/UiListModel.h"

#include <algorithm>

#include "host/plm/objects/Objects.h"
#include "host/plm/session/Platform.h"
#include "host/plm/session/PlatformCodes.h"

using kr::store::Id;
using kr::store::kNoId;

// The definition is kept as a bare pointer, so it has to live as long as this model does.
KrListModel::KrListModel(std::shared_ptr<const kr::store::Model> model, const kr::store::UiDef& list,
                         std::uint64_t session)
    : m_model(std::move(model)), m_list(&list), m_session(session) {}

KrListModel::~KrListModel() = default;

HWND KrListModel::Window() const { return m_hwnd != nullptr && IsWindow(m_hwnd) ? m_hwnd : nullptr; }

KrListModel::Item* KrListModel::Find(KrItemHandle item) {
    auto it = m_records.find(item);
    return it != m_records.end() ? &it->second : nullptr;
}

KrListModel::Item* KrListModel::FindInList(KrItemHandle item) {
    Item* record = Find(item);
    return record != nullptr && record->inList ? record : nullptr;
}

KrItemHandle KrListModel::Add(const KrUiEntry& entry) {
    KrItemHandle handle = m_nextHandle++;
    m_records[handle].entry = entry;
    return handle;
}

// Leaves m_items alone: Refresh has replaced it by the time it calls this, and Remove erases the
// handle itself.
void KrListModel::TakeOut(KrItemHandle handle) {
    auto it = m_records.find(handle);
    if (it == m_records.end()) return;
    it->second.inList = false;
    std::erase(m_selection, handle);
    if (it->second.com == nullptr) m_records.erase(it);
}

HRESULT KrListModel::Read(std::vector<KrUiEntry>& entries) {
    entries.clear();
    if (!m_owner) return S_OK;
    CComPtr<IKrOtlObject> pOwner;
    HRESULT hr = m_owner->to_object(&pOwner);
    if (FAILED(hr)) return hr;
    Id owner = KrIdOf(pOwner);
    if (owner == kNoId) return S_OK;  // an object that is not stored owns nothing
    KrPlatform& platform = KrCurrentPlatform();
    // The owner's id has meaning only in the session the list was made for; under another session
    // the owner counts as gone.
    kr::store::Database* db = platform.Session() == m_session ? platform.Database() : nullptr;
    if (db == nullptr || !db->Exists(owner)) return KR_E_OBJECT_GONE;
    return KrReadChildren(*m_model, *db, *m_list, owner, entries);
}

HRESULT KrListModel::SetOwner(IKrOtlObjectSet* pOwner) {
    CComPtr<IKrOtlObjectSet> previous = m_owner;
    m_owner = pOwner;
    HRESULT hr = Refresh();
    // Putting the owner back is enough, because a failing Refresh returns before it changes any
    // item.
    if (FAILED(hr)) m_owner = previous;
    return hr;
}

HRESULT KrListModel::Refresh() {
    std::vector<KrUiEntry> entries;
    HRESULT hr = Read(entries);
    if (FAILED(hr)) return hr;
    std::vector<KrItemHandle> old = m_items;
    std::vector<KrItemHandle> items;
    for (const KrUiEntry& entry : entries) {
        // With handles 0, 1, 2 showing A, B, C and a reading of B, D, handle 1 is kept, D gets the
        // next free handle, and 0 and 2 are taken out. A match leaves old at once, so no handle is
        // used twice.
        auto same =
            std::find_if(old.begin(), old.end(), [&](KrItemHandle h) { return Find(h)->entry == entry; });
        if (same != old.end()) {
            items.push_back(*same);
            old.erase(same);
        } else {
            items.push_back(Add(entry));
        }
    }
    m_items = std::move(items);
    for (KrItemHandle gone : old) TakeOut(gone);
    return S_OK;
}

HRESULT KrListModel::Label(KrItemHandle handle, std::wstring& label) {
    label.clear();
    Item* item = Find(handle);
    if (item == nullptr) return E_INVALIDARG;
    KrPlatform& platform = KrCurrentPlatform();
    kr::store::Database* db = platform.Session() == m_session ? platform.Database() : nullptr;
    // Only entries with a stored object need the database; a placeholder's label comes from its
    // definition, even with db null.
    if (db == nullptr && item->entry.object != kNoId) return KR_E_OBJECT_GONE;
    return KrReadLabel(db, item->entry, label);
}

HRESULT KrListModel::ObjectSet(KrItemHandle handle, IKrOtlObjectSet** ppSet) {
    if (ppSet == nullptr) return E_POINTER;
    *ppSet = nullptr;
    Item* item = Find(handle);
    if (item == nullptr) return E_INVALIDARG;
    // objSetMade tells a set not made yet from one that is rightly null, as for an entry without
    // an object. A failed attempt leaves it false, so the next call tries again.
    if (!item->objSetMade) {
        CComPtr<IKrOtlObjectSet> pSet;
        if (item->entry.object != kNoId) {
            HRESULT hr = KrNewObjectSet(item->entry.object, item->entry.link, &pSet);
            if (FAILED(hr)) return hr;
        }
        item->objSet = pSet;
        item->objSetMade = true;
    }
    return item->objSet.CopyTo(ppSet);
}

void KrListModel::PutObjectSet(KrItemHandle handle, IKrOtlObjectSet* pSet) {
    if (Item* item = Find(handle)) {
        item->objSet = pSet;
        item->objSetMade = true;
    }
}

HRESULT KrListModel::Remove(KrItemHandle handle) {
    Item* item = FindInList(handle);
    if (item == nullptr) return E_INVALIDARG;
    std::erase(m_items, handle);
    TakeOut(handle);
    return S_OK;
}

HRESULT KrListModel::TrialItem(std::wstring_view cls, IKrOtlObject* pObject, KrItemHandle& handle) {
    handle = npos;
    const kr::store::UiDef* def = m_model->AcceptChild(*m_list, cls);
    // No accepting definition is an answer here, S_OK with npos, whereas Insert treats it as an
    // error.
    if (def == nullptr) return S_OK;
    CComPtr<IKrOtlObjectSet> pSet;
    HRESULT hr = KrNewObjectSetOf(pObject, nullptr, &pSet);
    if (FAILED(hr)) return hr;
    // Out of the list from the start: the caller makes its object at once, and the record goes
    // with the object's last reference.
    handle = Add({def, KrIdOf(pObject), kNoId});
    Item& item = *Find(handle);
    item.inList = false;
    item.objSet = pSet;
    item.objSetMade = true;
    return S_OK;
}

HRESULT KrListModel::Insert(LONG position, std::wstring_view cls, IKrOtlObjectSet* pSet,
                            KrItemHandle& handle) {
    handle = npos;
    const kr::store::UiDef* def = m_model->AcceptChild(*m_list, cls);
    if (def == nullptr) return E_INVALIDARG;
    CComPtr<IKrOtlObject> pObject;
    CComPtr<IKrOtlLink> pLink;
    HRESULT hr = pSet->to_object(&pObject);
    if (SUCCEEDED(hr)) hr = pSet->to_link(&pLink);
    if (FAILED(hr)) return hr;
    // Both ids are read before the record is made, so a failure above leaves none behind. The next
    // Refresh keeps the item only if the database gives the same definition, object and link.
    handle = Add({def, KrIdOf(pObject), KrIdOf(pLink)});
    PutObjectSet(handle, pSet);
    // In a list of three, position 1 inserts before the second item, while -1 and 7 both append at
    // index 3.
    size_t at = position < 0 ? m_items.size() : std::min(static_cast<size_t>(position), m_items.size());
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(at), handle);
    return S_OK;
}

HRESULT KrListModel::Select(KrItemHandle handle, bool select) {
    if (FindInList(handle) == nullptr) return E_INVALIDARG;
    // Selecting an item again keeps its earlier place in the order, and deselecting one that is
    // not selected also succeeds.
    auto at = std::find(m_selection.begin(), m_selection.end(), handle);
    if (select && at == m_selection.end()) m_selection.push_back(handle);
    if (!select && at != m_selection.end()) m_selection.erase(at);
    return S_OK;
}
