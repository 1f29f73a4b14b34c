/*
 * Registers the library with MFC when it is loaded, then sets up its log, and ends the
 * registration on unload. Thread notifications just succeed.
 */
#include "KrToolsDll.h"

AFX_EXTENSION_MODULE KrToolsDLL = {};

CLog g_log;

extern "C" KR_EXPORT BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID lpReserved) {
    UNREFERENCED_PARAMETER(lpReserved);
    switch (dwReason) {
    case DLL_PROCESS_ATTACH: {
        // FALSE makes the load itself fail, before the log is set up.
        if (!AfxInitExtensionModule(KrToolsDLL, hInstance)) return FALSE;
        // MFC's chain of extension libraries owns this object from here on.
        new CDynLinkLibrary(KrToolsDLL, FALSE);
        CLogHelper logHelper;
        logHelper.InitQELCommonLog(&g_log, hInstance, nullptr, 1);
        return TRUE;
    }
    case DLL_PROCESS_DETACH:
        AfxTermExtensionModule(KrToolsDLL, FALSE);
        return TRUE;
    default:
        return TRUE;
    }
}
