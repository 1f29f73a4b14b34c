// CRecycleHelper: a clipboard item whose object now lies in the recycle bin stands for that
// recycle-bin entry; its restore is an attach of the entry's graph under a destination.
#include <GraphAccess.h>

#include "host/com/ComObject.h"
#include "host/plm/services/ObjectGraph.h"
#include "host/plm/objects/Objects.h"
#include "host/plm/objects/OtlObjects.h"
#include "host/plm/session/Platform.h"
#include "host/plm/session/PlatformCodes.h"

namespace {

using kr::store::Id;
using kr::store::kNoId;

// A recycle-bin entry as an object: remove takes it out of the bin (a no-op once a restore did).
class KrRecycleEntry final : public KrComObject<IKrOtlObject, IKrOtlLifecycleObject, IKrOtlIdentifier> {
public:
    explicit KrRecycleEntry(Id entry) : m_entry(entry) {}
    // Lets CreateGraphFromRecycle get the entry's identity without going through COM.
    Id Entry() const { return m_entry; }

    HRESULT STDMETHODCALLTYPE remove(LONG) override {
        kr::store::Database* db = KrCurrentPlatform().Database();
        if (db == nullptr) return E_UNEXPECTED;
        // Looked up again by identity, because the entry may have left the bin since this object
        // was made.
        auto entry = db->GetRecycleEntry(m_entry);
        if (!entry) return entry.code() == kr::store::Code::NotFound ? S_OK : KrHresultOf(entry.status());
        // Still in the bin: its object is given up for good.
        return KrHresultOf(db->Purge(m_entry));
    }
    HRESULT STDMETHODCALLTYPE get_class_name(BSTR* pClassName) override {
        if (pClassName == nullptr) return E_POINTER;
        *pClassName = SysAllocString(L"RecycleEntry");
        return S_OK;
    }
    // What an entry stands for is fixed when it is made, so the class name and the identity cannot
    // be set.
    HRESULT STDMETHODCALLTYPE set_class_name(BSTR) override { return E_ACCESSDENIED; }
    // This is the identity of the bin entry, not of the object lying in the bin; the two must not
    // be mixed up.
    HRESULT STDMETHODCALLTYPE get_id(ULONG* pId) override {
        if (pId == nullptr) return E_POINTER;
        *pId = static_cast<ULONG>(m_entry);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE set_id(ULONG) override { return E_ACCESSDENIED; }

private:
    Id m_entry;
};

}  // namespace

// S_OK alone does not mean a hit: the caller must test nIsRecycle. When it is 1, ppEntry holds a
// new entry object and ppHeld the item's own object, both for the caller to release; otherwise
// both stay null.
HRESULT CRecycleHelper::IsRecycleObjectInClipboard(IKrUIClipboardItem* pItem, int& nIsRecycle,
                                                   IKrOtlObject** ppEntry, IKrOtlObject** ppHeld) {
    nIsRecycle = 0;
    if (pItem == nullptr || ppEntry == nullptr || ppHeld == nullptr) return E_POINTER;
    *ppEntry = *ppHeld = nullptr;
    kr::store::Database* db = KrCurrentPlatform().Database();
    if (db == nullptr) return E_UNEXPECTED;
    CComQIPtr<IKrUIWnd> pWnd(pItem);
    if (!pWnd) return E_NOINTERFACE;
    CComPtr<IKrOtlObjectSet> pSet;
    HRESULT hr = pWnd->get_obj_set(&pSet);
    // An item without an object set is no error: it returns S_OK with nIsRecycle at 0.
    if (FAILED(hr) || !pSet) return hr;
    CComPtr<IKrOtlObject> pObject;
    hr = pSet->to_object(&pObject);
    if (FAILED(hr)) return hr;
    const Id object = KrIdOf(pObject);
    // An object without a stored identity cannot match a bin entry.
    if (object == kNoId) return S_OK;
    // An object known live since the last change is in no recycle bin.
    if (KrOtlObject* impl = KrObjectImpl(pObject); impl && impl->Identity().IsKnownLive()) return S_OK;
    // Settles the usual case of a live object before the bin is listed and searched.
    if (db->Exists(object)) return S_OK;
    auto bin = db->RecycleBin();
    if (!bin) return KrHresultOf(bin.status());
    for (const kr::store::RecycleEntry& entry : *bin) {
        // The bin is searched by the identity of the deleted object, while the entry object made
        // below carries entry.id.
        if (entry.object != object) continue;
        nIsRecycle = 1;
        *ppEntry = new KrRecycleEntry(entry.id);
        *ppHeld = pObject.Detach();
        return S_OK;
    }
    return S_OK;
}

// Expects the entry object that IsRecycleObjectInClipboard handed out. The graph gets the entry's
// identity and the role, with a null role taken as empty; the destination is not used here.
HRESULT CRecycleHelper::CreateGraphFromRecycle(IKrOtlObject* pEntry, IKrOtlObject* /*pDest*/, LPCWSTR pszRole,
                                               IKrOtlObjectGraph** ppGraph) {
    if (pEntry == nullptr || ppGraph == nullptr) return E_POINTER;
    // KrRecycleEntry is private to this file, so the cast succeeds only for objects made here; any
    // other object gives E_INVALIDARG.
    auto* entry = dynamic_cast<KrRecycleEntry*>(static_cast<IKrOtlObject*>(pEntry));
    if (entry == nullptr) return E_INVALIDARG;
    auto* graph = new KrObjectGraph;
    graph->SetRecycle(entry->Entry(), pszRole ? pszRole : L"");
    *ppGraph = graph;
    return S_OK;
}

// Hands out a node holding pDest and an empty graph. The two are not joined here.
HRESULT CRecycleHelper::CreateGraphFromObject(IKrOtlObject* pDest, IKrOtlObjectGraph** ppGraph,
                                              IKrOtlObjectGraphNode** ppNode) {
    if (ppGraph == nullptr || ppNode == nullptr) return E_POINTER;
    auto* node = new KrObjectGraphNode;
    node->put_contained_object(pDest);
    *ppNode = node;
    *ppGraph = new KrObjectGraph;
    return S_OK;
}

// Leaves the parameter as VT_EMPTY. VariantClear releases what the VARIANT held, so it must have
// been initialised before the call.
HRESULT CRecycleHelper::CreateGraphParamForRecycle(VARIANT& var) {
    VariantClear(&var);
    return S_OK;
}
