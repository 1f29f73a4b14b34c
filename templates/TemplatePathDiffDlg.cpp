/*
 * Fills two lists, one with the names of a store folder and one with those of a local folder, and
 * lines them up so that one row number means the same name in both. InitServerList and
 * InitLocalList must both run before CompareList, which adds blank placeholder rows and then
 * compares file CRCs by row number. Marks and colours are kept by row number in the list controls,
 * so OnCompare clears them together with the rows before it runs the same three steps again. The
 * toolbar commands all go through TransferRows, which reads names and kinds back from the rows and
 * skips the placeholders.
 */
#include "TemplatePathDiffDlg.h"

#include <Crc32Aid.h>
#include <ObjectModelAccess.h>
#include <RuntimeAccess.h>
#include <UiObjectAccess.h>
#include <afxfilefind.h>
#include <atlbase.h>

#include <algorithm>
#include <iterator>
#include <list>

#include "DalTemplateQuarnMgr.h"
#include "frame/KrToolsDll.h"
#include "frame/ModalEntry.h"
#include "frame/PlatformError.h"
#include "resource.h"

#ifndef E_PLM_NO_RIGHT
#define E_PLM_NO_RIGHT ((HRESULT)0x83060400)
#endif

namespace {

const wchar_t* const kSource = L"TemplatePathDiffDlg";

// Item data of the rows.
const DWORD_PTR kRowPlaceholder = 0;
// The kind travels as the row's item data: InsertRow stores it and TransferRows reads it back to
// choose between a folder and a file transfer.
const DWORD_PTR kRowFile = 1;
const DWORD_PTR kRowFolder = 2;

// Images of bitmap 4052.
const int kImageFile = 0;
const int kImageFolder = 1;

// The store has no CRC for the name (a folder, or a name it does not hold).
const HRESULT kNoStoreCrc = static_cast<HRESULT>(0x83050004);
// The local file's CRC could not be computed.
const DWORD kLocalCrcFailed = 23;

// One line of the lists, as the other list is scrolled by.
const int kLinePixels = 17;

// Colours for a pair of files whose CRCs differ. Rows that stand opposite a placeholder are marked
// but get no colour.
const COLORREF kServerDiffColor = RGB(255, 0, 0);
const COLORREF kLocalDiffColor = RGB(0, 0, 255);

// Returns the row the control chose, or -1 on failure. The index passed in is merely the end of
// the list; a list that sorts by name places the row itself. The const_cast is needed because
// LVITEM's text pointer is not const, although an insertion just reads it.
int InsertRow(CListCtrl& list, const CString& strName, DWORD_PTR dwKind) {
    LVITEM item = {};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    item.iItem = list.GetItemCount();
    item.pszText = const_cast<LPWSTR>(strName.GetString());
    item.iImage = dwKind == kRowFolder ? kImageFolder : kImageFile;
    item.lParam = static_cast<LPARAM>(dwKind);
    return list.InsertItem(&item);
}

// Searches from the first row (start index -1) for a row whose whole text matches, and returns -1
// if there is none. LVFI_PARTIAL is not set, so "A" does not find "AB".
int FindRow(const CListCtrl& list, const CString& strName) {
    LVFINDINFO find = {};
    find.flags = LVFI_STRING;
    find.psz = strName.GetString();
    return list.FindItem(&find, -1);
}

// One row number serves both lists, so it has to be the row's number after all placeholders are
// in.
void Mark(CListCtrlBcgEx& first, CListCtrlBcgEx& second, int nRow) {
    first.m_lstMarkRow.AddTail(nRow);
    second.m_lstMarkRow.AddTail(nRow);
}

}  // namespace

BEGIN_MESSAGE_MAP(CTemplatePathDiffDlg, CBCGPDialog)
ON_COMMAND(ID_TPD_DOWNLOAD, &CTemplatePathDiffDlg::OnDownloadSelected)
ON_UPDATE_COMMAND_UI(ID_TPD_DOWNLOAD, &CTemplatePathDiffDlg::OnUpdateDownloadSelected)
ON_COMMAND(ID_TPD_UPLOAD, &CTemplatePathDiffDlg::OnUploadSelected)
ON_UPDATE_COMMAND_UI(ID_TPD_UPLOAD, &CTemplatePathDiffDlg::OnUpdateUploadSelected)
ON_COMMAND(ID_TPD_DOWNLOAD_ALL, &CTemplatePathDiffDlg::OnDownloadAll)
ON_COMMAND(ID_TPD_UPLOAD_ALL, &CTemplatePathDiffDlg::OnUploadAll)
ON_COMMAND(ID_TPD_COMPARE, &CTemplatePathDiffDlg::OnCompare)
ON_MESSAGE(WM_LIST_SCROLLED, &CTemplatePathDiffDlg::OnListScroll)
END_MESSAGE_MAP()

CTemplatePathDiffDlg::CTemplatePathDiffDlg()
    : CBCGPDialog(IDD_TEMPLATE_PATH_DIFF, NULL), m_bUploaded(FALSE) {}

CTemplatePathDiffDlg::~CTemplatePathDiffDlg() {}

INT_PTR CTemplatePathDiffDlg::DoModal() { return CModalEntry::DoModalKit(*this); }

void CTemplatePathDiffDlg::DoDataExchange(CDataExchange* pDX) {
    CBCGPDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TPD_PROGRESS, m_ctrlProgress);
    DDX_Control(pDX, IDC_TPD_SERVER_LIST, m_listServer);
    DDX_Control(pDX, IDC_TPD_LOCAL_LIST, m_listLocal);
}

BOOL CTemplatePathDiffDlg::OnInitDialog() {
    // The base call runs DoDataExchange, which attaches the list and progress members to their
    // controls. The lists cannot be used before it.
    CBCGPDialog::OnInitDialog();
    EnableVisualManagerStyle(TRUE, FALSE);

    // Images are 16 pixels wide, the list grows by 4 at a time, and the mask colour is RGB(9, 0,
    // 0). Both lists share this one image list.
    m_imgList.Create(IDB_TPD_ROW_IMAGES, 16, 4, 9);
    m_listLocal.SetImageList(&m_imgList, LVSIL_SMALL);
    m_listServer.SetImageList(&m_imgList, LVSIL_SMALL);

    CString strTitle = CGlossaryTable::GetTerm(0, L"");
    m_listLocal.InsertColumn(0, strTitle, LVCFMT_LEFT, 300);
    m_listServer.InsertColumn(0, strTitle, LVCFMT_LEFT, 300);

    CreateToolBar();
    InitServerList();
    InitLocalList();
    CompareList();
    return TRUE;
}

void CTemplatePathDiffDlg::CreateToolBar() {
    // If the bar or its buttons cannot be made, the dialog still opens and shows the comparison,
    // without the commands of the bar. The bar is placed by hand because a dialog has no frame
    // layout to do it.
    if (!m_wndToolBar.CreateEx(
            this, TBSTYLE_FLAT,
            WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC,
            CRect(0, 0, 0, 0), AFX_IDW_TOOLBAR))
        return;
    if (!m_wndToolBar.LoadToolBar(IDR_TPD_TOOLBAR)) return;
    m_wndToolBar.MoveWindow(10, 2, 280, 38);
}

void CTemplatePathDiffDlg::InitServerList() {
    // The extra parentheses around the first argument matter: without them this line would declare
    // a function named quarnMgr instead of creating an object.
    CDalTemplateQuarnMgr quarnMgr((CComBSTR(m_strLocalPath)), CComBSTR(m_strServerPath));
    std::list<CComBSTR> lstFolder, lstFile;
    HRESULT hr = quarnMgr.GetAllFolderAndFile(CComBSTR(m_strServerPath), lstFolder, lstFile);
    if (FAILED(hr)) {
        ShowPlatformError(hr, kSource, __LINE__, MB_ICONERROR);
        return;
    }
    for (const CComBSTR& bstrName : lstFolder) InsertRow(m_listServer, CString(bstrName.m_str), kRowFolder);
    for (const CComBSTR& bstrName : lstFile) InsertRow(m_listServer, CString(bstrName.m_str), kRowFile);
}

void CTemplatePathDiffDlg::InitLocalList() {
    // Relies on the local path ending with a backslash, as no separator is added. If nothing
    // matches the pattern, FindFile returns FALSE and the list stays empty.
    CString strPattern = m_strLocalPath + L"*";
    // The first pass inserts the folders and the second the files, the same order as in
    // InitServerList.
    for (int nPass = 0; nPass < 2; ++nPass) {
        CFileFind finder;
        BOOL bFound = finder.FindFile(strPattern);
        while (bFound) {
            // FindNextFile must be called before an entry can be read, and its result tells
            // whether another one follows. The entry just fetched is therefore still handled when
            // it returns FALSE.
            bFound = finder.FindNextFile();
            if (finder.IsDots()) continue;
            BOOL bFolder = finder.IsDirectory();
            // Pass 0 skips an entry that is not a folder (true != false), and pass 1 skips a
            // folder (false != true).
            if ((nPass == 0) != (bFolder != FALSE)) continue;
            CString strPath = finder.GetFilePath();
            CString strName = strPath.Mid(strPath.ReverseFind(L'\\') + 1);
            InsertRow(m_listLocal, strName, bFolder ? kRowFolder : kRowFile);
        }
        finder.Close();
    }
}

void CTemplatePathDiffDlg::InsertPlaceholder(CListCtrlBcgEx& into, CListCtrlBcgEx& other,
                                             const CString& strName, DWORD_PTR dwKind) {
    // The row is placed by the name it stands opposite; only then is its text emptied.
    LVITEM item = {};
    // LVIF_PARAM is left out, so the row's data stays 0, which is kRowPlaceholder; TransferRows
    // tells such rows apart by that and by their empty text.
    item.mask = LVIF_TEXT;
    item.iItem = into.GetItemCount();
    item.pszText = const_cast<LPWSTR>(strName.GetString());
    if (dwKind == kRowFolder) {
        item.mask |= LVIF_IMAGE;
        item.iImage = kImageFolder;
    }
    int nRow = into.InsertItem(&item);
    if (nRow < 0) return;
    into.SetItemText(nRow, 0, L"");
    Mark(into, other, nRow);
}

void CTemplatePathDiffDlg::CompareList() {
    // Names of the store missing locally.
    int nCount = m_listServer.GetItemCount();
    // Just the local list grows here, so the count taken before the loop stays right. With store
    // {b} and local {a}, b gets local row 1 and that number is marked in both lists. Store row 1
    // does not exist yet; it appears when the next loop puts a placeholder for a at store row 0.
    for (int i = 0; i < nCount; ++i) {
        CString strName = m_listServer.GetItemText(i, 0);
        if (FindRow(m_listLocal, strName) >= 0) continue;
        InsertPlaceholder(m_listLocal, m_listServer, strName, m_listServer.GetItemData(i));
    }
    // Local names missing in the store.
    nCount = m_listLocal.GetItemCount();
    // The count was read again because the first loop added rows. Those rows have empty text and
    // must be skipped, since they already stand opposite a store name.
    for (int i = 0; i < nCount; ++i) {
        CString strName = m_listLocal.GetItemText(i, 0);
        if (strName.IsEmpty()) continue;
        if (FindRow(m_listServer, strName) >= 0) continue;
        InsertPlaceholder(m_listServer, m_listLocal, strName, m_listLocal.GetItemData(i));
    }
    // Contents: row k holds the same name in both lists.
    CDalTemplateQuarnMgr quarnMgr((CComBSTR(m_strLocalPath)), CComBSTR(m_strServerPath));
    // nCount still fits, as the second loop added rows to the store list alone.
    for (int k = 0; k < nCount; ++k) {
        CString strName = m_listLocal.GetItemText(k, 0);
        if (strName.IsEmpty()) continue;
        ULONG nServerCrc = 0;
        HRESULT hr = quarnMgr.GetCRC(CComBSTR(strName), CComBSTR(m_strServerPath), &nServerCrc);
        // Folders and names found only locally end here: they have no store CRC, which is not an
        // error. Any other failure stops the comparison, and the marks set so far remain.
        if (hr == kNoStoreCrc) continue;
        if (FAILED(hr)) {
            ShowPlatformError(hr, kSource, __LINE__, MB_ICONERROR);
            return;
        }
        DWORD dwLocalCrc = 0;
        DWORD dwStatus = CCrc32Static::FileCrc32Win32(m_strLocalPath + strName, dwLocalCrc);
        // A store CRC of 0 counts as nothing to compare with, so such a file is not marked as
        // different.
        if (dwStatus == kLocalCrcFailed || nServerCrc == 0 || nServerCrc == dwLocalCrc) continue;
        Mark(m_listServer, m_listLocal, k);
        m_listServer.m_mapRowTextColor.SetAt(k, kServerDiffColor);
        m_listLocal.m_mapRowTextColor.SetAt(k, kLocalDiffColor);
    }
}

LRESULT CTemplatePathDiffDlg::OnListScroll(WPARAM wParam, LPARAM lParam) {
    // The cast through INT_PTR keeps the sign, so scrolling up works too: -3 lines become -51
    // pixels for the other list.
    int nLines = static_cast<int>(static_cast<INT_PTR>(wParam));
    HWND hSender = reinterpret_cast<HWND>(lParam);
    if (hSender == m_listLocal.GetSafeHwnd()) {
        m_listServer.Scroll(CSize(0, nLines * kLinePixels));
    } else if (hSender == m_listServer.GetSafeHwnd()) {
        m_listLocal.Scroll(CSize(0, nLines * kLinePixels));
    }
    return 0;
}

void CTemplatePathDiffDlg::OnCompare() {
    m_listServer.DeleteAllItems();
    m_listLocal.DeleteAllItems();
    m_listLocal.ClearMarkAndColor();
    m_listServer.ClearMarkAndColor();
    InitServerList();
    InitLocalList();
    CompareList();
}

HRESULT CTemplatePathDiffDlg::CheckRight(int& bAllowed) {
    CComPtr<IKrCslPerson> pUser;
    HRESULT hr = CQuarnApp::m_app.GetCurrentUser(pUser);
    if (FAILED(hr)) return hr;
    CSecurityHelper security(pUser, L"");
    int bAdmin = 0;
    hr = security.IsSysAdmin(&bAdmin);
    if (FAILED(hr)) return hr;
    // An administrator is allowed without the question about the UploadTemplate method, which is
    // put for other users only.
    if (bAdmin) {
        bAllowed = TRUE;
        return S_OK;
    }
    short nAllowed = 0;
    hr = security.CheckDomainBehaviorMethod(L"PrdStrMgrInQuarn", L"TemplateMgrBehavior", L"UploadTemplate",
                                            &nAllowed);
    if (FAILED(hr)) return hr;
    bAllowed = nAllowed ? TRUE : FALSE;
    return S_OK;
}

void CTemplatePathDiffDlg::TransferRows(CListCtrlBcgEx& list, BOOL bUpload, BOOL bAll) {
    CWaitCursor waitCursor;
    // Downloads need no right. For an upload the right is checked before the selection, so a user
    // without it gets that warning even with nothing selected.
    if (bUpload) {
        int bAllowed = FALSE;
        HRESULT hr = CheckRight(bAllowed);
        if (FAILED(hr)) {
            ShowPlatformError(hr, kSource, __LINE__, MB_ICONERROR);
            return;
        }
        if (!bAllowed) {
            ShowPlatformError(E_PLM_NO_RIGHT, kSource, __LINE__, MB_ICONWARNING);
            return;
        }
    }
    if (!bAll && list.GetSelectedCount() == 0) {
        QELUIMsgBox(IDS_TPD_CHOOSE_ITEM, MB_ICONWARNING);
        return;
    }

    int nCount = list.GetItemCount();
    if (bAll) {
        m_ctrlProgress.SetRange(0, static_cast<short>(nCount));
        m_ctrlProgress.SetPos(0);
        m_ctrlProgress.ShowWindow(SW_SHOW);
    }
    int nRow = bAll ? 0 : list.GetNextItem(-1, LVNI_SELECTED);
    // With bAll the loop counts through the rows; otherwise GetNextItem steps from one selected
    // row to the next and ends the loop with -1.
    while (bAll ? nRow < nCount : nRow >= 0) {
        DWORD_PTR dwKind = list.GetItemData(nRow);
        CString strName = list.GetItemText(nRow, 0);
        if (!strName.IsEmpty() && (dwKind == kRowFile || dwKind == kRowFolder)) {
            CDalTemplateQuarnMgr quarnMgr((CComBSTR(m_strLocalPath)), CComBSTR(m_strServerPath));
            // Exactly one of the two names is filled: folder "A" gives "A\" and an empty file
            // name, file "x.doc" gives an empty folder name and "x.doc".
            CComBSTR bstrFolder(dwKind == kRowFolder ? strName + L"\\" : CString());
            CComBSTR bstrFile(dwKind == kRowFile ? strName : CString());
            HRESULT hr =
                bUpload ? quarnMgr.Upload(bstrFolder, bstrFile) : quarnMgr.Download(bstrFolder, bstrFile);
            // A failed folder upload may have put part of the folder into the store already.
            if (bUpload && (SUCCEEDED(hr) || dwKind == kRowFolder)) m_bUploaded = TRUE;
            // The first failure ends the run. Rows already transferred stay transferred, and
            // m_bUploaded keeps what they set.
            if (FAILED(hr)) {
                if (bAll) m_ctrlProgress.ShowWindow(SW_HIDE);
                ShowPlatformError(hr, kSource, __LINE__, MB_ICONERROR);
                return;
            }
        }
        if (bAll) {
            m_ctrlProgress.SetPos(nRow);
            ++nRow;
        } else {
            nRow = list.GetNextItem(nRow, LVNI_SELECTED);
        }
    }
    if (bAll) m_ctrlProgress.ShowWindow(SW_HIDE);
    // The marks still show the state before the transfer; OnCompare is what refreshes them.
    QELUIMsgBox(bUpload ? IDS_TPD_UPLOAD_FINISH : IDS_TPD_DOWNLOAD_FINISH, MB_ICONINFORMATION);
}

// Downloads take their names from the store list and uploads from the local list, because a name
// missing on one side is just a blank row there.
void CTemplatePathDiffDlg::OnDownloadSelected() { TransferRows(m_listServer, FALSE, FALSE); }

void CTemplatePathDiffDlg::OnUploadSelected() { TransferRows(m_listLocal, TRUE, FALSE); }

void CTemplatePathDiffDlg::OnDownloadAll() { TransferRows(m_listServer, FALSE, TRUE); }

void CTemplatePathDiffDlg::OnUploadAll() { TransferRows(m_listLocal, TRUE, TRUE); }

void CTemplatePathDiffDlg::OnUpdateDownloadSelected(CCmdUI* pCmdUI) {
    // Depends on rows, not on a selection; TransferRows asks the user to choose when nothing is
    // selected.
    pCmdUI->Enable(m_listServer.GetItemCount() > 0);
}

void CTemplatePathDiffDlg::OnUpdateUploadSelected(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_listLocal.GetItemCount() > 0);
}

BOOL CTemplatePathDiffDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    NMHDR* pHeader = reinterpret_cast<NMHDR*>(lParam);
    if (pHeader && pHeader->code == TTN_NEEDTEXTW) {
        NMTTDISPINFOW* pInfo = reinterpret_cast<NMTTDISPINFOW*>(lParam);
        pInfo->szText[0] = L'\0';
        if (pHeader->idFrom != 0) {
            CString strTip;
            strTip.LoadString(static_cast<UINT>(pHeader->idFrom));
            // Cuts the text to the structure's own buffer, leaving room for the terminator. The
            // text is copied there because strTip is gone before the tooltip reads it. The
            // button's command id doubles as the string id, and an id without a string gives an
            // empty tip.
            int nLen = std::min(strTip.GetLength(), static_cast<int>(std::size(pInfo->szText)) - 1);
            for (int i = 0; i < nLen; ++i) pInfo->szText[i] = strTip[i];
            pInfo->szText[nLen] = L'\0';
        }
        pInfo->lpszText = pInfo->szText;
    }
    return CBCGPDialog::OnNotify(wParam, lParam, pResult);
}
