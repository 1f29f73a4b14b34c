#include "host/plm/services/Clipboard.h"

#include <atlbase.h>

#include "host/com/ClassRegistry.h"
#include "host/plm/services/ClipboardData.h"
#include "host/com/ComObject.h"

namespace {

class KrUiClipboard;

// What the platform keeps for the whole process. Never destroyed: at exit the items it may still
// hold belong to views whose services are gone already.
struct KrClipboardStore {
    CComPtr<IKrUIClipboardData> global;
    CComPtr<IKrUIClipboardData> dragDrop;
    CComPtr<IKrUIClipboard> client;
};

KrClipboardStore& Store() {
    static auto* store = new KrClipboardStore;
    return *store;
}

class KrUiClipboard final : public KrComObject<IKrUIClipboard> {
public:
    HRESULT STDMETHODCALLTYPE get_clipboard_data(IKrUIClipboardData** ppData) override {
        if (ppData == nullptr) return E_POINTER;
        return m_data.CopyTo(ppData);
    }
    HRESULT STDMETHODCALLTYPE set_clipboard_data(IKrUIClipboardData* pData) override {
        m_data = pData;
        Store().global = pData;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_drag_drop_data(IKrUIClipboardData** ppData) override {
        if (ppData == nullptr) return E_POINTER;
        return Store().dragDrop.CopyTo(ppData);
    }
    // A copy of what the global clipboard holds, so that changing this clipboard's data (taking an
    // item out) leaves the global one as it is.
    HRESULT STDMETHODCALLTYPE load_from_global_clipboard() override {
        CComPtr<IKrUIClipboardData> pCopy;
        if (IKrUIClipboardData* pGlobal = Store().global) {
            HRESULT hr = KrCopyClipboardData(pGlobal, &pCopy);
            if (FAILED(hr)) return hr;
        }
        m_data = pCopy;
        return S_OK;
    }

private:
    CComPtr<IKrUIClipboardData> m_data;
};

const KrClassRegistration registration(CLSID_KrUIClipboard, [](IUnknown** ppObject) {
    *ppObject = static_cast<IKrUIClipboard*>(new KrUiClipboard);
    return S_OK;
});

}  // namespace

HRESULT KrClientClipboard(IKrUIClipboard** ppClipboard) {
    if (ppClipboard == nullptr) return E_POINTER;
    KrClipboardStore& store = Store();
    if (!store.client) store.client.Attach(new KrUiClipboard);
    return store.client.CopyTo(ppClipboard);
}

void KrPutDragDropData(IKrUIClipboardData* pData) { Store().dragDrop = pData; }

void KrResetClipboardStore() {
    KrClipboardStore& store = Store();
    if (store.client) store.client->set_clipboard_data(nullptr);
    store.global.Release();
    store.dragDrop.Release();
}
