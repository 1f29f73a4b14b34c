/*
 * Lists store folders and keeps the results, most recently used first, so that enumeration by
 * index doesn't read the disk each time. Get matches a kept entry by its exact path text and
 * serves it only while KrSameFolderStamp agrees with the folder's present stat; otherwise it drops
 * the entry, lists the folder again and puts the result in front.
 */
#include "host/plm/templatestore/TemplateStoreListing.h"

#include "host/win/kernel/PathLayer.h"

bool KrSameFolderStamp(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec && a.st_nlink == b.st_nlink;
}

HRESULT KrStoreListingCache::Get(const std::string& native, const KrStoreListing*& listing,
                                 const struct stat* known) {
    listing = nullptr;
    struct stat stamp {};
    if (known) stamp = *known;
    if ((!known && ::stat(native.c_str(), &stamp) != 0) || !S_ISDIR(stamp.st_mode)) {
        return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    }
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->native != native) continue;
        if (KrSameFolderStamp(it->stamp, stamp)) {
            // splice moves the node without copying it, so the pointer handed out stays good until
            // that entry is erased, pushed out or cleared.
            m_entries.splice(m_entries.begin(), m_entries, it);
            listing = &m_entries.front().listing;
            return S_OK;
        }
        m_entries.erase(it);
        break;
    }

    std::vector<KrDirEntry> found;
    DWORD error = 0;
    if (!KrListDirectory(KrNativeToWindows(native), L"*", found, &error)) return HRESULT_FROM_WIN32(error);
    Entry entry;
    entry.native = native;
    // This stat is older than the listing, so a change that moves the folder's times in between
    // makes the next call list again.
    entry.stamp = stamp;
    for (KrDirEntry& e : found) {
        if (e.name == L"." || e.name == L"..") continue;
        if (e.info.attributes & FILE_ATTRIBUTE_DIRECTORY) {
            entry.listing.folders.push_back(std::move(e.name));
        } else if (!(e.info.attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {  // a dangling link is no file
            entry.listing.files.push_back(std::move(e.name));
        }
    }
    m_entries.push_front(std::move(entry));
    // One entry is added at a time, so dropping one is enough: a 17th folder pushes out the one
    // unused longest.
    if (m_entries.size() > kKept) m_entries.pop_back();
    listing = &m_entries.front().listing;
    return S_OK;
}
