// COtlLinkRef: the link wrapper.
#include <ObjectModelAccess.h>

#include "host/plm/objects/Objects.h"
#include "host/plm/objects/OtlAspects.h"
#include "host/plm/objects/OtlObjects.h"

// Holds one link interface and answers questions about it; a copy refers to the same link. Ids,
// class names and attributes go through the shared KrOtl helpers and ends through the link's own
// interface, while roles need the host's KrOtlLink behind it. A link has to be set by the
// constructor, CreateFrom or Find before the ends or roles can be read.
COtlLinkRef::COtlLinkRef() = default;
COtlLinkRef::COtlLinkRef(IKrOtlLink* pLink) : m_pLink(pLink) {}
COtlLinkRef::COtlLinkRef(const COtlLinkRef& other) = default;
COtlLinkRef& COtlLinkRef::operator=(const COtlLinkRef& other) = default;
COtlLinkRef::~COtlLinkRef() = default;

// A null link is refused before the assignment, so the wrapper keeps the one it had.
HRESULT COtlLinkRef::CreateFrom(IKrOtlLink* pLink) {
    if (pLink == nullptr) return E_POINTER;
    m_pLink = pLink;
    return S_OK;
}

HRESULT COtlLinkRef::Find(const COtlObjectRef& objectA, LPCWSTR pszRoleA, const COtlObjectRef& objectB,
                          LPCWSTR pszRoleB) {
    if (objectA.IsNull() || objectB.IsNull()) return E_POINTER;
    CComPtr<IUnknown> unknown;
    HRESULT hr = CoCreateInstance(CLSID_KrOtlLinkFactory, nullptr, CLSCTX_ALL, __uuidof(IUnknown),
                                  reinterpret_cast<void**>(&unknown));
    if (FAILED(hr)) return hr;
    // The query leaves this empty when the created object lacks the factory interface.
    CComQIPtr<IKrOtlLinkFactory> factory{unknown};
    if (!factory) return E_NOINTERFACE;
    // The factory is given BSTR copies of the role names, freed when this method returns.
    CComBSTR roleA(pszRoleA), roleB(pszRoleB);
    CComPtr<IKrOtlLink> link;
    hr = factory->find(objectA, roleA, objectB, roleB, &link);
    if (FAILED(hr)) return hr;
    // Assigned only after the search succeeds; a failed one leaves the earlier link in place.
    m_pLink = link;
    return S_OK;
}

HRESULT COtlLinkRef::GetID(ULONG& nId) const { return KrOtlGetID(m_pLink, nId); }

HRESULT COtlLinkRef::GetClassName(CComBSTR& bstrClassName) const {
    return KrOtlGetClassName(m_pLink, bstrClassName);
}

HRESULT COtlLinkRef::GetInfo(IKrPropertySet** ppInfo) const { return KrOtlGetInfo(m_pLink, ppInfo); }

HRESULT COtlLinkRef::GetPropertyValue(LPCWSTR pszName, VARIANT& value) const {
    return KrOtlGetPropertyValue(m_pLink, pszName, value);
}

HRESULT COtlLinkRef::SetPropertyValue(LPCWSTR pszName, const VARIANT& value) {
    return KrOtlSetPropertyValue(m_pLink, pszName, value);
}

namespace {

HRESULT NodeObject(IKrOtlLink* link, bool a, IKrOtlObject** ppObject) {
    if (ppObject == nullptr) return E_POINTER;
    *ppObject = nullptr;
    if (link == nullptr) return E_POINTER;
    CComPtr<IKrOtlNode> node;
    HRESULT hr = a ? link->get_nodeA(&node) : link->get_nodeB(&node);
    // A link in memory with an unset end answers S_OK with no node, and that passes through:
    // callers must test the returned pointer as well as the result.
    if (FAILED(hr) || !node) return hr;
    // The reference this query adds belongs to the caller; the node's own is released on return.
    return node->QueryInterface(__uuidof(IKrOtlObject), reinterpret_cast<void**>(ppObject));
}

}  // namespace

HRESULT COtlLinkRef::GetNodeA(IKrOtlObject** ppObject) const { return NodeObject(m_pLink, true, ppObject); }
HRESULT COtlLinkRef::GetNodeB(IKrOtlObject** ppObject) const { return NodeObject(m_pLink, false, ppObject); }

HRESULT COtlLinkRef::GetRoleA(CComBSTR& bstrRole) const {
    KrOtlLink* impl = KrLinkImpl(m_pLink);
    // Tells an empty wrapper (E_POINTER) from a link that is not the host's own (E_NOTIMPL).
    if (impl == nullptr) return m_pLink ? E_NOTIMPL : E_POINTER;
    std::wstring a, b;
    HRESULT hr = impl->Roles(a, b);
    if (SUCCEEDED(hr)) bstrRole = a.c_str();
    return hr;
}

HRESULT COtlLinkRef::GetRoleB(CComBSTR& bstrRole) const {
    KrOtlLink* impl = KrLinkImpl(m_pLink);
    if (impl == nullptr) return m_pLink ? E_NOTIMPL : E_POINTER;
    std::wstring a, b;
    HRESULT hr = impl->Roles(a, b);
    if (SUCCEEDED(hr)) bstrRole = b.c_str();
    return hr;
}

// Finds which end the object is by its id, then hands out both roles seen from that end. With ends
// 5 and 9 and roles "owner" and "part", object 5 gets "part" as the other role and "owner" as its
// own.
HRESULT COtlLinkRef::GetRoleByObject(IKrOtlObject* pObject, CComBSTR& bstrOtherRole,
                                     CComBSTR& bstrRole) const {
    KrOtlLink* impl = KrLinkImpl(m_pLink);
    if (impl == nullptr || pObject == nullptr) return m_pLink && pObject ? E_NOTIMPL : E_POINTER;
    kr::store::Id a = 0, b = 0;
    HRESULT hr = impl->Ends(a, b);
    if (FAILED(hr)) return hr;
    std::wstring roleA, roleB;
    hr = impl->Roles(roleA, roleB);
    if (FAILED(hr)) return hr;
    const kr::store::Id id = KrIdOf(pObject);
    // Unsaved ends and unsaved objects share kNoId, so without this test they would match each
    // other. When both ends are the same object, end A decides.
    if (id != kr::store::kNoId && id == a) {
        bstrOtherRole = roleB.c_str();
        bstrRole = roleA.c_str();
    } else if (id != kr::store::kNoId && id == b) {
        bstrOtherRole = roleA.c_str();
        bstrRole = roleB.c_str();
    } else {
        return E_INVALIDARG;
    }
    return S_OK;
}
