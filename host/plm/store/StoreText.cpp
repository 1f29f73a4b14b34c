#include "host/plm/store/StoreText.h"

#include <cstdint>

#include "host/text/Utf8Encode.h"

namespace kr::store {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendCodePoint(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
    KrAppendUtf8(out, c);
}

wchar_t FoldAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

}  // namespace

void AppendUtf8(std::string& out, std::wstring_view text) {
    // The ASCII run at the front (most names and values) goes in one piece.
    std::size_t ascii = 0;
    while (ascii < text.size() && static_cast<std::uint32_t>(text[ascii]) < 0x80) ++ascii;
    const std::size_t at = out.size();
    out.resize(at + ascii);
    char* dst = out.data() + at;
    for (std::size_t i = 0; i < ascii; ++i) dst[i] = static_cast<char>(text[i]);
    for (std::size_t i = ascii; i < text.size(); ++i)
        AppendCodePoint(out, static_cast<char32_t>(static_cast<std::uint32_t>(text[i])));
}

std::string ToUtf8(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    AppendUtf8(out, text);
    return out;
}

std::wstring FromUtf8(std::string_view text) {
    std::wstring out;
    AppendFromUtf8(out, text);
    return out;
}

void AppendFromUtf8(std::wstring& out, std::string_view text) {
    // The ASCII run at the front is widened in one piece; the rest decodes character by character.
    std::size_t i = 0;
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
    const std::size_t base = out.size();
    out.resize(base + i);
    for (std::size_t k = 0; k < i; ++k) out[base + k] = static_cast<wchar_t>(static_cast<unsigned char>(text[k]));
    if (i == text.size()) return;
    // (Only a fresh text is sized here: a buffer that texts are appended to grows as appends grow
    // it, which an exact reserve on each append would undo.)
    if (base == 0) out.reserve(text.size());
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t c = 0;
        char32_t min = 0;
        if (b0 < 0x80) {
            out += static_cast<wchar_t>(b0);
            ++i;
            continue;
        } else if ((b0 & 0xE0) == 0xC0) {
            extra = 1, c = b0 & 0x1F, min = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            extra = 2, c = b0 & 0x0F, min = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            extra = 3, c = b0 & 0x07, min = 0x10000;
        } else {
            out += static_cast<wchar_t>(kReplacement);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool valid = true;
        for (int k = 0; k < extra; ++k, ++j) {
            if (j >= text.size() || (static_cast<unsigned char>(text[j]) & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            c = (c << 6) | (static_cast<unsigned char>(text[j]) & 0x3F);
        }
        if (!valid || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            // Skip the lead byte only, so that a broken sequence costs one replacement character
            // and the bytes after it are read again.
            out += static_cast<wchar_t>(kReplacement);
            ++i;
            continue;
        }
        out += static_cast<wchar_t>(c);
        i = j;
    }
}

bool SameName(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}

std::wstring NameKey(std::wstring_view name) {
    std::wstring key(name);
    for (wchar_t& c : key) c = FoldAscii(c);
    return key;
}

}  // namespace kr::store
