// Base of the host's platform objects: reference counting and QueryInterface over the interfaces
// an object implements. The object starts with one reference, which the creator hands out.
//
//   class KrFoo : public KrComObject<IKrFoo, IKrBar> { ... };
//   IKrFoo* p = new KrFoo;          // one reference
//
// IUnknown and IDispatch answer with the first interface. Interfaces that an implemented interface
// derives from (besides IUnknown and IDispatch) are answered when the object lists them in
// ExtraInterface. KrUnknownObject is the same without IDispatch, for interfaces that do not derive
// from it (enumerators, data objects).
//
// The host's objects live in its one apartment, where all calls come from the same thread (as
// under ATL's single-threaded model), so the reference count is a plain counter.
#pragma once

#include <objbase.h>
#include <oaidl.h>

template <class First, class... Rest>
class KrUnknownObject : public First, public Rest... {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        if (riid == __uuidof(IUnknown) || riid == __uuidof(First)) {
            *ppv = static_cast<First*>(this);
        } else if (!((riid == __uuidof(Rest) ? (*ppv = static_cast<Rest*>(this), true) : false) || ...)) {
            *ppv = ExtraInterface(riid);
        }
        if (*ppv == nullptr) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }

    ULONG RefCount() const { return m_refs; }

protected:
    KrUnknownObject() = default;
    virtual ~KrUnknownObject() = default;
    virtual void* ExtraInterface(REFIID) { return nullptr; }

private:
    ULONG m_refs = 1;
};

template <class First, class... Rest>
class KrComObject : public KrUnknownObject<First, Rest...> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr || riid != __uuidof(IDispatch))
            return KrUnknownObject<First, Rest...>::QueryInterface(riid, ppv);
        *ppv = static_cast<First*>(this);
        this->AddRef();
        return S_OK;
    }

    // IDispatch: the host's objects are reached through their own methods; late binding by name is
    // offered by the objects scripts see, which override these.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override {
        if (pctinfo) *pctinfo = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) override {
        if (ppTInfo) *ppTInfo = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return DISP_E_MEMBERNOTFOUND;
    }

protected:
    KrComObject() = default;
};
