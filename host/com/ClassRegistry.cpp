#include "host/com/ClassRegistry.h"

#include <dlfcn.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <utility>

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

// A class and the library whose KrClassRegistration made it (null: registered by a call).
// A test's replacement (KrExchangeClass) keeps the owner, so the owner's registration still
// ends it; an empty factory stands for "not registered" while an owner is kept.
struct Entry {
    KrClassFactory factory;
    const void* owner = nullptr;
};

struct Registry {
    std::mutex mutex;
    std::map<CLSID, Entry, GuidLess> classes;
    std::map<std::wstring, CLSID> progIds;  // keys in lower case
    std::function<HRESULT(REFCLSID)> fault;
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

void ForgetProgIds(Registry& r, REFCLSID clsid) {
    for (auto it = r.progIds.begin(); it != r.progIds.end();) {
        if (IsEqualGUID(it->second, clsid))
            it = r.progIds.erase(it);
        else
            ++it;
    }
}

// The loaded ELF object an address lies in, and its file name for the log.
const void* LibraryOf(const void* address, std::string* name = nullptr) {
    Dl_info info{};
    if (dladdr(address, &info) == 0) return nullptr;
    if (name != nullptr && info.dli_fname != nullptr) *name = info.dli_fname;
    return info.dli_fbase;
}

std::string GuidText(REFCLSID clsid) {
    char text[40];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  static_cast<unsigned>(clsid.Data1), clsid.Data2, clsid.Data3, clsid.Data4[0],
                  clsid.Data4[1], clsid.Data4[2], clsid.Data4[3], clsid.Data4[4], clsid.Data4[5],
                  clsid.Data4[6], clsid.Data4[7]);
    return text;
}

}  // namespace

void KrRegisterClass(REFCLSID clsid, KrClassFactory factory, const wchar_t* progId) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    if (factory)
        r.classes[clsid] = Entry{std::move(factory), nullptr};
    else
        r.classes.erase(clsid);
    if (progId != nullptr && *progId != 0) r.progIds[Folded(progId)] = clsid;
}

void KrUnregisterClass(REFCLSID clsid) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.classes.erase(clsid);
    ForgetProgIds(r, clsid);
}

bool KrIsClassRegistered(REFCLSID clsid) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.classes.find(clsid);
    return it != r.classes.end() && it->second.factory;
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
    auto it = r.classes.find(clsid);
    if (it == r.classes.end()) {
        if (factory) r.classes[clsid] = Entry{std::move(factory), nullptr};
        return {};
    }
    KrClassFactory previous = std::exchange(it->second.factory, std::move(factory));
    if (!it->second.factory && it->second.owner == nullptr) r.classes.erase(it);
    return previous;
}

HRESULT KrCreateObject(REFCLSID clsid, IUnknown** ppObject) {
    if (ppObject == nullptr) return E_POINTER;
    *ppObject = nullptr;
    KrClassFactory factory;
    std::function<HRESULT(REFCLSID)> fault;
    {
        Registry& r = TheRegistry();
        std::lock_guard lock(r.mutex);
        auto it = r.classes.find(clsid);
        if (it == r.classes.end() || !it->second.factory) return REGDB_E_CLASSNOTREG;
        factory = it->second.factory;  // called outside the lock: a factory may create other objects
        fault = r.fault;
    }
    if (fault) {
        if (HRESULT hr = fault(clsid); FAILED(hr)) return hr;
    }
    IUnknown* object = nullptr;
    HRESULT hr = factory(&object);
    if (FAILED(hr)) return hr;  // a failing factory hands out nothing
    if (object == nullptr) return E_UNEXPECTED;
    *ppObject = object;
    return S_OK;
}

void KrSetCreationFault(std::function<HRESULT(REFCLSID)> fault) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.fault = std::move(fault);
}

KrClassRegistration::KrClassRegistration(REFCLSID clsid, KrClassFactory factory, const wchar_t* progId)
    : m_clsid(clsid) {
    // The library that registers is the one whose code constructs the registration.
    std::string library;
    const void* owner = LibraryOf(__builtin_return_address(0), &library);
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.classes.find(clsid);
    if (it != r.classes.end() && it->second.owner != nullptr && it->second.owner != owner) {
        // Two implementations of one class: the first stays, and unloading either library must
        // not take the class away from the other.
        std::string first;
        LibraryOf(it->second.owner, &first);
        std::fprintf(stderr,
                     "class registry: class {%s} is registered by %s already; the registration by %s is "
                     "refused\n",
                     GuidText(clsid).c_str(), first.c_str(), library.c_str());
        return;
    }
    r.classes[clsid] = Entry{std::move(factory), owner};
    if (progId != nullptr && *progId != 0) r.progIds[Folded(progId)] = clsid;
    m_owner = owner;
    m_registered = true;
}

KrClassRegistration::~KrClassRegistration() {
    if (!m_registered) return;
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.classes.find(m_clsid);
    if (it == r.classes.end() || it->second.owner != m_owner) return;  // not ours (any more)
    r.classes.erase(it);
    ForgetProgIds(r, m_clsid);
}
