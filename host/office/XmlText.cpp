/*
 * Reads and writes the XML text of package parts with free functions that share no mutable state.
 * On the reading side, parts become pugixml trees whose elements are found by local name, whatever
 * prefix the document uses, and escaped text is decoded. On the writing side, trees are serialised
 * whole, while text and numbers are appended straight to a caller's string. AppendXmlText handles
 * the _xHHHH_ escapes and passes the stretches between them to AppendXmlEscaped; UnescapeXstring
 * undoes only the former, since the XML parser resolves the entities.
 */
#include "host/office/XmlText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace kr::office {

namespace {

// pugixml delivers its output in several calls, so each one appends.
struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

// Raw output adds no whitespace that a later parse would keep as text. The second flag only stops
// pugixml from adding a declaration of its own; one that was parsed into the tree is still
// written.
constexpr unsigned kFormat = pugi::format_raw | pugi::format_no_declaration;

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// "_xHHHH_" starting at s[i].
bool IsXEscape(std::string_view s, size_t i) {
    // The length is checked first, so the later index reads stay within the text. An escape is
    // exactly 7 characters long and its x must be lower case, while the digits may have either
    // case.
    if (i + 7 > s.size() || s[i] != '_' || s[i + 1] != 'x' || s[i + 6] != '_') return false;
    for (size_t k = i + 2; k < i + 6; ++k)
        if (!IsHex(s[k])) return false;
    return true;
}

void AppendHexEscape(std::string& out, unsigned code) {
    static const char digits[] = "0123456789ABCDEF";
    out += "_x";
    // Takes four bits at a time from the top, so 0x0B gives 0, 0, 0, B and thus "_x000B_".
    for (int shift = 12; shift >= 0; shift -= 4) out += digits[(code >> shift) & 0xF];
    out += '_';
}

}  // namespace

bool ParsePart(pugi::xml_document& doc, std::string_view text) {
    // load_buffer parses a copy of its own, so the text need not outlive the call.
    return static_cast<bool>(doc.load_buffer(text.data(), text.size(), kParseKeep, pugi::encoding_auto));
}

std::string ToXml(const pugi::xml_document& doc) {
    StringWriter writer;
    doc.save(writer, "", kFormat, pugi::encoding_utf8);
    // A member of a local is not moved implicitly on return; without the move the whole text would
    // be copied.
    return std::move(writer.out);
}

std::string ToXml(const pugi::xml_node& node) {
    StringWriter writer;
    node.print(writer, "", kFormat, pugi::encoding_utf8);
    return std::move(writer.out);
}

// The result is a view into the given name and lives only as long as that does.
std::string_view LocalName(const char* qualifiedName) {
    std::string_view name(qualifiedName);
    size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

bool IsElement(const pugi::xml_node& node, std::string_view localName) {
    return node.type() == pugi::node_element && LocalName(node.name()) == localName;
}

// Gives a null node when nothing matches. A null parent has no children, so lookups can be chained
// without a check between them.
pugi::xml_node ChildNamed(const pugi::xml_node& parent, std::string_view localName) {
    for (pugi::xml_node child : parent.children())
        if (IsElement(child, localName)) return child;
    return {};
}

std::string PrefixOf(const pugi::xml_node& node) {
    std::string_view name(node.name());
    size_t colon = name.find(':');
    return colon == std::string_view::npos ? std::string() : std::string(name.substr(0, colon + 1));
}

namespace {

// clang-format off
constexpr std::string_view kWorkbookChildren[] = {
    "fileVersion", "fileSharing", "workbookPr", "workbookProtection", "bookViews", "sheets", "functionGroups",
    "externalReferences", "definedNames", "calcPr", "oleSize", "customWorkbookViews", "pivotCaches", "smartTagPr",
    "smartTagTypes", "webPublishing", "fileRecoveryPr", "webPublishObjects", "extLst"};
// The position in this list is the rank that ChildInOrder compares, so a name has to stand at its
// proper place in the sequence.
constexpr std::string_view kWorksheetChildren[] = {
    "sheetPr", "dimension", "sheetViews", "sheetFormatPr", "cols", "sheetData", "sheetCalcPr", "sheetProtection",
    "protectedRanges", "scenarios", "autoFilter", "sortState", "dataConsolidate", "customSheetViews", "mergeCells",
    "phoneticPr", "conditionalFormatting", "dataValidations", "hyperlinks", "printOptions", "pageMargins",
    "pageSetup", "headerFooter", "rowBreaks", "colBreaks", "customProperties", "cellWatches", "ignoredErrors",
    "smartTags", "drawing", "legacyDrawing", "legacyDrawingHF", "drawingHF", "picture", "oleObjects", "controls",
    "webPublishItems", "tableParts", "extLst"};
// clang-format on

}  // namespace

const std::span<const std::string_view> kWorkbookOrder(kWorkbookChildren);
const std::span<const std::string_view> kWorksheetOrder(kWorksheetChildren);

// Inserts before the first child that ranks later. For "hyperlinks" (rank 18) in a sheet with
// sheetData (5) and pageMargins (20), that is before pageMargins.
pugi::xml_node ChildInOrder(pugi::xml_node parent, std::string_view localName,
                            std::span<const std::string_view> order) {
    if (pugi::xml_node existing = ChildNamed(parent, localName)) return existing;
    auto rank = [&](std::string_view name) {
        int i = 0;
        for (std::string_view o : order) {
            if (o == name) return i;
            ++i;
        }
        // An unlisted child ranks below every listed name, so it is passed over and never chosen
        // as the insertion point.
        return -1;
    };
    int mine = rank(localName);
    std::string name = PrefixOf(parent) + std::string(localName);
    for (pugi::xml_node child : parent.children()) {
        if (child.type() != pugi::node_element) continue;
        if (rank(LocalName(child.name())) > mine) return parent.insert_child_before(name.c_str(), child);
    }
    return parent.append_child(name.c_str());
}

void AppendXmlEscaped(std::string& out, std::string_view s, bool attr) {
    // Start of the stretch not yet written. Ordinary characters are copied a stretch at a time:
    // "a<b" appends "a", then the entity, then "b" after the loop.
    size_t run = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char* rep = nullptr;
        switch (s[i]) {
            case '&':
                rep = "&amp;";
                break;
            case '<':
                rep = "&lt;";
                break;
            case '>':
                rep = "&gt;";
                break;
            case '"':
                rep = attr ? "&quot;" : nullptr;
                break;
            case '\n':
                // A parser turns a raw line break or tab in an attribute value into a space; a
                // character reference survives.
                rep = attr ? "&#10;" : nullptr;
                break;
            case '\r':
                // Needed outside attributes too, because parsers read a raw carriage return as a
                // line feed.
                rep = "&#13;";
                break;
            case '\t':
                rep = attr ? "&#9;" : nullptr;
                break;
            default:
                break;
        }
        if (rep) {
            out.append(s.data() + run, i - run);
            out += rep;
            run = i + 1;
        }
    }
    out.append(s.data() + run, s.size() - run);
}

void AppendXmlText(std::string& out, std::string_view s, bool attr) {
    size_t run = 0;
    auto flush = [&](size_t i) { AppendXmlEscaped(out, s.substr(run, i - run), attr); };
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            flush(i);
            AppendHexEscape(out, c);
            run = i + 1;
        } else if (c == 0xEF && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBF &&
                   (static_cast<unsigned char>(s[i + 2]) == 0xBE ||
                    static_cast<unsigned char>(s[i + 2]) == 0xBF)) {
            flush(i);
            AppendHexEscape(out, static_cast<unsigned char>(s[i + 2]) == 0xBE ? 0xFFFE : 0xFFFF);
            // Skips the other two bytes of the three-byte UTF-8 sequence, so that they are not
            // written again with the next stretch.
            i += 2;
            run = i + 1;
        } else if (c == '_' && IsXEscape(s, i)) {
            flush(i);
            // Only the underscore is replaced: "_x000A_" becomes "_x005F_x000A_". Decoding turns
            // the first seven characters back into "_" and then meets "x000A_", which is no
            // escape.
            out += "_x005F_";
            run = i + 1;
        }
    }
    flush(s.size());
}

std::string UnescapeXstring(std::string_view s) {
    if (s.find("_x") == std::string_view::npos) return std::string(s);
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (IsXEscape(s, i)) {
            unsigned code = 0;
            // Cannot fail, since IsXEscape has already checked the four digits.
            std::from_chars(s.data() + i + 2, s.data() + i + 6, code, 16);
            // UTF-8 of one BMP code point (escapes stand for UTF-16 units; surrogates are dropped).
            if (code < 0x80) {
                out += static_cast<char>(code);
            } else if (code < 0x800) {
                out += static_cast<char>(0xC0 | (code >> 6));
                out += static_cast<char>(0x80 | (code & 0x3F));
            } else if (code < 0xD800 || code > 0xDFFF) {
                // Three bytes carry 4, 6 and 6 bits: 0x20AC becomes E2 82 AC.
                out += static_cast<char>(0xE0 | (code >> 12));
                out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (code & 0x3F));
            }
            // With the loop's own step this passes all seven characters. Decoded output is never
            // scanned again, so it cannot form a new escape.
            i += 6;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Writes no terminating zero; the returned end is the only mark of the length. Below 1e15 a whole
// double is exact and fits a long long, and negative zero comes out as "0".
char* FormatNumber(char* out, double value) {
    // Whole numbers as the application writes them ("4000000000", not "4E9").
    if (value == std::trunc(value) && std::fabs(value) < 1e15) {
        auto [end, ec] = std::to_chars(out, out + kNumberRoom, static_cast<long long>(value));
        if (ec == std::errc()) return end;
    }
    char buffer[kNumberRoom];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc()) {
        *out++ = '0';
        return out;
    }
    // The format's numbers are xsd:double: "1e+21" reads fine, but Excel writes the exponent in
    // capitals without the plus sign.
    for (char* p = buffer; p != end; ++p) {
        if (*p == 'e') {
            out = std::copy(buffer, p, out);
            *out++ = 'E';
            // Steps over the e and a plus sign but keeps a minus: "1e+21" becomes "1E21" and
            // "1e-07" becomes "1E-07".
            ++p;
            if (p != end && *p == '+') ++p;
            return std::copy(p, end, out);
        }
    }
    return std::copy(buffer, end, out);
}

void AppendNumber(std::string& out, double value) {
    char buffer[kNumberRoom];
    out.append(buffer, FormatNumber(buffer, value));
}

void AppendUnsigned(std::string& out, unsigned long long value) {
    // The largest 64-bit value has 20 digits, so the conversion cannot run out of room.
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    out.append(buffer, end);
}

}  // namespace kr::office
