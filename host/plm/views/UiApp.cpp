// The client application object and the declared window classes' shared parts.
#include <RuntimeAccess.h>
#include <UiObjectAccess.h>

#include "host/plm/views/UiMainWnd.h"

CQuarnApp CQuarnApp::m_app;

CComTree::~CComTree() = default;
CComTreeBar::~CComTreeBar() = default;
CComMainWnd::~CComMainWnd() = default;

HRESULT CComTree::GetTreeView(CComPtr<IKrUITreeView>& pView) {
    pView.Release();
    return GetTreeView(&pView);
}

HRESULT CComMainWnd::FindWnd(LPCWSTR pszName, CComPtr<IKrUIWnd>& pWnd) {
    pWnd.Release();
    return FindWnd(pszName, &pWnd);
}

HRESULT CQuarnApp::GetCurrentUser(IKrCslPerson** ppUser) {
    if (ppUser == nullptr) return E_POINTER;
    *ppUser = nullptr;
    CPlmSystemRef system;
    HRESULT hr = system.Create();
    if (FAILED(hr)) return hr;
    return system.GetCurUser(ppUser);
}

HRESULT CQuarnApp::GetCurrentUser(CComPtr<IKrCslPerson>& pUser) {
    pUser.Release();
    return GetCurrentUser(&pUser);
}

namespace {

// The main window the client shows. It is never destroyed at exit on purpose: the window system
// it lives in may be gone by then.
std::unique_ptr<KrMainWnd>& MainWindow() {
    static auto* wnd = new std::unique_ptr<KrMainWnd>;
    return *wnd;
}

}  // namespace

HRESULT KrCreateMainWnd() {
    KrDestroyMainWnd();
    std::unique_ptr<KrMainWnd> wnd;
    HRESULT hr = KrMainWnd::Create(wnd);
    if (FAILED(hr)) return hr;
    MainWindow() = std::move(wnd);
    CQuarnApp::m_app.m_pMainWnd = MainWindow().get();
    return S_OK;
}

void KrDestroyMainWnd() {
    CQuarnApp::m_app.m_pMainWnd = nullptr;
    MainWindow().reset();
}

KrMainWnd* KrCurrentMainWnd() { return MainWindow().get(); }
