// CCrc32Static: zlib's crc32 over the file, read in blocks (never mapped: a file cut short by
// another program while it is summed would kill the process through a mapping). Small files are
// read through a buffer on the stack, larger ones through a buffer each thread keeps, and large
// ones in two halves at once, summed apart and joined by crc32_combine: the copy out of the page
// cache then costs no time of the sum (a template store holds fonts and drawings of hundreds of MiB).
#include <Crc32Aid.h>

#include "host/libs/Crc32.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <thread>

#include "host/win/kernel/PathLayer.h"

namespace {

constexpr size_t kSmallBlock = size_t{64} << 10;  // on the stack, for the many small files of a unit
constexpr off_t kLargeFrom = off_t{1} << 20;      // files from this size on use the thread's buffer
constexpr size_t kLargeBlock = size_t{1} << 20;
constexpr off_t kSplitFrom = off_t{8} << 20;  // files from this size on are summed in two halves

void (*g_sizeTakenHook)(int fd) = nullptr;

class File {
public:
    // Not blocking: a pipe in a folder must not hang the caller (it is refused after fstat).
    explicit File(const std::string& native)
        : m_fd(::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}
    ~File() {
        if (m_fd >= 0) ::close(m_fd);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    int Fd() const { return m_fd; }

private:
    int m_fd;
};

// The thread's block for larger files: made once, never cleared (every byte summed is read first).
unsigned char* ThreadBlock() {
    thread_local std::unique_ptr<unsigned char[]> block =
        std::make_unique_for_overwrite<unsigned char[]>(kLargeBlock);
    return block.get();
}

// What one run of reads summed.
struct Part {
    uLong crc = crc32(0L, Z_NULL, 0);
    off_t done = 0;
    bool failed = false;
};

// Sums from offset on through buffer: up to limit bytes, or to the end (limit < 0). A short read
// that brings the bytes read to expected is taken as the end (no further read to see nothing); a
// file that has grown since is read on, one cut short ends where it ends.
Part SumRange(int fd, unsigned char* buffer, size_t size, off_t offset, off_t limit, off_t expected) {
    Part part;
    for (;;) {
        size_t want = size;
        if (limit >= 0) {
            if (part.done >= limit) return part;
            want = static_cast<size_t>(std::min<off_t>(limit - part.done, static_cast<off_t>(size)));
        }
        ssize_t n = ::pread(fd, buffer, want, offset + part.done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            part.failed = true;
            return part;
        }
        if (n == 0) return part;
        part.crc = crc32(part.crc, buffer, static_cast<uInt>(n));
        part.done += n;
        if (limit < 0 && static_cast<size_t>(n) < want && offset + part.done >= expected) return part;
    }
}

// The second half on a thread of its own; false when no thread could be had (nothing summed then).
bool SumInHalves(int fd, off_t size, uLong& crc) {
    const off_t half = size / 2 / static_cast<off_t>(kLargeBlock) * static_cast<off_t>(kLargeBlock);
    Part second;
    std::thread worker;
    try {
        worker = std::thread([&] {
            try {
                auto block = std::make_unique_for_overwrite<unsigned char[]>(kLargeBlock);
                second = SumRange(fd, block.get(), kLargeBlock, half, -1, size);
            } catch (...) {
                second.failed = true;  // no memory for its block: the file is summed in one run
            }
        });
    } catch (...) {
        return false;
    }
    Part first = SumRange(fd, ThreadBlock(), kLargeBlock, 0, half, size);
    worker.join();
    // A file cut short inside the first half has nothing after it; if the second half found bytes
    // all the same, the file changed under the sum and the two do not join into one file's CRC.
    if (first.failed || second.failed || (first.done < half && second.done > 0)) return false;
    crc = second.done > 0 ? crc32_combine(first.crc, second.crc, second.done) : first.crc;
    return true;
}

// The CRC of an open file; dwCrc32 is left alone on a failure.
DWORD SumOpened(int fd, DWORD& dwCrc32) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return ERROR_CRC;
    // What opening a folder as a file answers; a pipe or device is no file either.
    if (!S_ISREG(info.st_mode)) return ERROR_ACCESS_DENIED;
    if (g_sizeTakenHook) g_sizeTakenHook(fd);

    Part whole;
    if (info.st_size < kLargeFrom) {
        unsigned char buffer[kSmallBlock];
        whole = SumRange(fd, buffer, sizeof buffer, 0, -1, info.st_size);
    } else {
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        uLong crc = 0;
        if (info.st_size >= kSplitFrom && SumInHalves(fd, info.st_size, crc)) {
            dwCrc32 = static_cast<DWORD>(crc);
            return NO_ERROR;
        }
        whole = SumRange(fd, ThreadBlock(), kLargeBlock, 0, -1, info.st_size);
    }
    if (whole.failed) return ERROR_CRC;
    dwCrc32 = static_cast<DWORD>(whole.crc);
    return NO_ERROR;
}

DWORD SumFile(int fd, DWORD& dwCrc32) {
    try {
        return SumOpened(fd, dwCrc32);
    } catch (const std::bad_alloc&) {  // the thread's block
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

}  // namespace

void KrSetFileCrcSizeTakenHook(void (*hook)(int fd)) { g_sizeTakenHook = hook; }

DWORD KrFileCrc32(const std::string& native, DWORD& crc) {
    crc = 0;
    File file(native);
    if (file.Fd() < 0) return KrErrorFromErrno(errno);
    return SumFile(file.Fd(), crc);
}

DWORD KrOpenedFileCrc32(int fd, DWORD& crc) {
    crc = 0;
    return SumFile(fd, crc);
}

DWORD CCrc32Static::FileCrc32Win32(LPCWSTR szFilename, DWORD& dwCrc32) {
    dwCrc32 = 0;
    KrResolvedPath path = KrResolve(szFilename ? szFilename : L"");
    if (!path) return path.error ? path.error : ERROR_INVALID_NAME;
    File file(path.native);
    if (file.Fd() < 0) return KrPathError(path, errno);
    return SumFile(file.Fd(), dwCrc32);
}
