// The control kit's edit with its browse button, and its list control. The browse button is kept
// as the edit's mode and dialog settings; the user of a headless run types the path.
#include <BCGPEdit.h>

IMPLEMENT_DYNAMIC(CBCGPEdit, CEdit)
IMPLEMENT_DYNAMIC(CBCGPListCtrl, CListCtrl)

CBCGPEdit::CBCGPEdit() : m_Mode(BrowseMode_None), m_dwFileDialogFlags(0) {}
CBCGPEdit::~CBCGPEdit() = default;

void CBCGPEdit::EnableFileBrowseButton(LPCTSTR lpszDefExt, LPCTSTR lpszFilter, LPCTSTR lpszInitialDir,
                                       DWORD dwFlags) {
    m_Mode = BrowseMode_File;
    m_strDefFileExt = lpszDefExt ? lpszDefExt : L"";
    m_strFileFilter = lpszFilter ? lpszFilter : L"";
    m_strInitialFolder = lpszInitialDir ? lpszInitialDir : L"";
    m_dwFileDialogFlags = dwFlags;
}

void CBCGPEdit::EnableFolderBrowseButton(LPCTSTR lpszTitle, UINT) {
    m_Mode = BrowseMode_Folder;
    m_strBrowseFolderTitle = lpszTitle ? lpszTitle : L"";
}

void CBCGPEdit::EnableBrowseButton(BOOL bEnable, LPCTSTR) {
    m_Mode = bEnable ? BrowseMode_Default : BrowseMode_None;
}

CBCGPListCtrl::CBCGPListCtrl() = default;
CBCGPListCtrl::~CBCGPListCtrl() = default;
