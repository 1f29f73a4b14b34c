// The platform's array object: an ordered list of IDispatch pointers that travels in a VARIANT as
// VT_DISPATCH of an array object. create_from takes such a VARIANT (the elements are shared, not
// copied), VT_EMPTY as an empty array, and a lone VT_DISPATCH of another object as one element.
#include <IKrIDispatchArray.h>

#include <vector>

#include "host/com/ComObject.h"
#include "host/com/ClassRegistry.h"


namespace {

class KrDispatchArray final : public KrComObject<IKrIDispatchArray> {
public:
    ~KrDispatchArray() override { Clear(); }

    HRESULT STDMETHODCALLTYPE create_new(LONG nSize) override {
        if (nSize < 0) return E_INVALIDARG;
        Clear();
        m_items.assign(static_cast<size_t>(nSize), nullptr);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE create_from(VARIANT* pVar) override {
        if (pVar == nullptr) return E_POINTER;
        VARIANT* v = pVar;
        if (v->vt == (VT_BYREF | VT_VARIANT)) v = v->pvarVal;
        if (v->vt == VT_EMPTY || (v->vt == VT_DISPATCH && v->pdispVal == nullptr)) {
            Clear();
            return S_OK;
        }
        if (v->vt != VT_DISPATCH && v->vt != VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
        IUnknown* pUnk = v->vt == VT_DISPATCH ? static_cast<IUnknown*>(v->pdispVal) : v->punkVal;
        if (pUnk == nullptr) {
            Clear();
            return S_OK;
        }
        void* pSame = nullptr;
        if (SUCCEEDED(pUnk->QueryInterface(kThisKind, &pSame))) {
            // An array of this kind: its elements are taken over as they stand.
            auto* pArray = static_cast<KrDispatchArray*>(pSame);
            std::vector<IDispatch*> copy(pArray->m_items);
            for (IDispatch* p : copy)
                if (p) p->AddRef();
            pArray->Release();
            Clear();
            m_items = std::move(copy);
            return S_OK;
        }
        IKrIDispatchArray* pOther = nullptr;
        if (SUCCEEDED(pUnk->QueryInterface(__uuidof(IKrIDispatchArray), reinterpret_cast<void**>(&pOther)))) {
            std::vector<IDispatch*> copy;
            ULONG n = 0;
            pOther->size(&n);
            copy.reserve(n);
            for (ULONG i = 0; i < n; ++i) {
                IDispatch* p = nullptr;
                pOther->get_element(static_cast<LONG>(i), &p);  // holds one reference, kept in copy
                copy.push_back(p);
            }
            pOther->Release();
            Clear();
            m_items = std::move(copy);
            return S_OK;
        }
        IDispatch* pDisp = nullptr;
        HRESULT hr = pUnk->QueryInterface(__uuidof(IDispatch), reinterpret_cast<void**>(&pDisp));
        if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
        Clear();
        m_items.push_back(pDisp);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE size(ULONG* pSize) override {
        if (pSize == nullptr) return E_POINTER;
        *pSize = static_cast<ULONG>(m_items.size());
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE get_element(LONG nIndex, IDispatch** ppElement) override {
        if (ppElement == nullptr) return E_POINTER;
        *ppElement = nullptr;
        if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_items.size()) return DISP_E_BADINDEX;
        *ppElement = m_items[static_cast<size_t>(nIndex)];
        if (*ppElement) (*ppElement)->AddRef();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE put_element(LONG nIndex, IDispatch* pElement) override {
        if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_items.size()) return DISP_E_BADINDEX;
        IDispatch*& slot = m_items[static_cast<size_t>(nIndex)];
        if (pElement) pElement->AddRef();
        if (slot) slot->Release();
        slot = pElement;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE to_variant(VARIANT* pVar) override {
        if (pVar == nullptr) return E_POINTER;
        VariantClear(pVar);
        // A new array object, so that later changes of this one do not show through.
        auto* pCopy = new KrDispatchArray;
        pCopy->m_items = m_items;
        for (IDispatch* p : pCopy->m_items)
            if (p) p->AddRef();
        pVar->vt = VT_DISPATCH;
        pVar->pdispVal = static_cast<IKrIDispatchArray*>(pCopy);
        return S_OK;
    }

private:
    // The host's own id for this implementation, answered with the object itself.
    static constexpr GUID kThisKind = {0x6b1d0f3a, 0x52c4, 0x4e0e, {0x9a, 0x11, 0x3c, 0x7e, 0x20, 0x85, 0xd4, 0x61}};
    void* ExtraInterface(REFIID riid) override { return riid == kThisKind ? this : nullptr; }

    void Clear() {
        for (IDispatch* p : m_items)
            if (p) p->Release();
        m_items.clear();
    }
    std::vector<IDispatch*> m_items;
};

const KrClassRegistration registration(CLSID_KrIDispatchArray, [](IUnknown** ppObject) {
    *ppObject = static_cast<IKrIDispatchArray*>(new KrDispatchArray);
    return S_OK;
});

}  // namespace
