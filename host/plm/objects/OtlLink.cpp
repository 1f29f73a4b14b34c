// A link between two objects: a stored link by identity, or a link in memory (identity 0) whose
// ends and roles are held until a tool stores it.
#include "host/plm/objects/Objects.h"
#include "host/plm/objects/OtlObjects.h"
#include "host/plm/session/Platform.h"
#include "host/plm/session/PlatformCodes.h"

using kr::store::End;

KrOtlLink::KrOtlLink(KrIdentity* identity) : m_identity(identity) {}

KrOtlLink::~KrOtlLink() {
    if (m_info) m_info->Release();
}

KrOtlLink::More::~More() {
    if (nodeA) nodeA->Release();
    if (nodeB) nodeB->Release();
}

KrOtlLink::More& KrOtlLink::Extra() {
    if (!m_more) m_more = std::make_unique<More>();
    return *m_more;
}

HRESULT KrOtlLink::Roles(std::wstring& roleA, std::wstring& roleB) const {
    if (m_identity->id != kr::store::kNoId) {
        // One reading of the stored link answers both whether it is live and what it holds.
        kr::store::Database* db = m_identity->Db();
        if (db == nullptr) return KR_E_OBJECT_GONE;
        auto rec = db->GetLink(m_identity->id);
        if (!rec) return KR_E_OBJECT_GONE;
        roleA = rec->roleA;
        roleB = rec->roleB;
        return S_OK;
    }
    roleA = m_more ? m_more->roleA : std::wstring();
    roleB = m_more ? m_more->roleB : std::wstring();
    const kr::store::Model* model = KrCurrentPlatform().Model();
    const kr::store::LinkClassDef* def = model ? model->FindLinkClass(m_identity->className) : nullptr;
    if (def && roleA.empty()) roleA = def->a.role;
    if (def && roleB.empty()) roleB = def->b.role;
    return S_OK;
}

void KrOtlLink::SetRoles(std::wstring roleA, std::wstring roleB) {
    More& more = Extra();
    more.roleA = std::move(roleA);
    more.roleB = std::move(roleB);
}

void KrOtlLink::KeepEnds(kr::store::LinkEndsRecord ends, std::uint64_t changes) {
    More& more = Extra();
    more.ends = std::move(ends);
    more.endsSession = m_identity->session;
    more.endsChanges = changes;
    m_identity->KnownLive(changes);
}

HRESULT KrOtlLink::Ends(kr::store::Id& a, kr::store::Id& b) const {
    if (m_identity->id != kr::store::kNoId) {
        kr::store::Database* db = m_identity->Db();
        if (db == nullptr) return KR_E_OBJECT_GONE;
        auto rec = db->GetLink(m_identity->id);
        if (!rec) return KR_E_OBJECT_GONE;
        a = rec->a;
        b = rec->b;
        return S_OK;
    }
    a = m_more ? KrIdOf(m_more->nodeA) : kr::store::kNoId;
    b = m_more ? KrIdOf(m_more->nodeB) : kr::store::kNoId;
    return S_OK;
}

HRESULT KrOtlLink::GetNode(End end, IKrOtlNode** ppNode) {
    if (ppNode == nullptr) return E_POINTER;
    *ppNode = nullptr;
    if (m_identity->id == kr::store::kNoId) {
        IKrOtlNode* node = !m_more ? nullptr : end == End::A ? m_more->nodeA : m_more->nodeB;
        if (node) node->AddRef();
        *ppNode = node;
        return S_OK;
    }
    // The ends of a live link are live objects: one reading gives the end and its class.
    kr::store::Database* db = m_identity->Db();
    if (db == nullptr) return KR_E_OBJECT_GONE;
    const std::uint64_t session = KrCurrentPlatform().Session(), changes = db->ChangeCount();
    More& more = Extra();
    std::optional<kr::store::LinkEndsRecord>& ends = more.ends;
    if (!ends || ends->link.id != m_identity->id || more.endsSession != session || more.endsChanges != changes) {
        ends.reset();
        auto rec = db->GetLinkEnds(m_identity->id);
        if (!rec) return KR_E_OBJECT_GONE;
        ends = std::move(rec).value();
        more.endsSession = session;
        more.endsChanges = changes;
        m_identity->KnownLive(changes);
    }
    IKrOtlObject* object = nullptr;
    HRESULT hr = end == End::A ? KrNewStoredObject(ends->link.a, ends->classA, &object)
                               : KrNewStoredObject(ends->link.b, ends->classB, &object);
    if (FAILED(hr)) return hr;
    // The end of a live link is live.
    if (KrOtlObject* impl = KrObjectImpl(object)) impl->KnownLive(changes);
    hr = object->QueryInterface(__uuidof(IKrOtlNode), reinterpret_cast<void**>(ppNode));
    object->Release();
    return hr;
}

HRESULT KrOtlLink::PutNode(End end, IKrOtlNode* pNode) {
    if (m_identity->id == kr::store::kNoId) {
        IKrOtlNode*& slot = end == End::A ? Extra().nodeA : Extra().nodeB;
        if (pNode) pNode->AddRef();
        if (slot) slot->Release();
        slot = pNode;
        return S_OK;
    }
    // A stored link gets a new end in the database: the move of a node is a relink of its end A.
    const kr::store::Id object = KrIdOf(pNode);
    if (object == kr::store::kNoId) return E_INVALIDARG;
    HRESULT hr = m_identity->CheckLive();
    if (FAILED(hr)) return hr;
    return KrHresultOf(m_identity->Db()->Relink(m_identity->id, end, object));
}

HRESULT STDMETHODCALLTYPE KrOtlLink::get_nodeA(IKrOtlNode** ppNode) { return GetNode(End::A, ppNode); }
HRESULT STDMETHODCALLTYPE KrOtlLink::put_nodeA(IKrOtlNode* pNode) { return PutNode(End::A, pNode); }
HRESULT STDMETHODCALLTYPE KrOtlLink::get_nodeB(IKrOtlNode** ppNode) { return GetNode(End::B, ppNode); }
HRESULT STDMETHODCALLTYPE KrOtlLink::put_nodeB(IKrOtlNode* pNode) { return PutNode(End::B, pNode); }

HRESULT STDMETHODCALLTYPE KrOtlLink::get_class_name(BSTR* pClassName) {
    if (pClassName == nullptr) return E_POINTER;
    // A class name (from the model) holds no 0 character: its stored length is the length.
    const std::wstring& name = m_identity->className;
    *pClassName = SysAllocStringLen(name.data(), static_cast<UINT>(name.size()));
    return *pClassName ? S_OK : E_OUTOFMEMORY;
}

HRESULT STDMETHODCALLTYPE KrOtlLink::set_class_name(BSTR bstrClassName) {
    if (bstrClassName == nullptr || *bstrClassName == L'\0') return E_INVALIDARG;
    if (m_identity->id != kr::store::kNoId) return E_ACCESSDENIED;  // a stored link keeps its class
    m_identity->className = bstrClassName;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE KrOtlLink::get_id(ULONG* pId) {
    if (pId == nullptr) return E_POINTER;
    *pId = m_identity->id;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE KrOtlLink::set_id(ULONG nId) {
    if (nId == 0xFFFFFFFFu) return E_INVALIDARG;
    m_identity->id = nId;
    m_identity->session = KrCurrentPlatform().Session();
    if (kr::store::Database* db = m_identity->Db()) {
        auto rec = db->GetLink(nId, kr::store::Visibility::WithRecycled);
        if (rec) m_identity->className = rec->linkClass;
    }
    return S_OK;
}

void KrOtlLink::Stored(kr::store::Id id) {
    m_identity->id = id;
    m_identity->session = KrCurrentPlatform().Session();
}

HRESULT STDMETHODCALLTYPE KrOtlLink::get_info(IKrPropertySet** ppInfo) {
    if (ppInfo == nullptr) return E_POINTER;
    *ppInfo = Info();
    (*ppInfo)->AddRef();
    return S_OK;
}

IKrPropertySet* KrOtlLink::Info() {
    if (m_info == nullptr) m_info = KrMakePropertySet(m_identity);
    return m_info;
}

HRESULT STDMETHODCALLTYPE KrOtlLink::set_info(IKrPropertySet* pInfo) {
    if (pInfo == nullptr) return E_POINTER;
    // A link in memory keeps its own attribute values: the set it is given may belong to a stored
    // link that a move erases before this one is stored.
    if (m_identity->id == kr::store::kNoId) {
        IKrPropertySet* pOwn = KrMakePropertySet(nullptr);
        HRESULT hr = KrCopyPropertyValues(pInfo, pOwn);
        if (FAILED(hr)) {
            pOwn->Release();
            return hr;
        }
        if (m_info) m_info->Release();
        m_info = pOwn;
        return S_OK;
    }
    pInfo->AddRef();
    if (m_info) m_info->Release();
    m_info = pInfo;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE KrOtlLink::is_exist(VARIANT_BOOL* pExist) {
    if (pExist == nullptr) return E_POINTER;
    *pExist = SUCCEEDED(m_identity->CheckLive()) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE KrOtlLink::erase() {
    // The deletion reads the live link first: one gone or hidden answers as a check would.
    kr::store::Database* db = m_identity->Db();
    if (db == nullptr) return KR_E_OBJECT_GONE;
    return KrHresultOf(db->DeleteLink(m_identity->id));
}
