// Client and test access to MFC's module state and its chain of extension libraries.
#pragma once

#include <vector>

#include <afxstate.h>

// The application's instance: becomes the module state's instance handle and current resource
// handle. The client and tests call it at start; until then both are the main program's.
void KrSetApplicationInstance(HINSTANCE hInstance);

// The chain of extension libraries in search order (the last one loaded first).
std::vector<CDynLinkLibrary*> KrExtensionChain();

// A check AfxInitExtensionModule makes first: when it answers true the call fails (returns FALSE
// and leaves the record as it was). Tests set it (host/testing/MfcFailures.h); nullptr: none.
using KrExtensionInitCheck = bool (*)();
void KrSetExtensionInitCheck(KrExtensionInitCheck check);
