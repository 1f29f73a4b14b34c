/*
 * Carries whole files between a store on the native file system and local paths given in Windows
 * form, and makes, removes, renames, measures, checksums and edits store entries. Copies read the
 * source completely into memory first, so a failed read leaves the target untouched. Client-bound
 * writes go through ReplaceLocalFile, while store-bound writes use KrWriteFileAtomically. The
 * caller passes one KrStoreLocalFolders along a run of copies; it remembers the last folder
 * resolved, the names in a folder and the client's own folders, and it has to be told of a new
 * file after the rename. Failures come back as HRESULTs built from Win32 codes.
 */
#include "host/plm/templatestore/TemplateStoreFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pugixml.hpp>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <sstream>
#include <system_error>

#include "host/libs/AtomicFile.h"
#include "host/libs/Crc32.h"
#include "host/plm/templatestore/TemplateStoreListing.h"
#include "host/plm/templatestore/TemplateStorePath.h"
#include "host/win/kernel/PathLayer.h"
#include "host/win/kernel/PathText.h"
#include "host/win/kernel/Utf.h"

namespace fs = std::filesystem;

namespace {

// For example, ERROR_ACCESS_DENIED (5) becomes 0x80070005.
HRESULT FromWin32(DWORD error) { return error == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(error); }

// errno does not tell whether a file or a folder was wanted, so the caller supplies the code for a
// missing entry; other values take the general mapping.
HRESULT FromErrno(int value, DWORD missing) {
    if (value == ENOENT || value == ENOTDIR) return HRESULT_FROM_WIN32(missing);
    return FromWin32(KrErrorFromErrno(value));
}

// Owns a descriptor and closes it at scope end. Copying is deleted because two owners would close
// the same number twice, and by then it could belong to another open file.
class Fd {
public:
    // Accepts the -1 of a failed open as well, so callers test Get() before use.
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// The whole content of a regular file. What is neither file nor folder (a pipe, a device) is
// refused as a folder is: opening does not wait for a pipe's writer, and nothing is read from it.
HRESULT ReadOpened(const Fd& fd, std::string& bytes) {
    bytes.clear();
    struct stat info {};
    // The checks are made on the open descriptor, not on a path, so they concern the very file
    // that is then read.
    if (::fstat(fd.Get(), &info) != 0) return FromErrno(errno, ERROR_FILE_NOT_FOUND);
    if (!S_ISREG(info.st_mode))
        return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);  // as opening a folder answers
    // One byte more than the file holds, so that its end shows without growing the buffer.
    bytes.resize(static_cast<size_t>(info.st_size) + 1);
    // A 10-byte file gets an 11-byte buffer: one read returns 10, which is below 11 and reaches
    // the recorded size, so the loop ends without a second read. Had the file grown, all 11 bytes
    // would fill and the buffer would double to 22. The extra byte also keeps the buffer from
    // being empty, where doubling would not help.
    size_t got = 0;
    for (;;) {
        if (got == bytes.size()) bytes.resize(bytes.size() * 2);  // it grew while being read
        ssize_t n = ::read(fd.Get(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // A failed read hands back no partial content.
            bytes.clear();
            return HRESULT_FROM_WIN32(ERROR_READ_FAULT);
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
        // A short read that reaches the size the file had is its end.
        if (got < bytes.size() && got >= static_cast<size_t>(info.st_size)) break;
    }
    // Cuts the spare room, and also fits the result to a file that shrank while being read.
    bytes.resize(got);
    return S_OK;
}

HRESULT ReadWhole(const std::string& native, std::string& bytes) {
    bytes.clear();
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile by other threads.
    Fd fd(::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.Get() < 0) return FromErrno(errno, ERROR_FILE_NOT_FOUND);
    return ReadOpened(fd, bytes);
}

// Follows links, so a link to a folder counts as one; an error counts as no folder.
bool IsFolder(const std::string& native) {
    std::error_code ec;
    return fs::is_directory(native, ec);
}

bool SameNameNoCase(const char* utf8, std::wstring_view name) {
    return KrSameNameNoCase(KrFromUtf8(utf8), name);
}

// Searches the whole tree depth first and gives the first match, or a null node. The type test
// matters because processing instructions carry names too.
pugi::xml_node FindElement(pugi::xml_document& doc, std::wstring_view element) {
    return doc.find_node([&](pugi::xml_node node) {
        return node.type() == pugi::node_element && SameNameNoCase(node.name(), element);
    });
}

// A null node has no attributes, so passing one gives a null attribute and callers may chain this
// after FindElement.
pugi::xml_attribute FindAttribute(pugi::xml_node node, std::wstring_view attribute) {
    for (pugi::xml_attribute a : node.attributes())
        if (SameNameNoCase(a.name(), attribute)) return a;
    return {};
}

HRESULT Load(const std::string& native, pugi::xml_document& doc) {
    std::string bytes;
    HRESULT hr = ReadWhole(native, bytes);
    if (FAILED(hr)) return hr;
    // load_buffer works on its own copy, so the document stays valid after bytes is gone. An empty
    // file has no document element and ends as ERROR_FILE_CORRUPT.
    pugi::xml_parse_result result =
        doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto);
    switch (result.status) {
        case pugi::status_ok:
            return S_OK;
        case pugi::status_out_of_memory:
            return E_OUTOFMEMORY;
        default:
            return HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT);
    }
}

// write may take fewer bytes than offered, so the rest is offered again. On false, errno still
// holds the reason for the caller.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Whether a folder below one of the client's folders is reached without a link that leads out
// of that client folder. Each name below it is looked at; only a link costs the real paths.
bool StaysInside(const std::string& folder, KrStoreLocalFolders& folders) {
    // A folder under none of the client's folders is not subject to this check.
    const std::string* holder = folders.Holding(folder);
    if (holder == nullptr) return true;
    bool linked = false;
    // With holder "/c/app" and folder "/c/app/a/b", end goes from 6 to 8 and then 10, looking at
    // "/c/app/a" and "/c/app/a/b". The holder itself is not looked at, and this start relies on
    // Holding returning it without a trailing slash.
    for (size_t end = holder->size(); end < folder.size() && !linked;) {
        end = folder.find('/', end + 1);
        if (end == std::string::npos) end = folder.size();
        struct stat info {};
        linked = ::lstat(folder.substr(0, end).c_str(), &info) == 0 && S_ISLNK(info.st_mode);
    }
    if (!linked) return true;
    std::error_code ec, ecHolder;
    // Both sides are made real, so a link at or above the holder does not make its content look
    // outside. A path that cannot be resolved counts as outside.
    fs::path real = fs::canonical(folder, ec), realHolder = fs::canonical(*holder, ecHolder);
    return !ec && !ecHolder && KrIsPathInside(real.string(), realHolder.string());
}

// Makes the key under which names differing in letter case meet in the names map.
std::wstring UpperName(std::wstring_view name) {
    std::wstring upper(name);
    for (wchar_t& c : upper) c = KrUpperChar(c);
    return upper;
}

// A local path as the path layer resolves it, but with its folder kept from the last call (checked
// by one stat) and the last name of a new file looked up in the names `folders` keeps of that
// folder. Paths whose last name the path layer would change (trailing dots, "..") or whose folder
// is not there are left to the path layer whole. existing: the lstat of what is at the path.
KrResolvedPath ResolveLocal(std::wstring_view winPath, KrStoreLocalFolders& folders, bool& exists,
                            struct stat& existing) {
    auto whole = [&] {
        KrResolvedPath path = KrResolve(winPath);
        exists = path && ::lstat(path.native.c_str(), &existing) == 0;
        return path;
    };
    const size_t sep = winPath.find_last_of(L"\\/");
    if (sep == std::wstring_view::npos || sep == 0) return whole();
    const std::wstring_view parentText = winPath.substr(0, sep), name = winPath.substr(sep + 1);
    const wchar_t last = parentText.back();
    if (!KrIsStoreName(name) || last == L':' || last == L'\\' || last == L'/' || last == L'.' || last == L' ')
        return whole();
    struct stat stamp {};
    const std::string* folder = folders.LocalFolder(parentText, stamp);
    if (folder == nullptr) return whole();

    // For the root the prefix is empty, so that joining gives "/name" and not "//name".
    const std::string prefix = *folder == "/" ? std::string() : *folder;
    std::string nativeName = KrNameToNative(name);
    // The exact spelling is tried first; the folder's names are needed just when that misses.
    exists = ::lstat((prefix + "/" + nativeName).c_str(), &existing) == 0;
    if (!exists) {
        if (const std::string* found = folders.FindNoCase(*folder, stamp, name)) {
            nativeName = *found;
            // The remembered name may have gone since, so it is looked at again, which also fills
            // existing.
            exists = ::lstat((prefix + "/" + nativeName).c_str(), &existing) == 0;
        }
    }
    KrResolvedPath path;
    path.native = prefix + "/" + nativeName;
    path.parentExists = true;
    path.name = KrNameFromNative(nativeName);
    path.spelt = name;
    return path;
}

// Replaces a local file whole, through a temporary file in its folder and a rename, as the store's
// own files are replaced, but without flushing each one to disk: a client fetches whole units of
// small files at start, the store keeps the master copies, and the version file that comes last
// decides whether the unit is fetched again. A link at the path is replaced itself.
DWORD ReplaceLocalFile(std::wstring_view winPath, std::string_view bytes, KrStoreLocalFolders& folders) {
    bool exists = false;
    struct stat old {};
    KrResolvedPath path = ResolveLocal(winPath, folders, exists, old);
    if (!path) return path.error ? path.error : ERROR_INVALID_NAME;
    if (path.name.empty() || path.folderRequired) return ERROR_INVALID_NAME;
    if (!path.parentExists) return ERROR_PATH_NOT_FOUND;
    const std::string& target = path.native;
    const size_t slash = target.find_last_of('/');
    const std::string folder = slash == 0 ? std::string("/") : target.substr(0, slash);
    // Checked before the temporary file is made, so a refused path leaves nothing behind.
    if (!StaysInside(folder, folders)) return ERROR_ACCESS_DENIED;

    bool replacing = exists && !S_ISLNK(old.st_mode);
    // rename needs write permission on the folder, not on the file it replaces, so a read-only
    // target has to be refused here.
    if (replacing && (S_ISDIR(old.st_mode) || KrIsReadOnly(target))) return ERROR_ACCESS_DENIED;

    // The temporary file shares the target's folder because rename cannot cross file systems. The
    // process id keeps two processes from using the same name.
    std::string temp = target.substr(0, slash + 1) + ".~krstore" + std::to_string(::getpid()) + ".tmp";
    // A replacement starts private to its owner until fchmod gives it the old file's mode, so
    // content is not exposed under looser permissions meanwhile. A new file gets 0666 less the
    // umask.
    const mode_t mode = replacing ? 0600 : 0666;
    int raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (raw < 0 && errno == EEXIST) {  // left behind by an earlier run that was killed
        ::unlink(temp.c_str());
        raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    }
    Fd fd(raw);
    if (fd.Get() < 0) return KrPathError(path, errno);
    bool written = WriteAll(fd.Get(), bytes) && (!replacing || ::fchmod(fd.Get(), old.st_mode & 07777) == 0);
    // Saved at once, since unlink below may overwrite errno.
    int error = errno;
    if (!written || ::rename(temp.c_str(), target.c_str()) != 0) {
        // When the writing succeeded, it was rename that failed, and the value saved above is not
        // its error.
        if (written) error = errno;
        ::unlink(temp.c_str());
        return KrErrorFromErrno(error);
    }
    // Comes after the rename: creating the temporary file and renaming it both changed the folder,
    // and Added takes the stamp that results.
    folders.Added(folder, target.substr(slash + 1));
    return ERROR_SUCCESS;
}

}  // namespace

// Gives the innermost client folder containing the path, or null. The pointer leads into m_natives
// and holds until a later call finds the platform's folders changed and rebuilds the list.
const std::string* KrStoreLocalFolders::Holding(const std::string& native) {
    static constexpr std::wstring KrSystemFolders::*kFolders[] = {
        &KrSystemFolders::application,    &KrSystemFolders::appConfig, &KrSystemFolders::appUserData,
        &KrSystemFolders::systemUserData, &KrSystemFolders::system,    &KrSystemFolders::systemConfig,
        &KrSystemFolders::templateServer};
    const KrSystemFolders& given = KrCurrentPlatform().Folders();
    bool same = m_resolved;
    // Compares the configured texts on each call, so paths are resolved again just when a setting
    // differs.
    for (auto folder : kFolders) same = same && given.*folder == m_given.*folder;
    if (!same) {
        m_given = given;
        m_natives.clear();
        for (auto folder : kFolders) {
            if ((given.*folder).empty()) continue;
            std::string resolved = KrResolvePath(given.*folder);
            while (resolved.size() > 1 && resolved.back() == '/') resolved.pop_back();
            // A folder that resolves to nothing or to the root is left out; the root would hold
            // every path.
            if (resolved.size() > 1) m_natives.push_back(std::move(resolved));
        }
        m_resolved = true;
    }
    const std::string* holder = nullptr;
    // The longest match wins: with "/c/app" and "/c/app/cfg", the path "/c/app/cfg/x" belongs to
    // the second.
    for (const std::string& folder : m_natives)
        if (KrIsPathInside(native, folder) && (holder == nullptr || folder.size() > holder->size()))
            holder = &folder;
    return holder;
}

// Remembers one folder. The text must match exactly, and device and inode must be unchanged, so a
// folder replaced by another under the same path is resolved again. On success stamp holds the
// folder's fresh stat, which FindNoCase needs; the pointer is good until the next call.
const std::string* KrStoreLocalFolders::LocalFolder(std::wstring_view winFolder, struct stat& stamp) {
    if (!m_folder.empty() && winFolder == m_folderText && ::stat(m_folder.c_str(), &stamp) == 0 &&
        S_ISDIR(stamp.st_mode) && stamp.st_dev == m_folderDev && stamp.st_ino == m_folderIno)
        return &m_folder;
    // Forgotten before resolving, so a failure below leaves no stale folder to match.
    m_folder.clear();
    KrResolvedPath path = KrResolve(winFolder);
    if (!path || ::stat(path.native.c_str(), &stamp) != 0 || !S_ISDIR(stamp.st_mode)) return nullptr;
    m_folderText = winFolder;
    m_folder = path.native;
    while (m_folder.size() > 1 && m_folder.back() == '/') m_folder.pop_back();
    m_folderDev = stamp.st_dev;
    m_folderIno = stamp.st_ino;
    return &m_folder;
}

const std::string* KrStoreLocalFolders::FindNoCase(const std::string& folder, const struct stat& stamp,
                                                   std::wstring_view name) {
    // The names serve again while the folder and its stamp are unchanged; otherwise the folder is
    // listed anew.
    if (m_namesFolder != folder || !KrSameFolderStamp(m_namesStamp, stamp)) {
        // Cleared first, so that a folder that cannot be opened does not leave old names in use.
        m_namesFolder.clear();
        m_names.clear();
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
        if (!dir) return nullptr;
        while (dirent* e = ::readdir(dir.get())) {
            std::string_view entry(e->d_name);
            if (entry == "." || entry == "..") continue;
            auto [it, added] = m_names.try_emplace(UpperName(KrNameFromNative(entry)), entry);
            // When "A.xml" and "a.xml" both exist, the bytewise smaller "A.xml" is kept, so the
            // answer does not depend on the order readdir gives.
            if (!added && entry < it->second) it->second = std::string(entry);
        }
        m_namesFolder = folder;
        // This stamp was taken before the listing, so a change made during it is not covered by
        // the stamp kept.
        m_namesStamp = stamp;
    }
    auto it = m_names.find(UpperName(name));
    return it == m_names.end() ? nullptr : &it->second;
}

// Does nothing when another folder's names are held. Otherwise it adds the name under the same
// smallest-spelling rule as the listing, which spares a new listing for each file of a unit.
void KrStoreLocalFolders::Added(const std::string& folder, const std::string& nativeName) {
    if (m_namesFolder != folder) return;
    auto [it, added] = m_names.try_emplace(UpperName(KrNameFromNative(nativeName)), nativeName);
    if (!added && nativeName < it->second) it->second = nativeName;
    // The folder changed by this write only: its new stamp keeps the names valid.
    if (::stat(folder.c_str(), &m_namesStamp) != 0) m_namesFolder.clear();
}

HRESULT KrStoreCopyOut(const std::string& storeFile, std::wstring_view localPath,
                       KrStoreLocalFolders& folders) {
    std::string bytes;
    HRESULT hr = ReadWhole(storeFile, bytes);
    if (FAILED(hr)) return hr;
    return FromWin32(ReplaceLocalFile(localPath, bytes, folders));
}

// Takes over the descriptor and closes it on success and failure alike, so the caller must not
// close it. Reading starts at the descriptor's current position.
HRESULT KrStoreCopyOutOpened(int fd, std::wstring_view localPath, KrStoreLocalFolders& folders) {
    Fd file(fd);
    std::string bytes;
    HRESULT hr = ReadOpened(file, bytes);
    if (FAILED(hr)) return hr;
    return FromWin32(ReplaceLocalFile(localPath, bytes, folders));
}

HRESULT KrStoreCopyIn(std::wstring_view localPath, const std::string& storeFile) {
    KrResolvedPath local = KrResolve(localPath);
    if (!local) return FromWin32(local.error ? local.error : ERROR_INVALID_NAME);
    std::string bytes;
    HRESULT hr = ReadWhole(local.native, bytes);
    // ReadWhole reports a missing file and a missing folder alike, so KrPathError gets the
    // resolved path to choose the code.
    if (FAILED(hr))
        return hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ? FromWin32(KrPathError(local, ENOENT)) : hr;
    // The atomic writer takes a Windows path, so the store's native path is converted back.
    return FromWin32(KrWriteFileAtomically(KrNativeToWindows(storeFile), bytes));
}

HRESULT KrStoreCopyWithin(const std::string& from, const std::string& to) {
    std::string bytes;
    HRESULT hr = ReadWhole(from, bytes);
    if (FAILED(hr)) return hr;
    return FromWin32(KrWriteFileAtomically(KrNativeToWindows(to), bytes));
}

// Makes the last level alone: a missing parent gives ERROR_PATH_NOT_FOUND, and an existing entry
// of whatever kind gives ERROR_ALREADY_EXISTS.
HRESULT KrStoreMakeFolder(const std::string& native) {
    if (::mkdir(native.c_str(), 0777) != 0) {
        if (errno == EEXIST) return HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
        return FromErrno(errno, ERROR_PATH_NOT_FOUND);
    }
    return S_OK;
}

HRESULT KrStoreRemoveFolder(const std::string& native, bool bRecursive) {
    std::error_code ec;
    // symlink_status does not follow a link, so a link to a folder is refused here and its target
    // stays untouched.
    if (!fs::is_directory(fs::symlink_status(native, ec))) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    if (!bRecursive) {
        if (::rmdir(native.c_str()) != 0)
            return errno == ENOTEMPTY || errno == EEXIST ? HRESULT_FROM_WIN32(ERROR_DIR_NOT_EMPTY)
                                                         : FromErrno(errno, ERROR_PATH_NOT_FOUND);
        return S_OK;
    }
    // remove_all does not follow links: a link inside the folder goes, not what it points to.
    fs::remove_all(native, ec);
    return ec ? FromErrno(ec.value(), ERROR_PATH_NOT_FOUND) : S_OK;
}

HRESULT KrStoreRemoveFile(const std::string& native) {
    if (IsFolder(native)) return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    // unlink asks for permission on the folder and not on the file, so the read-only state has to
    // be tested separately.
    if (KrIsReadOnly(native)) return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    if (::unlink(native.c_str()) != 0) return FromErrno(errno, ERROR_FILE_NOT_FOUND);
    return S_OK;
}

// resolvedTo is where an entry already at the target would be found, and spelledTo is the path the
// entry will bear. For "unit" to "Unit", resolvedTo may lead to "unit" itself; device and inode
// then match and the rename goes ahead.
HRESULT KrStoreRename(const std::string& from, const std::string& resolvedTo, const std::string& spelledTo,
                      bool bFolder) {
    struct stat source {};
    bool found = ::stat(from.c_str(), &source) == 0;
    // An entry of the wrong kind is reported as missing, with the code for the kind asked for.
    if (!found || (S_ISDIR(source.st_mode) != 0) != bFolder)
        return HRESULT_FROM_WIN32(bFolder ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);
    struct stat target {};
    if (::lstat(resolvedTo.c_str(), &target) == 0) {
        // Only the same entry may be there: a change of letter case.
        if (target.st_dev != source.st_dev || target.st_ino != source.st_ino)
            return HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
    }
    // For "/x" the parent text is empty and stands for the root.
    std::string parent = spelledTo.substr(0, spelledTo.find_last_of('/'));
    if (!IsFolder(parent.empty() ? "/" : parent)) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    if (::rename(from.c_str(), spelledTo.c_str()) != 0) return FromErrno(errno, ERROR_PATH_NOT_FOUND);
    return S_OK;
}

HRESULT KrStoreFileSize(const std::string& native, ULONGLONG& size) {
    size = 0;
    struct stat info {};
    if (::stat(native.c_str(), &info) != 0) return FromErrno(errno, ERROR_FILE_NOT_FOUND);
    // Refused because a folder's st_size is not a content length.
    if (S_ISDIR(info.st_mode)) return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    size = static_cast<ULONGLONG>(info.st_size);
    return S_OK;
}

HRESULT KrStoreFileCrc(const std::string& native, ULONG& crc) {
    DWORD value = 0;
    DWORD status = KrFileCrc32(native, value);
    crc = value;
    return FromWin32(status);
}

// Takes over the descriptor as KrStoreCopyOutOpened does.
HRESULT KrStoreOpenedFileCrc(int fd, ULONG& crc) {
    Fd file(fd);
    DWORD value = 0;
    DWORD status = KrOpenedFileCrc32(file.Get(), value);
    crc = value;
    return FromWin32(status);
}

HRESULT KrStoreReadXmlAttribute(const std::string& native, std::wstring_view element,
                                std::wstring_view attribute, std::wstring& value) {
    value.clear();
    pugi::xml_document doc;
    HRESULT hr = Load(native, doc);
    if (FAILED(hr)) return hr;
    // A missing element and a missing attribute both end in ERROR_NOT_FOUND, while an attribute
    // that is present but empty succeeds with an empty value.
    pugi::xml_attribute found = FindAttribute(FindElement(doc, element), attribute);
    if (!found) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    value = KrFromUtf8(found.value());
    return S_OK;
}

// The element must exist, but a missing attribute is added to it. An attribute found under another
// letter case keeps its spelling and gets the new value.
HRESULT KrStoreWriteXmlAttribute(const std::string& native, std::wstring_view element,
                                 std::wstring_view attribute, std::wstring_view value) {
    pugi::xml_document doc;
    HRESULT hr = Load(native, doc);
    if (FAILED(hr)) return hr;
    pugi::xml_node node = FindElement(doc, element);
    if (!node) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    pugi::xml_attribute found = FindAttribute(node, attribute);
    if (!found) found = node.append_attribute(KrToUtf8(attribute).c_str());
    found.set_value(KrToUtf8(value).c_str());
    // Built in memory first, so the file is replaced in one atomic write.
    std::ostringstream out;
    doc.save(out, "\t", pugi::format_default, pugi::encoding_utf8);
    return FromWin32(KrWriteFileAtomically(KrNativeToWindows(native), out.str()));
}
