// Makes MFC take dialogs and strings from this module for the guard's lifetime, and puts back the
// resource handle it found when it ends, so guards nest.
#pragma once

#include <afxwin.h>

class CResourceHandleSwitch {
public:
    CResourceHandleSwitch();
    ~CResourceHandleSwitch();
    CResourceHandleSwitch(const CResourceHandleSwitch&) = delete;
    CResourceHandleSwitch& operator=(const CResourceHandleSwitch&) = delete;

private:
    HINSTANCE m_hSaved;
};
