// COtlLinkRef: the link wrapper.
#include <ObjectModelAccess.h>

#include "host/plm/Objects.h"
#include "host/plm/OtlObjects.h"

// Wraps one IKrOtlLink pointer and answers questions about that link through HRESULTs. The pointer
// comes from a constructor, CreateFrom or Find, and the other methods fail with E_POINTER while it
// is empty. Identity and properties are reached by querying the link for further interfaces, the
// end objects through its nodes, and the roles through the KrOtlLink implementation that
// KrLinkImpl yields.
COtlLinkRef::COtlLinkRef() = default;
COtlLinkRef::COtlLinkRef(IKrOtlLink* pLink) : m_pLink(pLink) {}
COtlLinkRef::COtlLinkRef(const COtlLinkRef& other) = default;
COtlLinkRef& COtlLinkRef::operator=(const COtlLinkRef& other) = default;
COtlLinkRef::~COtlLinkRef() = default;

HRESULT COtlLinkRef::CreateFrom(IKrOtlLink* pLink) {
    if (pLink == nullptr) return E_POINTER;
    m_pLink = pLink;
    return S_OK;
}

HRESULT COtlLinkRef::Find(const COtlObjectRef& objectA, LPCWSTR pszRoleA, const COtlObjectRef& objectB,
                          LPCWSTR pszRoleB) {
    // Both ends must be set before the factory is created; a null one gives E_POINTER and leaves
    // the held link alone.
    if (objectA.IsNull() || objectB.IsNull()) return E_POINTER;
    CComPtr<IUnknown> unknown;
    HRESULT hr = CoCreateInstance(CLSID_KrOtlLinkFactory, nullptr, CLSCTX_ALL, __uuidof(IUnknown),
                                  reinterpret_cast<void**>(&unknown));
    if (FAILED(hr)) return hr;
    CComQIPtr<IKrOtlLinkFactory> factory{unknown};
    if (!factory) return E_NOINTERFACE;
    CComBSTR roleA(pszRoleA), roleB(pszRoleB);
    // The result goes into a local first, so a failed lookup keeps the link held before.
    CComPtr<IKrOtlLink> link;
    hr = factory->find(objectA, roleA, objectB, roleB, &link);
    if (FAILED(hr)) return hr;
    m_pLink = link;
    return S_OK;
}

HRESULT COtlLinkRef::GetID(ULONG& nId) const {
    // Querying an empty pointer yields an empty one, so E_POINTER here covers both no link and a
    // link without this interface.
    CComQIPtr<IKrOtlIdentifier> identifier{m_pLink.p};
    if (!identifier) return E_POINTER;
    return identifier->get_id(&nId);
}

HRESULT COtlLinkRef::GetClassName(CComBSTR& bstrClassName) const {
    CComQIPtr<IKrOtlIdentifier> identifier{m_pLink.p};
    if (!identifier) return E_POINTER;
    CComBSTR name;
    HRESULT hr = identifier->get_class_name(&name);
    // The caller's string is replaced only on success.
    if (SUCCEEDED(hr)) bstrClassName = name;
    return hr;
}

HRESULT COtlLinkRef::GetInfo(IKrPropertySet** ppInfo) const {
    if (ppInfo == nullptr) return E_POINTER;
    *ppInfo = nullptr;
    CComQIPtr<IKrOtlAttribute> attribute{m_pLink.p};
    if (!attribute) return E_POINTER;
    return attribute->get_info(ppInfo);
}

HRESULT COtlLinkRef::GetPropertyValue(LPCWSTR pszName, VARIANT& value) const {
    // The old content is released first, so value must be an initialised VARIANT; after any
    // failure it is left empty.
    VariantClear(&value);
    CComPtr<IKrPropertySet> info;
    HRESULT hr = GetInfo(&info);
    if (FAILED(hr)) return hr;
    CComBSTR name(pszName);
    hr = info->get_property_value(name, &value);
    if (FAILED(hr)) VariantClear(&value);
    return hr;
}

HRESULT COtlLinkRef::SetPropertyValue(LPCWSTR pszName, const VARIANT& value) {
    CComPtr<IKrPropertySet> info;
    HRESULT hr = GetInfo(&info);
    if (FAILED(hr)) return hr;
    CComBSTR name(pszName);
    // define_property takes a non-const pointer, so it gets a copy and the caller's value stays
    // untouched.
    CComVariant copy(value);
    return info->define_property(name, &copy);
}

namespace {

HRESULT NodeObject(IKrOtlLink* link, bool a, IKrOtlObject** ppObject) {
    if (ppObject == nullptr) return E_POINTER;
    *ppObject = nullptr;
    if (link == nullptr) return E_POINTER;
    CComPtr<IKrOtlNode> node;
    HRESULT hr = a ? link->get_nodeA(&node) : link->get_nodeB(&node);
    // A success code without a node is passed on as it is, so callers must test the object pointer
    // as well as the HRESULT.
    if (FAILED(hr) || !node) return hr;
    return node->QueryInterface(__uuidof(IKrOtlObject), reinterpret_cast<void**>(ppObject));
}

}  // namespace

HRESULT COtlLinkRef::GetNodeA(IKrOtlObject** ppObject) const { return NodeObject(m_pLink, true, ppObject); }
HRESULT COtlLinkRef::GetNodeB(IKrOtlObject** ppObject) const { return NodeObject(m_pLink, false, ppObject); }

HRESULT COtlLinkRef::GetRoleA(CComBSTR& bstrRole) const {
    KrOtlLink* impl = KrLinkImpl(m_pLink);
    // A link that is held but has no KrOtlLink behind it gives E_NOTIMPL; an empty wrapper gives
    // E_POINTER.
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

// Matches the object's id against the ids of the two ends. With ends 7 and 9, an object of id 9
// gets role B in bstrRole and role A in bstrOtherRole. Both strings are written only on a match.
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
    // Without the kNoId test, an object that has no id could match an end that has none. When both
    // ends carry the same id, end A wins.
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
