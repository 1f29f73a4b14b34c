#include "host/com/ClassRegistry.h"

#include <map>
#include <mutex>
#include <string>

#include "host/win/kernel/Utf.h"

namespace {

struct GuidLess {
    bool operator()(const GUID& a, const GUID& b) const {
        if (a.Data1 != b.Data1) return a.Data1 < b.Data1;
        if (a.Data2 != b.Data2) return a.Data2 < b.Data2;
        if (a.Data3 != b.Data3) return a.Data3 < b.Data3;
        for (int i = 0; i < 8; ++i)
            if (a.Data4[i] != b.Data4[i]) return a.Data4[i] < b.Data4[i];
        return false;
    }
};

struct Registry {
    std::mutex mutex;
    std::map<CLSID, KrClassFactory, GuidLess> classes;
    std::map<std::wstring, CLSID> progIds;  // keys in lower case
};

// Never destroyed: registrations of other libraries may end after this one's statics.
Registry& TheRegistry() {
    static Registry* registry = new Registry;
    return *registry;
}

std::wstring Folded(const wchar_t* text) {
    std::wstring folded(text);
    for (wchar_t& c : folded) c = KrToLower(c);
    return folded;
}

}  // namespace

void KrRegisterClass(REFCLSID clsid, KrClassFactory factory, const wchar_t* progId) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    if (factory)
        r.classes[clsid] = std::move(factory);
    else
        r.classes.erase(clsid);
    if (progId != nullptr && *progId != 0) r.progIds[Folded(progId)] = clsid;
}

void KrUnregisterClass(REFCLSID clsid) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.classes.erase(clsid);
    for (auto it = r.progIds.begin(); it != r.progIds.end();) {
        if (IsEqualGUID(it->second, clsid))
            it = r.progIds.erase(it);
        else
            ++it;
    }
}

bool KrIsClassRegistered(REFCLSID clsid) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    return r.classes.count(clsid) != 0;
}

bool KrClassOfProgId(const wchar_t* progId, CLSID& clsid) {
    if (progId == nullptr) return false;
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.progIds.find(Folded(progId));
    if (it == r.progIds.end()) return false;
    clsid = it->second;
    return true;
}

KrClassFactory KrExchangeClass(REFCLSID clsid, KrClassFactory factory) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    KrClassFactory previous;
    auto it = r.classes.find(clsid);
    if (it != r.classes.end()) {
        previous = std::move(it->second);
        r.classes.erase(it);
    }
    if (factory) r.classes[clsid] = std::move(factory);
    return previous;
}

HRESULT KrCreateObject(REFCLSID clsid, IUnknown** ppObject) {
    if (ppObject == nullptr) return E_POINTER;
    *ppObject = nullptr;
    KrClassFactory factory;
    {
        Registry& r = TheRegistry();
        std::lock_guard lock(r.mutex);
        auto it = r.classes.find(clsid);
        if (it == r.classes.end()) return REGDB_E_CLASSNOTREG;
        factory = it->second;  // called outside the lock: a factory may create other objects
    }
    IUnknown* object = nullptr;
    HRESULT hr = factory(&object);
    if (FAILED(hr)) return hr;  // a failing factory hands out nothing
    if (object == nullptr) return E_UNEXPECTED;
    *ppObject = object;
    return S_OK;
}

KrClassRegistration::KrClassRegistration(REFCLSID clsid, KrClassFactory factory, const wchar_t* progId)
    : m_clsid(clsid) {
    KrRegisterClass(clsid, std::move(factory), progId);
}

KrClassRegistration::~KrClassRegistration() { KrUnregisterClass(m_clsid); }
