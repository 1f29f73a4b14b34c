// The encoding of an XML file: a byte-order mark decides, else the declaration's encoding name,
// else UTF-8. Everything that is not UTF-8 already is converted by ICU.
#include <unicode/ucnv.h>

#include <algorithm>
#include <cctype>

#include "host/libs/LibsText.h"
#include "host/libs/XmlDocument.h"
#include "host/win/kernel/Utf.h"

namespace {

// Turns the raw bytes of an XML file into UTF-8. KrXmlDecode looks for a byte-order mark, then for
// a "<" paired with a zero byte, which shows 16-bit text without a mark, and last for the name in
// the declaration. Bytes taken as UTF-8 are returned without conversion; others go through
// Convert. A failure comes back as text in error, and the caller decides how to report it.
bool StartsWith(std::string_view bytes, std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
}

std::string Lower(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF, which bytes above 0x7F can be as plain char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The encoding="..." of a declaration at the start of ASCII-compatible bytes; "" when none.
std::string DeclaredEncoding(std::string_view bytes) {
    if (!StartsWith(bytes, "<?xml")) return {};
    // Without "?>" find gives npos, and min then takes all the bytes.
    std::string_view decl = bytes.substr(0, std::min(bytes.find("?>"), bytes.size()));
    size_t at = decl.find("encoding");
    if (at == std::string_view::npos) return {};
    at = decl.find_first_of("\"'", at);
    if (at == std::string_view::npos) return {};
    // The closing quote must be the same character as the opening one, so encoding='gbk' and
    // encoding="gbk" both give gbk.
    size_t end = decl.find(decl[at], at + 1);
    if (end == std::string_view::npos) return {};
    return std::string(decl.substr(at + 1, end - at - 1));
}

bool IsUtf8Name(const std::string& name) {
    std::string n = Lower(name);
    // Bytes that start with an ASCII declaration are 8-bit whatever it claims: a "UTF-16" there is
    // a leftover of a conversion.
    return n.empty() || n == "utf-8" || n == "utf8" || n == "us-ascii" || n == "ascii" ||
           n.starts_with("utf-16") || n.starts_with("utf-32") || n.starts_with("ucs");
}

// Calls ICU twice: the first call has no buffer and yields the size needed, the second fills a
// string of exactly that size. The buffer overflow error is therefore the expected outcome of the
// first call.
bool Convert(std::string_view bytes, const char* encoding, std::string& utf8) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t size = ucnv_convert("UTF-8", encoding, nullptr, 0, bytes.data(),
                                static_cast<int32_t>(bytes.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return false;
    utf8.assign(static_cast<size_t>(size), '\0');
    // ICU functions do nothing when status already holds an error, so the overflow of the first
    // call has to be wiped.
    status = U_ZERO_ERROR;
    ucnv_convert("UTF-8", encoding, utf8.data(), size, bytes.data(), static_cast<int32_t>(bytes.size()),
                 &status);
    return U_SUCCESS(status) || status == U_STRING_NOT_TERMINATED_WARNING;
}

}  // namespace

std::string KrXmlDecode(std::string_view bytes, std::wstring& error) {
    error.clear();
    const char* encoding = nullptr;
    size_t mark = 0;
    if (StartsWith(bytes, "\xEF\xBB\xBF")) {
        return std::string(bytes.substr(3));
    } else if (StartsWith(bytes, std::string_view("\xFF\xFE\0\0", 4))) {
        // UTF-32LE has to be tested before UTF-16LE, because its mark FF FE 00 00 begins with the
        // UTF-16LE mark FF FE. The explicit length 4 keeps the zero bytes in the compared prefix.
        encoding = "UTF-32LE", mark = 4;
    } else if (StartsWith(bytes, std::string_view("\0\0\xFE\xFF", 4))) {
        encoding = "UTF-32BE", mark = 4;
    } else if (StartsWith(bytes, "\xFF\xFE")) {
        encoding = "UTF-16LE", mark = 2;
    } else if (StartsWith(bytes, "\xFE\xFF")) {
        encoding = "UTF-16BE", mark = 2;
    } else if (StartsWith(bytes, std::string_view("<\0", 2))) {
        // There is no mark here, so mark stays 0 and nothing is cut off.
        encoding = "UTF-16LE";
    } else if (StartsWith(bytes, std::string_view("\0<", 2))) {
        encoding = "UTF-16BE";
    }

    std::string declared;
    if (encoding == nullptr) {
        declared = DeclaredEncoding(bytes);
        if (IsUtf8Name(declared)) return std::string(bytes);
        // Points into declared, which has to live until the conversion and the error message are
        // done.
        encoding = declared.c_str();
    }
    std::string utf8;
    // The mark is cut off first, or it would arrive as a U+FEFF character ahead of the document.
    if (!Convert(bytes.substr(mark), encoding, utf8)) {
        error = KrLibsText(L"its encoding \"", L"无法识别其编码“", L"無法識別其編碼「") +
                KrFromUtf8(encoding) + KrLibsText(L"\" is not known", L"”", L"」");
        return {};
    }
    return utf8;
}
