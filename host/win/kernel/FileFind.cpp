// The file search: FindFirstFileW, FindNextFileW, FindClose.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include <winbase.h>

#include "host/win/kernel/PathHandleTable.h"
#include "host/win/kernel/PathInternal.h"

namespace {

// Searches a folder by pattern and hands out the matches one at a time. FindFirstFileW splits the
// search path into folder and pattern, collects all matches in a find object and returns a handle
// to it. FindNextFileW steps through that stored list by an index, so entries added to the folder
// later do not show up. FindClose drops the object.
bool IsSep(wchar_t c) { return c == L'\\' || c == L'/'; }

// Clearing the whole structure first gives the fields not set here, such as the alternate name, a
// defined value of zero. A name longer than MAX_PATH - 1 characters is cut so that the terminator
// fits.
void Fill(const KrDirEntry& entry, WIN32_FIND_DATAW& data) {
    std::memset(&data, 0, sizeof data);
    data.dwFileAttributes = entry.info.attributes;
    data.ftCreationTime = entry.info.creationTime;
    data.ftLastAccessTime = entry.info.lastAccessTime;
    data.ftLastWriteTime = entry.info.lastWriteTime;
    data.nFileSizeHigh = static_cast<DWORD>(entry.info.size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(entry.info.size & 0xFFFFFFFFu);
    size_t n = std::min<size_t>(entry.name.size(), MAX_PATH - 1);
    entry.name.copy(data.cFileName, n);
    data.cFileName[n] = L'\0';
}

}  // namespace

extern "C" HANDLE WINAPI FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) {
    if (lpFileName == nullptr || lpFindFileData == nullptr)
        return KrFail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    std::wstring_view searchPath(lpFileName);
    size_t sep = searchPath.size();
    while (sep > 0 && !IsSep(searchPath[sep - 1])) --sep;
    std::wstring_view folder = searchPath.substr(0, sep);
    std::wstring_view pattern = searchPath.substr(sep);
    if (folder.empty() && pattern.size() >= 2 && pattern[1] == L':') {
        folder = pattern.substr(0, 2);  // "X:*.txt": the current folder
        pattern.remove_prefix(2);
    }
    // A path ending in a separator, or a bare drive such as C:, names nothing to search for.
    if (pattern.empty()) return KrFail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);

    auto search = std::make_shared<KrFindObject>();
    // Without a wildcard no folder is listed, so the result is a single entry and the next
    // FindNextFileW reports the end.
    if (pattern.find_first_of(L"*?") == std::wstring_view::npos) {
        // A plain name finds that one entry, spelt as it is stored.
        KrResolvedPath path = KrResolve(searchPath);
        if (!path) return KrFail(path.error, INVALID_HANDLE_VALUE);
        KrDirEntry entry;
        if (!KrQueryFile(path.native, entry.info))
            return KrFail(KrPathError(path, errno), INVALID_HANDLE_VALUE);
        entry.name = path.name;
        entry.native = path.native;
        search->entries.push_back(std::move(entry));
    } else {
        DWORD error = 0;
        // An empty folder part means the current folder. A failed listing passes its own error on,
        // while a listing without matches counts as file not found.
        if (!KrListDirectory(folder.empty() ? std::wstring_view(L".") : folder, pattern, search->entries,
                             &error))
            return KrFail(error, INVALID_HANDLE_VALUE);
        if (search->entries.empty()) return KrFail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    }
    Fill(search->entries[0], *lpFindFileData);
    // Entry 0 has just been delivered, so FindNextFileW goes on from the second.
    search->next = 1;
    return KrInsertHandle(std::move(search));
}

extern "C" BOOL WINAPI FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData) {
    std::shared_ptr<KrFindObject> search = KrFindHandleAs<KrFindObject>(hFindFile);
    if (!search) return KrFail(ERROR_INVALID_HANDLE, FALSE);
    if (lpFindFileData == nullptr) return KrFail(ERROR_INVALID_PARAMETER, FALSE);
    // The index stays at the end, so further calls keep giving the same error.
    if (search->next >= search->entries.size()) return KrFail(ERROR_NO_MORE_FILES, FALSE);
    Fill(search->entries[search->next++], *lpFindFileData);
    return TRUE;
}

extern "C" BOOL WINAPI FindClose(HANDLE hFindFile) {
    // The type is checked before the removal, so a file handle passed here by mistake is refused
    // and stays open.
    if (!KrFindHandleAs<KrFindObject>(hFindFile) || !KrRemoveHandle(hFindFile))
        return KrFail(ERROR_INVALID_HANDLE, FALSE);
    return TRUE;
}
