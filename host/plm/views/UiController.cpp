// The controller objects: the factory (CLSID_KrUIControllerFactory), the controller it makes and
// the propagation node (CLSID_KrUIPropagationNode) that names a method and the windows to run it
// on. What a method does on a window is the client's configuration (UiMethodWnd.h).
#include <KrPlatform.h>
#include <atlbase.h>

#include <string>

#include "host/com/ClassRegistry.h"
#include "host/com/ComObject.h"
#include "host/plm/views/UiMethodWnd.h"

namespace {

class KrUiPropagationNode final : public KrComObject<IKrUIPropagationNode> {
public:
    HRESULT STDMETHODCALLTYPE get_executing_wnd(IKrUIWndCollection** ppWnds) override {
        if (ppWnds == nullptr) return E_POINTER;
        return m_wnds.CopyTo(ppWnds);
    }
    HRESULT STDMETHODCALLTYPE put_executing_wnd(IKrUIWndCollection* pWnds) override {
        m_wnds = pWnds;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_executing_method(BSTR* pMethod) override {
        if (pMethod == nullptr) return E_POINTER;
        *pMethod = m_method.Copy();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_executing_method(BSTR bstrMethod) override {
        m_method = bstrMethod;
        return S_OK;
    }

private:
    CComPtr<IKrUIWndCollection> m_wnds;
    CComBSTR m_method;
};

// Runs the node's method on each window of its collection, in collection order. A window that has
// nothing bound to the method is passed over (the answer is then S_FALSE); the first failing
// method ends the run with its HRESULT.
class KrUiController final : public KrComObject<IKrUIController> {
public:
    HRESULT STDMETHODCALLTYPE propagate_next(IKrUIPropagationNode* pNode) override {
        if (pNode == nullptr) return E_POINTER;
        CComPtr<IKrUIWndCollection> pWnds;
        CComBSTR bstrMethod;
        HRESULT hr = pNode->get_executing_wnd(&pWnds);
        if (SUCCEEDED(hr)) hr = pNode->get_executing_method(&bstrMethod);
        if (FAILED(hr)) return hr;
        if (!pWnds || bstrMethod.Length() == 0) return E_INVALIDARG;
        const std::wstring method(bstrMethod.m_str, bstrMethod.Length());
        bool passedOver = false;
        for (LONG i = 0;; ++i) {
            CComPtr<IKrUIWnd> pWnd;
            // The collection answers E_INVALIDARG past its last window.
            if (FAILED(pWnds->get_uiwnd(i, &pWnd))) break;
            KrMethodWnd* target = KrMethodWndOf(pWnd);
            hr = target != nullptr ? target->RunMethod(method) : S_FALSE;
            if (FAILED(hr)) return hr;
            if (hr == S_FALSE) passedOver = true;
        }
        return passedOver ? S_FALSE : S_OK;
    }
};

class KrUiControllerFactory final : public KrComObject<IKrUIControllerFactory> {
public:
    // Every controller of this client runs methods the same way, whoever owns it.
    HRESULT STDMETHODCALLTYPE create(IDispatch* /*pOwner*/, IKrUIController** ppController) override {
        if (ppController == nullptr) return E_POINTER;
        *ppController = new KrUiController;
        return S_OK;
    }
};

const KrClassRegistration factoryClass(CLSID_KrUIControllerFactory, [](IUnknown** pp) {
    *pp = static_cast<IKrUIControllerFactory*>(new KrUiControllerFactory);
    return S_OK;
});
const KrClassRegistration nodeClass(CLSID_KrUIPropagationNode, [](IUnknown** pp) {
    *pp = static_cast<IKrUIPropagationNode*>(new KrUiPropagationNode);
    return S_OK;
});

}  // namespace
