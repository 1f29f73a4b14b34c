/*
 * Swaps the handle in MFC's current module state. The destructor looks that state up again, so
 * both ends must run under the same one.
 */
#include "ResourceHandleSwitch.h"

#include "KrToolsDll.h"

CResourceHandleSwitch::CResourceHandleSwitch() {
    AFX_MODULE_STATE* pState = AfxGetModuleState();
    m_hSaved = pState->m_hCurrentResourceHandle;
    pState->m_hCurrentResourceHandle = KrToolsDLL.hModule;
}

CResourceHandleSwitch::~CResourceHandleSwitch() { AfxGetModuleState()->m_hCurrentResourceHandle = m_hSaved; }
