/*
 * Manages template files in two trees, one for the server store and one for the local disk, and
 * copies between them. Both trees have the same three roots (platform, application, fonts), and
 * the root above an item decides which pair of local and server paths a command uses. Folders
 * below the first level are read when they are selected. Clicks and selections record the current
 * item, which the menu commands then act on; store work goes through a CDalTemplateQuarnMgr made
 * for each operation. The server tree must be filled before the local one, which reads its roots
 * and folders.
 */
#include "TemplateManagerDlg.h"

#include <FileSystemAid.h>
#include <ObjectModelAccess.h>
#include <RuntimeAccess.h>
#include <UiObjectAccess.h>
#include <atlbase.h>
#include <atlimage.h>
#include <commctrl.h>
#include <shellapi.h>
#include <shlwapi.h>

#include "DalTemplateQuarnMgr.h"
#include "frame/BehaviorGuard.h"
#include "frame/KrToolsDll.h"
#include "frame/ModalEntry.h"
#include "frame/PlatformError.h"
#include "frame/ResourceHandleSwitch.h"
#include "resource.h"

#ifndef E_PLM_NO_RIGHT
#define E_PLM_NO_RIGHT ((HRESULT)0x83060400)
#endif

namespace {

const wchar_t* const kSource = L"TemplateManagerDlg";
const wchar_t kFontFailed[] = L"安装字库失败!";
const wchar_t kFontsKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

// Callers pass their own __LINE__, so that the message tells which step failed.
void Report(HRESULT hr, int nLine) { ShowPlatformError(hr, kSource, nLine, MB_ICONERROR); }

// A CComBSTR may hold NULL for an empty string; it becomes an empty CString here, so callers need
// no check of their own.
CString Str(const CComBSTR& bstr) { return CString(bstr.m_str != NULL ? bstr.m_str : L""); }

BOOL EndsWithNoCase(const CString& str, LPCWSTR pszTail) {
    // The length is tested first, so a name shorter than the tail does not match. "Arial.ttf" with
    // the tail "TTF" compares "ttf" to "TTF" and gives TRUE; the tail is passed without a dot.
    const int nTail = static_cast<int>(wcslen(pszTail));
    return str.GetLength() >= nTail && str.Right(nTail).CompareNoCase(pszTail) == 0;
}

// Types that the system's default program would run rather than show: never opened from here.
BOOL IsRunnableType(const CString& strExt) {
    // Entries have no leading dot and are compared whole and without case, so "EXE" matches and
    // "exe1" does not.
    static const wchar_t* const kRunnable[] = {L"exe", L"dll", L"bat", L"com", L"cmd", L"vbs", L"vbe",
                                               L"js",  L"jse", L"wsf", L"wsh", L"ps1", L"msi", L"scr",
                                               L"pif", L"hta", L"lnk", L"cpl", L"reg", L"jar"};
    for (const wchar_t* pszExt : kRunnable)
        if (strExt.CompareNoCase(pszExt) == 0) return TRUE;
    return FALSE;
}

}  // namespace

IMPLEMENT_DYNAMIC(CTemplateManagerDlg, CQELUIDialogBase)

BEGIN_MESSAGE_MAP(CTemplateManagerDlg, CQELUIDialogBase)
ON_BN_CLICKED(IDC_TEMPLATE_UPLOAD, &CTemplateManagerDlg::OnBtnUpload)
ON_BN_CLICKED(IDC_TEMPLATE_DOWNLOAD, &CTemplateManagerDlg::OnBtnDownload)
ON_NOTIFY(TVN_SELCHANGED, IDC_TEMPLATE_TREE_SERVER, &CTemplateManagerDlg::OnSelchangedTreeServer)
ON_NOTIFY(NM_RCLICK, IDC_TEMPLATE_TREE_SERVER, &CTemplateManagerDlg::OnRclickTreClass)
ON_COMMAND(ID_TEMPLATE_ADDDIR, &CTemplateManagerDlg::OnTemplateAdddir)
ON_NOTIFY(TVN_ENDLABELEDIT, IDC_TEMPLATE_TREE_SERVER, &CTemplateManagerDlg::OnEndlabeleditTreeClass)
ON_COMMAND(ID_TEMPLATE_DELDIR, &CTemplateManagerDlg::OnTemplateDeldir)
ON_COMMAND(ID_TEMPLATE_RENDIR, &CTemplateManagerDlg::OnTemplateRendir)
ON_NOTIFY(TVN_SELCHANGED, IDC_TEMPLATE_TREE_LOCAL, &CTemplateManagerDlg::OnSelchangedTreeLocal)
ON_BN_CLICKED(IDC_TEMPLATE_COMPARE, &CTemplateManagerDlg::OnTemplatemanagerBtnPathdiff)
ON_COMMAND(ID_TEMPLATE_DLGCLOSE, &CTemplateManagerDlg::OnDlgclose)
ON_NOTIFY(NM_RCLICK, IDC_TEMPLATE_TREE_LOCAL, &CTemplateManagerDlg::OnRclickTreLocal)
ON_COMMAND(ID_TEMPLATE_REFRESH_LOCAL, &CTemplateManagerDlg::OnRefreshLocalTree)
ON_COMMAND(ID_TEMPLATE_REFRESH_SERVER, &CTemplateManagerDlg::OnRefreshServertree)
ON_COMMAND(ID_TEMPLATE_LOCAL_EDIT, &CTemplateManagerDlg::OnTemplateLocalEdit)
ON_COMMAND(ID_TEMPLATE_DELFILE, &CTemplateManagerDlg::OnTemplateDelfile)
END_MESSAGE_MAP()

CTemplateManagerDlg::CTemplateManagerDlg(CWnd* pParent)
    : CQELUIDialogBase(IDD_TEMPLATE_MANAGER, pParent),
      m_hCurItem(NULL),
      m_bNewFolder(FALSE),
      m_pResSwitch(NULL),
      m_bPlatformChanged(FALSE),
      m_bAppChanged(FALSE),
      m_pCurTree(NULL) {
    // The order of these steps matters: the fonts folder is built from the finished platform
    // folder, and the application's server path needs the name fetched just before it. The server
    // paths end in a backslash, while m_strFontsLocal does not, so code that joins a local path
    // adds the separator itself.
    CSystemPathHelper::GetApplicationUserDataPath(L"", m_strAppLocal);
    m_strAppLocal = CFilePathHelper::RemoveInvalidCharInFilename(m_strAppLocal);
    m_strPlatformServer = L"template\\^qelClient\\";
    CSystemPathHelper::GetSystemUserDataPath(m_strPlatformLocal);
    m_strPlatformLocal = CFilePathHelper::RemoveInvalidCharInFilename(m_strPlatformLocal);
    CString strAppName;
    CSystemPathHelper::GetApplicationName(strAppName);
    m_strAppServer = L"template\\^" + strAppName + L"\\";
    m_strFontsLocal = m_strPlatformLocal + L"\\Fonts";
    m_strFontsServer = L"template\\^Fonts\\";
    m_treeLocal.m_bVisualManagerStyle = TRUE;
    m_treeServer.m_bVisualManagerStyle = TRUE;
    m_pResSwitch = new CResourceHandleSwitch;
}

CTemplateManagerDlg::~CTemplateManagerDlg() {
    // The switch made in the constructor is held for the whole life of the dialog object and
    // released here.
    if (m_pResSwitch) {
        delete m_pResSwitch;
        m_pResSwitch = NULL;
    }
}

INT_PTR CTemplateManagerDlg::DoModal() { return CModalEntry::DoModalKit(*this); }

void CTemplateManagerDlg::DoDataExchange(CDataExchange* pDX) {
    CQELUIDialogBase::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TEMPLATE_PROGRESS, m_progress);
    DDX_Control(pDX, IDC_TEMPLATE_TREE_LOCAL, m_treeLocal);
    DDX_Control(pDX, IDC_TEMPLATE_TREE_SERVER, m_treeServer);
    DDX_Control(pDX, IDC_TEMPLATE_STATUS, m_staticStatus);
}

BOOL CTemplateManagerDlg::OnInitDialog() {
    CQELUIDialogBase::OnInitDialog();
    EnableVisualManagerStyle(TRUE, FALSE, NULL);

    m_imageList.Create(16, 16, ILC_COLOR32 | ILC_MASK, 5, 5);
    // The order of the names fixes the image numbers used at every InsertItem: 0 is a file, 1 the
    // open folder, 2 the closed folder. Folders are inserted with (2, 1), closed normally and open
    // while selected; files with (0, 0). A new image belongs at the end, or those numbers shift.
    std::vector<CString> vecNames;
    vecNames.push_back(L"file.png");
    vecNames.push_back(L"folder_open.png");
    vecNames.push_back(L"folder_close.png");
    if (LoadImages(vecNames, m_imageList) == -1) return FALSE;
    m_treeServer.SetImageList(&m_imageList, TVSIL_NORMAL);
    m_treeLocal.SetImageList(&m_imageList, TVSIL_NORMAL);
    {
        CWaitCursor wait;
        // The server tree comes first because InitLocalTree walks its roots and top folders to
        // decide what the local tree shows.
        InitServerTree();
        InitLocalTree();
    }
    // Nothing is selected for a command yet, so the three buttons start disabled; the selection
    // handlers of the two trees switch them on according to the kind of item.
    GetDlgItem(IDC_TEMPLATE_DOWNLOAD)->EnableWindow(FALSE);
    GetDlgItem(IDC_TEMPLATE_UPLOAD)->EnableWindow(FALSE);
    GetDlgItem(IDC_TEMPLATE_COMPARE)->EnableWindow(FALSE);

    // A control may have several rows, one for each mode; the trees do. The loop below applies the
    // rows in this order and passes over ids that have no window in the dialog.
    struct {
        int nId;
        int nMode;
        int nPercent;
    } const kLayout[] = {{IDC_TEMPLATE_NOTE, 0, 0},
                         {IDC_TEMPLATE_LOCAL_LABEL, 0, 50},
                         {IDC_TEMPLATE_TREE_SERVER, 3, 50},
                         {IDC_TEMPLATE_TREE_SERVER, 4, 100},
                         {IDC_TEMPLATE_DOWNLOAD, 0, 50},
                         {IDC_TEMPLATE_UPLOAD, 0, 50},
                         {IDC_TEMPLATE_COMPARE, 0, 50},
                         {IDC_TEMPLATE_TREE_LOCAL, 0, 50},
                         {IDC_TEMPLATE_TREE_LOCAL, 3, 50},
                         {IDC_TEMPLATE_TREE_LOCAL, 4, 100},
                         {IDOK, 0, 100}};
    for (const auto& layout : kLayout) {
        CWnd* pWnd = GetDlgItem(layout.nId);
        if (pWnd != NULL && ::IsWindow(pWnd->GetSafeHwnd())) UserInput(pWnd, layout.nMode, layout.nPercent);
    }
    CtlDefaultChange();
    return TRUE;
}

// Returns the index of the last image added, or -1 as soon as one cannot be loaded; images added
// before that stay in the list. An empty list of names also gives -1.
int CTemplateManagerDlg::LoadImages(const std::vector<CString>& vecNames, CImageList& imageList) {
    CString strAppName, strFolder;
    CSystemPathHelper::GetApplicationName(strAppName);
    CSystemPathHelper::GetApplicationUserDataPath(strAppName, strFolder);
    strFolder += L"\\syscfg\\UICfg\\Images\\";
    int nIndex = -1;
    for (const CString& strName : vecNames) {
        nIndex = LoadImageW(strFolder + strName, imageList);
        if (nIndex == -1) return -1;
    }
    return nIndex;
}

// Picks the loader by the last three characters of the path and returns the image's index, or -1.
// This member hides the Windows function of the same name inside the class, which is why the calls
// to the system one below are written with "::".
int CTemplateManagerDlg::LoadImageW(const CString& strPath, CImageList& imageList) {
    if (!::PathFileExistsW(strPath)) return -1;
    const CString strType = strPath.Right(3);
    if (strType.CompareNoCase(L"ico") == 0) {
        HICON hIcon = static_cast<HICON>(::LoadImageW(NULL, strPath, IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
        return hIcon != NULL ? imageList.Add(hIcon) : -1;
    }
    if (strType.CompareNoCase(L"bmp") == 0) {
        HBITMAP hBitmap =
            static_cast<HBITMAP>(::LoadImageW(NULL, strPath, IMAGE_BITMAP, 16, 16, LR_LOADFROMFILE));
        if (hBitmap == NULL) return -1;
        // White becomes the transparent colour of a bmp, and black that of the formats loaded
        // through CImage further down. The image list copies the pixels, so the bitmap is deleted
        // straight after.
        int nIndex = imageList.Add(hBitmap, RGB(0xFF, 0xFF, 0xFF));
        ::DeleteObject(hBitmap);
        return nIndex;
    }
    CImage image;
    if (FAILED(image.Load(strPath))) return -1;
    // Detach takes the bitmap away from the CImage, whose destructor then no longer frees it; that
    // is why it is deleted by hand below.
    HBITMAP hBitmap = image.Detach();
    int nIndex = imageList.Add(hBitmap, RGB(0, 0, 0));
    ::DeleteObject(hBitmap);
    return nIndex;
}

// ---------------------------------------------------------------------------------------------
// Items, units and the current item

HTREEITEM CTemplateManagerDlg::GetRootItemOf(CTreeCtrl& tree, HTREEITEM hItem) {
    // An item without a parent is its own root, so a root passed in comes back unchanged.
    HTREEITEM hRoot = hItem;
    for (HTREEITEM hParent = tree.GetParentItem(hRoot); hParent != NULL; hParent = tree.GetParentItem(hRoot))
        hRoot = hParent;
    return hRoot;
}

void CTemplateManagerDlg::GetUnitOf(CTreeCtrl& tree, HTREEITEM hItem, CString& strLocal, CString& strServer) {
    // Only roots carry the kind that names a unit; items below them carry KIND_FOLDER or
    // KIND_FILE. The climb to the root therefore has to come first. A kind that is neither
    // application nor fonts is treated as platform.
    const DWORD_PTR nKind = tree.GetItemData(GetRootItemOf(tree, hItem));
    if (nKind == KIND_APPLICATION_ROOT) {
        strLocal = m_strAppLocal;
        strServer = m_strAppServer;
    } else if (nKind == KIND_FONTS_ROOT) {
        strLocal = m_strFontsLocal;
        strServer = m_strFontsServer;
    } else {
        strLocal = m_strPlatformLocal;
        strServer = m_strPlatformServer;
    }
}

HTREEITEM CTemplateManagerDlg::GetCommandItem(CTreeCtrl& tree) {
    // The item last clicked or selected wins over the tree's selection, because a right click
    // records an item without having to select it. If the current item belongs to the other tree
    // or has been cleared, the selection is used.
    if (m_pCurTree == &tree && m_hCurItem != NULL) return m_hCurItem;
    return tree.GetSelectedItem();
}

void CTemplateManagerDlg::SetCurItem(CTreeCtrl& tree, HTREEITEM hItem) {
    // Item and tree are set together, since a handle means something only in its own tree. The
    // item may be NULL after a click on empty space; the tree is recorded all the same.
    m_hCurItem = hItem;
    m_pCurTree = &tree;
}

void CTemplateManagerDlg::DeleteAllTreeItems(CTreeCtrl& tree) {
    // The handles die with the items, so the current item is forgotten first. If it belongs to the
    // other tree it stays valid and is kept.
    if (m_pCurTree == &tree) m_hCurItem = NULL;
    tree.DeleteAllItems();
}

void CTemplateManagerDlg::DeleteTreeItem(CTreeCtrl& tree, HTREEITEM hItem) {
    if (m_pCurTree == &tree) {
        // Deleting an item deletes everything under it, so the walk goes from the current item up
        // to its root. With the current item at A\B, deleting A meets A on the way up and clears
        // it; deleting a sibling C does not.
        for (HTREEITEM h = m_hCurItem; h != NULL; h = tree.GetParentItem(h)) {
            if (h == hItem) {
                m_hCurItem = NULL;
                break;
            }
        }
    }
    tree.DeleteItem(hItem);
}

// Throws the whole local tree away and reads the top levels again, so expanded branches and the
// selection are lost. The commands that change folders in the store call it too, because the local
// platform branch also takes names from the server tree.
void CTemplateManagerDlg::RebuildLocalTree() {
    DeleteAllTreeItems(m_treeLocal);
    InitLocalTree();
}

CString CTemplateManagerDlg::GetSelPath(CTreeCtrl& tree, HTREEITEM hItem, CString& strPath) {
    // A root contributes no path: strPath stays as it was and the returned name is empty. Callers
    // rely on this to address the top of a unit.
    if (hItem == NULL || tree.GetParentItem(hItem) == NULL) return CString();
    CString strRel;
    // Each step up puts a name in front, and the root's own text is left out. For the item B under
    // A under a root, strRel grows from "B\" to "A\B\", and the method returns "B". The path ends
    // in a backslash for files as well, so callers that need a file's path use its parent or trim
    // the end.
    for (HTREEITEM h = hItem; h != NULL && tree.GetParentItem(h) != NULL; h = tree.GetParentItem(h))
        strRel = tree.GetItemText(h) + L"\\" + strRel;
    strPath = strRel + strPath;
    return tree.GetItemText(hItem);
}

void CTemplateManagerDlg::CreateParentDir(const CString& strBase, const CString& strRelPath) {
    CString strCurrent = strBase;
    CString strRest = strRelPath;
    // Creates one level at a time, since CreateDirectory does not make missing parents. For "A\B\"
    // the rounds handle base\A and then base\A\B, after which the rest is empty. The body runs
    // once even for an empty path, which then creates the base folder itself if it is missing. The
    // first level that cannot be created ends the work without a message.
    do {
        const int nAt = strRest.Find(L'\\');
        const CString strPart = nAt < 0 ? strRest : strRest.Left(nAt);
        strRest = nAt < 0 ? CString() : strRest.Mid(nAt + 1);
        strCurrent += L"\\" + strPart;
        if (!::PathFileExistsW(strCurrent) && !::CreateDirectoryW(strCurrent, NULL)) return;
    } while (!strRest.IsEmpty());
}

void CTemplateManagerDlg::UpdateCompareButton(CTreeCtrl& tree, HTREEITEM hItem) {
    CWnd* pCompare = GetDlgItem(IDC_TEMPLATE_COMPARE);
    // Switched off first, so that each early return below leaves the button disabled.
    pCompare->EnableWindow(FALSE);
    // The cast gives both branches the type CTreeCtrl, so the reference binds to the control
    // itself, whichever tree the caller passed.
    CTreeCtrl& other = (&tree == &m_treeServer) ? static_cast<CTreeCtrl&>(m_treeLocal) : m_treeServer;
    HTREEITEM hOther = other.GetSelectedItem();
    if (hItem == NULL || hOther == NULL) return;
    if (tree.GetItemData(hItem) != KIND_FOLDER || other.GetItemData(hOther) != KIND_FOLDER) return;
    // Comparing needs a folder selected on both sides with the same name, case aside; the depth
    // and the root are then checked by IsHierarchicalSame.
    if (tree.GetItemText(hItem).CompareNoCase(other.GetItemText(hOther)) != 0) return;
    unsigned long nKind = 0;
    if (IsHierarchicalSame(nKind)) pCompare->EnableWindow(TRUE);
}

int CTemplateManagerDlg::IsHierarchicalSame(unsigned long& nKind) {
    // Stays at this value unless the two selections match, so nKind is a root kind only when the
    // method returns 1.
    nKind = 0xFFFFFFFF;
    HTREEITEM hLocal = m_treeLocal.GetSelectedItem();
    HTREEITEM hServer = m_treeServer.GetSelectedItem();
    if (hLocal == NULL || hServer == NULL) return 0;
    // The counts include the item itself: a folder B under A under a root gives 3. Both selections
    // must have the same count and roots of the same kind.
    int nLocal = 1, nServer = 1;
    HTREEITEM hLocalRoot = hLocal, hServerRoot = hServer;
    for (HTREEITEM h = m_treeLocal.GetParentItem(hLocal); h != NULL; h = m_treeLocal.GetParentItem(h)) {
        hLocalRoot = h;
        ++nLocal;
    }
    for (HTREEITEM h = m_treeServer.GetParentItem(hServer); h != NULL; h = m_treeServer.GetParentItem(h)) {
        hServerRoot = h;
        ++nServer;
    }
    const DWORD_PTR nLocalKind = m_treeLocal.GetItemData(hLocalRoot);
    if (nLocal != nServer || nLocalKind != m_treeServer.GetItemData(hServerRoot)) return 0;
    nKind = static_cast<unsigned long>(nLocalKind);
    return 1;
}

void CTemplateManagerDlg::ShowPopup(int nPopup, BOOL bGreyFolderItems) {
    CPoint point;
    ::GetCursorPos(&point);
    CMenu menu;
    if (!menu.LoadMenu(IDR_TEMPLATE_MANAGER_MENU)) return;
    // The callers choose the submenu: 0 for a folder or root on the server, 1 for the local tree
    // in general, 2 for a server file, 3 for a local file, 4 for empty space in the server tree.
    // Reordering the menu resource means changing those numbers as well.
    CMenu* pPopup = menu.GetSubMenu(nPopup);
    if (pPopup == NULL) return;
    if (bGreyFolderItems) {
        // The entries are addressed by position, counted from 0 with separators included, so
        // inserting a menu line moves what is greyed here.
        pPopup->EnableMenuItem(3, MF_BYPOSITION | MF_DISABLED | MF_GRAYED);
        pPopup->EnableMenuItem(5, MF_BYPOSITION | MF_DISABLED | MF_GRAYED);
    }
    // The chosen command reaches this dialog as WM_COMMAND and carries no tree item. The
    // right-click handlers therefore call SetCurItem before they show the popup.
    pPopup->TrackPopupMenu(TPM_LEFTALIGN, point.x, point.y, this);
    menu.DestroyMenu();
}

void CTemplateManagerDlg::MarkChanged(DWORD_PTR nRootKind) {
    // Remembers which unit needs a new version when the dialog is closed with OK. The fonts root
    // matches neither test, so an upload there leads to no version step.
    if (nRootKind == KIND_PLATFORM_ROOT) m_bPlatformChanged = TRUE;
    if (nRootKind == KIND_APPLICATION_ROOT) m_bAppChanged = TRUE;
}

// ---------------------------------------------------------------------------------------------
// The server tree

void CTemplateManagerDlg::InitServerTree() {
    // Inserts the three roots and then fills each from the store. The order platform, application,
    // fonts is relied on by InitLocalTree, which finds the fonts root by counting siblings. All
    // roots are in place before the first store call, so a failure, which ends the method, still
    // leaves the later units visible as empty roots.
    CString strText;
    strText.LoadString(IDS_TEMPLATE_PLATFORM);
    HTREEITEM hPlatform = m_treeServer.InsertItem(strText, 2, 1);
    m_treeServer.SetItemData(hPlatform, KIND_PLATFORM_ROOT);
    strText.LoadString(IDS_TEMPLATE_APPLICATION);
    HTREEITEM hApp = m_treeServer.InsertItem(strText, 2, 1);
    m_treeServer.SetItemData(hApp, KIND_APPLICATION_ROOT);
    strText.LoadString(IDS_TEMPLATE_FONTS);
    HTREEITEM hFonts = m_treeServer.InsertItem(strText, 2, 1);
    m_treeServer.SetItemData(hFonts, KIND_FONTS_ROOT);

    auto addFolders = [this](HTREEITEM hParent, const std::list<CComBSTR>& lstFolders) {
        for (const CComBSTR& bstrName : lstFolders) {
            HTREEITEM h = m_treeServer.InsertItem(Str(bstrName), 2, 1, hParent);
            m_treeServer.SetItemData(h, KIND_FOLDER);
        }
    };

    {
        // The extra parentheses around the first argument are needed: without them the line would
        // declare a function named quarnMgr instead of creating an object. The same form is used
        // wherever both arguments are plain variables.
        CDalTemplateQuarnMgr quarnMgr((CComBSTR(m_strPlatformLocal)), CComBSTR(m_strPlatformServer));
        std::list<CComBSTR> lstFolders, lstFiles;
        HRESULT hr = quarnMgr.GetAllFolderAndFile(CComBSTR(m_strPlatformServer), lstFolders, lstFiles);
        if (FAILED(hr)) {
            Report(hr, __LINE__);
            return;
        }
        // Only folders are shown at this level; the files the store returned for the top of the
        // unit are not inserted.
        addFolders(hPlatform, lstFolders);
        m_treeServer.Expand(hPlatform, TVE_EXPAND);
    }
    {
        CDalTemplateQuarnMgr quarnMgr((CComBSTR(m_strAppLocal)), CComBSTR(m_strAppServer));
        BOOL bExists = FALSE;
        HRESULT hr = quarnMgr.FolderExists(CComBSTR(m_strAppServer), &bExists);
        // The application's folder may not be in the store yet, and it is then created here. hr is
        // carried from step to step, so the listing below runs only when the check and, where
        // needed, the creation succeeded.
        if (SUCCEEDED(hr) && !bExists) hr = quarnMgr.CreateWholeFolder(CComBSTR(L""));
        std::list<CComBSTR> lstFolders, lstFiles;
        if (SUCCEEDED(hr)) hr = quarnMgr.GetAllFolderAndFile(CComBSTR(m_strAppServer), lstFolders, lstFiles);
        if (FAILED(hr)) {
            Report(hr, __LINE__);
            return;
        }
        addFolders(hApp, lstFolders);
        m_treeServer.Expand(hApp, TVE_EXPAND);
    }
    {
        CDalTemplateQuarnMgr quarnMgr((CComBSTR(m_strFontsLocal)), CComBSTR(m_strFontsServer));
        std::list<CComBSTR> lstFolders, lstFiles;
        HRESULT hr = quarnMgr.GetAllFolderAndFile(CComBSTR(m_strFontsServer), lstFolders, lstFiles);
        if (FAILED(hr)) {
            Report(hr, __LINE__);
            return;
        }
        addFolders(hFonts, lstFolders);
        for (const CComBSTR& bstrName : lstFiles) {
            // The fonts unit also shows files at its top level, but only those ending in TTF, in
            // upper or lower case.
            if (!EndsWithNoCase(Str(bstrName), L"TTF")) continue;
            HTREEITEM h = m_treeServer.InsertItem(Str(bstrName), 0, 0, hFonts);
            m_treeServer.SetItemData(h, KIND_FILE);
        }
        m_treeServer.Expand(hFonts, TVE_EXPAND);
    }
}

// Sets the buttons for the new selection and fills a folder the first time it is opened. An item
// that already has children is not asked for again, so changes made in the store from elsewhere
// appear after a refresh. A folder that came back empty is asked for at each selection.
void CTemplateManagerDlg::OnSelchangedTreeServer(NMHDR* pNMHDR, LRESULT* pResult) {
    *pResult = 0;
    CBehaviorGuard::Run(L"CTemplateManagerDlg::OnSelchangedTreeServer", [&]() -> HRESULT {
        HTREEITEM hItem = reinterpret_cast<NMTREEVIEW*>(pNMHDR)->itemNew.hItem;
        // Recorded before the NULL check, so losing the selection also clears the current item.
        SetCurItem(m_treeServer, hItem);
        if (hItem == NULL) return S_OK;
        CString strRel;
        GetSelPath(m_treeServer, hItem, strRel);
        const DWORD_PTR nKind = m_treeServer.GetItemData(hItem);
        if (nKind == KIND_FOLDER || nKind == KIND_FILE || nKind == KIND_FONTS_ROOT) {
            GetDlgItem(IDC_TEMPLATE_DOWNLOAD)->EnableWindow(TRUE);
            GetDlgItem(IDC_TEMPLATE_UPLOAD)->EnableWindow(FALSE);
        } else if (nKind == KIND_APPLICATION_ROOT || nKind == KIND_PLATFORM_ROOT) {
            GetDlgItem(IDC_TEMPLATE_DOWNLOAD)->EnableWindow(FALSE);
        }
        UpdateCompareButton(m_treeServer, hItem);

        // The platform and application roots are not loaded here, even when they have no children;
        // InitServerTree fills them. The fonts root is, so selecting it tries again after a failed
        // or empty start.
        if (m_treeServer.GetChildItem(hItem) != NULL || (nKind != KIND_FOLDER && nKind != KIND_FONTS_ROOT))
            return S_OK;
        // While a new folder waits for its name, no selection in this tree loads anything;
        // OnEndlabeleditTreeClass clears the flag.
        if (m_bNewFolder) return S_OK;
        CString strLocal, strServer;
        GetUnitOf(m_treeServer, hItem, strLocal, strServer);
        CWaitCursor wait;
        CDalTemplateQuarnMgr quarnMgr((CComBSTR(strLocal)), CComBSTR(strServer));
        std::list<CComBSTR> lstFolders, lstFiles;
        HRESULT hr = quarnMgr.GetAllFolderAndFile(CComBSTR(strServer + L"\\" + strRel), lstFolders, lstFiles);
        if (FAILED(hr)) {
            Report(hr, __LINE__);
            return S_OK;
        }
        for (const CComBSTR& bstrName : lstFolders) {
            HTREEITEM h = m_treeServer.InsertItem(Str(bstrName), 2, 1, hItem);
            m_treeServer.SetItemData(h, KIND_FOLDER);
        }
        for (const CComBSTR& bstrName : lstFiles) {
            // The filter applies to files directly under the fonts root; inside its subfolders
            // every file is listed.
            if (nKind == KIND_FONTS_ROOT && !EndsWithNoCase(Str(bstrName), L"TTF")) continue;
            HTREEITEM h = m_treeServer.InsertItem(Str(bstrName), 0, 0, hItem);
            m_treeServer.SetItemData(h, KIND_FILE);
        }
        return S_OK;
    });
}

void CTemplateManagerDlg::OnRclickTreClass(NMHDR* pNMHDR, LRESULT* pResult) {
    *pResult = 0;
    CBehaviorGuard::Run(L"CTemplateManagerDlg::OnRclickTreClass", [&]() -> HRESULT {
        CPoint point;
        ::GetCursorPos(&point);
        CPoint client = point;
        // The notification does not name the item that was clicked, so it is found from the cursor
        // position, converted to the tree's client coordinates for HitTest.
        m_treeServer.ScreenToClient(&client);
        HTREEITEM hItem = m_treeServer.HitTest(client);
        // Set even when nothing was hit, so that a menu command cannot act on an item from an
        // earlier click.
        SetCurItem(m_treeServer, hItem);
        if (hItem == NULL) {
            ShowPopup(4, FALSE);
            return S_OK;
        }
        const DWORD_PTR nKind = m_treeServer.GetItemData(hItem);
        if (nKind == KIND_FOLDER) {
            ShowPopup(0, FALSE);
        } else if (nKind == KIND_FILE) {
            ShowPopup(2, FALSE);
        } else {
            // What remains are the three roots: they get the folder menu with two of its entries
            // greyed.
            ShowPopup(0, TRUE);
        }
        return S_OK;
    });
}

void CTemplateManagerDlg::OnRefreshServertree() {
    CBehaviorGuard::Run(L"CTemplateManagerDlg::OnRefreshServertree", [&]() -> HRESULT {
        // Only the roots and the levels InitServerTree reads come back; deeper folders are loaded
        // again on selection. The local tree is left alone.
        DeleteAllTreeItems(m_treeServer);
        InitServerTree();
        return S_OK;
    });
}

// Leaves by the Cancel path, so the version steps of OnOK do not run, although uploads already
// made stay in the store.
void CTemplateManagerDlg::OnDlgclose() { CQELUIDialogBase::OnCancel(); }

BOOL CTemplateManagerDlg::PreTranslateMessage(MSG* pMsg) {
    // Enter goes to the focused window (the label edit box while a name is typed) and never presses
    // the default button.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        CWnd* pFocus = GetFocus();
        // Sent straight to the window procedure instead of through the dialog's key handling;
        // returning TRUE then ends the message here, so that it is not delivered a second time.
        if (pFocus != NULL) ::SendMessageW(pFocus->GetSafeHwnd(), pMsg->message, pMsg->wParam, pMsg->lParam);
        return TRUE;
    }
    return CQELUIDialogBase::PreTranslateMessage(pMsg);
}

// ---------------------------------------------------------------------------------------------
// Applying changes on OK

void CTemplateManagerDlg::OnOK() {
    // Uploads reach the store when they are made; what waits for OK is raising the version, once
    // per changed unit however many uploads there were. A failure is reported but stops neither
    // the other unit nor the closing of the dialog.
    CBehaviorGuard::Run(L"CTemplateManagerDlg::OnOK", [&]() -> HRESULT {
        if (m_bPlatformChanged) {
            CDalTemplateQuarnMgr quarnMgr((CComBSTR(m_strPlatformLocal)), CComBSTR(m_strPlatformServer));
            HRESULT hr = quarnMgr.IncreateVersion();
            if (FAILED(hr)) Report(hr, __LINE__);
        }
        if (m_bAppChanged) {
            CDalTemplateQuarnMgr quarnMgr((CComBSTR(m_strAppLocal)), CComBSTR(m_strAppServer));
            HRESULT hr = quarnMgr.IncreateVersion();
            if (FAILED(hr)) Report(hr, __LINE__);
        }
        return S_OK;
    });
    CQELUIDialogBase::OnOK();
}

// ---------------------------------------------------------------------------------------------
// The local tree

void CTemplateManagerDlg::GetSubFolder(const CString& strFolder, std::list<CString>& lstNames) {
    WIN32_FIND_DATAW data;
    // The first search only checks that the path exists and is a directory. strFolder must not end
    // in a backslash, since FindFirstFile fails on such a path and the list would stay empty.
    HANDLE hFind = ::FindFirstFileW(strFolder, &data);
    if (hFind == INVALID_HANDLE_VALUE) return;
    ::FindClose(hFind);
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    hFind = ::FindFirstFileW(strFolder + L"\\*.*", &data);
    if (hFind == INVALID_HANDLE_VALUE) return;
    do {
        // The dot test drops "." and ".." and also any folder whose name starts with a dot. In a
        // do-while loop, continue jumps to the condition, so the next entry is still fetched.
        if (data.cFileName[0] == L'.' || !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        CString strName(data.cFileName);
        // Folders with "~~" anywhere in the name are left out of the tree.
        if (strName.Find(L"~~") < 0) lstNames.push_back(strName);
    } while (::FindNextFileW(hFind, &data));
    ::FindClose(hFind);
}

void CTemplateManagerDlg::GetLocalFolder(HTREEITEM hServerItem, const CString& strRelPath,
                                         std::list<CString>& lstNames) {
    if (hServerItem == NULL) return;
    for (HTREEITEM h = m_treeServer.GetChildItem(hServerItem); h != NULL;
         h = m_treeServer.GetNextSiblingItem(h)) {
        const CString strText = m_treeServer.GetItemText(h);
        // Keeps the server names for which the check under the platform's local folder returns 1.
        // strRelPath is put directly in front of the name, so it must be empty or end in a
        // backslash.
        if (CFileHelper::IsDirectoryOrFile(m_strPlatformLocal + L"\\" + strRelPath + strText) == 1)
            lstNames.push_back(strText);
    }
}

// Appends the names not yet held, ignoring case, and keeps the existing order. {"A"} merged with
// {"a", "B"} becomes {"A", "B"}: the spelling already in the list wins. Since the list grows
// during the loop, repeats inside lstAdd are dropped too.
void CTemplateManagerDlg::MergeFolder(const std::list<CString>& lstAdd, std::list<CString>& lstNames) {
    for (const CString& strName : lstAdd) {
        BOOL bThere = FALSE;
        for (const CString& strHeld : lstNames) {
            if (strHeld.CompareNoCase(strName) == 0) {
                bThere = TRUE;
                break;
            }
        }
        if (!bThere) lstNames.push_back(strName);
    }
}

void CTemplateManagerDlg::InitLocalTree() {
    // Builds the same three roots in the same order as the server tree, with the same kinds,
    // because IsHierarchicalSame compares the kinds across the trees. Only the first level is read
    // from disk here; RedrawLocalTreeItem adds deeper levels on selection.
    CString strText;
    strText.LoadString(IDS_TEMPLATE_PLATFORM);
    HTREEITEM hPlatform = m_treeLocal.InsertItem(strText, 2, 1);
    m_treeLocal.SetItemData(hPlatform, KIND_PLATFORM_ROOT);
    strText.LoadString(IDS_TEMPLATE_APPLICATION);
    HTREEITEM hApp = m_treeLocal.InsertItem(strText, 2, 1);
    m_treeLocal.SetItemData(hApp, KIND_APPLICATION_ROOT);
    strText.LoadString(IDS_TEMPLATE_FONTS);
    HTREEITEM hFonts = m_treeLocal.InsertItem(strText, 2, 1);
    m_treeLocal.SetItemData(hFonts, KIND_FONTS_ROOT);

    HTREEITEM hServerPlatform = m_treeServer.GetRootItem();
    HTREEITEM hServerFonts = NULL;
    if (hServerPlatform != NULL) {
        // The fonts root is the third root of the server tree, reached by two sibling steps. If
        // the tree has fewer roots, hServerFonts stays NULL and the local font folders are not
        // listed.
        HTREEITEM hSecond = m_treeServer.GetNextSiblingItem(hServerPlatform);
        if (hSecond != NULL) hServerFonts = m_treeServer.GetNextSiblingItem(hSecond);
    }

    auto addEntry = [this](HTREEITEM hParent, const CString& strPath, const CString& strName,
                           BOOL bFoldersOnly) {
        CFileFind finder;
        if (!finder.FindFile(strPath)) return;
        // CFileFind gives the attributes of an entry only after FindNextFile has been called, even
        // for the first match. If the path is gone by now, FindFile has failed and no item is
        // added.
        finder.FindNextFile();
        if (finder.IsDirectory()) {
            HTREEITEM h = m_treeLocal.InsertItem(strName, 2, 1, hParent);
            m_treeLocal.SetItemData(h, KIND_FOLDER);
        } else if (!bFoldersOnly) {
            HTREEITEM h = m_treeLocal.InsertItem(strName, 0, 0, hParent);
            m_treeLocal.SetItemData(h, KIND_FILE);
        }
        finder.Close();
    };

    std::list<CString> lstLocal, lstNames;
    GetSubFolder(m_strPlatformLocal, lstLocal);
    // Names known to the server tree come first and the remaining local folders follow, so a
    // folder present on both sides shows once, in the server's spelling.
    GetLocalFolder(hServerPlatform, CString(), lstNames);
    MergeFolder(lstLocal, lstNames);
    for (const CString& strName : lstNames)
        addEntry(hPlatform, m_strPlatformLocal + L"\\" + strName, strName, FALSE);
    m_treeLocal.Expand(hPlatform, TVE_EXPAND);

    std::list<CString> lstApp;
    GetSubFolder(m_strAppLocal, lstApp);
    for (const CString& strName : lstApp) {
        // A folder named Fonts is not listed under the application root; fonts have a root of
        // their own.
        if (strName.CompareNoCase(L"Fonts") == 0) continue;
        addEntry(hApp, m_strAppLocal + L"\\" + strName, strName, TRUE);
    }
    m_treeLocal.Expand(hApp, TVE_EXPAND);

    if (hServerFonts != NULL) {
        std::list<CString> lstFonts;
        GetSubFolder(m_strFontsLocal, lstFonts);
        for (const CString& strName : lstFonts)
            addEntry(hFonts, m_strFontsLocal + L"\\" + strName, strName, TRUE);
    }
}

// Appends the disk entries of a folder as children of its item. It removes nothing, so the caller
// must pass an item without children, or the entries would appear twice.
void CTemplateManagerDlg::RedrawLocalTreeItem(HTREEITEM hItem) {
    CString strLocal, strServer, strRel;
    GetUnitOf(m_treeLocal, hItem, strLocal, strServer);
    GetSelPath(m_treeLocal, hItem, strRel);
    // strRel already ends in a backslash, so for A\B the pattern is the local folder followed by
    // \A\B\*.
    const CString strPattern = strLocal + L"\\" + strRel + L"*";
    // Two passes over the same folder put all subfolders before the files: pass 0 takes the
    // folders and pass 1 the rest.
    for (int nPass = 0; nPass < 2; ++nPass) {
        CFileFind finder;
        BOOL bMore = finder.FindFile(strPattern);
        while (bMore) {
            // FindNextFile moves to an entry and also says whether another follows. The result for
            // the last entry is FALSE although that entry is valid, so it is stored here and
            // tested only after the entry has been handled.
            bMore = finder.FindNextFile();
            if (finder.IsDots()) continue;
            const BOOL bFolder = finder.IsDirectory();
            // In pass 0 a file compares TRUE with FALSE and is skipped; in pass 1 a folder
            // compares FALSE with TRUE and is skipped.
            if ((nPass == 0) != (bFolder != FALSE)) continue;
            CString strPath = finder.GetFilePath();
            const CString strName = strPath.Mid(strPath.ReverseFind(L'\\') + 1);
            HTREEITEM h = bFolder ? m_treeLocal.InsertItem(strName, 2, 1, hItem)
                                  : m_treeLocal.InsertItem(strName, 0, 0, hItem);
            m_treeLocal.SetItemData(h, bFolder ? KIND_FOLDER : KIND_FILE);
        }
        finder.Close();
    }
}

void CTemplateManagerDlg::OnSelchangedTreeLocal(NMHDR* pNMHDR, LRESULT* pResult) {
    *pResult = 0;
    CBehaviorGuard::Run(L"CTemplateManagerDlg::OnSelchangedTreeLocal", [&]() -> HRESULT {
        HTREEITEM hItem = reinterpret_cast<NMTREEVIEW*>(pNMHDR)->itemNew.hItem;
        SetCurItem(m_treeLocal, hItem);
        // Disabled before any return, because UpdateCompareButton is not reached for an empty
        // selection or for the first root.
        GetDlgItem(IDC_TEMPLATE_COMPARE)->EnableWindow(FALSE);
        if (hItem == NULL || hItem == m_treeLocal.GetRootItem()) return S_OK;
        const DWORD_PTR nKind = m_treeLocal.GetItemData(hItem);
        UpdateCompareButton(m_treeLocal, hItem);
        // Reads a folder from disk when it is selected and has no children yet. Roots are
        // excluded, as InitLocalTree fills them. An item with children is left as it is until a
        // refresh.
        if (m_treeLocal.GetChildItem(hItem) == NULL && m_treeLocal.GetParentItem(hItem) != NULL)
            RedrawLocalTreeItem(hItem);
        if (nKind == KIND_FILE || nKind == KIND_FOLDER) {
            GetDlgItem(IDC_TEMPLATE_DOWNLOAD)->EnableWindow(FALSE);
            GetDlgItem(IDC_TEMPLATE_UPLOAD)->EnableWindow(TRUE);
        }
        return S_OK;
    });
}

void CTemplateManagerDlg::OnRclickTreLocal(NMHDR* pNMHDR, LRESULT* pResult) {
    *pResult = 0;
    CBehaviorGuard::Run(L"CTemplateManagerDlg::OnRclickTreLocal", [&]() -> HRESULT {
        CPoint point;
        ::GetCursorPos(&point);
        CPoint client = point;
        m_treeLocal.ScreenToClient(&client);
        HTREEITEM hItem = m_treeLocal.HitTest(client);
        SetCurItem(m_treeLocal, hItem);
        // The test for NULL must stand first, since item data can be read only from an item that
        // was hit. Files get menu 3; folders, roots and empty space all get menu 1.
        ShowPopup(hItem != NULL && m_treeLocal.GetItemData(hItem) == KIND_FILE ? 3 : 1, FALSE);
        return S_OK;
    });
}

void CTemplateManagerDlg::OnRefreshLocalTree() {
    CBehaviorGuard::Run(L"CTemplateManagerDlg::OnRefreshLocalTree", [&]() -> HRESULT {
        // If the last click was in the other tree there is no local item to refresh, and the whole
        // tree is rebuilt, as it is for a root.
        HTREEITEM hItem = m_pCurTree == &m_treeLocal ? m_hCurItem : NULL;
        if (hItem != NULL && m_treeLocal.GetParentItem(hItem) != NULL) {
            HTREEITEM hChild = m_treeLocal.GetChildItem(hItem);
            while (hChild != NULL) {
                // The next sibling is fetched before the deletion, because the handle of a deleted
                // item can no longer be asked for it. Only children are removed, so the current
                // item itself stays valid.
                HTREEITEM hNext = m_treeLocal.GetNextSiblingItem(hChild);
                m_treeLocal.DeleteItem(hChild);
                hChild = hNext;
            }
            RedrawLocalTreeItem(hItem);
        } else {
            RebuildLocalTree();
        }
        return S_OK;
    });
}

void CTemplateManagerDlg::OnTemplateLocalEdit() {
    CBehaviorGuard::Run(L"CTemplateManagerDlg::OnTemplateLocalEdit", [&]() -> HRESULT {
        // The command works on the item recorded by the last click or selection, and only if that
        // was a file in the local tree.
        if (m_pCurTree != &m_treeLocal || m_hCurItem == NULL) return S_OK;
        if (m_treeLocal.GetItemData(m_hCurItem) != KIND_FILE) return S_OK;
        CString strLocal, strServer, strRel;
        GetUnitOf(m_treeLocal, m_hCurItem, strLocal, strServer);
        GetSelPath(m_treeLocal, m_hCurItem, strRel);
        CString strPath = strLocal + L"\\" + strRel;
        // GetSelPath ends the path in a backslash even for a file, giving "A\t.xml\"; without the
        // trim the extension would not be split off correctly.
        strPath.TrimRight(L'\\');
        CString strName, strExt;
        CFilePathHelper::SplitFileName(strPath, strName, strExt);
        if (strExt.CompareNoCase(L"xml") == 0) {
            EditXmlFile(strPath);
            return S_OK;
        }
        // Such a file is left alone without a message; other types are handed to the system's
        // default program once the user has agreed.
        if (IsRunnableType(strExt)) return S_OK;
        CResourceHandleSwitch resSwitch;
        if (QELUIMsgBox(IDS_TEMPLATE_OPEN_DEFAULT, MB_YESNO | MB_ICONQUESTION) == IDNO) return S_OK;
        ::ShellExecuteW(NULL, L"open", L"\"" + strPath + L"\"", NULL, NULL, SW_SHOWNORMAL);
        return S_OK;
    });
}

// ---------------------------------------------------------------------------------------------
// Upload, download and fonts

void CTemplateManagerDlg::OnBtnUpload() {
    CBehaviorGuard::Run(L"CTemplateManagerDlg::OnBtnUpload", [&]() -> HRESULT {
        // The right is checked before anything is read from the tree or sent; CheckRightStep has
        // already shown the reason when it returns FALSE.
        if (!CheckRightStep()) return S_OK;
        HTREEITEM hItem = GetCommandItem(m_treeLocal);
        if (hItem != NULL) {
            CString strLocal, strServer;
            GetUnitOf(m_treeLocal, hItem, strLocal, strServer);
            // The root's kind is fetched before the upload, for MarkChanged, which needs the unit
            // and not the kind of the item itself.
            const DWORD_PTR nRootKind = m_treeLocal.GetItemData(GetRootItemOf(m_treeLocal, hItem));
            const DWORD_PTR nKind = m_treeLocal.GetItemData(hItem);
            if (nKind == KIND_FOLDER) {
                CString strRel;
                GetSelPath(m_treeLocal, hItem, strRel);
                CDalTemplateQuarnMgr quarnMgr((CComBSTR(strLocal)), CComBSTR(strServer));
                m_progress.ShowWindow(SW_SHOW);
                // The manager reports through these two controls of the dialog. It is a local
                // object and goes before they do, so the pointers stay valid for as long as it can
                // use them.
                quarnMgr.m_progress_ctrl = &m_progress;
                quarnMgr.m_status_wnd = &m_staticStatus;
                // An empty file name asks for the whole folder strRel; the branch for a single
                // file passes the folder and the name separately.
                HRESULT hr = quarnMgr.Upload(CComBSTR(strRel), CComBSTR(L""));
                // Both controls are hidden before the result is looked at, so success and failure
                // leave the dialog in the same state.
                m_progress.ShowWindow(SW_HIDE);
                m_staticStatus.ShowWindow(SW_HIDE);
                if (FAILED(hr)) {
                    Report(hr, __LINE__);
                    return S_OK;
                }
                // Reached only after a successful upload, so a failed one alone does not lead to a
                // new version on OK.
                MarkChanged(nRootKind);
            } else if (nKind == KIND_FILE) {
                CString strRel;
                // The parent is passed so that strRel names the folder. For a file directly under
                // a root it stays empty.
                GetSelPath(m_treeLocal, m_treeLocal.GetParentItem(hItem), strRel);
                CDalTemplateQuarnMgr quarnMgr((CComBSTR(strLocal)), CComBSTR(strServer));
                HRESULT hr = quarnMgr.Upload(CComBSTR(strRel), CComBSTR(m_treeLocal.GetItemText(hItem)));
                if (FAILED(hr)) {
                    Report(hr, __LINE__);
                    return S_OK;
                }
                MarkChanged(nRootKind);
            }
        }
        QELUIMsgBox(IDS_TEMPLATE_UPLOAD_FINISH, 0);
        return S_OK;
    });
}

void CTemplateManagerDlg::OnBtnDownload() {
    CBehaviorGuard::Run(L"CTemplateManagerDlg::OnBtnDownload", [&]() -> HRESULT {
        HTREEITEM hItem = GetCommandItem(m_treeServer);
        const DWORD_PTR nKind = hItem != NULL ? m_treeServer.GetItemData(hItem) : 0;
        // Unlike the upload, this command does not ask for a right. The fonts root may be
        // downloaded as a whole: strRel is then empty and stands for the top of the unit.
        if (nKind == KIND_FOLDER || nKind == KIND_FONTS_ROOT) {
            CString strLocal, strServer, strRel;
            GetUnitOf(m_treeServer, hItem, strLocal, strServer);
            GetSelPath(m_treeServer, hItem, strRel);
            // The local folders are made before the transfer, down to the downloaded folder
            // itself.
            CreateParentDir(strLocal, strRel);
            CDalTemplateQuarnMgr quarnMgr((CComBSTR(strLocal)), CComBSTR(strServer));
            m_progress.ShowWindow(SW_SHOW);
            m_staticStatus.ShowWindow(SW_HIDE);
            quarnMgr.m_progress_ctrl = &m_progress;
            quarnMgr.m_status_wnd = &m_staticStatus;
            HRESULT hr = quarnMgr.Download(CComBSTR(strRel), CComBSTR(L""));
            if (FAILED(hr)) {
                m_progress.ShowWindow(SW_HIDE);
                m_staticStatus.ShowWindow(SW_HIDE);
                Report(hr, __LINE__);
                return S_OK;
            }
            // The download may have brought folders the local tree does not show yet. Rebuilding
            // it keeps a current item in the server tree, so the same command can be repeated.
            RebuildLocalTree();
            m_progress.ShowWindow(SW_HIDE);
            m_staticStatus.ShowWindow(SW_HIDE);
        } else if (nKind == KIND_FILE) {
            CString strLocal, strServer, strRel;
            GetUnitOf(m_treeServer, hItem, strLocal, strServer);
            GetSelPath(m_treeServer, m_treeServer.GetParentItem(hItem), strRel);
            const CString strFile = m_treeServer.GetItemText(hItem);
            CDalTemplateQuarnMgr quarnMgr((CComBSTR(strLocal)), CComBSTR(strServer));
            HRESULT hr = quarnMgr.Download(CComBSTR(strRel), CComBSTR(strFile));
            if (FAILED(hr)) {
                Report(hr, __LINE__);
                return S_OK;
            }
            if (EndsWithNoCase(strFile, L"TTF")) {
                CString strRoot = strLocal;
                // The separator is added again when the source path is put together below, so one
                // at the end of the root is removed first.
                if (!strRoot.IsEmpty() && strRoot[strRoot.GetLength() - 1] == L'\\')
                    strRoot.Delete(strRoot.GetLength() - 1);
                // InstallFont has shown its own message when it returns FALSE, and the message
                // about the finished download is then skipped.
                if (!InstallFont(strRoot + L"\\" + strRel + strFile, strFile)) return S_OK;
            }
        }
        QELUIMsgBox(IDS_TEMPLATE_DOWNLOAD_FINISH, MB_ICONINFORMATION);
        return S_OK;
    });
}

int CTemplateManagerDlg::InstallFont(const wchar_t* pszSource, CString strFileName) {
    // The name comes from the store: a name that would leave the fonts folder is not installed.
    if (!CFilePathHelper::IsFileNameValid(strFileName)) {
        QELUIMsgBox(kFontFailed, MB_ICONWARNING);
        return FALSE;
    }
    wchar_t szFonts[MAX_PATH] = {};
    ::SHGetSpecialFolderPathW(NULL, szFonts, CSIDL_FONTS, FALSE);
    wchar_t szSource[256] = {};
    wchar_t szTarget[256] = {};
    // szFonts starts out as zeros, so if the system folder cannot be found this string is empty
    // and the test below refuses the installation.
    CString strFonts(szFonts);
    const BOOL bSeparator = !strFonts.IsEmpty() && strFonts[strFonts.GetLength() - 1] == L'\\';
    const CString strTarget = strFonts + (bSeparator ? L"" : L"\\") + strFileName;
    // Each buffer holds 255 characters and the terminator. A longer path is refused here rather
    // than cut, since a cut path would name another file. The buffers are zeroed, so the copies
    // below stay terminated even at the full 255.
    if (wcslen(pszSource) > 255 || strTarget.GetLength() > 255 || strFonts.IsEmpty()) {
        QELUIMsgBox(kFontFailed, MB_ICONWARNING);
        return FALSE;
    }
    wcsncpy(szSource, pszSource, 255);
    wcsncpy(szTarget, strTarget, 255);

    // A font of that name is replaced only when the user says so.
    if (::PathFileExistsW(szTarget)) {
        CString strFormat, strAsk;
        strFormat.LoadString(IDS_TEMPLATE_FONT_EXISTS);
        strAsk.Format(strFormat, (LPCWSTR)strFileName);
        // Declining counts as done: the installed font stays as it is, and TRUE lets the caller
        // finish normally.
        if (QELUIMsgBox(strAsk, MB_YESNO | MB_ICONQUESTION) != IDYES) return TRUE;
    }
    ::RemoveFontResourceW(szTarget);
    ::PostMessageW(HWND_BROADCAST, WM_FONTCHANGE, 0, 0);
    ::SetFileAttributesW(szTarget, FILE_ATTRIBUTE_NORMAL);
    // The steps above prepare for this copy: a font still loaded can keep its file in use, and
    // CopyFile refuses to overwrite a read-only or hidden target. FALSE as the last argument
    // allows an existing file to be replaced.
    if (!::CopyFileW(szSource, szTarget, FALSE)) {
        QELUIMsgBox(kFontFailed, MB_ICONWARNING);
        return FALSE;
    }
    // AddFontResource makes the font usable at once but only until the system restarts; the
    // registry value written below makes Windows load it again.
    if (::AddFontResourceW(szTarget) == 0) {
        QELUIMsgBox(kFontFailed, MB_ICONERROR);
        return TRUE;
    }
    HKEY hKey = NULL;
    // Writing under HKEY_LOCAL_MACHINE usually needs administrator rights. If the key cannot be
    // opened, this step is passed over without a message and the font stays loaded for now.
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kFontsKey, 0, KEY_ALL_ACCESS, &hKey) == ERROR_SUCCESS) {
        // The value is named after the file without its extension: "arial.ttf" gives the name
        // "arial (TrueType)" and the data "arial.ttf". The data length is in bytes and includes
        // the terminating null, as REG_SZ requires.
        CString strValue = strFileName;
        const int nDot = strValue.ReverseFind(L'.');
        if (nDot >= 0) strValue = strValue.Left(nDot);
        strValue += L" (TrueType)";
        ::RegSetValueExW(hKey, strValue, 0, REG_SZ, reinterpret_cast<const BYTE*>((LPCWSTR)strFileName),
                         static_cast<DWORD>((strFileName.GetLength() + 1) * sizeof(WCHAR)));
        ::RegCloseKey(hKey);
    }
    ::PostMessageW(HWND_BROADCAST, WM_FONTCHANGE, 0, 0);
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Server folder and file operations

long CTemplateManagerDlg::CheckRight(int& bAllowed) {
    // Writes bAllowed only when every query has succeeded, so the caller sets it to FALSE
    // beforehand and looks at the returned HRESULT first.
    CComPtr<IKrCslPerson> pUser;
    HRESULT hr = CQuarnApp::m_app.GetCurrentUser(pUser);
    if (FAILED(hr)) return hr;
    CSecurityHelper security(pUser, L"");
    int nAdmin = 0;
    hr = security.IsSysAdmin(&nAdmin);
    if (FAILED(hr)) return hr;
    // System administrators are allowed without the second query.
    if (nAdmin) {
        bAllowed = TRUE;
        return S_OK;
    }
    short nAnswer = 0;
    // This one right, named for uploading, also governs creating, renaming and deleting on the
    // server, since all those commands go through CheckRightStep.
    hr = security.CheckDomainBehaviorMethod(L"PrdStrMgrInQuarn", L"TemplateMgrBehavior", L"UploadTemplate",
                                            &nAnswer);
    if (FAILED(hr)) return hr;
    bAllowed = nAnswer != 0 ? TRUE : FALSE;
    return S_OK;
}

// Turns the result into a plain yes or no and shows the message itself, as an error when the query
// failed and as a warning when the right is missing. Callers just return on FALSE.
BOOL CTemplateManagerDlg::CheckRightStep() {
    int bAllowed = FALSE;
    HRESULT hr = CheckRight(bAllowed);
    if (FAILED(hr)) {
        Report(hr, __LINE__);
        return FALSE;
    }
    if (!bAllowed) {
        ShowPlatformError(E_PLM_NO_RIGHT, kSource, __LINE__, MB_ICONWARNING);
        return FALSE;
    }
    return TRUE;
}

void CTemplateManagerDlg::OnTemplateAdddir() {
    CBehaviorGuard::Run(L"CTemplateManagerDlg::OnTemplateAdddir", [&]() -> HRESULT {
        if (m_pCurTree != &m_treeServer || m_hCurItem == NULL) return S_OK;
        if (!CheckRightStep()) return S_OK;
        CString strText;
        strText.LoadString(IDS_TEMPLATE_NEW_FOLDER);
        HTREEITEM hParent = m_hCurItem;
        // The item comes first and the store folder later: it is inserted under a proposed name,
        // and OnEndlabeleditTreeClass creates the folder once the name has been typed.
        HTREEITEM hNew = m_treeServer.InsertItem(strText, 2, 1, hParent);
        m_treeServer.SetItemData(hNew, KIND_FOLDER);
        m_treeServer.Expand(hParent, TVE_EXPAND);
        // Set before the edit selects the new item: its folder is not in the store yet, so the
        // selection does not ask the store for its entries.
        m_bNewFolder = TRUE;
        m_treeServer.EditLabel(hNew);
        // An edit that ends during the call above would clear the flag in OnEndlabeleditTreeClass.
        // Setting it again makes sure the end of this edit is still taken as a new folder.
        m_bNewFolder = TRUE;
        return S_OK;
    });
}

void CTemplateManagerDlg::OnTemplateRendir() {
    CBehaviorGuard::Run(L"CTemplateManagerDlg::OnTemplateRendir", [&]() -> HRESULT {
        if (m_pCurTree != &m_treeServer || m_hCurItem == NULL) return S_OK;
        if (!CheckRightStep()) return S_OK;
        // This only opens the edit box. The renaming happens in OnEndlabeleditTreeClass, which
        // checks the right again before it changes the store.
        m_treeServer.EditLabel(m_hCurItem);
        return S_OK;
    });
}

// Finishes both a new folder and a rename. The result 0 tells the tree not to take over the typed
// text; the label is set by code below, after the store has accepted the name.
void CTemplateManagerDlg::OnEndlabeleditTreeClass(NMHDR* pNMHDR, LRESULT* pResult) {
    *pResult = 0;
    CBehaviorGuard::Run(L"CTemplateManagerDlg::OnEndlabeleditTreeClass", [&]() -> HRESULT {
        const NMTVDISPINFO* pInfo = reinterpret_cast<NMTVDISPINFO*>(pNMHDR);
        // Copied and cleared at once, so that the early returns do not leave the flag set and stop
        // the tree from loading folders.
        const BOOL bNewFolder = m_bNewFolder;
        m_bNewFolder = FALSE;
        HTREEITEM hItem = pInfo->item.hItem;
        // Only folders have a store folder to rename; the roots and files keep their names.
        if (!bNewFolder && m_treeServer.GetItemData(hItem) != KIND_FOLDER) return S_OK;
        // The text is NULL when the edit was cancelled. strNew is then empty and falls back to the
        // old name further down: a new folder is created under its proposed name, and a rename
        // ends up with two equal paths.
        CString strNew = pInfo->item.pszText != NULL ? CString(pInfo->item.pszText) : CString();
        CString strOld = m_treeServer.GetItemText(hItem);
        CString strLocal, strServer;
        GetUnitOf(m_treeServer, hItem, strLocal, strServer);
        CDalTemplateQuarnMgr quarnMgr((CComBSTR(strLocal)), CComBSTR(strServer));
        strNew.Trim();
        strOld.Trim();
        // An unchanged name, or one that differs only in case, needs no store call for a rename. A
        // new folder must go on, because its proposed name has not been created yet.
        if (strNew.CompareNoCase(strOld) == 0 && !bNewFolder) {
            RebuildLocalTree();
            return S_OK;
        }
        CWaitCursor wait;
        if (strNew.IsEmpty()) strNew = strOld;
        CString strAbove;
        HTREEITEM hParent = m_treeServer.GetParentItem(hItem);
        // For a folder directly under a root strAbove stays empty. Renaming B to C below A gives
        // the paths "A\B\" and "A\C\".
        if (hParent != NULL) GetSelPath(m_treeServer, hParent, strAbove);
        CString strNewPath = strAbove + strNew + L"\\";
        CString strOldPath = strAbove + strOld + L"\\";
        if (strNewPath.Left(1) == L"\\") strNewPath = strNewPath.Mid(1);
        if (strOldPath.Left(1) == L"\\") strOldPath = strOldPath.Mid(1);

        BOOL bExists = FALSE;
        HRESULT hr = quarnMgr.FolderExists(CComBSTR(strServer + strNewPath), &bExists);
        if (FAILED(hr)) {
            Report(hr, __LINE__);
            return S_OK;
        }
        if (bExists) {
            // Finding the folder is a conflict for a new one, or when the rename leads to another
            // path. Equal paths mean the folder has found itself, which happens after a cancelled
            // rename.
            if (bNewFolder || strNewPath != strOldPath) {
                CString strExists;
                strExists.LoadString(IDS_TEMPLATE_FOLDER_EXISTS);
                QELUIMsgBox(strExists, 0);
                m_treeServer.SetItemText(hItem, strOld);
                // The edit is opened again so that another name can be typed, and for a new folder
                // the flag is set once more, because this handler cleared it on entry.
                m_treeServer.EditLabel(hItem);
                if (bNewFolder) m_bNewFolder = TRUE;
            }
        } else {
            // The old path is not in the store and the name has not changed, so there is nothing
            // to rename.
            if (!bNewFolder && strNewPath.CompareNoCase(strOldPath) == 0) return S_OK;
            if (!CheckRightStep()) return S_OK;
            hr = bNewFolder ? quarnMgr.CreateWholeFolder(CComBSTR(strNewPath))
                            : quarnMgr.RenameFolder(CComBSTR(strOldPath), CComBSTR(strNewPath));
            if (FAILED(hr)) {
                Report(hr, __LINE__);
                return S_OK;
            }
            // Set only after the store call succeeded, so the label of a renamed folder does not
            // run ahead of the store.
            m_treeServer.SetItemText(hItem, strNew);
        }
        // A message box may have changed the cursor, so the wait cursor is shown again for the
        // rebuild.
        wait.Restore();
        RebuildLocalTree();
        return S_OK;
    });
}

void CTemplateManagerDlg::OnTemplateDeldir() {
    CBehaviorGuard::Run(L"CTemplateManagerDlg::OnTemplateDeldir", [&]() -> HRESULT {
        if (m_pCurTree != &m_treeServer || m_hCurItem == NULL) return S_OK;
        if (!CheckRightStep()) return S_OK;
        // Kept in a local variable because DeleteTreeItem sets m_hCurItem to NULL when the current
        // item is deleted.
        HTREEITEM hItem = m_hCurItem;
        CString strLocal, strServer, strRel;
        GetUnitOf(m_treeServer, hItem, strLocal, strServer);
        CWaitCursor wait;
        GetSelPath(m_treeServer, hItem, strRel);
        const CString strFolder = strServer + L"\\" + strRel;
        CDalTemplateQuarnMgr quarnMgr((CComBSTR(strLocal)), CComBSTR(strServer));
        BOOL bExists = FALSE;
        HRESULT hr = quarnMgr.FolderExists(CComBSTR(strFolder), &bExists);
        if (FAILED(hr)) {
            Report(hr, __LINE__);
            return S_OK;
        }
        // The tree item is removed only after the store has deleted the folder; a failure leaves
        // both as they were. The local tree is rebuilt even if the store no longer had the folder.
        if (bExists) {
            hr = quarnMgr.RemoveFolder(CComBSTR(strFolder));
            if (FAILED(hr)) {
                Report(hr, __LINE__);
                return S_OK;
            }
            DeleteTreeItem(m_treeServer, hItem);
        }
        RebuildLocalTree();
        return S_OK;
    });
}

void CTemplateManagerDlg::OnTemplateDelfile() {
    CBehaviorGuard::Run(L"CTemplateManagerDlg::OnTemplateDelfile", [&]() -> HRESULT {
        if (m_pCurTree != &m_treeServer || m_hCurItem == NULL) return S_OK;
        if (!CheckRightStep()) return S_OK;
        HTREEITEM hItem = m_hCurItem;
        CString strLocal, strServer, strRel;
        GetUnitOf(m_treeServer, hItem, strLocal, strServer);
        CDalTemplateQuarnMgr quarnMgr((CComBSTR(strLocal)), CComBSTR(strServer));
        // RemoveFile takes the folder and the file name separately, so the path is built from the
        // parent; it is empty for a file directly under a root.
        GetSelPath(m_treeServer, m_treeServer.GetParentItem(hItem), strRel);
        HRESULT hr = quarnMgr.RemoveFile(CComBSTR(strServer + L"\\" + strRel),
                                         CComBSTR(m_treeServer.GetItemText(hItem)));
        if (FAILED(hr)) {
            Report(hr, __LINE__);
            return S_OK;
        }
        // The item goes after the store call has succeeded, so a file that could not be removed
        // stays visible.
        DeleteTreeItem(m_treeServer, hItem);
        RebuildLocalTree();
        return S_OK;
    });
}
