// The C run time's wide-path file calls. Every stream is a glibc FILE* on a descriptor, so all
// stdio calls work on it; a text stream opened for reading only reads the translated text of
// FileTextSnapshot.cpp.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>

#include <winbase.h>

#include "host/win/kernel/PathInternal.h"
#include "host/win/kernel/PathText.h"

namespace {

struct CrtMode {
    wchar_t kind = 0;  // 'r', 'w' or 'a'
    bool plus = false;
    bool binary = false;
    bool exclusive = false;
    bool wide = false;  // ",ccs=" was given
    KrTextCodec codec = KrTextCodec::Bytes;
    bool unicodeAlias = false;  // ",ccs=UNICODE": UTF-16LE when writing, by the mark when reading
};

bool SameNoCase(std::wstring_view a, std::wstring_view b) { return KrSameNameNoCase(a, b); }

bool ParseMode(std::wstring_view m, CrtMode& mode) {
    size_t i = 0;
    while (i < m.size() && m[i] == L' ') ++i;
    if (i == m.size() || (m[i] != L'r' && m[i] != L'w' && m[i] != L'a')) return false;
    mode.kind = m[i++];
    bool text = false;
    for (; i < m.size() && m[i] != L','; ++i) {
        switch (m[i]) {
            case L'+':
                if (mode.plus) return false;
                mode.plus = true;
                break;
            case L'b':
                if (text || mode.binary) return false;
                mode.binary = true;
                break;
            case L't':
                if (text || mode.binary) return false;
                text = true;
                break;
            case L'x':
                if (mode.kind != L'w') return false;
                mode.exclusive = true;
                break;
            case L'c':
            case L'n':
            case L'N':
            case L'S':
            case L'R':
            case L'T':
            case L'D':
            case L' ':
                break;  // commit, inheritance and caching hints
            default:
                return false;
        }
    }
    if (i == m.size()) return true;
    // ",ccs=ENCODING", spaces allowed around the parts.
    std::wstring_view rest = m.substr(i + 1);
    auto skipSpaces = [&] {
        while (!rest.empty() && rest[0] == L' ') rest.remove_prefix(1);
    };
    skipSpaces();
    if (rest.size() < 3 || !SameNoCase(rest.substr(0, 3), L"ccs")) return false;
    rest.remove_prefix(3);
    skipSpaces();
    if (rest.empty() || rest[0] != L'=') return false;
    rest.remove_prefix(1);
    skipSpaces();
    while (!rest.empty() && rest.back() == L' ') rest.remove_suffix(1);
    if (mode.binary) return false;
    if (SameNoCase(rest, L"UTF-8")) {
        mode.codec = KrTextCodec::Utf8;
    } else if (SameNoCase(rest, L"UTF-16LE")) {
        mode.codec = KrTextCodec::Utf16;
    } else if (SameNoCase(rest, L"UNICODE")) {
        mode.codec = KrTextCodec::Utf16;
        mode.unicodeAlias = true;
    } else {
        return false;
    }
    mode.wide = true;
    return true;
}

std::string GlibcMode(const CrtMode& mode) {
    std::string s(1, static_cast<char>(mode.kind));
    if (mode.plus) s += '+';
    return s;
}

// The codec a byte-order mark at the start of the file announces; false without a mark.
bool CodecByMark(int fd, KrTextCodec& codec) {
    unsigned char head[3] = {};
    ssize_t n = pread(fd, head, sizeof head, 0);
    if (n >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) {
        codec = KrTextCodec::Utf8;
        return true;
    }
    if (n >= 2 && head[0] == 0xFF && head[1] == 0xFE) {
        codec = KrTextCodec::Utf16;
        return true;
    }
    return false;
}

// A wide stream converts with the thread's locale of the moment it is oriented: orient it while
// that is UTF-8, whatever the process's locale is.
void OrientWideUtf8(FILE* f) {
    locale_t previous = uselocale(KrUtf8Locale());
    fwide(f, 1);
    uselocale(previous);
}

// Takes over fd; null with errno on failure.
FILE* OpenStream(int fd, const CrtMode& mode) {
    auto adopt = [&](int descriptor, const std::string& glibcMode) {
        FILE* f = fdopen(descriptor, glibcMode.c_str());
        if (f == nullptr) {
            int e = errno;
            close(descriptor);
            errno = e;
        }
        return f;
    };
    if (mode.binary) return adopt(fd, GlibcMode(mode));

    struct stat st {};
    bool empty = fstat(fd, &st) == 0 && st.st_size == 0;
    KrTextCodec marked = KrTextCodec::Bytes;
    bool byMark = mode.kind != L'w' && !empty && CodecByMark(fd, marked);
    if (mode.kind == L'r' && !mode.plus) {
        // Reading only: the stream reads the text as the Windows run time would give it.
        KrTextCodec codec = KrTextCodec::Bytes;
        if (mode.wide) {
            // Without a mark, ",ccs=UNICODE" reads the ANSI code page, which is UTF-8 here.
            codec = byMark ? marked : mode.unicodeAlias ? KrTextCodec::Utf8 : mode.codec;
        }
        int snapshot = KrTextSnapshot(fd, codec);
        int e = errno;
        close(fd);
        if (snapshot < 0) {
            errno = e;
            return nullptr;
        }
        FILE* f = adopt(snapshot, "r");
        if (f && mode.wide) OrientWideUtf8(f);
        return f;
    }

    // Writing goes straight to the file: line ends are written as given, and wide text as UTF-8.
    KrTextCodec codec = byMark ? marked : mode.codec;
    if (mode.wide && codec == KrTextCodec::Utf16) {
        close(fd);
        errno = EINVAL;
        return nullptr;
    }
    FILE* f = adopt(fd, GlibcMode(mode));
    if (f == nullptr || !mode.wide) return f;
    OrientWideUtf8(f);
    if (mode.kind == L'w' || empty) {
        fputwc(0xFEFF, f);  // a new text starts with its mark, as on Windows
    } else if (byMark && mode.kind == L'r') {
        fseek(f, 3, SEEK_SET);
    }
    return f;
}

errno_t SetErrno(errno_t e) {
    errno = e;
    return e;
}

errno_t ErrnoFor(DWORD error) { return SetErrno(KrErrnoFromError(error)); }

}  // namespace

namespace {

// The Windows run time opens with a share mode too; the stream is not held in the share table
// (its fclose is not seen), but its open is refused where Windows refuses it.
errno_t OpenCrt(FILE** pFile, const wchar_t* filename, const wchar_t* mode, DWORD share) {
    if (pFile == nullptr) return SetErrno(EINVAL);
    *pFile = nullptr;
    CrtMode parsed;
    if (filename == nullptr || mode == nullptr || !ParseMode(mode, parsed)) return SetErrno(EINVAL);

    KrOpenRequest request;
    request.read = parsed.kind == L'r' || parsed.plus;
    request.write = parsed.kind != L'r' || parsed.plus;
    request.append = parsed.kind == L'a';
    request.share = share;
    request.disposition = parsed.kind == L'r'   ? OPEN_EXISTING
                          : parsed.kind == L'a' ? OPEN_ALWAYS
                          : parsed.exclusive    ? CREATE_NEW
                                                : CREATE_ALWAYS;
    KrResolvedPath path = KrResolve(filename);
    KrOpenResult opened = KrOpenPath(path, request);
    if (opened.fd < 0) return ErrnoFor(opened.error);

    FILE* f = OpenStream(opened.fd, parsed);
    if (f == nullptr) return SetErrno(errno ? errno : EINVAL);
    *pFile = f;
    return 0;
}

// _SH_* flags as FILE_SHARE_* bits.
DWORD ShareOf(int shflag) {
    switch (shflag & 0x70) {
        case _SH_DENYRW:
            return 0;
        case _SH_DENYWR:
            return FILE_SHARE_READ;
        case _SH_DENYRD:
            return FILE_SHARE_WRITE;
        default:
            return FILE_SHARE_READ | FILE_SHARE_WRITE;
    }
}

}  // namespace

// _wfopen_s does not share a file it writes, and shares one it only reads for reading.
extern "C" errno_t _wfopen_s(FILE** pFile, const wchar_t* filename, const wchar_t* mode) {
    bool readOnly = mode && mode[0] == L'r' && !std::wcschr(mode, L'+');
    return OpenCrt(pFile, filename, mode, readOnly ? FILE_SHARE_READ : 0);
}

extern "C" errno_t fopen_s(FILE** pFile, const char* filename, const char* mode) {
    if (pFile == nullptr) return SetErrno(EINVAL);
    *pFile = nullptr;
    if (filename == nullptr || mode == nullptr) return SetErrno(EINVAL);
    std::wstring wideName = KrNameFromNative(filename), wideMode = KrNameFromNative(mode);
    return _wfopen_s(pFile, wideName.c_str(), wideMode.c_str());
}

extern "C" FILE* _wfsopen(const wchar_t* filename, const wchar_t* mode, int shflag) {
    FILE* f = nullptr;
    return OpenCrt(&f, filename, mode, ShareOf(shflag)) == 0 ? f : nullptr;
}

extern "C" FILE* _wfopen(const wchar_t* filename, const wchar_t* mode) {
    return _wfsopen(filename, mode, _SH_DENYNO);
}

extern "C" errno_t _waccess_s(const wchar_t* path, int mode) {
    if (path == nullptr || (mode & ~6) != 0) return SetErrno(EINVAL);
    KrResolvedPath resolved = KrResolve(path);
    if (!resolved) return ErrnoFor(resolved.error);
    struct stat st {};
    if (stat(resolved.native.c_str(), &st) != 0) return SetErrno(errno);
    // Everything that exists can be read on Windows; writing needs the read-only attribute off.
    if ((mode & 2) && !S_ISDIR(st.st_mode) && KrIsReadOnlyMode(st.st_mode, resolved.native))
        return SetErrno(EACCES);
    return 0;
}

extern "C" int _waccess(const wchar_t* path, int mode) { return _waccess_s(path, mode) == 0 ? 0 : -1; }

extern "C" int _wremove(const wchar_t* path) {
    if (path == nullptr) return SetErrno(EINVAL), -1;
    if (!DeleteFileW(path)) return ErrnoFor(GetLastError()), -1;
    return 0;
}

extern "C" int _wunlink(const wchar_t* path) { return _wremove(path); }

extern "C" int _wrename(const wchar_t* oldname, const wchar_t* newname) {
    if (oldname == nullptr || newname == nullptr) return SetErrno(EINVAL), -1;
    if (MoveFileExW(oldname, newname, MOVEFILE_COPY_ALLOWED)) return 0;
    DWORD error = GetLastError();
    return SetErrno(error == ERROR_ALREADY_EXISTS ? EACCES : KrErrnoFromError(error)), -1;
}

extern "C" int _wmkdir(const wchar_t* dirname) {
    if (dirname == nullptr) return SetErrno(EINVAL), -1;
    if (!CreateDirectoryW(dirname, nullptr)) return ErrnoFor(GetLastError()), -1;
    return 0;
}

extern "C" int _wrmdir(const wchar_t* dirname) {
    if (dirname == nullptr) return SetErrno(EINVAL), -1;
    if (!RemoveDirectoryW(dirname)) {
        DWORD error = GetLastError();
        return SetErrno(error == ERROR_DIRECTORY ? ENOTDIR : ErrnoFor(error)), -1;
    }
    return 0;
}
