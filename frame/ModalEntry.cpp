/*
 * Runs the base class's own modal loop under a scoped resource switch; the qualified call keeps a
 * derived DoModal that forwards here from being re-entered.
 */
#include "ModalEntry.h"

#include "ResourceHandleSwitch.h"

INT_PTR CModalEntry::DoModalPlain(CDialog& dlg) {
    CResourceHandleSwitch resourceSwitch;
    return dlg.CDialog::DoModal();
}

INT_PTR CModalEntry::DoModalKit(CBCGPDialog& dlg) {
    CResourceHandleSwitch resourceSwitch;
    return dlg.CBCGPDialog::DoModal();
}
