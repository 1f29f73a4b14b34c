// host/headless/Views.h: running behaviours as the client does, and its clipboard-content toolbar.
#include <atlbase.h>

#include "host/plm/views/Behavior.h"
#include "host/plm/services/Clipboard.h"
#include "host/plm/views/UiMainWnd.h"
#include "host/plm/views/UiMethodWnd.h"
#include "host/plm/views/UiToolBar.h"
#include "host/headless/Views.h"

namespace {

// Runs behaviours and works the main window's clipboard toolbar. KrRunBehavior compares the
// clipboard data object from before and after the call and, when a different one is there, runs
// the toolbar's ShowClipboardItems method. Other functions read the toolbar's combo box, run one
// of its methods through a controller, or bind a method to a new behaviour. The toolbar is looked
// up through the current main window on each call, so no pointer to it is kept.
CComPtr<IUnknown> ClipboardIdentity() {
    CComPtr<IKrUIClipboard> pClipboard;
    CComPtr<IKrUIClipboardData> pData;
    CComPtr<IUnknown> pIdentity;
    if (SUCCEEDED(KrClientClipboard(&pClipboard))) pClipboard->get_clipboard_data(&pData);
    // COM gives the same IUnknown pointer for the same object, which makes the results of two
    // calls comparable.
    if (pData) pData->QueryInterface(__uuidof(IUnknown), reinterpret_cast<void**>(&pIdentity));
    return pIdentity;
}

IKrUIWnd* ToolBar() {
    KrMainWnd* wnd = KrCurrentMainWnd();
    return wnd != nullptr ? wnd->ClipboardToolBar() : nullptr;
}

}  // namespace

HRESULT KrRunBehavior(IKrPlmBehaviorParameter* pParameter, const KrBehaviorFn& behavior) {
    if (!behavior) return E_POINTER;
    // This reference keeps the old data alive during the behaviour. Otherwise new data could be
    // allocated at the freed address and look unchanged.
    CComPtr<IUnknown> before = ClipboardIdentity();
    HRESULT hr = behavior(pParameter);
    CComPtr<IUnknown> after = ClipboardIdentity();
    // Runs whatever hr says, but not when the clipboard has ended up empty.
    if (after && after != before) KrRunToolBarMethod(L"ShowClipboardItems");
    return hr;
}

KrToolBarView KrReadClipboardToolBar() {
    KrToolBarView view;
    IKrUIWnd* pToolBar = ToolBar();
    HWND hCombo = nullptr;
    if (pToolBar == nullptr || FAILED(pToolBar->get_wnd(&hCombo)) || !IsWindow(hCombo)) return view;
    view.present = true;
    const auto count = static_cast<int>(SendMessageW(hCombo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        std::wstring text(static_cast<size_t>(SendMessageW(hCombo, CB_GETLBTEXTLEN, i, 0)), L'\0');
        // The reported length leaves out the terminator that CB_GETLBTEXT writes, so a text of 3
        // characters needs a buffer of 4.
        std::vector<wchar_t> buffer(text.size() + 1);
        SendMessageW(hCombo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buffer.data()));
        view.strings.emplace_back(buffer.data(), text.size());
    }
    view.selection = static_cast<int>(SendMessageW(hCombo, CB_GETCURSEL, 0, 0));
    return view;
}

HRESULT KrRunToolBarMethod(std::wstring_view method) {
    IKrUIWnd* pToolBar = ToolBar();
    if (pToolBar == nullptr) return E_UNEXPECTED;
    CComPtr<IKrUIControllerFactory> pFactory;
    CComPtr<IKrUIController> pController;
    CComPtr<IKrUIPropagationNode> pNode;
    CComPtr<IKrUIWndCollection> pWnds;
    // Each step runs only if the ones before it succeeded, so propagate_next gets a node that has
    // both its window and its method.
    HRESULT hr = pFactory.CoCreateInstance(CLSID_KrUIControllerFactory);
    if (SUCCEEDED(hr)) hr = pFactory->create(nullptr, &pController);
    if (SUCCEEDED(hr)) hr = pNode.CoCreateInstance(CLSID_KrUIPropagationNode);
    if (SUCCEEDED(hr)) hr = pWnds.CoCreateInstance(CLSID_KrUIWndCollection);
    if (SUCCEEDED(hr)) hr = pWnds->add_uiwnd(pToolBar);
    if (SUCCEEDED(hr)) hr = pNode->put_executing_wnd(pWnds);
    if (SUCCEEDED(hr)) hr = pNode->put_executing_method(CComBSTR(std::wstring(method).c_str()));
    if (FAILED(hr)) return hr;
    return pController->propagate_next(pNode);
}

HRESULT KrBindToolBarBehavior(std::wstring_view method, KrBehaviorFn behavior) {
    KrMethodWnd* target = KrMethodWndOf(ToolBar());
    if (target == nullptr) return E_UNEXPECTED;
    if (!behavior) {
        target->Bind(method, {});
        return S_OK;
    }
    // The handler outlives this call, so it owns the behaviour by move. It makes a new parameter
    // for each run.
    target->Bind(method, [behavior = std::move(behavior)](IKrUIWnd* pSelf) {
        KrBehaviorCall call;
        call.window = pSelf;
        CComPtr<IKrPlmBehaviorParameter> pParameter;
        HRESULT hr = KrNewBehaviorParameter(call, &pParameter);
        if (FAILED(hr)) return hr;
        return behavior(pParameter);
    });
    return S_OK;
}
