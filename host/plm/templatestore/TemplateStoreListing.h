// The entries of store folders, for enumeration by index. The module asks for the count and then
// for every index in turn, so a folder is listed once and its listing kept until the folder changes
// on disk (its change times or identity differ) or the store changes something itself.
#pragma once

#include <windows.h>

#include <sys/stat.h>

#include <list>
#include <string>
#include <vector>

// Whether a folder's stat says it is unchanged since the other: the same folder, with the same change
// times and link count (a folder made or removed inside changes the count).
bool KrSameFolderStamp(const struct stat& a, const struct stat& b);

struct KrStoreListing {
    // Each in the order in which a Windows folder lists names (upper-cased, then by code point).
    std::vector<std::wstring> folders;
    std::vector<std::wstring> files;
};

class KrStoreListingCache {
public:
    // The listing of an existing folder (a native path). HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)
    // when it is not a folder. The listing stays valid until the next call on the cache.
    // known: the folder's stat when the caller has it already.
    HRESULT Get(const std::string& native, const KrStoreListing*& listing,
                const struct stat* known = nullptr);
    void Clear() { m_entries.clear(); }

private:
    struct Entry {
        std::string native;
        struct stat stamp {};
        KrStoreListing listing;
    };
    static constexpr size_t kKept = 16;  // a recursive walk comes back to each level's parent
    std::list<Entry> m_entries;          // most recent first
};
