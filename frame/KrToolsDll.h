// The module's registration with MFC and its log.
#pragma once

#include <afxdllx.h>
#include <LogSink.h>

// Filled by AfxInitExtensionModule at load; its hModule is the module's own resource handle.
extern AFX_EXTENSION_MODULE KrToolsDLL;

// The module's log; every failed step writes one line to it.
extern CLog g_log;

extern "C" KR_EXPORT BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID lpReserved);
