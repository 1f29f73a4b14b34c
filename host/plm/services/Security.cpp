// CSecurityHelper: the rights of a user, decided by the model's rules for the object's class (with
// its ancestors), a link class or a domain.
#include <ObjectModelAccess.h>

#include "host/plm/errors/ErrorService.h"
#include "host/plm/objects/Objects.h"
#include "host/plm/objects/OtlObjects.h"
#include "host/plm/session/Platform.h"
#include "host/plm/session/PlatformCodes.h"

namespace {

std::wstring Text(BSTR b) { return b ? std::wstring(b, SysStringLen(b)) : std::wstring(); }

// The class the rights are decided by: the stored class of a stored object (a class set in memory
// for a trial does not change its rights), the class of an object in memory. A stored object that
// is gone answers KR_E_OBJECT_GONE and leaves a record for the error display.
HRESULT ClassForRights(IKrOtlObject* pObject, const wchar_t* where, std::wstring& cls) {
    CComQIPtr<IKrOtlIdentifier> identifier{pObject};
    if (!identifier) return E_NOINTERFACE;
    ULONG id = 0;
    CComBSTR name;
    HRESULT hr = identifier->get_id(&id);
    if (SUCCEEDED(hr)) hr = identifier->get_class_name(&name);
    if (FAILED(hr)) return hr;
    cls = Text(name);
    if (id == 0) return S_OK;

    // A wrapper that read its class from the live object while nothing has changed since knows it.
    if (KrOtlObject* object = KrObjectImpl(pObject); object && object->Identity().IsKnownLive()) {
        cls = object->Identity().className;
        return S_OK;
    }
    kr::store::Database* db = KrCurrentPlatform().Database();
    if (db != nullptr) {
        if (auto stored = db->ObjectClass(id)) {
            cls = std::move(stored).value();
            return S_OK;
        }
    }
    CComQIPtr<IDispatch> dispatch{pObject};
    KrCollectError(KR_E_OBJECT_GONE, dispatch, where, {KrDescribeObject(pObject)});
    return KR_E_OBJECT_GONE;
}

short Answer(bool granted) { return granted ? -1 : 0; }

}  // namespace

// A stored object whose class was read while the database has not changed since is still there
// with that class: the reading is not repeated.
HRESULT CSecurityHelper::ClassForRights(IKrOtlObject* pObject, const wchar_t* pszWhere, CString& strClass,
                                        int nSlot) {
    const int slot = nSlot == 1 ? 1 : 0;
    KrPlatform& platform = KrCurrentPlatform();
    kr::store::Database* db = platform.Database();
    CComQIPtr<IKrOtlIdentifier> identifier{pObject};
    ULONG id = 0;
    if (db != nullptr && identifier && SUCCEEDED(identifier->get_id(&id)) && id != 0 && id == m_nKnownId[slot] &&
        m_nKnownSession[slot] == platform.Session() && m_nKnownChanges[slot] == db->ChangeCount()) {
        CComBSTR name;
        HRESULT hr = identifier->get_class_name(&name);
        if (FAILED(hr)) return hr;
        strClass = m_strKnownClass[slot];
        return S_OK;
    }
    std::wstring cls;
    HRESULT hr = ::ClassForRights(pObject, pszWhere, cls);
    if (FAILED(hr)) return hr;
    strClass = cls.c_str();
    if (db != nullptr && id != 0) {
        m_nKnownId[slot] = id;
        m_nKnownSession[slot] = platform.Session();
        m_nKnownChanges[slot] = db->ChangeCount();
        m_strKnownClass[slot] = strClass;
    }
    return S_OK;
}

CSecurityHelper::CSecurityHelper() : m_bCurrentUser(true) {}

CSecurityHelper::CSecurityHelper(IKrCslPerson* pUser, LPCWSTR pszApplicationName)
    : m_strApplication(pszApplicationName ? pszApplicationName : L""), m_bCurrentUser(false) {
    CComBSTR name;
    if (pUser && SUCCEEDED(pUser->get_name(&name)) && name) m_strUser = static_cast<LPCWSTR>(name);
}

CSecurityHelper::~CSecurityHelper() = default;

HRESULT CSecurityHelper::UserName(CString& strUser) const {
    if (KrCurrentPlatform().Model() == nullptr) return E_UNEXPECTED;  // no session open
    strUser = m_bCurrentUser ? CString(KrCurrentPlatform().CurrentUser().c_str()) : m_strUser;
    return S_OK;
}

HRESULT CSecurityHelper::CheckObjectBehaviorMethod(IKrOtlObject* pObject, LPCWSTR pszBehavior,
                                                   LPCWSTR pszMethod, short* pAllowed) {
    if (pAllowed == nullptr || pObject == nullptr) return E_POINTER;
    CString user;
    HRESULT hr = UserName(user);
    if (FAILED(hr)) return hr;
    CString cls;
    hr = ClassForRights(pObject, L"CSecurityHelper::CheckObjectBehaviorMethod", cls);
    if (FAILED(hr)) return hr;
    *pAllowed = Answer(KrCurrentPlatform().Model()->IsGranted(
        user.GetString(), cls.GetString(), pszBehavior ? pszBehavior : L"", pszMethod ? pszMethod : L""));
    return S_OK;
}

HRESULT CSecurityHelper::CheckObjectBehaviorMethod(IKrPlmBehaviorParameter* pParam, short* pAllowed) {
    if (pParam == nullptr || pAllowed == nullptr) return E_POINTER;
    CComBSTR behavior, method;
    HRESULT hr = pParam->get_behavior_name(&behavior);
    if (SUCCEEDED(hr)) hr = pParam->get_method_name(&method);
    if (FAILED(hr)) return hr;
    CComPtr<IKrOtlObjectSet> set;
    hr = pParam->get_current_object_set(&set);
    if (FAILED(hr)) return hr;
    CComPtr<IKrOtlObject> object;
    if (set) hr = set->to_object(&object);
    if (FAILED(hr)) return hr;
    if (!object) return E_INVALIDARG;  // the behaviour runs on no object
    return CheckObjectBehaviorMethod(object, behavior, method, pAllowed);
}

HRESULT CSecurityHelper::CheckNewObjectBehaviorMethod(IKrOtlObject* pNewObject, IKrOtlObject* pParent,
                                                      LPCWSTR pszLinkClass, short* pAllowed) {
    if (pAllowed == nullptr || pNewObject == nullptr) return E_POINTER;
    CString user;
    HRESULT hr = UserName(user);
    if (FAILED(hr)) return hr;
    CString cls, parentClass;
    hr = ClassForRights(pNewObject, L"CSecurityHelper::CheckNewObjectBehaviorMethod", cls);
    if (SUCCEEDED(hr) && pParent)
        hr = ClassForRights(pParent, L"CSecurityHelper::CheckNewObjectBehaviorMethod", parentClass, 1);
    if (FAILED(hr)) return hr;
    const kr::store::Model& model = *KrCurrentPlatform().Model();
    bool granted = model.IsGranted(user.GetString(), cls.GetString(), L"BaseBehavior", L"Create");
    // Making the link is creating too: a rule on the link class can refuse it.
    if (granted && pszLinkClass && *pszLinkClass)
        granted = model.IsGranted(user.GetString(), pszLinkClass, L"BaseBehavior", L"Create");
    *pAllowed = Answer(granted);
    return S_OK;
}

HRESULT CSecurityHelper::CheckDomainBehaviorMethod(LPCWSTR pszDomain, LPCWSTR pszBehavior, LPCWSTR pszMethod,
                                                   short* pAllowed) {
    if (pAllowed == nullptr) return E_POINTER;
    CString user;
    HRESULT hr = UserName(user);
    if (FAILED(hr)) return hr;
    *pAllowed = Answer(KrCurrentPlatform().Model()->IsDomainGranted(
        user.GetString(), pszDomain ? pszDomain : L"", pszBehavior ? pszBehavior : L"",
        pszMethod ? pszMethod : L""));
    return S_OK;
}

HRESULT CSecurityHelper::IsSysAdmin(int* pIsAdmin) {
    if (pIsAdmin == nullptr) return E_POINTER;
    CString user;
    HRESULT hr = UserName(user);
    if (FAILED(hr)) return hr;
    *pIsAdmin = KrCurrentPlatform().Model()->IsAdmin(user.GetString()) ? 1 : 0;
    return S_OK;
}
