// MFC's file finder: the entries of a folder that match a pattern ("C:\t\*.*"), one at a time,
// with their names, paths, sizes, times and attributes.
//
//   CFileFind finder;
//   BOOL bWorking = finder.FindFile(L"C:\\t\\*.*");
//   while (bWorking) {
//       bWorking = finder.FindNextFile();   // makes the next entry current; FALSE for the last one
//       if (finder.IsDots()) continue;
//       ... finder.GetFilePath(), finder.IsDirectory(), finder.IsHidden() ...
//   }
#pragma once

#include <windows.h>
#include <afx.h>
#include <afxstr.h>

class KR_EXPORT CFileFind : public CObject {
    DECLARE_DYNAMIC(CFileFind)
public:
    CFileFind();
    ~CFileFind() override;

    // Starts a search (NULL: "*.*" in the current folder). FALSE, with GetLastError telling why,
    // when nothing matches or the folder cannot be read. No entry is current until FindNextFile.
    virtual BOOL FindFile(LPCTSTR pstrName = NULL, DWORD dwUnused = 0);
    // Makes the next entry current. Non-zero when another entry follows it; FALSE when it is the
    // last one (which is still current and may be read) or when there is no search.
    virtual BOOL FindNextFile();
    void Close();

    ULONGLONG GetLength() const;
    // The current entry's name ("a.xml"), its path (the search's folder and the name), its name
    // without the extension, its path as a file: URL, and the search's folder (with a trailing "\").
    virtual CString GetFileName() const;
    virtual CString GetFilePath() const;
    virtual CString GetFileTitle() const;
    virtual CString GetFileURL() const;
    virtual CString GetRoot() const;

    virtual BOOL GetLastWriteTime(FILETIME* pTimeStamp) const;
    virtual BOOL GetLastAccessTime(FILETIME* pTimeStamp) const;
    virtual BOOL GetCreationTime(FILETIME* pTimeStamp) const;

    // Whether the current entry has any of the FILE_ATTRIBUTE_ bits of the mask.
    virtual BOOL MatchesMask(DWORD dwMask) const;
    // "." or "..".
    virtual BOOL IsDots() const;
    BOOL IsReadOnly() const { return MatchesMask(FILE_ATTRIBUTE_READONLY); }
    BOOL IsDirectory() const { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }
    BOOL IsCompressed() const { return MatchesMask(FILE_ATTRIBUTE_COMPRESSED); }
    BOOL IsSystem() const { return MatchesMask(FILE_ATTRIBUTE_SYSTEM); }
    BOOL IsHidden() const { return MatchesMask(FILE_ATTRIBUTE_HIDDEN); }
    BOOL IsTemporary() const { return MatchesMask(FILE_ATTRIBUTE_TEMPORARY); }
    BOOL IsNormal() const { return MatchesMask(FILE_ATTRIBUTE_NORMAL); }
    BOOL IsArchived() const { return MatchesMask(FILE_ATTRIBUTE_ARCHIVE); }

private:
    HANDLE m_hContext;
    WIN32_FIND_DATAW m_found;  // the current entry
    WIN32_FIND_DATAW m_next;   // the entry the next FindNextFile makes current
    BOOL m_bHasFound;
    BOOL m_bHasNext;
    CString m_strRoot;
};
