// Deleting, copying and moving files.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include <winbase.h>

#include "host/win/kernel/PathInternal.h"
#include "host/win/kernel/PathText.h"

namespace {

// Deletes, copies and moves first resolve their Windows paths, then check the share table and the
// read-only attribute, and only then change the disk. CopyInto fills a temporary file and renames
// it over the target, so a failed copy leaves an existing target as it was. MoveFileExW tries a
// rename first and falls back to CopyInto plus unlink when the two paths lie on different file
// systems and the flags allow it.
std::string ParentOf(const std::string& native) {
    size_t slash = native.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : native.substr(0, slash);
}

// Without a slash, rfind gives npos and adding 1 wraps to 0, so the whole string comes back.
std::string LastNameOf(const std::string& native) { return native.substr(native.rfind('/') + 1); }

// lstat does not follow links, so a dangling link counts as existing. On false, errno is still set
// for the caller.
bool Exists(const std::string& native, struct stat& st) { return lstat(native.c_str(), &st) == 0; }

// Device and inode identify the file itself, so two hard links to it compare equal.
bool SameEntry(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Renames without replacing; EEXIST when the target is there.
int RenameNoReplace(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
    // The file system cannot do it in one step: a hard link refuses an existing name as well.
    struct stat st {};
    if (lstat(from.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        // link fails with EEXIST when the name is taken, so an existing target is not overwritten.
        // The old name goes only after the new one exists.
        if (link(from.c_str(), to.c_str()) != 0) return errno;
        unlink(from.c_str());
        return 0;
    }
    // Directories cannot be hard-linked, so the target is looked up before a plain rename.
    if (lstat(to.c_str(), &st) == 0) return EEXIST;
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool CopyData(int from, int to) {
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t n = read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        // write may take less than it was offered: if 40000 of 65536 bytes are accepted, the next
        // round offers the remaining 25536.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(to, buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                // A zero-byte write sets no errno, and the caller turns errno into its error code.
                if (w == 0) errno = ENOSPC;
                return false;
            }
            done += w;
        }
    }
}

// Copies a file's bytes, permission bits (so the read-only attribute) and last write time into
// a new file beside the target, then renames it into place. 0 or the Win32 error.
DWORD CopyInto(const KrResolvedPath& src, const KrResolvedPath& dst, bool failIfExists) {
    int in = open(src.native.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return KrPathError(src, errno);
    struct stat srcStat {};
    fstat(in, &srcStat);
    // Covers the exits before the temporary file exists, when only the source descriptor needs
    // closing.
    auto fail = [&](DWORD error) {
        close(in);
        return error;
    };
    // Opening a directory read-only succeeds on Linux, so it has to be refused here.
    if (S_ISDIR(srcStat.st_mode)) return fail(ERROR_ACCESS_DENIED);
    if (!KrShareAllows(KrFileIdOf(srcStat), kKrAccessRead, kKrShareAll)) return fail(ERROR_SHARING_VIOLATION);

    std::string target = KrWithoutTrailingSlash(dst.native);
    struct stat dstStat {};
    if (stat(target.c_str(), &dstStat) == 0) {
        if (failIfExists) return fail(ERROR_FILE_EXISTS);
        if (S_ISDIR(dstStat.st_mode) || KrIsReadOnlyMode(dstStat.st_mode, target))
            return fail(ERROR_ACCESS_DENIED);
        // Copying a file onto itself, even through another hard link, stops before anything is
        // written.
        if (SameEntry(srcStat, dstStat)) return fail(ERROR_SHARING_VIOLATION);
        // The final rename discards the old target, so the request counts as deleting as well as
        // writing.
        if (!KrShareAllows(KrFileIdOf(dstStat), kKrAccessWrite | kKrAccessDelete, kKrShareAll))
            return fail(ERROR_SHARING_VIOLATION);
    } else if (dst.folderRequired) {
        return fail(ERROR_PATH_NOT_FOUND);
    }

    // The temporary file shares the target's folder because rename cannot cross file systems.
    // "/d/a.txt" gives "/d/.a.txt.XXXXXX", and mkostemp replaces the X's in this same string.
    std::string temp = ParentOf(target) + "/." + LastNameOf(target) + ".XXXXXX";
    int out = mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0)
        return fail(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : KrErrorFromErrno(errno));
    bool copied = CopyData(in, out);
    // Saved now, because the calls below may overwrite errno.
    int copyErrno = errno;
    // The first entry is the access time, the second the last write time.
    timespec times[2] = {{0, UTIME_NOW}, srcStat.st_mtim};
    // The times are set after the data, since writing would update them again. mkostemp creates
    // the file for its owner only, so the permission bits must be set explicitly.
    if (copied) {
        futimens(out, times);
        fchmod(out, srcStat.st_mode & 0777);
    }
    // close can report a delayed write error. It counts only if the copy had succeeded, so an
    // earlier error is kept.
    if (close(out) != 0 && copied) {
        copied = false;
        copyErrno = errno;
    }
    close(in);
    if (!copied) {
        unlink(temp.c_str());
        return KrErrorFromErrno(copyErrno);
    }
    // With failIfExists, a target created since the stat above is still refused here.
    int renameErrno = failIfExists ? RenameNoReplace(temp, target)
                                   : (rename(temp.c_str(), target.c_str()) == 0 ? 0 : errno);
    if (renameErrno != 0) {
        unlink(temp.c_str());
        return renameErrno == EEXIST ? ERROR_FILE_EXISTS : KrErrorFromErrno(renameErrno);
    }
    return 0;
}

// Resolves a before b, so when both are bad the error for a is the one reported.
bool ResolveBoth(LPCWSTR a, LPCWSTR b, KrResolvedPath& ra, KrResolvedPath& rb) {
    if (a == nullptr || b == nullptr) return KrFail(ERROR_INVALID_PARAMETER, false);
    ra = KrResolve(a);
    if (!ra) return KrFail(ra.error, false);
    rb = KrResolve(b);
    if (!rb) return KrFail(rb.error, false);
    return true;
}

}  // namespace

extern "C" BOOL WINAPI DeleteFileW(LPCWSTR lpFileName) {
    if (lpFileName == nullptr) return KrFail(ERROR_PATH_NOT_FOUND, FALSE);
    KrResolvedPath path = KrResolve(lpFileName);
    if (!path) return KrFail(path.error, FALSE);
    struct stat st {};
    if (lstat(path.native.c_str(), &st) != 0) return KrFail(KrPathError(path, errno), FALSE);
    if (S_ISDIR(st.st_mode)) return KrFail(ERROR_ACCESS_DENIED, FALSE);
    // unlink looks at the folder's permissions, not the file's, so the read-only attribute is
    // enforced here. A link's own mode bits carry no such meaning.
    if (!S_ISLNK(st.st_mode) && KrIsReadOnlyMode(st.st_mode, path.native))
        return KrFail(ERROR_ACCESS_DENIED, FALSE);
    if (!KrShareAllows(KrFileIdOf(st), kKrAccessDelete, kKrShareAll))
        return KrFail(ERROR_SHARING_VIOLATION, FALSE);
    if (unlink(path.native.c_str()) != 0) return KrFail(KrPathError(path, errno), FALSE);
    return TRUE;
}

extern "C" BOOL WINAPI CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists) {
    KrResolvedPath src, dst;
    if (!ResolveBoth(lpExistingFileName, lpNewFileName, src, dst)) return FALSE;
    if (DWORD error = CopyInto(src, dst, bFailIfExists != FALSE)) return KrFail(error, FALSE);
    return TRUE;
}

extern "C" BOOL WINAPI MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
    if (dwFlags & MOVEFILE_DELAY_UNTIL_REBOOT) return KrFail(ERROR_NOT_SUPPORTED, FALSE);
    KrResolvedPath src, dst;
    if (!ResolveBoth(lpExistingFileName, lpNewFileName, src, dst)) return FALSE;
    std::string from = KrWithoutTrailingSlash(src.native);
    std::string to = KrWithoutTrailingSlash(dst.native);
    struct stat srcStat {
    }, dstStat{};
    if (!Exists(from, srcStat)) return KrFail(KrPathError(src, errno), FALSE);
    bool replace = (dwFlags & MOVEFILE_REPLACE_EXISTING) != 0;
    // True when some open of the file in this process withholds FILE_SHARE_DELETE.
    auto held = [](const struct stat& st) {
        return !KrShareAllows(KrFileIdOf(st), kKrAccessDelete, kKrShareAll);
    };
    if (held(srcStat)) return KrFail(ERROR_SHARING_VIOLATION, FALSE);

    if (from == to) {
        // The target names the source itself, perhaps in other letter case: that is a rename
        // to the new spelling.
        if (dst.spelt == dst.name) return TRUE;
        // from and to are equal here, so the new path is rebuilt with the spelling in dst.spelt.
        to = ParentOf(to) + "/" + KrNameToNative(dst.spelt);
        if (rename(from.c_str(), to.c_str()) != 0) return KrFail(KrPathError(dst, errno), FALSE);
        return TRUE;
    }

    int moveErrno = 0;
    if (Exists(to, dstStat)) {
        if (!replace) return KrFail(ERROR_ALREADY_EXISTS, FALSE);
        // Windows replaces only files, and never a read-only one.
        if (S_ISDIR(dstStat.st_mode) || S_ISDIR(srcStat.st_mode) ||
            (!S_ISLNK(dstStat.st_mode) && KrIsReadOnlyMode(dstStat.st_mode, to)))
            return KrFail(ERROR_ACCESS_DENIED, FALSE);
        if (held(dstStat)) return KrFail(ERROR_SHARING_VIOLATION, FALSE);
        moveErrno = rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    } else {
        moveErrno = RenameNoReplace(from, to);
        if (moveErrno == EEXIST && !replace) return KrFail(ERROR_ALREADY_EXISTS, FALSE);
    }

    // EXDEV means rename would have to cross file systems. Directories are not copied, and the
    // source is removed only after the copy is in place.
    if (moveErrno == EXDEV && (dwFlags & MOVEFILE_COPY_ALLOWED) && !S_ISDIR(srcStat.st_mode)) {
        if (DWORD error = CopyInto(src, dst, !replace)) return KrFail(error, FALSE);
        unlink(from.c_str());
        moveErrno = 0;
    }
    if (moveErrno != 0) return KrFail(KrPathError(dst, moveErrno), FALSE);
    // Syncing the target's folder pushes the new name to disk. A failure here does not change the
    // result, as the move is already done.
    if (dwFlags & MOVEFILE_WRITE_THROUGH) {
        int dir = open(ParentOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            fsync(dir);
            close(dir);
        }
    }
    return TRUE;
}

// Without MOVEFILE_REPLACE_EXISTING an existing target makes the move fail.
extern "C" BOOL WINAPI MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName) {
    return MoveFileExW(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}
