/*
 * Converts between the host's wide strings, one element per character, and the engine's byte
 * strings, where each UTF-16 unit has its own sequence of one to three bytes. It also decodes
 * script files by their byte-order mark. Malformed input never fails a conversion; U+FFFD takes
 * its place.
 */
#include "host/script/ScriptText.h"

#include "host/win/kernel/Utf.h"

namespace {

constexpr wchar_t kReplacement = 0xFFFD;

// Takes units up to 0xFFFF and encodes surrogates like any other: 0x20AC gives E2 82 AC, 0xD83D
// gives ED A0 BD.
void AppendUnit(std::string& out, unsigned unit) {
    if (unit < 0x80) {
        out += static_cast<char>(unit);
    } else if (unit < 0x800) {
        out += static_cast<char>(0xC0 | (unit >> 6));
        out += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (unit >> 12));
        out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (unit & 0x3F));
    }
}

bool IsHigh(unsigned c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(unsigned c) { return c >= 0xDC00 && c <= 0xDFFF; }

// One sequence of up to four bytes starting at text[i]; a 0 length for a malformed one.
unsigned DecodeOne(std::string_view text, size_t i, size_t& length) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned lead = byte(i);
    size_t count = lead < 0x80           ? 1
                   : (lead >> 5) == 0x6  ? 2
                   : (lead >> 4) == 0xE  ? 3
                   : (lead >> 3) == 0x1E ? 4
                                         : 0;
    length = 0;
    // Catches a stray continuation byte and a sequence cut off by the end of the text.
    if (count == 0 || i + count > text.size()) return 0;
    // Keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    unsigned value = count == 1 ? lead : lead & (0x7F >> count);
    for (size_t k = 1; k < count; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        value = (value << 6) | (byte(i + k) & 0x3F);
    }
    // Smallest value for each length, against overlong forms: C0 80 decodes to 0, below 0x80.
    // Surrogates pass, since engine strings contain them.
    static constexpr unsigned kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kMin[count] || value > 0x10FFFF) return 0;
    length = count;
    return value;
}

std::wstring FromUtf16(std::string_view bytes, bool bigEndian) {
    std::wstring out;
    out.reserve(bytes.size() / 2);
    const auto unit = [&](size_t i) {
        unsigned a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (a << 8) | b : (b << 8) | a;
    };
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        unsigned c = unit(i);
        // The bound makes sure the second unit is complete. D83D DE00 joins to 0x10000 + 0xF400 +
        // 0x200 = 0x1F600.
        if (IsHigh(c) && i + 3 < bytes.size() && IsLow(unit(i + 2))) {
            out += static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00));
            i += 2;
        } else {
            out += static_cast<wchar_t>(IsHigh(c) || IsLow(c) ? kReplacement : c);
        }
    }
    // An odd last byte is half a unit.
    if (bytes.size() % 2) out += kReplacement;
    return out;
}

}  // namespace

// U+1F600 minus 0x10000 is 0xF600, which splits into D83D and DE00, so six bytes. Wide values
// beyond U+10FFFF become U+FFFD.
std::string KrToScriptString(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t ch : text) {
        auto c = static_cast<unsigned>(ch);
        if (c > 0x10FFFF) c = kReplacement;
        if (c >= 0x10000) {
            AppendUnit(out, 0xD800 + ((c - 0x10000) >> 10));
            AppendUnit(out, 0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            AppendUnit(out, c);
        }
    }
    return out;
}

std::wstring KrFromScriptString(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t length = 0;
        unsigned c = DecodeOne(text, i, length);
        if (length == 0) {
            // Each bad byte gives one replacement, and decoding resumes at the very next byte.
            out += kReplacement;
            ++i;
            continue;
        }
        i += length;
        if (IsHigh(c) && i < text.size()) {
            size_t nextLength = 0;
            unsigned next = DecodeOne(text, i, nextLength);
            // If no low surrogate follows, i has not moved past the next sequence, so the next
            // round decodes it by itself.
            if (nextLength && IsLow(next)) {
                out += static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00));
                i += nextLength;
                continue;
            }
        }
        // A lone surrogate is kept: JScript strings may hold one, and it goes back unchanged.
        out += static_cast<wchar_t>(c);
    }
    return out;
}

// The mark is cut off before decoding: FF FE 41 00 gives "A".
std::wstring KrDecodeScriptFile(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) return KrFromUtf8(bytes.substr(3));
    if (bytes.starts_with("\xFF\xFE")) return FromUtf16(bytes.substr(2), false);
    if (bytes.starts_with("\xFE\xFF")) return FromUtf16(bytes.substr(2), true);
    return KrFromUtf8(bytes);
}
