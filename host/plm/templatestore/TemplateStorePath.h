// Where a path of the template store lies on disk. The store is the session's template server
// folder; its folders are named by the names below that root, separated by '\' or '/' (runs of
// separators count as one, a trailing one is allowed, the empty path is the root itself), and every
// existing name is found without regard to letter case, as the path layer finds it. Nothing the
// store is given may lead outside the root: a path that starts with a separator or a drive, a "."
// or ".." name, a name Windows does not allow, or a link that points elsewhere is refused.
#pragma once

#include <windows.h>

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

// Whether the native path is root or lies below it, by their texts.
bool KrIsPathInside(const std::string& path, const std::string& root);

// A plain name of one entry: what may follow a folder in the store.
bool KrIsStoreName(std::wstring_view name);

// The names of a store folder path. HRESULT_FROM_WIN32(ERROR_INVALID_NAME) when the path could
// leave the store.
HRESULT KrSplitStorePath(std::wstring_view path, std::vector<std::wstring>& names);

// What is at a resolved path (links followed). Other: neither file nor folder (a pipe, a device,
// a socket), which the store never opens.
enum class KrStoreKind { Missing, Folder, File, Other };

struct KrStoreEntry {
    std::string native;  // absolute native path, without a trailing '/'
    std::wstring name;   // the last name as the caller spelt it (empty for the root)
    bool isRoot = false;
    KrStoreKind kind = KrStoreKind::Missing;
};

// Resolves names below the store's root for one store object. It keeps the root it resolved last
// (checked again by one stat on every call, and resolved anew when the session's folder or what
// it names changes), and walks each path below it by the names as spelt, one lstat a name; only a
// name that is not there as spelt, or is a link, takes the path layer's full resolution and the
// check of where the link leads.
//
// Fails with HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND) when the session has no template server
// folder or it does not exist, and with HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED) when an existing
// part of the path is a link that leads outside the root. The entry itself need not exist.
class KrStoreResolver {
public:
    KrStoreResolver() = default;
    ~KrStoreResolver();
    KrStoreResolver(const KrStoreResolver&) = delete;
    KrStoreResolver& operator=(const KrStoreResolver&) = delete;

    // Opens an entry by its names as spelt, in one step that the kernel keeps below the root and
    // off every link; -1 when that cannot be done (another letter case, a link, a missing entry,
    // a kernel without it), and the caller then resolves the path as usual.
    // native: where the entry lies, when it was opened.
    int OpenAsSpelt(const std::vector<std::wstring>& names, int flags, std::string* native = nullptr);

    HRESULT Resolve(const std::vector<std::wstring>& names, KrStoreEntry& entry);
    // A folder path, and a folder path with one entry name in it, checked and resolved.
    HRESULT Folder(std::wstring_view folder, KrStoreEntry& entry);
    HRESULT File(std::wstring_view folder, std::wstring_view name, KrStoreEntry& entry);
    // An entry of a folder this resolver gave out (a plain name, checked by the caller).
    HRESULT Child(const KrStoreEntry& folder, std::wstring_view name, KrStoreEntry& entry);

private:
    struct Root {
        std::wstring winPath;  // the session's folder as it was given
        std::string native;    // as the path layer found it
        std::string real;      // without links, for the check of where a link leads
        dev_t dev = 0;
        ino_t ino = 0;
    };
    HRESULT CurrentRoot(const Root*& root);
    HRESULT ResolveFully(const Root& root, const std::vector<std::wstring>& names, KrStoreEntry& entry);
    HRESULT CheckLink(const Root& root, KrStoreEntry& entry);

    Root m_root;
    int m_rootFd = -1;  // the root opened as a path, for OpenAsSpelt; matches m_root
};
