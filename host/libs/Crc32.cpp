// CCrc32Static: zlib's crc32 over the file. Small files are read through a buffer on the stack;
// larger ones are mapped and summed in place, which saves copying every byte once more (a
// template store holds fonts and drawings of hundreds of MiB). The store replaces files by
// renaming a new one over them, so a mapped file is not cut short under the sum.
#include <Crc32Aid.h>

#include "host/libs/Crc32.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "host/win/kernel/PathLayer.h"

namespace {

constexpr size_t kSmallBlock = size_t{64} << 10;  // on the stack, for the many small files of a unit
constexpr off_t kMapFrom = off_t{1} << 20;        // files from this size on are mapped
constexpr size_t kLargeBlock = size_t{1} << 20;   // reading when a file cannot be mapped
// zlib takes lengths as uInt: sum a mapping in pieces that fit.
constexpr size_t kCrcPiece = size_t{1} << 30;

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

// Reads to the end through buffer; false on a read error. A short read that brings the bytes read
// to the size the file had when it was opened is its end (no further read to see nothing).
bool SumByReading(int fd, unsigned char* buffer, size_t size, off_t expected, uLong& crc) {
    off_t done = 0;
    for (;;) {
        ssize_t n = ::read(fd, buffer, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        crc = crc32(crc, buffer, static_cast<uInt>(n));
        done += n;
        if (static_cast<size_t>(n) < size && done >= expected) return true;
    }
}

// Sums the whole file through a mapping; false when it cannot be mapped (nothing was summed then).
bool SumByMapping(int fd, size_t size, uLong& crc) {
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (map == MAP_FAILED) return false;
    ::madvise(map, size, MADV_SEQUENTIAL);
    const auto* bytes = static_cast<const unsigned char*>(map);
    for (size_t done = 0; done < size;) {
        size_t piece = std::min(kCrcPiece, size - done);
        crc = crc32(crc, bytes + done, static_cast<uInt>(piece));
        done += piece;
    }
    ::munmap(map, size);
    return true;
}

// The CRC of an open file; dwCrc32 is left alone on a failure.
DWORD SumFile(int fd, DWORD& dwCrc32) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return ERROR_CRC;
    // What opening a folder as a file answers; a pipe or device is no file either.
    if (!S_ISREG(info.st_mode)) return ERROR_ACCESS_DENIED;

    uLong crc = crc32(0L, Z_NULL, 0);
    if (info.st_size < kMapFrom) {
        unsigned char buffer[kSmallBlock];
        if (!SumByReading(fd, buffer, sizeof buffer, info.st_size, crc)) return ERROR_CRC;
    } else if (!SumByMapping(fd, static_cast<size_t>(info.st_size), crc)) {
        auto buffer = std::make_unique_for_overwrite<unsigned char[]>(kLargeBlock);
        if (!SumByReading(fd, buffer.get(), kLargeBlock, info.st_size, crc)) return ERROR_CRC;
    }
    dwCrc32 = static_cast<DWORD>(crc);
    return NO_ERROR;
}

}  // namespace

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
