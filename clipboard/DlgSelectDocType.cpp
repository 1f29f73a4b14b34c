#include "DlgSelectDocType.h"

#include "resource.h"

IMPLEMENT_DYNAMIC(CDlgSelectDocType, CDialog)

BEGIN_MESSAGE_MAP(CDlgSelectDocType, CDialog)
ON_BN_CLICKED(IDOK, &CDlgSelectDocType::OnBnClickedOk)
END_MESSAGE_MAP()

CDlgSelectDocType::CDlgSelectDocType(const std::list<std::pair<CString, CString>>& lstDocType)
    : CDialog(IDD_SELECT_DOC_TYPE, NULL), m_lstDocType(lstDocType), m_nRadioId(1000) {}

CDlgSelectDocType::~CDlgSelectDocType() {
    for (CButton* pButton : m_vecRadio) delete pButton;
}

void CDlgSelectDocType::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_DOC_TYPE_GROUP, m_btnGroup);
}

BOOL CDlgSelectDocType::OnInitDialog() {
    CDialog::OnInitDialog();
    CFont* pFont = GetFont();
    int i = 0;
    for (const auto& docType : m_lstDocType) {
        const int nTop = 30 + 30 * i;
        CRect rect(20, nTop, 120, nTop + 20);
        auto* pButton = new CButton;
        pButton->Create(docType.second, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, rect, &m_btnGroup,
                        1024 + m_nRadioId);
        ++m_nRadioId;
        pButton->SetFont(pFont, TRUE);
        m_vecRadio.push_back(pButton);
        ++i;
    }
    if (!m_vecRadio.empty()) m_vecRadio.front()->SetCheck(BST_CHECKED);
    return TRUE;
}

void CDlgSelectDocType::OnBnClickedOk() {
    // The button stands for the type at its own position: two types may share a display name (or
    // show an empty one when it could not be read), and the user means the one pressed.
    auto itType = m_lstDocType.begin();
    for (CButton* pButton : m_vecRadio) {
        if (itType == m_lstDocType.end()) break;
        if (pButton->GetCheck() != 0) m_strSelType = itType->first;
        ++itType;
    }
    CDialog::OnOK();
}
