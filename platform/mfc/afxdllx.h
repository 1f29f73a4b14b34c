// What an MFC extension library includes for its DllMain: the module state, AFX_EXTENSION_MODULE,
// AfxInitExtensionModule and CDynLinkLibrary.
#pragma once

#include <afxwin.h>
#include <afxstate.h>
