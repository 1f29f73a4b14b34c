// The one MFC module state of the process and the handles it keeps.
#include <afxstate.h>

#include "host/mfc/Mfc.h"
#include "host/win/resources/ResourceTable.h"

// Holds the single state record behind the Afx accessors, built on the first call and shared by
// all callers. Both handles start as the main program's instance. KrSetApplicationInstance
// replaces the two together, while AfxSetResourceHandle moves only the one for resources.
AFX_MODULE_STATE* AFXAPI AfxGetModuleState() {
    static AFX_MODULE_STATE state = [] {
        AFX_MODULE_STATE s{};
        s.m_hCurrentInstanceHandle = KrMainProgramInstance();
        s.m_hCurrentResourceHandle = s.m_hCurrentInstanceHandle;
        return s;
    }();
    return &state;
}

// Extension libraries share the application's state; there is no other.
AFX_MODULE_STATE* AFXAPI AfxGetStaticModuleState() { return AfxGetModuleState(); }

AFX_MODULE_STATE* AFXAPI AfxGetAppModuleState() { return AfxGetModuleState(); }

HINSTANCE AFXAPI AfxGetInstanceHandle() { return AfxGetModuleState()->m_hCurrentInstanceHandle; }

HINSTANCE AFXAPI AfxGetResourceHandle() { return AfxGetModuleState()->m_hCurrentResourceHandle; }

// The old handle is not returned: a caller that wants to restore it must read AfxGetResourceHandle
// first.
void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource) {
    AfxGetModuleState()->m_hCurrentResourceHandle = hInstResource;
}

LPCTSTR AFXAPI AfxGetAppName() { return AfxGetModuleState()->m_lpszCurrentAppName; }

void KrSetApplicationInstance(HINSTANCE hInstance) {
    AFX_MODULE_STATE* state = AfxGetModuleState();
    state->m_hCurrentInstanceHandle = hInstance;
    // This also overrides a handle set earlier with AfxSetResourceHandle, so call it before
    // choosing another resource module.
    state->m_hCurrentResourceHandle = hInstance;
}
