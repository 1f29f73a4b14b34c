// ole32 entry points: initialisation, creation by class id, OleRun and the task allocator.
#include <objbase.h>

#include <atomic>
#include <cstdlib>

#include "host/com/ClassRegistry.h"

namespace {

// COM needs no per-thread set-up here; the count only gives S_OK/S_FALSE as ole32 does.
thread_local int t_initCount = 0;

// The old count is tested: the first call on a thread gives S_OK, nested ones S_FALSE, which is a
// success code too and so needs its own matching uninitialise call.
HRESULT Initialize() { return t_initCount++ == 0 ? S_OK : S_FALSE; }

void Uninitialize() {
    // An unmatched call leaves the count at 0; at -1 the next first initialisation would answer
    // S_FALSE.
    if (t_initCount > 0) --t_initCount;
}

// What CoGetClassObject hands out: an IClassFactory over a registered factory.
class CRegistryClassFactory final : public IClassFactory {
public:
    explicit CRegistryClassFactory(const CLSID& clsid) : m_clsid(clsid) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IClassFactory)) {
            *ppv = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override {
        // Kept in a local because m_refs is gone once the object has deleted itself.
        ULONG refs = --m_refs;
        if (refs == 0) delete this;
        return refs;
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) override {
        // Only the id is kept, so the class is looked up anew on each call: a registration
        // replaced or removed since CoGetClassObject takes effect here.
        return CoCreateInstance(m_clsid, pUnkOuter, CLSCTX_INPROC_SERVER, riid, ppv);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    CLSID m_clsid;
    std::atomic<ULONG> m_refs{1};
};

}  // namespace

STDAPI CoInitialize(LPVOID) { return Initialize(); }
STDAPI CoInitializeEx(LPVOID, DWORD) { return Initialize(); }
STDAPI_(void) CoUninitialize() { Uninitialize(); }
STDAPI OleInitialize(LPVOID) { return Initialize(); }
STDAPI_(void) OleUninitialize() { Uninitialize(); }

STDAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (pUnkOuter != nullptr) return CLASS_E_NOAGGREGATION;
    IUnknown* object = nullptr;
    HRESULT hr = KrCreateObject(rclsid, &object);
    if (FAILED(hr)) return hr;
    hr = object->QueryInterface(riid, ppv);
    // Drops the reference the creation handed out. After a successful QueryInterface the caller's
    // reference keeps the object alive; after a failed one nothing here holds it any longer.
    object->Release();
    if (FAILED(hr)) *ppv = nullptr;
    return hr;
}

STDAPI CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID pvReserved, REFIID riid, LPVOID* ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (!KrIsClassRegistered(rclsid)) return REGDB_E_CLASSNOTREG;
    CRegistryClassFactory* factory = new CRegistryClassFactory(rclsid);
    HRESULT hr = factory->QueryInterface(riid, ppv);
    // Leaves the reference from QueryInterface as the only one. For an unsupported riid the count
    // goes from 1 to 0 and the factory is deleted.
    factory->Release();
    return hr;
}

STDAPI OleRun(LPUNKNOWN pUnknown) {
    if (pUnknown == nullptr) return E_INVALIDARG;
    IRunnableObject* runnable = nullptr;
    if (FAILED(pUnknown->QueryInterface(IID_IRunnableObject, reinterpret_cast<void**>(&runnable))) ||
        runnable == nullptr)
        return S_OK;  // an object without a running state is always running
    HRESULT hr = runnable->Run(nullptr);
    runnable->Release();
    return hr;
}

// malloc(0) may return null, which a caller would take for lack of memory, so a request for
// nothing gets one byte.
STDAPI_(LPVOID) CoTaskMemAlloc(SIZE_T cb) { return std::malloc(cb == 0 ? 1 : cb); }

STDAPI_(LPVOID) CoTaskMemRealloc(LPVOID pv, SIZE_T cb) { return std::realloc(pv, cb == 0 ? 1 : cb); }

STDAPI_(void) CoTaskMemFree(LPVOID pv) { std::free(pv); }
