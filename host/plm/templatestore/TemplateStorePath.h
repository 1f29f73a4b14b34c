// Where a path of the template store lies on disk. The store is the session's template server
// folder; its folders are named by the names below that root, separated by '\' or '/' (runs of
// separators count as one, a trailing one is allowed, the empty path is the root itself), and every
// existing name is found without regard to letter case, as the path layer finds it. Nothing the
// store is given may lead outside the root: a path that starts with a separator or a drive, a "."
// or ".." name, a name Windows does not allow, or a link that points elsewhere is refused.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

// A plain name of one entry: what may follow a folder in the store.
bool KrIsStoreName(std::wstring_view name);

// The names of a store folder path. HRESULT_FROM_WIN32(ERROR_INVALID_NAME) when the path could
// leave the store.
HRESULT KrSplitStorePath(std::wstring_view path, std::vector<std::wstring>& names);

struct KrStoreEntry {
    std::string native;  // absolute native path, without a trailing '/'
    std::wstring name;   // the last name as the caller spelt it (empty for the root)
    bool isRoot = false;
};

// Resolves names below the store's root. Fails with HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND) when
// the session has no template server folder or it does not exist, and with
// HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED) when an existing part of the path is a link that leads
// outside the root. The entry itself need not exist.
HRESULT KrResolveStoreEntry(const std::vector<std::wstring>& names, KrStoreEntry& entry);

// A folder path, and a folder path with one entry name in it, checked and resolved.
HRESULT KrResolveStoreFolder(std::wstring_view folder, KrStoreEntry& entry);
HRESULT KrResolveStoreFile(std::wstring_view folder, std::wstring_view name, KrStoreEntry& entry);
