/*
 * Empties the list shown in the clipboard-content toolbar by sending the toolbar a named method
 * through the platform's UI controller. The toolbar is looked up by name, wrapped in a window
 * collection and put into a propagation node together with the method name, and the controller
 * then propagates the node. The clipboard itself is not touched here.
 */
#include "ClipboardDataToolsContent.h"

#include <KrPlatform.h>
#include <UiObjectAccess.h>

#include "frame/FailedLog.h"
#include "frame/KrToolsDll.h"
#include "frame/ObjectCreator.h"

namespace {
const CFailedLog LogFailed(L"CClipboardDataToolsContent");
}  // namespace

HRESULT CClipboardDataToolsContent::ClearClipboardDataItem() {
    CComMainWnd* pMainWnd = CQuarnApp::m_app.GetMainWnd();
    // Without a main window there is no toolbar whose list could be stale.
    if (pMainWnd == nullptr) return S_OK;
    CComPtr<IKrUIWnd> pToolbar;
    HRESULT hr = pMainWnd->FindWnd(L"TOOLBAR_DOCTREE_SHOWCOPYCONTENT", pToolbar);
    if (FAILED(hr)) return LogFailed(L"ClearClipboardDataItem", L"FindWnd", hr);
    // A client configured without the clipboard-content toolbar has nothing to clear.
    if (!pToolbar) return S_OK;

    CComPtr<IKrUIControllerFactory> pFactory;
    hr = CObjectCreator::Create(CLSID_KrUIControllerFactory, pFactory);
    if (FAILED(hr)) return LogFailed(L"ClearClipboardDataItem", L"create factory", hr);
    CComPtr<IKrUIController> pController;
    hr = pFactory->create(nullptr, &pController);
    if (FAILED(hr) || !pController) {
        // A success without a controller is turned into an error, because the controller is used
        // below and the caller must not take the toolbar for cleared.
        if (SUCCEEDED(hr)) hr = E_POINTER;
        g_log.Print(1, L"---- CClipboardDataToolsContent::ClearClipboardDataItem failed at create<0x%x>\n",
                    hr);
        return hr;
    }
    CComPtr<IKrUIPropagationNode> pNode;
    hr = CObjectCreator::Create(CLSID_KrUIPropagationNode, pNode);
    if (FAILED(hr)) return LogFailed(L"ClearClipboardDataItem", L"create node", hr);
    CComPtr<IKrUIWndCollection> pWnds;
    hr = CObjectCreator::Create(CLSID_KrUIWndCollection, pWnds);
    if (FAILED(hr)) return LogFailed(L"ClearClipboardDataItem", L"create collection", hr);
    // The node takes its target as a collection, so the single toolbar is wrapped in one. Each
    // step runs only if the one before succeeded, and a node lacking its window or method is never
    // propagated.
    hr = pWnds->add_uiwnd(pToolbar);
    if (SUCCEEDED(hr)) hr = pNode->put_executing_wnd(pWnds);
    if (SUCCEEDED(hr)) hr = pNode->put_executing_method(CComBSTR(L"ClearClipboardItems"));
    if (FAILED(hr)) return LogFailed(L"ClearClipboardDataItem", L"prepare node", hr);
    hr = pController->propagate_next(pNode);
    if (FAILED(hr)) return LogFailed(L"ClearClipboardDataItem", L"propagate_next", hr);
    return S_OK;
}
