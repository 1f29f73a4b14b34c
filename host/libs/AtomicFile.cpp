/*
 * KrWriteFileAtomically settles the real target first, then lets a TempFile carry the new content
 * until the rename. Each early return after that relies on TempFile's destructor to close and
 * remove the file, so Keep may be called only once the rename has succeeded.
 */
#include "host/libs/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include <winerror.h>

#include "host/win/kernel/PathLayer.h"

namespace {

// The temporary file; closed and removed again unless it was renamed into place.
class TempFile {
public:
    // A new file next to target, with the given permissions (before the process's umask).
    TempFile(const std::string& target, mode_t mode) {
        static std::atomic<unsigned> counter{0};
        // The folder must be the target's own, as rename cannot cross file systems: "/a/b.txt"
        // gives "/a/".
        std::string folder = target.substr(0, target.find_last_of('/') + 1);
        for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
            m_path = folder + ".~kr" + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".tmp";
            // O_EXCL refuses a name that exists already; the loop then tries the next counter
            // value, up to 100 times. Any other error ends it at once.
            m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (m_fd < 0 && errno != EEXIST) break;
        }
        m_error = m_fd < 0 ? errno : 0;
    }
    ~TempFile() {
        if (m_fd >= 0) ::close(m_fd);
        // After Close m_fd is -1, so m_closed tells that a file was made. If none could be opened,
        // nothing is unlinked.
        if (m_fd >= 0 || m_closed) {
            if (!m_kept) ::unlink(m_path.c_str());
        }
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    int Error() const { return m_error; }
    int Fd() const { return m_fd; }
    const std::string& Path() const { return m_path; }
    bool Close() {
        int rc = ::close(m_fd);
        m_fd = -1;
        m_closed = true;
        return rc == 0;
    }
    void Keep() { m_kept = true; }

private:
    std::string m_path;
    int m_fd = -1;
    int m_error = 0;
    bool m_closed = false;
    bool m_kept = false;
};

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // write may take only part: if 4 of 10 bytes go out, the next round sends the other 6.
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

DWORD KrWriteFileAtomically(std::wstring_view winPath, std::string_view bytes) {
    KrResolvedPath path = KrResolve(winPath);
    if (!path) return path.error ? path.error : ERROR_INVALID_NAME;
    if (path.name.empty() || path.folderRequired) return ERROR_INVALID_NAME;
    if (!path.parentExists) return ERROR_PATH_NOT_FOUND;

    // A link is replaced at the file it points to, as writing through it would.
    std::string target = path.native;
    struct stat link {};
    if (::lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        char real[PATH_MAX];
        if (::realpath(target.c_str(), real) != nullptr) target = real;
    }

    struct stat old {};
    bool replacing = ::stat(target.c_str(), &old) == 0;
    if (replacing && S_ISDIR(old.st_mode)) return ERROR_ACCESS_DENIED;  // Windows' answer for a folder
    if (replacing && KrIsReadOnly(target)) return ERROR_ACCESS_DENIED;

    // A replacement stays private to its owner until fchmod below gives it the old file's
    // permissions.
    TempFile temp(target, replacing ? 0600 : 0666);
    if (temp.Fd() < 0) return KrPathError(path, temp.Error());
    // The error code is worked out before temp is destroyed, so the clean-up cannot change errno
    // first.
    if (!WriteAll(temp.Fd(), bytes) || ::fsync(temp.Fd()) != 0) return KrErrorFromErrno(errno);
    if (replacing && ::fchmod(temp.Fd(), old.st_mode & 07777) != 0) return KrErrorFromErrno(errno);
    if (!temp.Close()) return KrErrorFromErrno(errno);
    if (::rename(temp.Path().c_str(), target.c_str()) != 0) return KrPathError(path, errno);
    temp.Keep();
    return ERROR_SUCCESS;
}
