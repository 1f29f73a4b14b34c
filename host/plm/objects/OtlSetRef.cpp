// COtlObjectSetRef, COtlLookupRef and CCslPersonRef.
#include <ObjectModelAccess.h>

#include "host/plm/objects/Objects.h"
#include "host/plm/objects/OtlObjects.h"

// Thin holders that keep a platform interface in a smart pointer and forward calls to it. A holder
// may be empty, and its reading methods then return E_POINTER instead of calling through null.
// Copies of an object set holder share one set; the Create methods replace the set held.
COtlObjectSetRef::COtlObjectSetRef() = default;
COtlObjectSetRef::COtlObjectSetRef(IKrOtlObjectSet* pObjSet) : m_pObjSet(pObjSet) {}
COtlObjectSetRef::COtlObjectSetRef(const COtlObjectSetRef& other) = default;
COtlObjectSetRef& COtlObjectSetRef::operator=(const COtlObjectSetRef& other) = default;
COtlObjectSetRef::~COtlObjectSetRef() = default;

HRESULT COtlObjectSetRef::Create(IKrOtlObject* pObject, IKrOtlLink* pLink) {
    CComPtr<IKrOtlObjectSet> set;
    HRESULT hr = KrNewObjectSetOf(pObject, pLink, &set);
    // The held set is replaced only on success, so a failed call leaves the previous one in place.
    if (SUCCEEDED(hr)) m_pObjSet = set;
    return hr;
}

HRESULT COtlObjectSetRef::Create(IKrOtlObject* pObject, LPCWSTR pszParentRole, IKrOtlObject* pParent,
                                 LPCWSTR pszObjectRole, IKrOtlLink* pLink) {
    if (pObject == nullptr) return E_POINTER;
    auto* set = new KrOtlObjectSet(pObject, pLink);
    // SetPlace takes the object's role first, while this method takes the parent's first; null
    // roles become empty strings.
    set->SetPlace(pszObjectRole ? pszObjectRole : L"", pParent, pszParentRole ? pszParentRole : L"");
    // Attach takes the new set over without adding a reference, and releases the set held before.
    m_pObjSet.Attach(set);
    return S_OK;
}

HRESULT COtlObjectSetRef::ToObject(IKrOtlObject** ppObject) const {
    if (ppObject == nullptr) return E_POINTER;
    *ppObject = nullptr;
    if (!m_pObjSet) return E_POINTER;
    return m_pObjSet->to_object(ppObject);
}

HRESULT COtlObjectSetRef::ToLink(IKrOtlLink** ppLink) const {
    if (ppLink == nullptr) return E_POINTER;
    *ppLink = nullptr;
    if (!m_pObjSet) return E_POINTER;
    return m_pObjSet->to_link(ppLink);
}

HRESULT COtlObjectSetRef::ToObjects(std::list<CAdapt<CComPtr<IKrOtlObject>>>& lstObjects) const {
    if (!m_pObjSet) return E_POINTER;
    CComPtr<IKrOtlObject> pObject;
    HRESULT hr = m_pObjSet->to_object(&pObject);
    if (FAILED(hr)) return hr;
    // Appends without clearing the list; a set without an object adds nothing and still succeeds.
    if (pObject) lstObjects.push_back(pObject);
    return S_OK;
}

COtlLookupRef::COtlLookupRef(IKrOtlLookup* pLookup) : m_pLookup(pLookup) {}
COtlLookupRef::~COtlLookupRef() = default;

HRESULT COtlLookupRef::GetID(ULONG& nId) const {
    if (!m_pLookup) return E_POINTER;
    return m_pLookup->get_id(&nId);
}

HRESULT COtlLookupRef::ToVariant(VARIANT& value) const {
    // Cleared before the test, so the caller gets an empty variant even from an empty holder.
    VariantClear(&value);
    if (!m_pLookup) return E_POINTER;
    return m_pLookup->to_variant(&value);
}

CCslPersonRef::CCslPersonRef(IKrCslPerson* pPerson) : m_pPerson(pPerson) {}
CCslPersonRef::~CCslPersonRef() = default;

HRESULT CCslPersonRef::GetName(CComBSTR& bstrName) const {
    if (!m_pPerson) return E_POINTER;
    // Read into a local first, so bstrName keeps its old text when the call fails.
    CComBSTR name;
    HRESULT hr = m_pPerson->get_name(&name);
    if (SUCCEEDED(hr)) bstrName = name;
    return hr;
}
