/*
 * Lets the user pick the output kind. The page takes the remembered kind from the sheet when its
 * window is created and keeps the choice in its own member; the template and output pages read it
 * there, and the sheet's option changes only on Finish.
 */
#include "BOMTypeOptionPage.h"

#include <DialogFrame.h>

#include "BOMOutputSheet.h"
#include "frame/ModalEntry.h"
#include "resource.h"

IMPLEMENT_DYNCREATE(CBOMTypeOptionPage, CBCGPPropertyPage)

BEGIN_MESSAGE_MAP(CBOMTypeOptionPage, CBCGPPropertyPage)
END_MESSAGE_MAP()

CBOMTypeOptionPage::CBOMTypeOptionPage()
    : CBCGPPropertyPage(IDD_BOM_TYPE_OPTION), m_nType(BOM_OUTPUT_EXCEL) {}

CBOMTypeOptionPage::~CBOMTypeOptionPage() = default;

INT_PTR CBOMTypeOptionPage::DoModal() { return CModalEntry::DoModalPlain(*this); }

void CBOMTypeOptionPage::DoDataExchange(CDataExchange* pDX) {
    CBCGPPropertyPage::DoDataExchange(pDX);
    // The radio buttons map to 0, 1, 2 in their group order, which must match the BOM_OUTPUT_
    // values.
    DDX_Radio(pDX, IDC_BOM_TYPE_EXCEL, m_nType);
}

BOOL CBOMTypeOptionPage::OnInitDialog() {
    CBCGPPropertyPage::OnInitDialog();
    EnableVisualManagerStyle(TRUE);

    // Without an icon the page only looks plainer: the remembered kind is still shown, and XML
    // still cannot be chosen where the report does not offer it.
    CString strIcon;
    if (SUCCEEDED(CQELUICfgPathHelper::GetApplicationIcon(strIcon))) {
        if (m_hIcon) ::DestroyIcon(m_hIcon);
        m_hIcon = static_cast<HICON>(::LoadImageW(NULL, strIcon, IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
        if (m_hIcon) SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    }

    // Runs once per page window, so coming back to the page later keeps what the user picked.
    CBOMOutputSheet* pSheet = DYNAMIC_DOWNCAST(CBOMOutputSheet, GetParent());
    if (pSheet) {
        m_nType = pSheet->m_nOption;
        if (pSheet->m_bDisableXml) {
            if (CWnd* pXml = GetDlgItem(IDC_BOM_TYPE_XML)) pXml->EnableWindow(FALSE);
            // Keeps a remembered XML choice from staying checked on the disabled button.
            m_nType = BOM_OUTPUT_EXCEL;
        }
    }
    UpdateData(FALSE);
    return TRUE;
}

BOOL CBOMTypeOptionPage::OnSetActive() {
    CBOMOutputSheet* pSheet = DYNAMIC_DOWNCAST(CBOMOutputSheet, GetParent());
    // Back makes sense only when the condition page stands before this one.
    LPARAM nButtons = (pSheet && pSheet->m_bWithCondition) ? (PSWIZB_BACK | PSWIZB_NEXT) : PSWIZB_NEXT;
    if (CWnd* pParent = GetParent()) pParent->PostMessage(PSM_SETWIZBUTTONS, 0, nButtons);
    return CBCGPPropertyPage::OnSetActive();
}

LRESULT CBOMTypeOptionPage::OnWizardNext() {
    // Moves the checked button into m_nType before the next page is activated, since that page
    // reads the member and not the control.
    UpdateData(TRUE);
    return CBCGPPropertyPage::OnWizardNext();
}
