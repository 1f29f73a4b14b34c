// CFileFind on top of FindFirstFileW/FindNextFileW: the search runs one entry ahead, so that
// FindNextFile can tell whether the entry it makes current is the last one.
#include <afxfilefind.h>

#include <string>
#include <vector>

// Walks the entries that match a pattern and answers questions about the current one. FindFile
// opens the search and puts the first entry in m_next; each FindNextFile moves m_next to m_found
// and fetches the following entry. The getters for an entry read m_found, and m_bHasFound guards
// them, so they have nothing to tell until FindNextFile was called once. Close returns the object
// to its empty state and also runs before each new search and at destruction.
IMPLEMENT_DYNAMIC(CFileFind, CObject)

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The folder part of a search pattern, absolute, with its trailing separator ("" when there is none).
CString FolderOf(LPCWSTR pszPattern) {
    std::vector<wchar_t> full(MAX_PATH);
    DWORD n = GetFullPathNameW(pszPattern, static_cast<DWORD>(full.size()), full.data(), nullptr);
    // On success the count leaves out the terminator; when the buffer is too small it is the size
    // needed. A count at or above the buffer size therefore means a second try with more room.
    if (n >= full.size()) {
        full.resize(n + 1);
        n = GetFullPathNameW(pszPattern, static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    // If the path cannot be resolved, the pattern is used as it was given, and the folder may then
    // be relative.
    std::wstring path = n > 0 && n < full.size() ? std::wstring(full.data(), n) : std::wstring(pszPattern);
    size_t sep = path.size();
    while (sep > 0 && !IsSeparator(path[sep - 1])) --sep;
    // For C:\logs\*.txt the loop stops at 8, just behind the last separator, which gives C:\logs\.
    return CString(path.substr(0, sep).c_str());
}

}  // namespace

CFileFind::CFileFind() : m_hContext(nullptr), m_found{}, m_next{}, m_bHasFound(FALSE), m_bHasNext(FALSE) {}

CFileFind::~CFileFind() { Close(); }

void CFileFind::Close() {
    if (m_hContext != nullptr && m_hContext != INVALID_HANDLE_VALUE) ::FindClose(m_hContext);
    m_hContext = nullptr;
    m_bHasFound = FALSE;
    m_bHasNext = FALSE;
    m_strRoot.Empty();
}

BOOL CFileFind::FindFile(LPCTSTR pstrName, DWORD) {
    Close();
    // A null or empty name searches everything in the current folder.
    LPCWSTR pszPattern = pstrName != nullptr && *pstrName != L'\0' ? pstrName : L"*.*";
    HANDLE hFind = ::FindFirstFileW(pszPattern, &m_next);
    if (hFind == INVALID_HANDLE_VALUE) return FALSE;
    m_hContext = hFind;
    m_bHasNext = TRUE;
    m_strRoot = FolderOf(pszPattern);
    return TRUE;
}

BOOL CFileFind::FindNextFile() {
    // With two matches the first call returns TRUE, the second returns FALSE but still makes the
    // last entry current, and a third changes nothing. A loop must therefore handle the entry
    // after a FALSE that ends it.
    if (m_hContext == nullptr || !m_bHasNext) return FALSE;
    m_found = m_next;
    m_bHasFound = TRUE;
    m_bHasNext = ::FindNextFileW(m_hContext, &m_next);
    return m_bHasNext;
}

ULONGLONG CFileFind::GetLength() const {
    if (!m_bHasFound) return 0;
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    // High 1 and low 5 give 4294967301.
    return (static_cast<ULONGLONG>(m_found.nFileSizeHigh) << 32) | m_found.nFileSizeLow;
}

CString CFileFind::GetFileName() const { return m_bHasFound ? CString(m_found.cFileName) : CString(); }

CString CFileFind::GetFilePath() const {
    if (!m_bHasFound) return CString();
    CString strPath = m_strRoot;
    if (!strPath.IsEmpty() && !IsSeparator(strPath[strPath.GetLength() - 1])) strPath += L'\\';
    return strPath + m_found.cFileName;
}

CString CFileFind::GetFileTitle() const {
    CString strName = GetFileName();
    // Only the last dot counts: a.tar.gz gives a.tar, and .profile gives an empty title.
    int nDot = strName.ReverseFind(L'.');
    return nDot < 0 ? strName : strName.Left(nDot);
}

CString CFileFind::GetFileURL() const {
    if (!m_bHasFound) return CString();
    CString strPath = GetFilePath();
    strPath.Replace(L'\\', L'/');
    return L"file://" + strPath;
}

CString CFileFind::GetRoot() const { return m_strRoot; }

BOOL CFileFind::GetLastWriteTime(FILETIME* pTimeStamp) const {
    if (!m_bHasFound || pTimeStamp == nullptr) return FALSE;
    *pTimeStamp = m_found.ftLastWriteTime;
    return TRUE;
}

BOOL CFileFind::GetLastAccessTime(FILETIME* pTimeStamp) const {
    if (!m_bHasFound || pTimeStamp == nullptr) return FALSE;
    *pTimeStamp = m_found.ftLastAccessTime;
    return TRUE;
}

BOOL CFileFind::GetCreationTime(FILETIME* pTimeStamp) const {
    if (!m_bHasFound || pTimeStamp == nullptr) return FALSE;
    *pTimeStamp = m_found.ftCreationTime;
    return TRUE;
}

BOOL CFileFind::MatchesMask(DWORD dwMask) const {
    // One common bit is enough; the entry need not have all attributes of dwMask.
    return m_bHasFound && (m_found.dwFileAttributes & dwMask) != 0 ? TRUE : FALSE;
}

BOOL CFileFind::IsDots() const {
    if (!m_bHasFound || !IsDirectory()) return FALSE;
    const wchar_t* p = m_found.cFileName;
    return (p[0] == L'.' && (p[1] == L'\0' || (p[1] == L'.' && p[2] == L'\0'))) ? TRUE : FALSE;
}
