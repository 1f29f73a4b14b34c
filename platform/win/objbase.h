// ole32: the COM runtime. Classes are found in the host's class registry; there are no apartments
// and no out-of-process servers, so initialisation is counted but never required.
#pragma once

#include "oaidl.h"

typedef enum tagCOINIT {
    COINIT_APARTMENTTHREADED = 0x2,
    COINIT_MULTITHREADED = 0x0,
    COINIT_DISABLE_OLE1DDE = 0x4,
    COINIT_SPEED_OVER_MEMORY = 0x8
} COINIT;

typedef enum tagCLSCTX {
    CLSCTX_INPROC_SERVER = 0x1,
    CLSCTX_INPROC_HANDLER = 0x2,
    CLSCTX_LOCAL_SERVER = 0x4,
    CLSCTX_INPROC_SERVER16 = 0x8,
    CLSCTX_REMOTE_SERVER = 0x10
} CLSCTX;
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

STDAPI CoInitialize(LPVOID pvReserved);
STDAPI CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
STDAPI_(void) CoUninitialize();
STDAPI OleInitialize(LPVOID pvReserved);
STDAPI_(void) OleUninitialize();

// Creation by class id: REGDB_E_CLASSNOTREG for a class the registry does not know,
// CLASS_E_NOAGGREGATION when an outer object is given, E_NOINTERFACE when the new object does
// not offer riid (the object is then released again).
STDAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv);
STDAPI CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID pvReserved, REFIID riid, LPVOID* ppv);

struct IBindCtx;
typedef IBindCtx* LPBINDCTX;

struct IRunnableObject : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetRunningClass(LPCLSID lpClsid) = 0;
    virtual HRESULT STDMETHODCALLTYPE Run(LPBINDCTX pbc) = 0;
    virtual BOOL STDMETHODCALLTYPE IsRunning() = 0;
    virtual HRESULT STDMETHODCALLTYPE LockRunning(BOOL fLock, BOOL fLastUnlockCloses) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetContainedObject(BOOL fContained) = 0;

protected:
    ~IRunnableObject() = default;
};
typedef IRunnableObject* LPRUNNABLEOBJECT;
KR_DEFINE_IID(IRunnableObject, "00000126-0000-0000-C000-000000000046");
EXTERN_C const IID IID_IRunnableObject;

// Puts an object into its running state: IRunnableObject::Run when the object offers it, else S_OK.
STDAPI OleRun(LPUNKNOWN pUnknown);

STDAPI_(LPVOID) CoTaskMemAlloc(SIZE_T cb);
STDAPI_(LPVOID) CoTaskMemRealloc(LPVOID pv, SIZE_T cb);
STDAPI_(void) CoTaskMemFree(LPVOID pv);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", hex digits in either case when read, upper case when
// written. CLSIDFromString also takes a registered ProgID (CO_E_CLASSSTRING otherwise).
STDAPI CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid);
STDAPI IIDFromString(LPCOLESTR lpsz, LPIID lpiid);
STDAPI CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid);
STDAPI_(int)
StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax);  // characters written with the 0; 0 if too small
STDAPI StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz);  // CoTaskMemFree the result
STDAPI StringFromIID(REFIID rclsid, LPOLESTR* lplpsz);
STDAPI CoCreateGuid(GUID* pguid);
