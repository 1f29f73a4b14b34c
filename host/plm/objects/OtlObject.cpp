// An object of the model: a stored object by identity, or an object in memory (identity 0).
#include "host/plm/objects/OtlObjects.h"
#include "host/plm/session/Platform.h"
#include "host/plm/session/PlatformCodes.h"

KrOtlObject::KrOtlObject(KrIdentity* identity) : m_identity(identity) {}

KrOtlObject::~KrOtlObject() {
    if (m_info) m_info->Release();
}

HRESULT KrOtlObject::Restore() {
    // The reading of a live object answers NotFound (gone) for one deleted or erased.
    kr::store::Database* db = m_identity->Db();
    if (db == nullptr) return KR_E_OBJECT_GONE;
    // Read live with its stored class while nothing has changed since: the reading would say so.
    if (m_identity->IsKnownLive()) return S_OK;
    // The class alone answers as the whole record would.
    auto stored = db->ObjectClass(m_identity->id);
    if (!stored) return KrHresultOf(stored.status());
    m_identity->className = std::move(stored).value();
    m_identity->KnownLive(db->ChangeCount());
    return S_OK;
}

HRESULT STDMETHODCALLTYPE KrOtlObject::get_class_name(BSTR* pClassName) {
    if (pClassName == nullptr) return E_POINTER;
    // A class name (from the model) holds no 0 character: its stored length is the length.
    const std::wstring& name = m_identity->className;
    *pClassName = SysAllocStringLen(name.data(), static_cast<UINT>(name.size()));
    return *pClassName ? S_OK : E_OUTOFMEMORY;
}

HRESULT STDMETHODCALLTYPE KrOtlObject::set_class_name(BSTR bstrClassName) {
    if (bstrClassName == nullptr || *bstrClassName == L'\0') return E_INVALIDARG;
    // In memory only: the paste tries the tree with another class and the database keeps its own.
    m_identity->className = bstrClassName;
    m_identity->ForgetLive();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE KrOtlObject::get_id(ULONG* pId) {
    if (pId == nullptr) return E_POINTER;
    *pId = m_identity->id;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE KrOtlObject::set_id(ULONG nId) {
    if (nId == 0xFFFFFFFFu) return E_INVALIDARG;
    m_identity->id = nId;
    m_identity->session = KrCurrentPlatform().Session();
    if (m_identity->className.empty()) {
        if (kr::store::Database* db = m_identity->Db()) {
            auto rec = db->GetObject(nId, kr::store::Visibility::WithRecycled);
            if (rec) m_identity->className = rec->className;
        }
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE KrOtlObject::get_info(IKrPropertySet** ppInfo) {
    if (ppInfo == nullptr) return E_POINTER;
    *ppInfo = Info();
    (*ppInfo)->AddRef();
    return S_OK;
}

IKrPropertySet* KrOtlObject::Info() {
    if (m_info == nullptr) m_info = KrMakePropertySet(m_identity);
    return m_info;
}

HRESULT STDMETHODCALLTYPE KrOtlObject::set_info(IKrPropertySet* pInfo) {
    if (pInfo == nullptr) return E_POINTER;
    pInfo->AddRef();
    if (m_info) m_info->Release();
    m_info = pInfo;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE KrOtlObject::is_exist(VARIANT_BOOL* pExist) {
    if (pExist == nullptr) return E_POINTER;
    *pExist = SUCCEEDED(m_identity->CheckLive()) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE KrOtlObject::erase() {
    HRESULT hr = m_identity->CheckLive();
    if (FAILED(hr)) return hr;
    return KrHresultOf(m_identity->Db()->EraseObject(m_identity->id));
}

HRESULT STDMETHODCALLTYPE KrOtlObject::get_revision_master(IKrOtlObject** ppMaster) {
    if (ppMaster == nullptr) return E_POINTER;
    *ppMaster = nullptr;
    // An object in memory is no revision of anything: it is its own master.
    if (m_identity->id != kr::store::kNoId) {
        kr::store::Database* db = m_identity->Db();
        if (db == nullptr) return KR_E_OBJECT_GONE;
        auto rec = db->GetObject(m_identity->id);
        if (!rec) return KrHresultOf(rec.status());
        if (rec->isolatedRevision) return KR_E_ISOLATED_REVISION;
    }
    // Revision chains are not kept apart: a revision that is not isolated is its own master.
    AddRef();
    *ppMaster = static_cast<IKrOtlObject*>(this);
    return S_OK;
}
