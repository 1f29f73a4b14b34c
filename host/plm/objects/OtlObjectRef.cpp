// COtlObjectRef: the object wrapper, through the object's own aspects.
#include <ObjectModelAccess.h>

#include "host/plm/objects/Objects.h"
#include "host/plm/objects/OtlAspects.h"
#include "host/plm/objects/OtlObjects.h"
#include "host/plm/session/Platform.h"
#include "host/plm/session/PlatformCodes.h"

// Holds one object interface and offers creation, restoring, attribute access and comparison on
// it; a copy refers to the same object. Most calls go through the shared KrOtl helpers or an
// interface queried from the object, while Restore first looks for the host's own KrOtlObject.
// RawCreate makes an object in memory, which has no stored identity until an id is set.
COtlObjectRef::COtlObjectRef() = default;
COtlObjectRef::COtlObjectRef(IKrOtlObject* pObject) : m_pObject(pObject) {}
COtlObjectRef::COtlObjectRef(const COtlObjectRef& other) = default;
COtlObjectRef& COtlObjectRef::operator=(const COtlObjectRef& other) = default;
COtlObjectRef::~COtlObjectRef() = default;

HRESULT COtlObjectRef::CreateFrom(IKrOtlObject* pObject) {
    if (pObject == nullptr) return E_POINTER;
    m_pObject = pObject;
    return S_OK;
}

HRESULT COtlObjectRef::RawCreate(LPCWSTR pszClassName) {
    if (pszClassName == nullptr || *pszClassName == L'\0') return E_INVALIDARG;
    const kr::store::Model* model = KrCurrentPlatform().Model();
    // The class name is checked only when a model is present; without one, any name that is not
    // empty goes on to the maker.
    if (model && !model->FindClass(pszClassName)) return E_INVALIDARG;
    CComPtr<IKrOtlObject> object;
    HRESULT hr = KrNewTransientObject(pszClassName, &object);
    if (FAILED(hr)) return hr;
    m_pObject = object;
    return S_OK;
}

HRESULT COtlObjectRef::Restore() {
    if (!m_pObject) return E_POINTER;
    // The host's own object also refreshes its class name from the database here; another
    // implementation is only asked whether it exists.
    if (KrOtlObject* impl = KrObjectImpl(m_pObject)) return impl->Restore();
    CComQIPtr<IKrOtlPersistObject> persist{m_pObject.p};
    if (!persist) return E_NOINTERFACE;
    VARIANT_BOOL exists = VARIANT_FALSE;
    HRESULT hr = persist->is_exist(&exists);
    if (FAILED(hr)) return hr;
    // A successful call may still report that the object does not exist, so the flag becomes a
    // failure code here.
    return exists ? S_OK : KR_E_OBJECT_GONE;
}

HRESULT COtlObjectRef::GetID(ULONG& nId) const { return KrOtlGetID(m_pObject, nId); }

HRESULT COtlObjectRef::SetID(ULONG nId) {
    CComQIPtr<IKrOtlIdentifier> identifier{m_pObject.p};
    // An empty wrapper ends up here too, since querying a null pointer gives null.
    if (!identifier) return E_POINTER;
    return identifier->set_id(nId);
}

HRESULT COtlObjectRef::GetClassName(CComBSTR& bstrClassName) const {
    return KrOtlGetClassName(m_pObject, bstrClassName);
}

HRESULT COtlObjectRef::GetInfo(IKrPropertySet** ppInfo) const { return KrOtlGetInfo(m_pObject, ppInfo); }

HRESULT COtlObjectRef::GetPropertyValue(LPCWSTR pszName, VARIANT& value) const {
    return KrOtlGetPropertyValue(m_pObject, pszName, value);
}

HRESULT COtlObjectRef::SetPropertyValue(LPCWSTR pszName, const VARIANT& value) {
    return KrOtlSetPropertyValue(m_pObject, pszName, value);
}

// The "state" attribute holds a lookup object rather than a number, and the id of that lookup is
// the state. nState is written only on success.
HRESULT COtlObjectRef::GetState(short& nState) const {
    CComVariant value;
    HRESULT hr = GetPropertyValue(L"state", value);
    if (FAILED(hr)) return hr;
    if (value.vt != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
    CComQIPtr<IKrOtlLookup> lookup{value.pdispVal};
    if (!lookup) return E_NOINTERFACE;
    ULONG id = 0;
    hr = lookup->get_id(&id);
    if (SUCCEEDED(hr)) nState = static_cast<short>(id);
    return hr;
}

HRESULT COtlObjectRef::IsEqual(IKrOtlObject* pOther, BOOL& bEqual) const {
    if (!m_pObject || pOther == nullptr) return E_POINTER;
    CComPtr<IUnknown> mine, theirs;
    m_pObject->QueryInterface(__uuidof(IUnknown), reinterpret_cast<void**>(&mine));
    pOther->QueryInterface(__uuidof(IUnknown), reinterpret_cast<void**>(&theirs));
    // COM gives one IUnknown pointer per object whichever interface is asked, so this finds the
    // same object behind different interfaces, even one in memory.
    if (mine == theirs) {
        bEqual = TRUE;
        return S_OK;
    }
    // Two separate host objects may stand for one stored object, so the ids decide next: 42 and 42
    // are equal, 42 and 43 are not.
    ULONG a = 0, b = 0;
    HRESULT hr = GetID(a);
    if (FAILED(hr)) return hr;
    hr = COtlObjectRef(pOther).GetID(b);
    if (FAILED(hr)) return hr;
    // Objects in memory (identity 0) are equal only to themselves.
    bEqual = a != 0 && a == b;
    return S_OK;
}

// An empty wrapper on either side gives E_POINTER, not "unequal".
HRESULT COtlObjectRef::IsEqual(const COtlObjectRef& other, BOOL& bEqual) const {
    return IsEqual(other.m_pObject, bEqual);
}
