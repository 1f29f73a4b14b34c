/*
 * Offers the report templates of the chosen kind as a list with check boxes, of which one must be
 * checked to go on. The list is filled on activation and not at creation, because the kind can
 * change whenever the user goes back. The click handler keeps the checks exclusive, and Next
 * verifies this and stores the file name in the sheet, where the output page takes the extension
 * from.
 */
#include "BOMTypeSelTemplatePage.h"

#include <RuntimeAccess.h>
#include <afxfilefind.h>

#include "BOMOutputSheet.h"
#include "frame/ModalEntry.h"
#include "frame/PlatformError.h"
#include "frame/ResourceHandleSwitch.h"
#include "resource.h"

IMPLEMENT_DYNCREATE(CBOMTypeSelTemplatePage, CBCGPPropertyPage)

BEGIN_MESSAGE_MAP(CBOMTypeSelTemplatePage, CBCGPPropertyPage)
ON_NOTIFY(NM_CLICK, IDC_BOM_TEMPLATE_LIST, &CBOMTypeSelTemplatePage::OnNMClickTemplateList)
END_MESSAGE_MAP()

CBOMTypeSelTemplatePage::CBOMTypeSelTemplatePage()
    : CBCGPPropertyPage(IDD_BOM_SEL_TEMPLATE), m_nListedType(-1) {}

CBOMTypeSelTemplatePage::~CBOMTypeSelTemplatePage() = default;

INT_PTR CBOMTypeSelTemplatePage::DoModal() { return CModalEntry::DoModalPlain(*this); }

void CBOMTypeSelTemplatePage::DoDataExchange(CDataExchange* pDX) {
    CBCGPPropertyPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_BOM_TEMPLATE_LIST, m_listTemplate);
}

BOOL CBOMTypeSelTemplatePage::OnInitDialog() {
    CBCGPPropertyPage::OnInitDialog();
    EnableVisualManagerStyle(TRUE);
    // The mask of 0 makes the call replace all extended styles with these two.
    m_listTemplate.SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    CRect rcClient;
    m_listTemplate.GetClientRect(&rcClient);
    m_listTemplate.InsertColumn(0, L"", LVCFMT_CENTER, rcClient.Width());
    return TRUE;
}

BOOL CBOMTypeSelTemplatePage::OnSetActive() {
    if (CWnd* pParent = GetParent()) pParent->PostMessage(PSM_SETWIZBUTTONS, 0, PSWIZB_BACK | PSWIZB_NEXT);
    CBOMOutputSheet* pSheet = DYNAMIC_DOWNCAST(CBOMOutputSheet, GetParent());
    if (!pSheet) return FALSE;
    int nType = pSheet->m_TypeOptionPage.m_nType;
    // With the kind unchanged the list is kept, and with it the user's check mark. The value -1
    // means that nothing has been listed yet.
    if (m_nListedType != -1 && m_nListedType == nType) return CBCGPPropertyPage::OnSetActive();
    m_nListedType = nType;
    HRESULT hr = FillTemplateList(nType);
    if (FAILED(hr)) {
        ShowPlatformError(hr, L"BOMTypeSelTemplatePage", 99, MB_ICONINFORMATION);
        return FALSE;
    }
    return CBCGPPropertyPage::OnSetActive();
}

// Lists the templates of the kind, the last found first, and checks the sheet's template.
HRESULT CBOMTypeSelTemplatePage::FillTemplateList(int nType) {
    // Refilling drops the old check marks, so the sheet's template is looked up again below. If no
    // file has its exact name, no row is checked and the user has to pick one.
    m_listTemplate.DeleteAllItems();
    CString strFolder;
    HRESULT hr = CSystemPathHelper::GetApplicationUserDataPath(L"", strFolder);
    if (FAILED(hr)) return hr;
    CBOMOutputSheet* pSheet = DYNAMIC_DOWNCAST(CBOMOutputSheet, GetParent());
    CString strSearch = strFolder + L"\\template\\reports\\";
    strSearch += (nType == BOM_OUTPUT_EXCEL || nType == BOM_OUTPUT_WPS) ? L"XLS\\*.xls" : L"XLS\\*.xml";
    CFileFind finder;
    BOOL bMore = finder.FindFile(strSearch);
    while (bMore) {
        // CFileFind needs this call before the first file can be read, and it answers FALSE
        // already for the last one. That file is therefore still handled before the loop ends;
        // with no match at all the list stays empty, which is not an error.
        bMore = finder.FindNextFile();
        if (finder.IsDots() || finder.IsDirectory()) continue;
        CString strPath = finder.GetFilePath();
        CString strName = strPath.Mid(strPath.ReverseFind(L'\\') + 1);
        int nRow = m_listTemplate.InsertItem(0, strName);
        if (pSheet && strName == pSheet->m_strTemplateFile) m_listTemplate.SetCheck(nRow, TRUE);
    }
    finder.Close();
    return S_OK;
}

void CBOMTypeSelTemplatePage::OnNMClickTemplateList(NMHDR* pNMHDR, LRESULT* pResult) {
    // Where the click landed, in the list's client coordinates.
    CPoint ptHit = reinterpret_cast<NMITEMACTIVATE*>(pNMHDR)->ptAction;
    UINT nFlags = 0;
    int nHit = m_listTemplate.HitTest(ptHit, &nFlags);
    *pResult = 0;
    if (nHit < 0) return;
    int nCount = m_listTemplate.GetItemCount();
    // A click on the text or elsewhere in the row does not touch the check box by itself, so the
    // code toggles it. Clicking the checked row again leaves nothing checked.
    if (nFlags == LVHT_ONITEM || ((nFlags & LVHT_ONITEMLABEL) && !(nFlags & LVHT_ONITEMSTATEICON))) {
        for (int i = 0; i < nCount; ++i)
            if (i != nHit) m_listTemplate.SetCheck(i, FALSE);
        m_listTemplate.SetCheck(nHit, !m_listTemplate.GetCheck(nHit));
    } else if (nFlags & LVHT_ONITEMSTATEICON) {
        // On the check box the control does the toggling; doing it here as well would undo it.
        // Only the other rows are cleared and the row is selected.
        for (int i = 0; i < nCount; ++i)
            if (i != nHit) m_listTemplate.SetCheck(i, FALSE);
        m_listTemplate.SetItemState(nHit, LVIS_SELECTED, LVIS_SELECTED);
    }
}

LRESULT CBOMTypeSelTemplatePage::OnWizardNext() {
    // Counted anew because the space key can check rows without passing through the click handler.
    int nChecked = 0, nLast = -1;
    int nCount = m_listTemplate.GetItemCount();
    for (int i = 0; i < nCount; ++i) {
        if (m_listTemplate.GetCheck(i)) {
            ++nChecked;
            nLast = i;
        }
    }
    if (nChecked != 1) {
        CResourceHandleSwitch resourceSwitch;
        QELUIMsgBox(IDS_BOM_SELECT_TEMPLATE, MB_ICONWARNING);
        // The value -1 keeps the wizard on this page.
        return -1;
    }
    // Stored already on Next, since the output page derives the report's extension from it:
    // "list.xls" leads to an "xls" report.
    m_strTemplate = m_listTemplate.GetItemText(nLast, 0);
    if (CBOMOutputSheet* pSheet = DYNAMIC_DOWNCAST(CBOMOutputSheet, GetParent()))
        pSheet->m_strTemplateFile = m_strTemplate;
    return CBCGPPropertyPage::OnWizardNext();
}
