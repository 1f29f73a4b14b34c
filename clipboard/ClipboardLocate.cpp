/*
 * Loads the global clipboard into a new UI clipboard object, turns its data into a list of objects
 * and has the main window's tree bar locate the first of them. The window is raised only once
 * there is an object to show, so an empty clipboard returns S_OK and leaves the screen alone. A
 * failure in the tree bar comes after the window has already moved to the front.
 */
#include "ClipboardLocate.h"

#include <atlbase.h>
#include <ClipboardAccess.h>
#include <KrPlatform.h>
#include <ObjectModelAccess.h>
#include <UiObjectAccess.h>

#include "frame/FailedLog.h"

namespace {
const CFailedLog LogFailed(L"CClipboardLocate", L"LocateObjectFromGlobalClipboard");
}  // namespace

HRESULT CClipboardLocate::LocateObjectFromGlobalClipboard() {
    IKrUIClipboardPtr pClipboard;
    HRESULT hr = pClipboard.CreateInstance(CLSID_KrUIClipboard);
    if (FAILED(hr)) return LogFailed(L"CreateInstance", hr);
    // The new clipboard object has to be loaded before get_clipboard_data, which reads from it.
    hr = pClipboard->load_from_global_clipboard();
    if (FAILED(hr)) return LogFailed(L"load_from_global_clipboard", hr);
    IKrUIClipboardDataPtr pData;
    hr = pClipboard->get_clipboard_data(&pData);
    if (FAILED(hr)) return LogFailed(L"get_clipboard_data", hr);
    if (pData == nullptr) return S_OK;
    IKrOtlObjectSetPtr pSet;
    hr = pData->get_uiwnd_data(&pSet);
    if (FAILED(hr)) return LogFailed(L"get_uiwnd_data", hr);
    if (pSet == nullptr) return S_OK;
    std::list<CAdapt<CComPtr<IKrOtlObject>>> lstObjects;
    COtlObjectSetRef setRef(pSet);
    hr = setRef.ToObjects(lstObjects);
    if (FAILED(hr)) return LogFailed(L"ToObjects", hr);
    if (lstObjects.empty()) return S_OK;

    CComMainWnd* pMainWnd = CQuarnApp::m_app.GetMainWnd();
    if (pMainWnd == nullptr) return LogFailed(L"GetMainWnd", E_POINTER);
    CComPtr<IDispatch> pPlatformWnd;
    hr = pMainWnd->GetPlatformWnd(&pPlatformWnd);
    if (FAILED(hr)) return LogFailed(L"GetPlatformWnd", hr);
    IKrUIWndPtr pMainUiWnd(pPlatformWnd.p);
    HWND hMainWnd = nullptr;
    hr = pMainUiWnd->get_wnd(&hMainWnd);
    if (FAILED(hr)) return LogFailed(L"get_wnd", hr);

    // Windows lets a thread raise a window only while its input is joined to the foreground's.
    const DWORD dwForeground = GetWindowThreadProcessId(GetForegroundWindow(), NULL);
    const DWORD dwCurrent = GetCurrentThreadId();
    // The join must be undone below, so no return may stand between the two AttachThreadInput
    // calls.
    AttachThreadInput(dwCurrent, dwForeground, TRUE);
    ShowWindow(hMainWnd, SW_MAXIMIZE);
    // Going topmost and straight back lifts the window above the others without pinning it there.
    // The two flags make the zero position and size ignored.
    SetWindowPos(hMainWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos(hMainWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(hMainWnd);
    AttachThreadInput(dwCurrent, dwForeground, FALSE);

    CComTreeBar* pTreeBar = pMainWnd->GetTreeBar();
    if (pTreeBar == nullptr) return LogFailed(L"GetTreeBar", E_POINTER);
    hr = pTreeBar->LocateObjInTree(lstObjects.front().m_T);
    if (FAILED(hr)) return LogFailed(L"LocateObjInTree", hr);
    return S_OK;
}
