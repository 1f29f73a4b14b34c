/*
 * Implements the parameter object that a behaviour is given. KrNewBehaviorParameter first makes a
 * new result, then an object holding it together with the window, object set, user and names from
 * the call. The getters hand these out, and a behaviour may replace the object set for later
 * readers.
 */
#include <RuntimeAccess.h>
#include <atlbase.h>

#include "host/plm/views/Behavior.h"
#include "host/com/ComObject.h"

namespace {

class KrBehaviorParameter final : public KrComObject<IKrPlmBehaviorParameter> {
public:
    KrBehaviorParameter(const KrBehaviorCall& call, IKrPlmBehaviorResult* pResult)
        : m_window(call.window),
          m_objectSet(call.objectSet),
          m_user(call.user),
          m_result(pResult),
          m_behavior(call.behavior),
          m_method(call.method) {}

    HRESULT STDMETHODCALLTYPE get_current_uiwnd(IKrUIWnd** ppWnd) override {
        if (ppWnd == nullptr) return E_POINTER;
        // CopyTo adds a reference that the caller must release; without a window it gives null and
        // still S_OK.
        return m_window.CopyTo(ppWnd);
    }
    HRESULT STDMETHODCALLTYPE get_current_object_set(IKrOtlObjectSet** ppObjSet) override {
        if (ppObjSet == nullptr) return E_POINTER;
        return m_objectSet.CopyTo(ppObjSet);
    }
    HRESULT STDMETHODCALLTYPE put_current_object_set(IKrOtlObjectSet* pObjSet) override {
        // The smart pointer releases the former set and takes a reference on the new one; null
        // leaves no set.
        m_objectSet = pObjSet;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_result(IKrPlmBehaviorResult** ppResult) override {
        if (ppResult == nullptr) return E_POINTER;
        return m_result.CopyTo(ppResult);
    }
    HRESULT STDMETHODCALLTYPE get_current_user(IKrCslPerson** ppUser) override {
        if (ppUser == nullptr) return E_POINTER;
        *ppUser = nullptr;
        // The user found below is not kept in m_user, so each call without a given user asks the
        // session again.
        if (m_user) return m_user.CopyTo(ppUser);
        CPlmSystemRef system;
        HRESULT hr = system.Create();
        if (FAILED(hr)) return hr;
        return system.GetCurUser(ppUser);
    }
    HRESULT STDMETHODCALLTYPE get_behavior_name(BSTR* pName) override { return Text(m_behavior, pName); }
    HRESULT STDMETHODCALLTYPE get_method_name(BSTR* pName) override { return Text(m_method, pName); }

private:
    // The caller frees the string with SysFreeString. An empty name gives an allocated empty
    // string, so null means only that memory ran out.
    static HRESULT Text(const std::wstring& text, BSTR* pOut) {
        if (pOut == nullptr) return E_POINTER;
        *pOut = SysAllocString(text.c_str());
        return *pOut == nullptr ? E_OUTOFMEMORY : S_OK;
    }

    // KrBehaviorCall has plain pointers; these take references of their own, so the objects stay
    // alive after the call structure is gone.
    CComPtr<IKrUIWnd> m_window;
    CComPtr<IKrOtlObjectSet> m_objectSet;
    CComPtr<IKrCslPerson> m_user;
    CComPtr<IKrPlmBehaviorResult> m_result;
    std::wstring m_behavior;
    std::wstring m_method;
};

}  // namespace

HRESULT KrNewBehaviorParameter(const KrBehaviorCall& call, IKrPlmBehaviorParameter** ppParameter) {
    if (ppParameter == nullptr) return E_POINTER;
    *ppParameter = nullptr;
    CComPtr<IKrPlmBehaviorResult> pResult;
    HRESULT hr = KrNewBehaviorResult(&pResult);
    if (FAILED(hr)) return hr;
    *ppParameter = new KrBehaviorParameter(call, pResult);
    return S_OK;
}
