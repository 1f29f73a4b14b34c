// Test hooks on the class registry (host/com/ClassRegistry.h): replace what a class id creates, or
// make its creation fail, for the life of a scope object. At the end of the scope the registration
// that was there before (or none) is back. Scopes nest.
//
//   KrScopedClass fake(CLSID_KrIDispatchArray, [](IUnknown** pp) { *pp = new CFakeArray; return S_OK; });
//   KrScopedClassFailure broken(CLSID_KrPrdStrMgr, E_ACCESSDENIED);  // CoCreateInstance answers
//   E_ACCESSDENIED KrScopedClass gone(CLSID_KrPrdStrMgr, nullptr);                   // not registered in
//   this scope
#pragma once

#include "host/com/ClassRegistry.h"

class KrScopedClass {
public:
    KrScopedClass(REFCLSID clsid, KrClassFactory factory)
        : m_clsid(clsid), m_previous(KrExchangeClass(clsid, std::move(factory))) {}
    ~KrScopedClass() { KrExchangeClass(m_clsid, std::move(m_previous)); }
    KrScopedClass(const KrScopedClass&) = delete;
    KrScopedClass& operator=(const KrScopedClass&) = delete;

private:
    CLSID m_clsid;
    KrClassFactory m_previous;
};

class KrScopedClassFailure : public KrScopedClass {
public:
    KrScopedClassFailure(REFCLSID clsid, HRESULT hr)
        : KrScopedClass(clsid, [hr](IUnknown** ppObject) {
              *ppObject = nullptr;
              return hr;
          }) {}
};
