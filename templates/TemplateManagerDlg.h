// The template manager: the template store's three units (platform, application, fonts) on the
// left, the client's local template folders on the right; uploads, downloads, font installation,
// the store's folder and file operations, local editing and the comparison of two folders. Closing
// it with Close raises the version of every unit that received an upload.
#pragma once

#include <windows.h>
#include <afxwin.h>
#include <afxcmn.h>
#include <BCGCBProInc.h>
#include <DialogFrame.h>

#include <list>
#include <vector>

class CResourceHandleSwitch;

class AFX_EXT_CLASS CTemplateManagerDlg : public CQELUIDialogBase {
    DECLARE_DYNAMIC(CTemplateManagerDlg)
public:
    // The item kinds, kept as item data by the items of both trees.
    enum {
        KIND_PLATFORM_ROOT = 1,
        KIND_FILE = 2,
        KIND_FOLDER = 3,
        KIND_APPLICATION_ROOT = 4,
        KIND_FONTS_ROOT = 5,
    };

    CTemplateManagerDlg(CWnd* pParent = NULL);
    ~CTemplateManagerDlg() override;

    BOOL PreTranslateMessage(MSG* pMsg) override;
    INT_PTR DoModal() override;
    void OnOK() override;

    CString m_strPlatformLocal;
    CString m_strPlatformServer;
    CString m_strAppLocal;
    CString m_strAppServer;
    CString m_strFontsLocal;
    CString m_strFontsServer;
    CImageList m_imageList;
    // The item the next command acts on: that of the last selection change or right-click in
    // either tree (m_pCurTree tells which); null when that item is gone.
    HTREEITEM m_hCurItem;
    BOOL m_bNewFolder;
    CResourceHandleSwitch* m_pResSwitch;
    BOOL m_bPlatformChanged;
    BOOL m_bAppChanged;
    CProgressCtrl m_progress;
    CBCGPTreeCtrl m_treeLocal;
    CBCGPTreeCtrl m_treeServer;
    CStatic m_staticStatus;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnBtnUpload();
    afx_msg void OnBtnDownload();
    afx_msg void OnSelchangedTreeServer(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnRclickTreClass(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnTemplateAdddir();
    afx_msg void OnEndlabeleditTreeClass(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnTemplateDeldir();
    afx_msg void OnTemplateRendir();
    afx_msg void OnSelchangedTreeLocal(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnTemplatemanagerBtnPathdiff();
    afx_msg void OnDlgclose();
    afx_msg void OnRclickTreLocal(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnRefreshLocalTree();
    afx_msg void OnRefreshServertree();
    afx_msg void OnTemplateLocalEdit();
    afx_msg void OnTemplateDelfile();

    DECLARE_MESSAGE_MAP()

private:
    void InitServerTree();
    void InitLocalTree();
    CString GetSelPath(CTreeCtrl& tree, HTREEITEM hItem, CString& strPath);
    void CreateParentDir(const CString& strBase, const CString& strRelPath);
    int LoadImages(const std::vector<CString>& vecNames, CImageList& imageList);
    int LoadImageW(const CString& strPath, CImageList& imageList);
    int InstallFont(const wchar_t* pszSource, CString strFileName);
    long CheckRight(int& bAllowed);
    int IsHierarchicalSame(unsigned long& nKind);
    void GetSubFolder(const CString& strFolder, std::list<CString>& lstNames);
    void GetLocalFolder(HTREEITEM hServerItem, const CString& strRelPath, std::list<CString>& lstNames);
    void MergeFolder(const std::list<CString>& lstAdd, std::list<CString>& lstNames);
    void RedrawLocalTreeItem(HTREEITEM hItem);

    // The rights step of the commands that change the store: FALSE (after telling the user) when
    // the check failed or refused.
    BOOL CheckRightStep();
    // The top-level item above an item (the item itself at the top).
    HTREEITEM GetRootItemOf(CTreeCtrl& tree, HTREEITEM hItem);
    // The unit (local root, server folder) of an item, by the kind of its top-level item.
    void GetUnitOf(CTreeCtrl& tree, HTREEITEM hItem, CString& strLocal, CString& strServer);
    // The item of this tree that a command acts on: the current item when it came from this tree,
    // otherwise the tree's selected item.
    HTREEITEM GetCommandItem(CTreeCtrl& tree);
    void SetCurItem(CTreeCtrl& tree, HTREEITEM hItem);
    // Empties a tree (or deletes one item with what is below it), forgetting the current item
    // when it goes with it.
    void DeleteAllTreeItems(CTreeCtrl& tree);
    void DeleteTreeItem(CTreeCtrl& tree, HTREEITEM hItem);
    void RebuildLocalTree();
    void UpdateCompareButton(CTreeCtrl& tree, HTREEITEM hItem);
    void ShowPopup(int nPopup, BOOL bGreyFolderItems);
    // Opens the XML file in the text editor.
    void EditXmlFile(const CString& strPath);
    // The unit flag of a successful upload into the unit of that root kind.
    void MarkChanged(DWORD_PTR nRootKind);

    CTreeCtrl* m_pCurTree;
};
