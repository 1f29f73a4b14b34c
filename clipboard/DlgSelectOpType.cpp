/*
 * Lets the user choose one of three operations and leaves the choice in m_nOperateType. The caller
 * sets the enable flags before DoModal, because OnInitDialog reads them once.
 */
#include "DlgSelectOpType.h"

#include "frame/ModalEntry.h"
#include "resource.h"

BEGIN_MESSAGE_MAP(CDlgSelectOpType, CBCGPDialog)
END_MESSAGE_MAP()

CDlgSelectOpType::CDlgSelectOpType()
    : CBCGPDialog(IDD_SELECT_OP_TYPE, NULL),
      m_nOperateType(0),
      m_bEnableReference(1),
      m_bEnableCopy(1),
      m_bEnableCut(1) {}

CDlgSelectOpType::~CDlgSelectOpType() {}

INT_PTR CDlgSelectOpType::DoModal() { return CModalEntry::DoModalKit(*this); }

BOOL CDlgSelectOpType::OnInitDialog() {
    CBCGPDialog::OnInitDialog();
    EnableVisualManagerStyle(TRUE, FALSE, NULL);
    CheckDlgButton(IDC_OP_CUT, BST_CHECKED);
    if (CWnd* pCopy = GetDlgItem(IDC_OP_COPY)) pCopy->EnableWindow(m_bEnableCopy);
    if (CWnd* pCut = GetDlgItem(IDC_OP_CUT)) pCut->EnableWindow(m_bEnableCut);
    if (CWnd* pReference = GetDlgItem(IDC_OP_REFERENCE)) pReference->EnableWindow(m_bEnableReference);
    return TRUE;
}

// The choice is stored before the base class closes the dialog. Cancel skips this and leaves the
// initial 0, which also means cut, so the caller checks DoModal's result first.
void CDlgSelectOpType::OnOK() {
    UpdateData(TRUE);
    if (IsDlgButtonChecked(IDC_OP_CUT))
        m_nOperateType = 0;
    else if (IsDlgButtonChecked(IDC_OP_COPY))
        m_nOperateType = 1;
    else if (IsDlgButtonChecked(IDC_OP_REFERENCE))
        m_nOperateType = 2;
    CBCGPDialog::OnOK();
}
