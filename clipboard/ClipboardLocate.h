// Shows the client the object that waits on the global clipboard: the main window comes to the
// front, maximised, and its tree bar locates the first object.
#pragma once

#include <windows.h>

class CClipboardLocate {
public:
    static HRESULT LocateObjectFromGlobalClipboard();
};
