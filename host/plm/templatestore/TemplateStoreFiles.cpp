#include "host/plm/templatestore/TemplateStoreFiles.h"

#include <Crc32Aid.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pugixml.hpp>

#include <cerrno>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "host/libs/AtomicFile.h"
#include "host/win/kernel/PathLayer.h"
#include "host/win/kernel/PathText.h"
#include "host/win/kernel/Utf.h"

namespace fs = std::filesystem;

namespace {

HRESULT FromWin32(DWORD error) { return error == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(error); }

HRESULT FromErrno(int value, DWORD missing) {
    if (value == ENOENT || value == ENOTDIR) return HRESULT_FROM_WIN32(missing);
    return FromWin32(KrErrorFromErrno(value));
}

class Fd {
public:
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

// The whole content of a regular file.
HRESULT ReadWhole(const std::string& native, std::string& bytes) {
    bytes.clear();
    Fd fd(::open(native.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) return FromErrno(errno, ERROR_FILE_NOT_FOUND);
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) return FromErrno(errno, ERROR_FILE_NOT_FOUND);
    if (S_ISDIR(info.st_mode)) return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);  // as opening a folder answers
    bytes.reserve(static_cast<size_t>(info.st_size));
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return HRESULT_FROM_WIN32(ERROR_READ_FAULT);
        if (n == 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return S_OK;
}

bool IsFolder(const std::string& native) {
    std::error_code ec;
    return fs::is_directory(native, ec);
}

bool SameNameNoCase(const char* utf8, std::wstring_view name) {
    return KrSameNameNoCase(KrFromUtf8(utf8), name);
}

pugi::xml_node FindElement(pugi::xml_document& doc, std::wstring_view element) {
    return doc.find_node([&](pugi::xml_node node) {
        return node.type() == pugi::node_element && SameNameNoCase(node.name(), element);
    });
}

pugi::xml_attribute FindAttribute(pugi::xml_node node, std::wstring_view attribute) {
    for (pugi::xml_attribute a : node.attributes())
        if (SameNameNoCase(a.name(), attribute)) return a;
    return {};
}

HRESULT Load(const std::string& native, pugi::xml_document& doc) {
    if (IsFolder(native)) return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    pugi::xml_parse_result result = doc.load_file(native.c_str(), pugi::parse_default, pugi::encoding_auto);
    switch (result.status) {
        case pugi::status_ok:
            return S_OK;
        case pugi::status_file_not_found:
            return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        case pugi::status_io_error:
            return HRESULT_FROM_WIN32(ERROR_READ_FAULT);
        case pugi::status_out_of_memory:
            return E_OUTOFMEMORY;
        default:
            return HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT);
    }
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Replaces a local file whole, through a temporary file in its folder and a rename, as the store's
// own files are replaced, but without flushing each one to disk: a client fetches whole units of
// small files at start, the store keeps the master copies, and the version file that comes last
// decides whether the unit is fetched again.
DWORD ReplaceLocalFile(std::wstring_view winPath, std::string_view bytes) {
    KrResolvedPath path = KrResolve(winPath);
    if (!path) return path.error ? path.error : ERROR_INVALID_NAME;
    if (path.name.empty() || path.folderRequired) return ERROR_INVALID_NAME;
    if (!path.parentExists) return ERROR_PATH_NOT_FOUND;
    std::string target = path.native;
    std::error_code ec;
    if (fs::is_symlink(target, ec)) {  // a link is replaced at the file it points to
        fs::path real = fs::canonical(target, ec);
        if (!ec) target = real.string();
    }
    struct stat old {};
    bool replacing = ::stat(target.c_str(), &old) == 0;
    if (replacing && (S_ISDIR(old.st_mode) || KrIsReadOnly(target))) return ERROR_ACCESS_DENIED;

    std::string temp =
        target.substr(0, target.find_last_of('/') + 1) + ".~krstore" + std::to_string(::getpid()) + ".tmp";
    const mode_t mode = replacing ? 0600 : 0666;
    int raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (raw < 0 && errno == EEXIST) {  // left behind by an earlier run that was killed
        ::unlink(temp.c_str());
        raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    }
    Fd fd(raw);
    if (fd.Get() < 0) return KrPathError(path, errno);
    bool written = WriteAll(fd.Get(), bytes) && (!replacing || ::fchmod(fd.Get(), old.st_mode & 07777) == 0);
    int error = errno;
    if (!written || ::rename(temp.c_str(), target.c_str()) != 0) {
        if (written) error = errno;
        ::unlink(temp.c_str());
        return KrErrorFromErrno(error);
    }
    return ERROR_SUCCESS;
}

}  // namespace

HRESULT KrStoreCopyOut(const std::string& storeFile, std::wstring_view localPath) {
    std::string bytes;
    HRESULT hr = ReadWhole(storeFile, bytes);
    if (FAILED(hr)) return hr;
    return FromWin32(ReplaceLocalFile(localPath, bytes));
}

HRESULT KrStoreCopyIn(std::wstring_view localPath, const std::string& storeFile) {
    KrResolvedPath local = KrResolve(localPath);
    if (!local) return FromWin32(local.error ? local.error : ERROR_INVALID_NAME);
    std::string bytes;
    HRESULT hr = ReadWhole(local.native, bytes);
    if (FAILED(hr))
        return hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ? FromWin32(KrPathError(local, ENOENT)) : hr;
    return FromWin32(KrWriteFileAtomically(KrNativeToWindows(storeFile), bytes));
}

HRESULT KrStoreCopyWithin(const std::string& from, const std::string& to) {
    std::string bytes;
    HRESULT hr = ReadWhole(from, bytes);
    if (FAILED(hr)) return hr;
    return FromWin32(KrWriteFileAtomically(KrNativeToWindows(to), bytes));
}

HRESULT KrStoreMakeFolder(const std::string& native) {
    if (::mkdir(native.c_str(), 0777) != 0) {
        if (errno == EEXIST) return HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
        return FromErrno(errno, ERROR_PATH_NOT_FOUND);
    }
    return S_OK;
}

HRESULT KrStoreRemoveFolder(const std::string& native, bool bRecursive) {
    std::error_code ec;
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
    if (KrIsReadOnly(native)) return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    if (::unlink(native.c_str()) != 0) return FromErrno(errno, ERROR_FILE_NOT_FOUND);
    return S_OK;
}

HRESULT KrStoreRename(const std::string& from, const std::string& resolvedTo, const std::string& spelledTo,
                      bool bFolder) {
    struct stat source {};
    bool found = ::stat(from.c_str(), &source) == 0;
    if (!found || (S_ISDIR(source.st_mode) != 0) != bFolder)
        return HRESULT_FROM_WIN32(bFolder ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);
    struct stat target {};
    if (::lstat(resolvedTo.c_str(), &target) == 0) {
        // Only the same entry may be there: a change of letter case.
        if (target.st_dev != source.st_dev || target.st_ino != source.st_ino)
            return HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
    }
    std::string parent = spelledTo.substr(0, spelledTo.find_last_of('/'));
    if (!IsFolder(parent.empty() ? "/" : parent)) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    if (::rename(from.c_str(), spelledTo.c_str()) != 0) return FromErrno(errno, ERROR_PATH_NOT_FOUND);
    return S_OK;
}

HRESULT KrStoreFileSize(const std::string& native, ULONGLONG& size) {
    size = 0;
    struct stat info {};
    if (::stat(native.c_str(), &info) != 0) return FromErrno(errno, ERROR_FILE_NOT_FOUND);
    if (S_ISDIR(info.st_mode)) return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    size = static_cast<ULONGLONG>(info.st_size);
    return S_OK;
}

HRESULT KrStoreFileCrc(const std::string& native, ULONG& crc) {
    DWORD value = 0;
    DWORD status = CCrc32Static::FileCrc32Win32(KrNativeToWindows(native).c_str(), value);
    crc = value;
    return FromWin32(status);
}

HRESULT KrStoreReadXmlAttribute(const std::string& native, std::wstring_view element,
                                std::wstring_view attribute, std::wstring& value) {
    value.clear();
    pugi::xml_document doc;
    HRESULT hr = Load(native, doc);
    if (FAILED(hr)) return hr;
    pugi::xml_attribute found = FindAttribute(FindElement(doc, element), attribute);
    if (!found) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    value = KrFromUtf8(found.value());
    return S_OK;
}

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
    std::ostringstream out;
    doc.save(out, "\t", pugi::format_default, pugi::encoding_utf8);
    return FromWin32(KrWriteFileAtomically(KrNativeToWindows(native), out.str()));
}
