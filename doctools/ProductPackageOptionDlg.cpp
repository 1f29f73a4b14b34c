/*
 * Lets the user pick a package folder and three packing options. Values travel between the
 * controls and the members through DoDataExchange, so the handlers call UpdateData before they
 * read a member and after they change one. A folder picked by browsing or created on OK goes into
 * a static member, and the next dialog of the process starts from it.
 */
#include "ProductPackageOptionDlg.h"

#include <FileSystemAid.h>
#include <shlobj.h>

#include "frame/ModalEntry.h"
#include "resource.h"

CString CProductPackageOptionDlg::m_strPrevPath;

IMPLEMENT_DYNAMIC(CProductPackageOptionDlg, CBCGPDialog)

BEGIN_MESSAGE_MAP(CProductPackageOptionDlg, CBCGPDialog)
ON_BN_CLICKED(IDC_PACKAGE_BROWSE, &CProductPackageOptionDlg::OnBnClickedButtonPackagePath)
END_MESSAGE_MAP()

CProductPackageOptionDlg::CProductPackageOptionDlg(CWnd* pParent)
    : CBCGPDialog(IDD_PRODUCT_PACKAGE_OPTION, pParent),
      m_bOptionEnabled(TRUE),
      m_bOnlyCurrentRevision(TRUE),
      m_bPackObjectState(TRUE),
      m_bPackObjectManager(TRUE) {}

CProductPackageOptionDlg::~CProductPackageOptionDlg() = default;

INT_PTR CProductPackageOptionDlg::DoModal() { return CModalEntry::DoModalKit(*this); }

void CProductPackageOptionDlg::DoDataExchange(CDataExchange* pDX) {
    CBCGPDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_PACKAGE_PATH, m_strPath);
    DDX_Check(pDX, IDC_PACKAGE_ONLY_CURRENT, m_bOnlyCurrentRevision);
    DDX_Check(pDX, IDC_PACKAGE_OBJECT_STATE, m_bPackObjectState);
    DDX_Check(pDX, IDC_PACKAGE_OBJECT_MANAGER, m_bPackObjectManager);
}

BOOL CProductPackageOptionDlg::OnInitDialog() {
    CBCGPDialog::OnInitDialog();
    EnableVisualManagerStyle(TRUE, FALSE, NULL);
    if (!m_bOptionEnabled) {
        const int ids[] = {IDC_PACKAGE_ONLY_CURRENT, IDC_PACKAGE_OBJECT_STATE, IDC_PACKAGE_OBJECT_MANAGER};
        for (int id : ids)
            if (CWnd* pItem = GetDlgItem(id)) pItem->EnableWindow(FALSE);
    }
    // The first dialog of the process falls back to the user's documents folder; if that lookup
    // fails, the path stays empty.
    if (m_strPrevPath.IsEmpty()) {
        wchar_t szPath[MAX_PATH] = {0};
        if (SHGetSpecialFolderPathW(NULL, szPath, CSIDL_PERSONAL, FALSE)) m_strPrevPath = szPath;
    }
    // Replaces whatever the caller put into m_strPath.
    m_strPath = m_strPrevPath;
    UpdateData(FALSE);
    return TRUE;
}

void CProductPackageOptionDlg::OnBnClickedButtonPackagePath() {
    CDirDialog dlg;
    if (!m_strPrevPath.IsEmpty()) dlg.m_strInitDir = m_strPrevPath;
    if (dlg.DoBrowse(this) != 1) return;
    // UpdateData(FALSE) below writes every member back, so check boxes the user has changed must
    // be read first or they would jump back.
    UpdateData(TRUE);
    m_strPath = dlg.GetPathname();
    UpdateData(FALSE);
    m_strPrevPath = m_strPath;
}

void CProductPackageOptionDlg::OnOK() {
    UpdateData(TRUE);
    if (CFileHelper::IsDirectoryOrFile(m_strPath) == 1) {
        CBCGPDialog::OnOK();
        return;
    }
    // A folder that is not there yet is made; one that cannot be made keeps the dialog open.
    if (!CFileHelper::CreateFolder(m_strPath, 0, 1)) return;
    m_strPrevPath = m_strPath;
    CBCGPDialog::OnOK();
}
