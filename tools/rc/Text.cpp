/*
 * Converts script bytes to code points and back, and maps file names in scripts to files on disk.
 * DecodeSource picks the encoding from the leading bytes and hands UTF-16 to DecodeUtf16; both
 * count newlines as they go, so that an error can name its line. FindFile tries its folders in
 * order and leaves the walk through each path to ResolveNoCase. Failed file lookups and reads come
 * back as an empty optional or false, while broken text throws.
 */
#include "Text.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <system_error>

namespace krrc {

namespace fs = std::filesystem;

namespace {

// The caller passes a start just past the byte-order mark, so the mark never becomes a character
// of the text.
std::u32string DecodeUtf16(const std::string& bytes, size_t start, bool bigEndian, const SourceFile& file) {
    std::u32string out;
    int line = 1;
    auto unit = [&](size_t i) -> char32_t {
        unsigned char a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    for (size_t i = start; i + 1 < bytes.size(); i += 2) {
        char32_t c = unit(i);
        // A high surrogate joins the low one after it, provided both bytes of that unit exist.
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the extra step of 2 skips
        // the second unit.
        if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size()) {
            char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        // Joined pairs are at least 0x10000 by now, so a value still in the surrogate range has no
        // partner.
        if (c >= 0xD800 && c <= 0xDFFF)
            throw Error({std::make_shared<SourceFile>(file), line}, "broken UTF-16 text");
        if (c == U'\n') ++line;
        out += c;
    }
    return out;
}

}  // namespace

std::u32string DecodeSource(const std::string& bytes, const SourceFile& file) {
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE)
        return DecodeUtf16(bytes, 2, false, file);
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
        static_cast<unsigned char>(bytes[1]) == 0xFF)
        return DecodeUtf16(bytes, 2, true, file);
    // An optional UTF-8 byte-order mark is stepped over, so the first token does not start with
    // U+FEFF.
    size_t i = bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    std::u32string out;
    out.reserve(bytes.size());
    int line = 1;
    // Captures line by reference, so the error carries the line reached when it is called. It
    // always throws, and the checks below rely on not continuing after it.
    auto fail = [&] {
        throw Error({std::make_shared<SourceFile>(file), line},
                    "the text is not UTF-8 (scripts are read as UTF-8 whatever their code_page says)");
    };
    while (i < bytes.size()) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        // The lead byte's high bits tell how many continuation bytes follow; -1 marks a byte that
        // cannot start a character, such as 0x80 or 0xFF.
        int extra = c < 0x80             ? 0
                    : (c & 0xE0) == 0xC0 ? 1
                    : (c & 0xF0) == 0xE0 ? 2
                    : (c & 0xF8) == 0xF0 ? 3
                                         : -1;
        // Must precede the reads below: a sequence cut off by the end of the input would otherwise
        // index past the bytes.
        if (extra < 0 || (extra > 0 && i + extra >= bytes.size())) fail();
        // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for 1, 2 or 3 extra bytes. E4
        // B8 AD starts as 4, becomes 0x138, then 0x4E2D.
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(bytes[i + k]);
            if ((cc & 0xC0) != 0x80) fail();
            cp = cp << 6 | (cc & 0x3F);
        }
        // The smallest value each length may encode. C0 AF decodes to 0x2F, below 0x80, and is
        // refused as an overlong form.
        static const char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) fail();
        if (cp == U'\n') ++line;
        out += cp;
        i += extra + 1;
    }
    return out;
}

// Shifts bind tighter than & and |, so the lead byte takes the top bits and each later byte the
// next six: U+00E9 becomes C3 A9.
std::string ToUtf8(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// An empty file succeeds with empty bytes. A folder, a missing file or one that cannot be opened
// returns false before bytes is touched.
bool ReadBytes(const fs::path& path, std::string& bytes) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

namespace {

// Sizes are compared first because this form of std::equal reads as many characters from b as a
// has.
bool EqualNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Each component as spelt if it exists, else the first entry that differs only in case.
std::optional<fs::path> ResolveNoCase(const fs::path& base, const fs::path& relative) {
    fs::path current = base;
    std::error_code ec;
    for (const fs::path& part : relative) {
        const std::string name = part.string();
        if (name.empty() || name == ".") continue;
        // Handled on the path text alone: the last component is dropped without consulting the
        // disk.
        if (name == "..") {
            current = current.parent_path();
            continue;
        }
        // The exact spelling wins, which also avoids listing the folder in the usual case.
        fs::path exact = current / part;
        if (fs::exists(exact, ec)) {
            current = exact;
            continue;
        }
        std::vector<std::string> matches;
        // An empty path cannot be listed, so "." stands in for it. A folder that cannot be read
        // sets ec, which ends the loop with no matches.
        for (fs::directory_iterator it(current.empty() ? fs::path(".") : current, ec), end; !ec && it != end;
             it.increment(ec))
            if (EqualNoCase(it->path().filename().string(), name))
                matches.push_back(it->path().filename().string());
        if (matches.empty()) return std::nullopt;
        // Directory order is unspecified; sorting makes the choice repeatable when several names
        // differ only in case, with "Tool.bmp" taken before "tool.bmp".
        std::sort(matches.begin(), matches.end());
        current /= matches.front();
    }
    return current;
}

}  // namespace

std::optional<fs::path> FindFile(std::string_view name, const std::vector<fs::path>& folders) {
    // Backslashes become slashes before the path is built, so that "res\tool.bmp" splits into two
    // components on every platform.
    std::string spelt(name);
    std::replace(spelt.begin(), spelt.end(), '\\', '/');
    fs::path wanted(spelt);
    std::error_code ec;
    // An absolute name is resolved from its own root, and the folders are not tried.
    if (wanted.is_absolute()) {
        auto found = ResolveNoCase(wanted.root_path(), wanted.relative_path());
        if (found && fs::is_regular_file(*found, ec)) return found;
        return std::nullopt;
    }
    for (const fs::path& folder : folders) {
        // The first folder holding a regular file wins; a folder where the name leads to a
        // directory is passed over.
        auto found = ResolveNoCase(folder, wanted);
        if (found && fs::is_regular_file(*found, ec)) return found;
    }
    return std::nullopt;
}

}  // namespace krrc
