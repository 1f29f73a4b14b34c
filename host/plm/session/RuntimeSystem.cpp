// CPlmSystemRef: the running platform as the module sees it.
#include <RuntimeAccess.h>

#include <ctime>

#include "host/plm/objects/OtlObjects.h"
#include "host/plm/meta/ParamValues.h"
#include "host/plm/session/Platform.h"
#include "host/plm/session/PlatformCodes.h"
#include "host/plm/session/ServerTime.h"

namespace {
// Built on first use and empty until a clock is installed; while it is empty, GetServerTime reads
// the system clock.
KrServerClock& ServerClock() {
    static KrServerClock clock;
    return clock;
}
}  // namespace

KrServerClock KrSetServerClock(KrServerClock clock) {
    KrServerClock before = std::move(ServerClock());
    ServerClock() = std::move(clock);
    return before;
}

CPlmSystemRef::CPlmSystemRef() : m_bCreated(false) {}
CPlmSystemRef::~CPlmSystemRef() = default;

HRESULT CPlmSystemRef::Create() {
    if (!KrCurrentPlatform().IsOpen()) return E_UNEXPECTED;
    // Set only with a session open and not cleared when that session closes, so GetQELGlobalParam
    // checks for the model as well.
    m_bCreated = true;
    return S_OK;
}

HRESULT CPlmSystemRef::GetApplicationName(CComBSTR& bstrName) const {
    if (!m_bCreated) return E_UNEXPECTED;
    bstrName = KrCurrentPlatform().ApplicationName().c_str();
    return S_OK;
}

HRESULT CPlmSystemRef::GetCurUser(IKrCslPerson** ppUser) const {
    // The pointer is checked and nulled before the other tests, so the caller finds null after a
    // later failure.
    if (ppUser == nullptr) return E_POINTER;
    *ppUser = nullptr;
    if (!m_bCreated) return E_UNEXPECTED;
    const std::wstring& user = KrCurrentPlatform().CurrentUser();
    if (user.empty()) return KR_E_NOT_LOGGED_ON;
    *ppUser = KrMakePerson(user);
    return S_OK;
}

HRESULT CPlmSystemRef::GetServerTime(double& dTime) const {
    if (!m_bCreated) return E_UNEXPECTED;
    if (ServerClock()) {
        // An installed clock's value goes out as it is, fractions of a second included.
        dTime = ServerClock()();
        return S_OK;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Zeroed, so the milliseconds stay 0 and the date holds whole seconds. The C fields are
    // offset: tm_year 125 and tm_mon 0 become year 2025 and month 1.
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(local.tm_year + 1900);
    st.wMonth = static_cast<WORD>(local.tm_mon + 1);
    st.wDay = static_cast<WORD>(local.tm_mday);
    st.wHour = static_cast<WORD>(local.tm_hour);
    st.wMinute = static_cast<WORD>(local.tm_min);
    st.wSecond = static_cast<WORD>(local.tm_sec);
    return SystemTimeToVariantTime(&st, &dTime) ? S_OK : E_FAIL;
}

HRESULT CPlmSystemRef::GetQELGlobalParam(LPCWSTR pszName, VARIANT& value) const {
    // Frees what value held, so it must come in initialised; the failures below then leave it
    // VT_EMPTY.
    VariantClear(&value);
    if (!m_bCreated) return E_UNEXPECTED;
    if (pszName == nullptr) return E_POINTER;
    if (KrCurrentPlatform().Model() == nullptr) return E_UNEXPECTED;
    // An unknown name is no failure: the answer is S_OK with value left VT_EMPTY.
    if (auto parameter = KrCurrentParamValues().Global(pszName)) {
        value.vt = VT_BSTR;
        value.bstrVal = SysAllocString(parameter->c_str());
        if (value.bstrVal == nullptr) {
            value.vt = VT_EMPTY;
            return E_OUTOFMEMORY;
        }
    }
    return S_OK;
}
