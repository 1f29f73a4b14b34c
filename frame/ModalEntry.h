// The two modal entries that the module's dialogs share as their DoModal: the module's resource
// handle is current for the whole modal loop, and the caller's is restored on every way out.
#pragma once

#include <afxwin.h>
#include <BCGCBProInc.h>

class CModalEntry {
public:
    // For the dialogs and property pages derived from MFC's CDialog.
    static INT_PTR DoModalPlain(CDialog& dlg);
    // For the dialogs derived from the control kit's CBCGPDialog.
    static INT_PTR DoModalKit(CBCGPDialog& dlg);
};
