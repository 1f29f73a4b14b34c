// The structure clipboard's behaviours: copy, cut, reference and paste of tree nodes and list items.
#pragma once

#include <windows.h>

class AFX_EXT_CLASS CClipboardExport {
public:
    CClipboardExport();
    ~CClipboardExport();
};
