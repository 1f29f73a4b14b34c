// The bill-of-materials report behaviours.
#pragma once

#include <windows.h>

class AFX_EXT_CLASS CBomExport {
public:
    CBomExport();
    ~CBomExport();
};
