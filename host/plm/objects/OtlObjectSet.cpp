// An object set: what a window shows (an object and the link it hangs by) with related data.
#include "host/plm/objects/OtlObjects.h"

namespace {

// Keeps counted references to an object, its link, its parent and related data. Assign changes
// each of these slots and Hand serves the interface getters, so a filled slot owns one reference
// and a caller must release what it receives.
template <class T>
void Assign(T*& slot, T* value) {
    // AddRef comes before Release: when slot already holds value as its last reference, the other
    // order would destroy the object before it is stored again.
    if (value) value->AddRef();
    if (slot) slot->Release();
    slot = value;
}

template <class T>
HRESULT Hand(T* value, T** pp) {
    if (pp == nullptr) return E_POINTER;
    // An empty slot is a valid answer: the caller gets null with S_OK.
    if (value) value->AddRef();
    *pp = value;
    return S_OK;
}

}  // namespace

KrOtlObjectSet::KrOtlObjectSet(IKrOtlObject* pObject, IKrOtlLink* pLink) {
    Assign(m_object, pObject);
    Assign(m_link, pLink);
}

KrOtlObjectSet::~KrOtlObjectSet() {
    Assign<IKrOtlObject>(m_object, nullptr);
    Assign<IKrOtlLink>(m_link, nullptr);
    Assign<IKrPropertySet>(m_related, nullptr);
    Assign<IKrOtlObject>(m_parent, nullptr);
}

void KrOtlObjectSet::SetPlace(std::wstring objectRole, IKrOtlObject* pParent, std::wstring parentRole) {
    m_objectRole = std::move(objectRole);
    m_parentRole = std::move(parentRole);
    Assign(m_parent, pParent);
}

HRESULT STDMETHODCALLTYPE KrOtlObjectSet::to_object(IKrOtlObject** ppObject) {
    return Hand(m_object, ppObject);
}
HRESULT STDMETHODCALLTYPE KrOtlObjectSet::to_link(IKrOtlLink** ppLink) { return Hand(m_link, ppLink); }

HRESULT STDMETHODCALLTYPE KrOtlObjectSet::copy(IKrOtlObjectSet** ppCopy) {
    if (ppCopy == nullptr) return E_POINTER;
    // The copy shares the object, link and parent instead of cloning them, and starts without
    // related data.
    auto* copy = new KrOtlObjectSet(m_object, m_link);
    copy->SetPlace(m_objectRole, m_parent, m_parentRole);
    *ppCopy = copy;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE KrOtlObjectSet::get_related_data(IKrPropertySet** ppData) {
    return Hand(m_related, ppData);
}

HRESULT STDMETHODCALLTYPE KrOtlObjectSet::put_related_data(IKrPropertySet* pData) {
    Assign(m_related, pData);
    return S_OK;
}
