// The control kit's edit and list controls. The edit can carry a browse button (a file or a folder
// dialog that puts the chosen path into the edit); the list is MFC's list control with the kit's
// look, which has no meaning here.
#pragma once

#include <afxwin.h>
#include <afxcmn.h>

#ifndef BCGCBPRODLLEXPORT
#define BCGCBPRODLLEXPORT KR_EXPORT
#endif

// Flags of the file dialog behind a browse button.
#ifndef OFN_READONLY
#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#endif

enum BCGP_EDIT_BROWSE_MODE {
    BrowseMode_None,
    BrowseMode_File,
};

class BCGCBPRODLLEXPORT CBCGPEdit : public CEdit {
    DECLARE_DYNAMIC(CBCGPEdit)
public:
    CBCGPEdit();
    ~CBCGPEdit() override;

    // The browse button opens a file dialog: default extension, filter ("Text|*.txt||"), the
    // folder it opens on (null: the folder of the edit's path) and its OFN_ flags.
    void EnableFileBrowseButton(LPCTSTR lpszDefExt = NULL, LPCTSTR lpszFilter = NULL,
                                LPCTSTR lpszInitialDir = NULL,
                                DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
    // What the browse button does when the user clicks it: the file dialog opens on the edit's
    // path, and the path the user chose replaces the edit's text (EN_CHANGE to the parent).
    virtual void OnBrowse();

    BCGP_EDIT_BROWSE_MODE GetMode() const { return m_Mode; }
    DWORD GetFileDialogFlags() const { return m_dwFileDialogFlags; }

protected:
    BCGP_EDIT_BROWSE_MODE m_Mode;
    CString m_strDefFileExt;
    CString m_strFileFilter;
    CString m_strInitialFolder;
    DWORD m_dwFileDialogFlags;
};

class BCGCBPRODLLEXPORT CBCGPListCtrl : public CListCtrl {
    DECLARE_DYNAMIC(CBCGPListCtrl)
public:
    CBCGPListCtrl();
    ~CBCGPListCtrl() override;

    // The colours the kit draws a cell with, asked for each cell as it is drawn. The list's own:
    // black text (0x00000000) on white (0x00FFFFFF).
    virtual COLORREF OnGetCellTextColor(int nRow, int nColumn);
    virtual COLORREF OnGetCellBkColor(int nRow, int nColumn);
};
