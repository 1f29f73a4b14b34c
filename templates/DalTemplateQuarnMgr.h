// The module's client of the server's template store for one template unit: the unit's local root
// on this machine and its folder in the store. Made on the stack for one action; it connects on its
// first store operation and keeps that connection while it lives.
//
// Paths: a full store path is a path as the store knows it ("template\^qelClient\A\"); a relative
// folder is a path below the unit's server folder, empty or folder names each followed by "\"
// ("A\B\"), and names the local folder m_local_root + "\" + relative folder.
#pragma once

#include <windows.h>
#include <afxwin.h>
#include <atlbase.h>
#include <KrPlatform.h>

#include <functional>
#include <list>

// A local folder could not be made (or the local version file could not be written).
#ifndef E_PLM_FOLDER_NOT_MADE
#define E_PLM_FOLDER_NOT_MADE ((HRESULT)0x83040855)
#endif
// The local version file could not be read.
#ifndef E_PLM_FILE_UNREADABLE
#define E_PLM_FILE_UNREADABLE ((HRESULT)0x83040850)
#endif

class CDalTemplateQuarnMgr {
public:
    CDalTemplateQuarnMgr(const CComBSTR& bstrLocalRoot, const CComBSTR& bstrServerFolder);
    virtual ~CDalTemplateQuarnMgr();
    CDalTemplateQuarnMgr(const CDalTemplateQuarnMgr&) = delete;
    CDalTemplateQuarnMgr& operator=(const CDalTemplateQuarnMgr&) = delete;

    // Connects to the store unless connected already; a failed connection is tried again by the
    // next operation.
    HRESULT CreateTemplateQuarn();

    // Appends the names of the folder's subfolders (without those whose names begin with "^") and
    // of its files.
    HRESULT GetAllFolderAndFile(const CComBSTR& bstrFolder, std::list<CComBSTR>& lstFolder,
                                std::list<CComBSTR>& lstFile);
    HRESULT FolderExists(const CComBSTR& bstrFolder, BOOL* pbExists);
    // Both paths are relative folders of the unit.
    HRESULT RenameFolder(const CComBSTR& bstrOldFolder, const CComBSTR& bstrNewFolder);
    HRESULT CreateFolder(const CComBSTR& bstrParentFolder, const CComBSTR& bstrName);
    // Makes every missing level of the unit's server folder joined with the relative folder.
    HRESULT CreateWholeFolder(const CComBSTR& bstrRelFolder);
    HRESULT RemoveFolder(const CComBSTR& bstrFolder);
    HRESULT RemoveFile(const CComBSTR& bstrFolder, const CComBSTR& bstrFileName);

    // One store file (a file name) or the folder's whole tree (an empty name) to the local root.
    HRESULT Download(const CComBSTR& bstrRelFolder, const CComBSTR& bstrFileName);
    // One local file or the local folder's whole tree (hidden and system entries left out) into
    // the store.
    HRESULT Upload(const CComBSTR& bstrRelFolder, const CComBSTR& bstrFileName);

    // The folder's direct subfolders and files; a failure's HRESULT in place of the count.
    int GetFileCountFromServer(const CString& strFolder);
    // The entries a search pattern ("C:\t\A\*.*") finds, hidden and system ones included.
    int GetFileCountFromLocal(const CString& strPattern);
    HRESULT GetCRC(const CComBSTR& bstrFileName, const CComBSTR& bstrFolder, ULONG* pCrc);

    // The unit's version file below the local root: "\update\templateversion.xml".
    CString GetLocalVersionFile();
    // TRUE when the store's version of the unit is newer than the local copy's.
    HRESULT IsNeedUpdate(BOOL* pbNeed);
    // Fetches the unit's folders (without "^" folders) and, after all of them, its version file.
    HRESULT UpdateAll();
    // Fetches one store folder and its subfolders (without "^" folders) into the local root.
    HRESULT RecurseDownloadFolder(const CComBSTR& bstrRelFolder);
    // Raises the unit's version in the store and in the local copy.
    HRESULT IncreateVersion();
    // The version a local version file holds; empty when there is no such file.
    static HRESULT ReadVersionFrom(const CComBSTR& bstrPath, CComBSTR* pbstrVersion);

    // Versions are compared part by part ("1.03.1000" is newer than "1.03.999"): -1, 0 or 1. The
    // empty text is older than any version.
    static int CompareVersion(LPCWSTR pszFirst, LPCWSTR pszSecond);
    // The version after pszVersion, always newer than it: its last part plus one, at least three
    // digits ("1.03.009" gives "1.03.010"). A text without "." gives "1.03.001" (so does no version
    // at all) where that is newer, else the text with a part "001" added ("11" gives "11.001").
    static CString NextVersion(LPCWSTR pszVersion);

private:
    // Called with each entry's name as the store gives it and as text; a failure ends the walk.
    typedef std::function<HRESULT(const CComBSTR& bstrName, const CString& strName)> EntryVisitor;
    // Visits the subfolders or the files (kWalkFiles) of a store folder by index, until the store
    // says no more follow. The store's failures and refused names are logged for pszMethod.
    HRESULT WalkStoreFolder(const wchar_t* pszMethod, const CComBSTR& bstrFolder, UINT nFlags,
                            const EntryVisitor& visit);
    // One store file to a local path; a failure is logged for pszMethod with the file's name.
    HRESULT FetchFile(const wchar_t* pszMethod, const CString& strLocal, const CComBSTR& bstrStoreFolder,
                      const CComBSTR& bstrName);
    static HRESULT ReadVersionFile(const CComBSTR& bstrPath, CComBSTR* pbstrVersion, BOOL bReport);
    HRESULT ReadStoreVersion(const wchar_t* pszMethod, BOOL* pbExists, CComBSTR& bstrVersion);
    HRESULT CheckLocalRoot(const wchar_t* pszMethod);
    // Makes a local folder with every missing level (bHasFileName: strPath ends with a file name,
    // whose folder is meant), unless it would lie outside the local root through a link
    // (HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), logged for pszMethod); E_PLM_FOLDER_NOT_MADE when
    // it could not be made.
    HRESULT MakeLocalFolder(const wchar_t* pszMethod, const CString& strPath, int bHasFileName);
    void ShowProgress(LPCWSTR pszText);

    CComPtr<IKrTemplateStore> m_quarn_template;
    CComBSTR m_local_root;
    CComBSTR m_server_folder;

public:
    // Borrowed for whole-folder transfers: the bar steps once per entry, the window shows the name
    // of the entry just transferred. Both may stay null.
    CProgressCtrl* m_progress_ctrl;
    CWnd* m_status_wnd;
};
