// Opening files: CreateFileW and the open that the C run time shares with it.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <winbase.h>

#include "host/win/kernel/PathHandleTable.h"
#include "host/win/kernel/PathInternal.h"

namespace {

// Turns an open request in Windows terms into a native descriptor and, for CreateFileW, into a
// handle. The request is checked against the disposition, the target's kind, its read-only state
// and the sharing rules before an existing file is opened. KrOpenPath then adds the file's
// identity, and CreateFileW registers the share under that identity before it puts the object into
// the handle table. The descriptor passes to the file object as soon as one exists, so later
// failures close it through the destructor.
int OpenRetry(const char* path, int flags, mode_t mode) {
    int fd;
    do {
        fd = open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Creating and opening an existing file are separate steps, so the code knows which of the two
// happened. OPEN_ALWAYS on an existing file, for example, fails the exclusive create with EEXIST,
// passes the checks below and is then opened without O_CREAT.
KrOpenResult OpenPath(const KrResolvedPath& path, const KrOpenRequest& request) {
    KrOpenResult result;
    if (!path) {
        result.error = path.error;
        return result;
    }
    DWORD disposition = request.disposition;
    // Truncating needs write access in the request; CREATE_ALWAYS has no such condition.
    if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING ||
        (disposition == TRUNCATE_EXISTING && !request.write)) {
        result.error = ERROR_INVALID_PARAMETER;
        return result;
    }
    const char* native = path.native.c_str();
    int access = request.read && request.write ? O_RDWR : request.write ? O_WRONLY : O_RDONLY;
    int flags = access | O_CLOEXEC | (request.append ? O_APPEND : 0);
    // The process umask still takes bits away from this mode. A file created with 0444 can
    // nevertheless be written through the descriptor that created it.
    mode_t mode = request.readOnlyNew ? 0444 : 0666;
    bool creates = disposition == CREATE_NEW || disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
    bool truncates = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;

    // A race with another creator or remover only repeats the attempt.
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (creates) {
            // O_EXCL makes the create atomic: success proves that this call made the file, so no
            // read-only or sharing check is needed on this path.
            int fd = OpenRetry(native, flags | O_CREAT | O_EXCL, mode);
            if (fd >= 0) {
                result.fd = fd;
                return result;
            }
            if (errno != EEXIST) {
                result.error = KrPathError(path, errno);
                return result;
            }
            if (disposition == CREATE_NEW) {
                result.error = ERROR_FILE_EXISTS;
                return result;
            }
        }
        struct stat st {};
        if (stat(native, &st) != 0) {
            // The file vanished between the failed create and this stat, so creating it is worth
            // another try. A disposition that does not create reports the missing file instead.
            if (errno == ENOENT && creates) continue;
            result.error = KrPathError(path, errno);
            return result;
        }
        result.existed = true;
        if (S_ISDIR(st.st_mode)) {
            // Windows opens a folder only for its handle, never as a file.
            if (!request.allowFolder || truncates) {
                result.error = ERROR_ACCESS_DENIED;
                return result;
            }
            // The descriptor is read-only whatever access was asked for, since a folder cannot be
            // opened for writing. O_DIRECTORY makes the open fail if something else has taken the
            // folder's place since the stat.
            int fd = OpenRetry(native, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
            if (fd < 0) {
                result.error = KrPathError(path, errno);
                return result;
            }
            result.fd = fd;
            result.folder = true;
            return result;
        }
        // Reading a read-only file stays allowed; only writing or truncating is refused.
        if ((request.write || truncates) && KrIsReadOnlyMode(st.st_mode, path.native)) {
            result.error = ERROR_ACCESS_DENIED;
            return result;
        }
        // Checked before the file is touched: a refused open must not have truncated it.
        if (!KrShareAllows(KrFileIdOf(st), KrAccessOf(request, truncates), request.share)) {
            result.error = ERROR_SHARING_VIOLATION;
            return result;
        }
        // O_CREAT is left out, so a file removed since the stat gives ENOENT and leads back to the
        // exclusive create.
        int fd = OpenRetry(native, flags | (truncates ? O_TRUNC : 0), 0);
        if (fd < 0) {
            if (errno == ENOENT && creates) continue;
            result.error = KrPathError(path, errno);
            return result;
        }
        result.fd = fd;
        return result;
    }
    // Reached only when all eight attempts lost the name between two steps.
    result.error = ERROR_SHARING_VIOLATION;
    return result;
}

}  // namespace

// Truncation counts as write access even when the caller asked only to read, because it changes
// what other holders of the file see.
DWORD KrAccessOf(const KrOpenRequest& request, bool truncates) {
    return (request.read ? kKrAccessRead : 0) | (request.write || truncates ? kKrAccessWrite : 0) |
           (request.deleteAccess ? kKrAccessDelete : 0);
}

// The identity is read from the open descriptor and not from the path, so it belongs to the file
// really opened even if the name has since been moved to another one.
KrOpenResult KrOpenPath(const KrResolvedPath& path, const KrOpenRequest& request) {
    KrOpenResult result = OpenPath(path, request);
    struct stat st {};
    if (result.fd >= 0 && fstat(result.fd, &st) == 0) result.id = KrFileIdOf(st);
    return result;
}

extern "C" HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                     LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                                     DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
    if (lpFileName == nullptr) return KrFail(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
    constexpr DWORD kRead = GENERIC_READ | GENERIC_ALL | GENERIC_EXECUTE | FILE_READ_DATA | FILE_EXECUTE;
    constexpr DWORD kWrite = GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA;
    constexpr DWORD kDeleteAccess = 0x00010000;  // DELETE
    KrOpenRequest request;
    request.read = (dwDesiredAccess & kRead) != 0;
    request.write = (dwDesiredAccess & (kWrite | FILE_APPEND_DATA)) != 0;
    // Append mode applies only when FILE_APPEND_DATA is the sole write right. GENERIC_WRITE
    // together with FILE_APPEND_DATA gives an ordinary writable handle whose writes go to the file
    // pointer.
    request.append = (dwDesiredAccess & FILE_APPEND_DATA) && !(dwDesiredAccess & kWrite);
    request.disposition = dwCreationDisposition;
    request.allowFolder = (dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) != 0;
    request.readOnlyNew = (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    request.deleteAccess =
        (dwDesiredAccess & kDeleteAccess) || (dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE);
    request.share = dwShareMode & kKrShareAll;

    KrResolvedPath path = KrResolve(lpFileName);
    KrOpenResult opened = KrOpenPath(path, request);
    if (opened.fd < 0) return KrFail(opened.error, INVALID_HANDLE_VALUE);

    // From here the object owns the descriptor, and each return below that drops the object closes
    // it.
    auto file = std::make_shared<KrFileObject>(opened.fd, KrWithoutTrailingSlash(path.native));
    if (!opened.folder) {
        // Truncation is over once the file is open, so the lasting registration holds only the
        // access that was requested.
        DWORD access = KrAccessOf(request, false);
        // The share is claimed again here because another open may have come in since the check in
        // OpenPath. On refusal, shared is still false and deleteOnClose is not yet set, so the
        // destructor neither releases a share that was not taken nor deletes the file.
        if (!KrShareOpen(opened.id, access, request.share))
            return KrFail(ERROR_SHARING_VIOLATION, INVALID_HANDLE_VALUE);
        file->shared = true;
        file->id = opened.id;
        file->access = access;
        file->share = request.share;
    }
    file->canRead = request.read;
    file->canWrite = request.write && !opened.folder;
    file->deleteOnClose = (dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0;
    HANDLE handle = KrInsertHandle(std::move(file));
    bool reportsExisting = dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS;
    // For these two dispositions a successful call also tells the caller, through the last error,
    // whether the file was there before.
    SetLastError(reportsExisting && opened.existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}
