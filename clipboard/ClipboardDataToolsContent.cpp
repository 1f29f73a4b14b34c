#include "ClipboardDataToolsContent.h"

#include <KrPlatform.h>
#include <UiObjectAccess.h>

#include "frame/KrToolsDll.h"
#include "frame/ObjectCreator.h"

HRESULT CClipboardDataToolsContent::ClearClipboardDataItem() {
    CComMainWnd* pMainWnd = CQuarnApp::m_app.GetMainWnd();
    // Without a main window there is no toolbar whose list could be stale.
    if (pMainWnd == nullptr) return S_OK;
    CComPtr<IKrUIWnd> pToolbar;
    HRESULT hr = pMainWnd->FindWnd(L"TOOLBAR_DOCTREE_SHOWCOPYCONTENT", pToolbar);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- CClipboardDataToolsContent::ClearClipboardDataItem failed at FindWnd<0x%x>\n",
                    hr);
        return hr;
    }
    // A client configured without the clipboard-content toolbar has nothing to clear.
    if (!pToolbar) return S_OK;

    CComPtr<IKrUIControllerFactory> pFactory;
    hr = CObjectCreator::Create(CLSID_KrUIControllerFactory, pFactory);
    if (FAILED(hr)) {
        g_log.Print(
            1, L"---- CClipboardDataToolsContent::ClearClipboardDataItem failed at create factory<0x%x>\n",
            hr);
        return hr;
    }
    CComPtr<IKrUIController> pController;
    hr = pFactory->create(nullptr, &pController);
    if (FAILED(hr) || !pController) {
        if (SUCCEEDED(hr)) hr = E_POINTER;
        g_log.Print(1, L"---- CClipboardDataToolsContent::ClearClipboardDataItem failed at create<0x%x>\n",
                    hr);
        return hr;
    }
    CComPtr<IKrUIPropagationNode> pNode;
    hr = CObjectCreator::Create(CLSID_KrUIPropagationNode, pNode);
    if (FAILED(hr)) {
        g_log.Print(
            1, L"---- CClipboardDataToolsContent::ClearClipboardDataItem failed at create node<0x%x>\n", hr);
        return hr;
    }
    CComPtr<IKrUIWndCollection> pWnds;
    hr = CObjectCreator::Create(CLSID_KrUIWndCollection, pWnds);
    if (FAILED(hr)) {
        g_log.Print(
            1, L"---- CClipboardDataToolsContent::ClearClipboardDataItem failed at create collection<0x%x>\n",
            hr);
        return hr;
    }
    hr = pWnds->add_uiwnd(pToolbar);
    if (SUCCEEDED(hr)) hr = pNode->put_executing_wnd(pWnds);
    if (SUCCEEDED(hr)) hr = pNode->put_executing_method(CComBSTR(L"ClearClipboardItems"));
    if (FAILED(hr)) {
        g_log.Print(
            1, L"---- CClipboardDataToolsContent::ClearClipboardDataItem failed at prepare node<0x%x>\n", hr);
        return hr;
    }
    hr = pController->propagate_next(pNode);
    if (FAILED(hr)) {
        g_log.Print(
            1, L"---- CClipboardDataToolsContent::ClearClipboardDataItem failed at propagate_next<0x%x>\n",
            hr);
        return hr;
    }
    return S_OK;
}
