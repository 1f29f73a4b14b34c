// CCrc32Static: zlib's crc32 over the file, one block at a time.
#include <Crc32Aid.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <memory>

#include "host/win/kernel/PathLayer.h"

namespace {

constexpr size_t kBlock = 1 << 20;  // 1 MiB: large reads, bounded memory

class File {
public:
    explicit File(const std::string& native) : m_fd(::open(native.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~File() {
        if (m_fd >= 0) ::close(m_fd);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    int Fd() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace

DWORD CCrc32Static::FileCrc32Win32(LPCWSTR szFilename, DWORD& dwCrc32) {
    dwCrc32 = 0;
    KrResolvedPath path = KrResolve(szFilename ? szFilename : L"");
    if (!path) return path.error ? path.error : ERROR_INVALID_NAME;
    File file(path.native);
    if (file.Fd() < 0) return KrPathError(path, errno);
    struct stat info {};
    if (::fstat(file.Fd(), &info) != 0) return ERROR_CRC;
    if (S_ISDIR(info.st_mode)) return ERROR_ACCESS_DENIED;  // what opening a folder as a file answers

    auto buffer = std::make_unique<unsigned char[]>(kBlock);
    uLong crc = crc32(0L, Z_NULL, 0);
    for (;;) {
        ssize_t n = ::read(file.Fd(), buffer.get(), kBlock);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ERROR_CRC;
        if (n == 0) break;
        crc = crc32(crc, buffer.get(), static_cast<uInt>(n));
    }
    dwCrc32 = static_cast<DWORD>(crc);
    return NO_ERROR;
}
