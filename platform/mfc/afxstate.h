// MFC's module state, resource handles and the chain of extension libraries.
//
// There is one module state in the process: extension libraries share the application's, so
// AfxGetModuleState() and AfxGetStaticModuleState() give the same object. Resources are found
// along MFC's search order: the current resource handle, then the extension libraries of the
// chain (the last loaded first), then the application itself.
#pragma once

#include <windef.h>

#ifndef AFXAPI
#define AFXAPI
#endif

class CWinApp;
class CDynLinkLibrary;

struct AFX_MODULE_STATE {
    CWinApp* m_pCurrentWinApp;           // the application object (set by CWinApp)
    HINSTANCE m_hCurrentInstanceHandle;  // the application's instance
    HINSTANCE m_hCurrentResourceHandle;  // where dialogs and strings are looked for first
    LPCTSTR m_lpszCurrentAppName;
    BYTE m_bDLL;
    BYTE m_bSystem;
    CDynLinkLibrary* m_libraryList;  // the chain: first entry, linked by m_pNextDLL
};

AFX_MODULE_STATE* AFXAPI AfxGetModuleState();
AFX_MODULE_STATE* AFXAPI AfxGetStaticModuleState();
AFX_MODULE_STATE* AFXAPI AfxGetAppModuleState();

// Switching module states is a no-op here (there is one), but code written for MFC's regular
// libraries keeps its AFX_MANAGE_STATE lines.
struct AFX_MAINTAIN_STATE2 {
    explicit AFX_MAINTAIN_STATE2(AFX_MODULE_STATE*) {}
};
#ifndef AFX_MANAGE_STATE
#define AFX_MANAGE_STATE(p) AFX_MAINTAIN_STATE2 _ctlState(p)
#endif

HINSTANCE AFXAPI AfxGetInstanceHandle();
HINSTANCE AFXAPI AfxGetResourceHandle();
void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource);
LPCTSTR AFXAPI AfxGetAppName();

// The binary that holds a resource, along the search order above; when none holds it, the
// current resource handle (so that the caller's own lookup fails there, as in MFC).
HINSTANCE AFXAPI AfxFindResourceHandle(LPCTSTR lpszName, LPCTSTR lpszType);
HINSTANCE AFXAPI AfxFindStringResourceHandle(UINT nID);
// LoadString from the binary AfxFindStringResourceHandle names; the number of characters copied.
int AFXAPI AfxLoadString(UINT nIDS, LPTSTR lpszBuf, UINT nMaxBuf = 256);

// The static record of an extension library, filled by AfxInitExtensionModule in its DllMain.
struct AFX_EXTENSION_MODULE {
    BOOL bInitialized;
    HMODULE hModule;
    HMODULE hResource;
    void* pFirstSharedClass;
    void* pFirstSharedFactory;
};

// Fills the record with the library's handle (its own resource handle too) and returns TRUE; FALSE
// for a NULL handle. A second call on an initialised record changes nothing and returns TRUE.
BOOL AFXAPI AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE hModule);
// Removes from the chain, and deletes, the entries of the library (with bAll, every entry).
void AFXAPI AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL bAll = FALSE);

// An entry of the chain. Made with new; the chain owns it from then on, and deleting it takes it
// out of the chain.
class CDynLinkLibrary {
public:
    explicit CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL bSystem = FALSE);
    CDynLinkLibrary(HINSTANCE hModule, HINSTANCE hResource);
    virtual ~CDynLinkLibrary();
    CDynLinkLibrary(const CDynLinkLibrary&) = delete;
    CDynLinkLibrary& operator=(const CDynLinkLibrary&) = delete;

    HMODULE m_hModule;
    HMODULE m_hResource;  // searched for resources unless m_bSystem
    BOOL m_bSystem;       // a library of the framework itself: not searched for the module's resources
    CDynLinkLibrary* m_pNextDLL;
};
