// A collection of client windows (CLSID_KrUIWndCollection): what a popup menu was opened on, or the
// windows a controller runs a method on.
#include <KrPlatform.h>
#include <atlbase.h>

#include <vector>

#include "host/com/ClassRegistry.h"
#include "host/com/ComObject.h"

namespace {

class KrUiWndCollection final : public KrComObject<IKrUIWndCollection> {
public:
    HRESULT STDMETHODCALLTYPE add_uiwnd(IKrUIWnd* pWnd) override {
        if (pWnd == nullptr) return E_POINTER;
        m_wnds.push_back(pWnd);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_uiwnd(LONG nIndex, IKrUIWnd** ppWnd) override {
        if (ppWnd == nullptr) return E_POINTER;
        *ppWnd = nullptr;
        if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_wnds.size()) return E_INVALIDARG;
        return m_wnds[static_cast<size_t>(nIndex)].CopyTo(ppWnd);
    }

private:
    std::vector<CComPtr<IKrUIWnd>> m_wnds;
};

const KrClassRegistration registration(CLSID_KrUIWndCollection, [](IUnknown** ppObject) {
    *ppObject = static_cast<IKrUIWndCollection*>(new KrUiWndCollection);
    return S_OK;
});

}  // namespace
