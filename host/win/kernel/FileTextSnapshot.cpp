// The text a Windows run time reads from a file opened for reading in text mode, made once at
// open: CR LF as LF, Ctrl-Z as the end, a byte-order mark skipped, UTF-16LE turned into UTF-8. The
// stream then reads that text from an anonymous file, so it is an ordinary glibc FILE* that works
// with every stdio call, narrow or wide.
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "host/win/kernel/PathInternal.h"
#include "host/win/kernel/PathText.h"

namespace {

bool ReadAll(int fd, std::string& out) {
    char chunk[1 << 16];
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        out.append(chunk, static_cast<size_t>(n));
    }
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::string FromBytes(std::string_view raw, bool ctrlZEnds) {
    if (raw.starts_with("\xEF\xBB\xBF") && !ctrlZEnds) raw.remove_prefix(3);
    std::string text;
    text.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == 0x1A && ctrlZEnds) break;
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;  // the LF follows
        text += raw[i];
    }
    return text;
}

std::string FromUtf16(std::string_view raw) {
    if (raw.starts_with("\xFF\xFE")) raw.remove_prefix(2);
    auto unitAt = [&](size_t i) {
        return static_cast<char32_t>(static_cast<unsigned char>(raw[i]) |
                                     (static_cast<unsigned char>(raw[i + 1]) << 8));
    };
    std::string text;
    text.reserve(raw.size());
    size_t i = 0;
    for (; i + 1 < raw.size(); i += 2) {
        char32_t unit = unitAt(i);
        char32_t next = i + 3 < raw.size() ? unitAt(i + 2) : 0;
        if (unit == u'\r' && next == u'\n') continue;
        if (unit >= 0xD800 && unit <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
            KrAppendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
            i += 2;
        } else {
            KrAppendUtf8(text, unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit);
        }
    }
    if (i < raw.size()) KrAppendUtf8(text, 0xFFFD);  // half a unit at the end
    return text;
}

}  // namespace

int KrTextSnapshot(int fd, KrTextCodec codec) {
    std::string raw;
    if (!ReadAll(fd, raw)) return -1;
    std::string text =
        codec == KrTextCodec::Utf16 ? FromUtf16(raw) : FromBytes(raw, codec == KrTextCodec::Bytes);
    int snapshot = memfd_create("kr-text", MFD_CLOEXEC);
    if (snapshot < 0) return -1;
    if (!WriteAll(snapshot, text) || lseek(snapshot, 0, SEEK_SET) != 0) {
        int e = errno;
        close(snapshot);
        errno = e;
        return -1;
    }
    return snapshot;
}
