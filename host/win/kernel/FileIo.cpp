// Reading, writing and positioning through file handles.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <limits>
#include <string>

#include <winbase.h>

#include "host/win/kernel/PathHandleTable.h"
#include "host/win/kernel/PathInternal.h"

namespace {

// Reads, writes, positions and describes open files through their handles. Each entry point first
// turns the handle into a shared file object, which keeps the descriptor open for the whole call
// even if another thread closes the handle meanwhile. Data calls then check the access recorded
// when the file was opened. The file pointer is the descriptor's own offset, so reads, writes,
// seeks and SetEndOfFile all act on the same position.
std::shared_ptr<KrFileObject> FileOf(HANDLE h) {
    std::shared_ptr<KrFileObject> file = KrFindHandleAs<KrFileObject>(h);
    if (!file) SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

// The high half is widened before the shift, which would otherwise lose it: high 1 and low 0 give
// 4294967296.
int64_t OffsetOf(const OVERLAPPED& o) {
    return static_cast<int64_t>((ULONGLONG(o.OffsetHigh) << 32) | o.Offset);
}

// Moves the file pointer, unless the new position would lie beyond limit; false with the last
// error set.
bool Seek(const KrFileObject& file, int64_t distance, DWORD method, int64_t limit, int64_t& position) {
    // The target is worked out and checked in full before the one lseek that moves the pointer, so
    // a refused seek leaves the position unchanged.
    int whence = method == FILE_BEGIN     ? SEEK_SET
                 : method == FILE_CURRENT ? SEEK_CUR
                 : method == FILE_END     ? SEEK_END
                                          : -1;
    if (whence < 0) return KrFail(ERROR_INVALID_PARAMETER, false);
    off_t base = 0;
    if (whence == SEEK_CUR) {
        base = lseek(file.fd, 0, SEEK_CUR);
    } else if (whence == SEEK_END) {
        struct stat st {};
        // The end is taken from the file size, because lseek with SEEK_END would already move the
        // pointer before the checks.
        base = fstat(file.fd, &st) == 0 ? st.st_size : -1;
    }
    if (base < 0) return KrFail(KrErrorFromErrno(errno), false);
    // The base is not negative here, so adding a negative distance cannot overflow.
    if (distance < 0 && base + distance < 0) return KrFail(ERROR_NEGATIVE_SEEK, false);
    // Written as a subtraction so that the sum cannot overflow. With limit 0xFFFFFFFE, base
    // 0xFFFFFFF0 and distance 0x10, the bound is 0xFFFFFFEE and the move is refused.
    if (distance > 0 && base > limit - distance) return KrFail(ERROR_INVALID_PARAMETER, false);
    off_t result = lseek(file.fd, base + distance, SEEK_SET);
    if (result < 0) return KrFail(KrErrorFromErrno(errno), false);
    position = result;
    return true;
}

}  // namespace

extern "C" BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                                LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped) {
    // Set before the first check, so the caller finds a count of zero on the early failures too.
    if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
    std::shared_ptr<KrFileObject> file = FileOf(hFile);
    if (!file) return FALSE;
    if (!file->canRead) return KrFail(ERROR_ACCESS_DENIED, FALSE);
    if (lpBuffer == nullptr && nNumberOfBytesToRead > 0) return KrFail(ERROR_NOACCESS, FALSE);
    // Minus one stands for no offset given; the loop then uses and advances the descriptor's own
    // position.
    int64_t offset = lpOverlapped ? OffsetOf(*lpOverlapped) : -1;
    auto* out = static_cast<char*>(lpBuffer);
    DWORD total = 0;
    // One system call may return fewer bytes than asked for, so the loop goes on until the buffer
    // is full or the file ends. Reading zero bytes succeeds without a system call.
    while (total < nNumberOfBytesToRead) {
        ssize_t n = offset >= 0 ? pread(file->fd, out + total, nNumberOfBytesToRead - total, offset + total)
                                : read(file->fd, out + total, nNumberOfBytesToRead - total);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Bytes read before the error are still reported, although the call as a whole fails.
            if (lpNumberOfBytesRead) *lpNumberOfBytesRead = total;
            // A folder handle can carry read access, and reading from it arrives here as EISDIR.
            return KrFail(errno == EISDIR ? ERROR_INVALID_FUNCTION : KrErrorFromErrno(errno), FALSE);
        }
        if (n == 0) break;  // end of file: success with fewer bytes
        total += static_cast<DWORD>(n);
    }
    // A synchronous handle's file pointer follows a read at an offset too.
    if (offset >= 0) lseek(file->fd, offset + total, SEEK_SET);
    if (lpNumberOfBytesRead) *lpNumberOfBytesRead = total;
    return TRUE;
}

extern "C" BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                                 LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
    if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
    std::shared_ptr<KrFileObject> file = FileOf(hFile);
    if (!file) return FALSE;
    // Folder handles fail here as well, since CreateFileW does not mark them writable.
    if (!file->canWrite) return KrFail(ERROR_ACCESS_DENIED, FALSE);
    if (lpBuffer == nullptr && nNumberOfBytesToWrite > 0) return KrFail(ERROR_NOACCESS, FALSE);
    int64_t offset = lpOverlapped ? OffsetOf(*lpOverlapped) : -1;
    const auto* in = static_cast<const char*>(lpBuffer);
    DWORD total = 0;
    while (total < nNumberOfBytesToWrite) {
        ssize_t n = offset >= 0 ? pwrite(file->fd, in + total, nNumberOfBytesToWrite - total, offset + total)
                                : write(file->fd, in + total, nNumberOfBytesToWrite - total);
        if (n < 0 && errno == EINTR) continue;
        // A write that accepts no bytes would otherwise loop forever, so it is treated as a full
        // disk. The bytes already written stay in the file and are counted for the caller.
        if (n <= 0) {
            if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = total;
            return KrFail(n == 0 ? ERROR_DISK_FULL : KrErrorFromErrno(errno), FALSE);
        }
        total += static_cast<DWORD>(n);
    }
    // pwrite leaves the file pointer alone, so it is moved past the written bytes by hand, as
    // ReadFile does.
    if (offset >= 0) lseek(file->fd, offset + total, SEEK_SET);
    if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = total;
    return TRUE;
}

extern "C" DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                                       DWORD dwMoveMethod) {
    std::shared_ptr<KrFileObject> file = FileOf(hFile);
    if (!file) return INVALID_SET_FILE_POINTER;
    // With a high part, the two halves form one signed 64-bit distance: high -1 and low -16 give
    // -16. Both are made unsigned first, or the sign of the low half would spill into the high
    // one. Without a high part, the low half alone is signed and can move backwards.
    int64_t distance =
        lpDistanceToMoveHigh
            ? static_cast<int64_t>((ULONGLONG(DWORD(*lpDistanceToMoveHigh)) << 32) | DWORD(lDistanceToMove))
            : lDistanceToMove;
    // Without the high part the position must fit the one value the caller can see.
    int64_t limit = lpDistanceToMoveHigh ? std::numeric_limits<int64_t>::max() : int64_t{0xFFFFFFFE};
    int64_t position = 0;
    if (!Seek(*file, distance, dwMoveMethod, limit, position)) return INVALID_SET_FILE_POINTER;
    // The high part is both input and output, and is overwritten only after the seek has
    // succeeded.
    if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = static_cast<LONG>(position >> 32);
    // A position whose low part is 0xFFFFFFFF is told apart from a failure by the last error.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(position & 0xFFFFFFFFu);
}

extern "C" BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove,
                                        PLARGE_INTEGER lpNewFilePointer, DWORD dwMoveMethod) {
    std::shared_ptr<KrFileObject> file = FileOf(hFile);
    if (!file) return FALSE;
    int64_t position = 0;
    // The full signed range is the limit here, because the caller receives the position whole.
    if (!Seek(*file, liDistanceToMove.QuadPart, dwMoveMethod, std::numeric_limits<int64_t>::max(), position))
        return FALSE;
    if (lpNewFilePointer) lpNewFilePointer->QuadPart = position;
    return TRUE;
}

extern "C" BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
    std::shared_ptr<KrFileObject> file = FileOf(hFile);
    if (!file) return FALSE;
    if (lpFileSize == nullptr) return KrFail(ERROR_NOACCESS, FALSE);
    struct stat st {};
    if (fstat(file->fd, &st) != 0) return KrFail(KrErrorFromErrno(errno), FALSE);
    // A folder's native size describes its own storage and not file data, so zero is reported.
    lpFileSize->QuadPart = S_ISDIR(st.st_mode) ? 0 : st.st_size;
    return TRUE;
}

extern "C" DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(hFile, &size)) return INVALID_FILE_SIZE;
    if (lpFileSizeHigh) *lpFileSizeHigh = static_cast<DWORD>(size.QuadPart >> 32);
    // A size whose low half is 0xFFFFFFFF looks like INVALID_FILE_SIZE; a cleared last error marks
    // it as a success.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size.QuadPart & 0xFFFFFFFFu);
}

extern "C" BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
    std::shared_ptr<KrFileObject> file = FileOf(hFile);
    if (!file) return FALSE;
    // Flushing needs a writable handle, even though fsync itself would accept a read-only
    // descriptor.
    if (!file->canWrite) return KrFail(ERROR_ACCESS_DENIED, FALSE);
    if (fsync(file->fd) != 0) return KrFail(KrErrorFromErrno(errno), FALSE);
    return TRUE;
}

extern "C" BOOL WINAPI SetEndOfFile(HANDLE hFile) {
    std::shared_ptr<KrFileObject> file = FileOf(hFile);
    if (!file) return FALSE;
    if (!file->canWrite) return KrFail(ERROR_ACCESS_DENIED, FALSE);
    off_t position = lseek(file->fd, 0, SEEK_CUR);
    // The file pointer becomes the new length: at position 40, a file of 100 bytes is cut to 40. A
    // position beyond the end extends the file, and the added part reads as zeros.
    if (position < 0 || ftruncate(file->fd, position) != 0) return KrFail(KrErrorFromErrno(errno), FALSE);
    return TRUE;
}

extern "C" BOOL WINAPI GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                                   LPFILETIME lpLastWriteTime) {
    std::shared_ptr<KrFileObject> file = FileOf(hFile);
    if (!file) return FALSE;
    struct statx sx {};
    // The empty path with AT_EMPTY_PATH makes statx describe the descriptor itself, so a renamed
    // or unlinked file still gives its times.
    if (statx(file->fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return KrFail(KrErrorFromErrno(errno), FALSE);
    auto convert = [](const statx_timestamp& t) { return KrFileTimeFromUnix(t.tv_sec, t.tv_nsec); };
    // Not every file system records a birth time. The mask tells whether one was delivered; if
    // not, the time of the last status change takes its place.
    if (lpCreationTime) *lpCreationTime = convert((sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_ctime);
    if (lpLastAccessTime) *lpLastAccessTime = convert(sx.stx_atime);
    if (lpLastWriteTime) *lpLastWriteTime = convert(sx.stx_mtime);
    return TRUE;
}

extern "C" BOOL WINAPI SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime,
                                   const FILETIME* lpLastAccessTime, const FILETIME* lpLastWriteTime) {
    std::shared_ptr<KrFileObject> file = FileOf(hFile);
    if (!file) return FALSE;
    // A null time, or one of all zeros or all ones, leaves that time as it is.
    auto pick = [](const FILETIME* ft) {
        // UTIME_OMIT tells futimens to keep the stored time, so one of the two can be set without
        // reading the other first.
        if (ft == nullptr || KrFileTimeValue(*ft) == 0 || KrFileTimeValue(*ft) == ~0ull)
            return timespec{0, UTIME_OMIT};
        return KrUnixFromFileTime(*ft);
    };
    // futimens expects the access time first and the modification time second.
    timespec times[2] = {pick(lpLastAccessTime), pick(lpLastWriteTime)};
    if (futimens(file->fd, times) != 0) return KrFail(KrErrorFromErrno(errno), FALSE);
    return TRUE;
}

extern "C" DWORD WINAPI GetFinalPathNameByHandleW(HANDLE hFile, LPWSTR lpszFilePath, DWORD cchFilePath,
                                                  DWORD dwFlags) {
    std::shared_ptr<KrFileObject> file = FileOf(hFile);
    if (!file) return 0;
    if (dwFlags != 0) return KrFail(ERROR_INVALID_PARAMETER, DWORD{0});
    // What the descriptor names now, whatever path opened it.
    char target[PATH_MAX + 1];
    // On Linux this entry is a link to the file behind the descriptor, so it follows renames made
    // after the open.
    std::string link = "/proc/self/fd/" + std::to_string(file->fd);
    ssize_t n = readlink(link.c_str(), target, PATH_MAX);
    // Descriptors without a path, such as pipes, give a text that does not begin with a slash.
    if (n <= 0 || target[0] != '/') return KrFail(ERROR_PATH_NOT_FOUND, DWORD{0});
    // readlink adds no terminator, so the length it returned bounds the text.
    std::wstring path = KrNativeToWindows(std::string_view(target, static_cast<size_t>(n)));
    DWORD copied = KrCopyOut(path, lpszFilePath, cchFilePath);
    SetLastError(ERROR_SUCCESS);
    return copied;
}
