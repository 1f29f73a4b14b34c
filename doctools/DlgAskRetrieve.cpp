/*
 * Shows a yes/no question and keeps the answer in m_bRetrieve and the check box in m_bApplyAll, to
 * be read once DoModal returns.
 */
#include "DlgAskRetrieve.h"

#include "frame/ModalEntry.h"
#include "resource.h"

IMPLEMENT_DYNAMIC(CDlgAskRetrieve, CBCGPDialog)

BEGIN_MESSAGE_MAP(CDlgAskRetrieve, CBCGPDialog)
ON_BN_CLICKED(IDYES, &CDlgAskRetrieve::OnBnClickedYes)
ON_BN_CLICKED(IDNO, &CDlgAskRetrieve::OnBnClickedNo)
END_MESSAGE_MAP()

CDlgAskRetrieve::CDlgAskRetrieve() : CBCGPDialog(IDD_ASK_RETRIEVE, NULL), m_bApplyAll(0), m_bRetrieve(0) {}

CDlgAskRetrieve::~CDlgAskRetrieve() {}

INT_PTR CDlgAskRetrieve::DoModal() { return CModalEntry::DoModalKit(*this); }

void CDlgAskRetrieve::DoDataExchange(CDataExchange* pDX) {
    CBCGPDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_ASK_RETRIEVE_APPLY_ALL, m_bApplyAll);
    DDX_Text(pDX, IDC_ASK_RETRIEVE_MESSAGE, m_strMessage);
}

// Both buttons close through OnOK, so the return value of DoModal does not tell yes from no;
// m_bRetrieve does.
void CDlgAskRetrieve::OnBnClickedYes() {
    UpdateData(TRUE);
    m_bRetrieve = 1;
    CBCGPDialog::OnOK();
}

void CDlgAskRetrieve::OnBnClickedNo() {
    UpdateData(TRUE);
    m_bRetrieve = 0;
    CBCGPDialog::OnOK();
}
