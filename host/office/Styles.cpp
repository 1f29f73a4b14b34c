/*
 * Keeps the workbook's styles part as an XML tree, tells whether a cell format shows dates or
 * times, and adds date variants of existing formats. Load fills the table of custom format codes
 * and empties the two caches, one for the date answers and one for the variants already made. A
 * format is named by its position among the xf elements of cellXfs, so DateStyleFor only appends,
 * and the indexes that cells already hold stay valid. ToXml then writes the changed tree.
 */
#include "host/office/Styles.h"

#include <vector>

#include "host/office/XmlText.h"

namespace kr::office {

namespace {

// The built-in formats that show dates or times (locale short date 14, date and time 22, the CJK
// and Thai date formats).
bool IsBuiltinDateFormat(uint32_t id) {
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
           (id >= 50 && id <= 58) || (id >= 71 && id <= 81);
}

constexpr uint32_t kShortDate = 14;    // m/d/yyyy in the reader's own order
constexpr uint32_t kDateAndTime = 22;  // m/d/yyyy h:mm

}  // namespace

// The first date or time letter outside quotes, escapes and brackets settles it. "yyyy-mm-dd" is a
// date at its first letter, while "0.00E+00" runs to the end without one.
bool IsDateFormatCode(std::string_view code) {
    // Only the first section (positive numbers) decides, as the spreadsheet programs do.
    bool inQuote = false;
    for (size_t i = 0; i < code.size(); ++i) {
        char c = code[i];
        if (inQuote) {
            if (c == '"') inQuote = false;
            continue;
        }
        switch (c) {
            case '"':
                inQuote = true;
                break;
            case '\\':
            case '_':
            case '*':
                // Steps over the escaped character, so the d of "\d0" is not taken for a day.
                ++i;
                break;  // the next character is literal (or a fill/padding character)
            case ';':
                return false;
            case '[': {
                size_t close = code.find(']', i);
                // A bracket that is never closed makes the code count as no date.
                if (close == std::string_view::npos) return false;
                std::string_view inside = code.substr(i + 1, close - i - 1);
                // Elapsed times [h], [mm], [ss] are times; colours, conditions and locales are not.
                if (!inside.empty() && (inside[0] == 'h' || inside[0] == 'H' || inside[0] == 'm' ||
                                        inside[0] == 'M' || inside[0] == 's' || inside[0] == 'S'))
                    return true;
                // Jumps past the bracket, or the d in "[Red]0.00" would make a number format look
                // like a date.
                i = close;
                break;
            }
            case 'y':
            case 'Y':
            case 'd':
            case 'D':
            case 'h':
            case 'H':
            case 's':
            case 'S':
            case 'm':
            case 'M':
                return true;
            case 'e':
            case 'E':
                // "e" is the era year in date formats, but "E+" is an exponent.
                if (i + 1 < code.size() && (code[i + 1] == '+' || code[i + 1] == '-')) ++i;
                break;
            case 'G':
                if (code.substr(i, 7) == "General") i += 6;
                break;
            default:
                break;
        }
    }
    return false;
}

bool Styles::Load(std::string_view xml) {
    if (!ParsePart(m_doc, xml) || !IsElement(m_doc.document_element(), "styleSheet")) {
        m_doc.reset();
        return false;
    }
    // These are keyed by the ids and positions of the previous tree and would give wrong answers
    // for the new one.
    m_customFormats.clear();
    m_isDate.clear();
    m_made.clear();
    if (pugi::xml_node formats = ChildNamed(m_doc.document_element(), "numFmts")) {
        for (pugi::xml_node f : formats.children())
            if (IsElement(f, "numFmt"))
                m_customFormats[f.attribute("numFmtId").as_uint()] = f.attribute("formatCode").value();
    }
    m_dirty = false;
    return true;
}

pugi::xml_node Styles::CellXfs() const { return ChildNamed(m_doc.document_element(), "cellXfs"); }

pugi::xml_node Styles::Xf(uint32_t index) const {
    uint32_t i = 0;
    // Counts xf elements only, so whitespace or other nodes between them do not shift the index.
    // Past the end the result is an empty node.
    for (pugi::xml_node xf : CellXfs().children()) {
        if (!IsElement(xf, "xf")) continue;
        if (i++ == index) return xf;
    }
    return {};
}

bool Styles::IsDateFormatId(uint32_t id) const {
    // The workbook's own definition comes first, so it wins even when it uses the id of a built-in
    // format.
    auto custom = m_customFormats.find(id);
    if (custom != m_customFormats.end()) return IsDateFormatCode(custom->second);
    return IsBuiltinDateFormat(id);
}

bool Styles::IsDateStyle(uint32_t xf) const {
    // The cache holds -1 for not yet known, 0 for no and 1 for yes.
    if (xf < m_isDate.size() && m_isDate[xf] >= 0) return m_isDate[xf] != 0;
    pugi::xml_node node = Xf(xf);
    bool date = node && IsDateFormatId(node.attribute("numFmtId").as_uint());
    // The index comes from the caller and need not exist; the bound keeps a huge one from growing
    // the cache to match.
    if (xf < 65536) {
        if (m_isDate.size() <= xf) m_isDate.resize(xf + 1, -1);
        m_isDate[xf] = date ? 1 : 0;
    }
    return date;
}

uint32_t Styles::DateStyleFor(uint32_t xf, bool withTime) {
    // A format that already shows a date or a time is kept as it is, even when withTime asks for
    // both.
    if (!Loaded() || IsDateStyle(xf)) return xf;
    // Many cells with the same format share one variant instead of adding an xf each.
    auto made = m_made.find({xf, withTime});
    if (made != m_made.end()) return made->second;
    pugi::xml_node cellXfs = CellXfs();
    if (!cellXfs) return xf;
    pugi::xml_node source = Xf(xf);
    // An index outside the list falls back to the first format.
    if (!source) source = Xf(0);
    pugi::xml_node copy;
    if (source) {
        // The copy carries over the font, fill, borders and alignment; only the number format is
        // replaced below.
        copy = cellXfs.append_copy(source);
    } else {
        copy = cellXfs.append_child((PrefixOf(cellXfs) + "xf").c_str());
        copy.append_attribute("fontId") = 0;
        copy.append_attribute("fillId") = 0;
        copy.append_attribute("borderId") = 0;
        copy.append_attribute("xfId") = 0;
    }
    pugi::xml_attribute id = copy.attribute("numFmtId");
    if (!id) id = copy.prepend_attribute("numFmtId");
    id.set_value(withTime ? kDateAndTime : kShortDate);
    pugi::xml_attribute apply = copy.attribute("applyNumberFormat");
    if (!apply) apply = copy.append_attribute("applyNumberFormat");
    // Marks the number format as one the cell format applies itself.
    apply.set_value(1);
    uint32_t count = 0;
    for (pugi::xml_node node : cellXfs.children())
        if (IsElement(node, "xf")) ++count;
    pugi::xml_attribute countAttr = cellXfs.attribute("count");
    if (!countAttr) countAttr = cellXfs.append_attribute("count");
    countAttr.set_value(count);
    // The new xf is the last one: with 5 before, count is now 6 and its index 5.
    uint32_t index = count - 1;
    m_made[{xf, withTime}] = index;
    if (m_isDate.size() <= index) m_isDate.resize(index + 1, -1);
    // Overwrites any earlier answer, since a lookup made before this xf existed may have stored 0
    // for its index.
    m_isDate[index] = 1;
    m_dirty = true;
    return index;
}

// The qualified name picks the free function; a plain ToXml would find this member instead.
std::string Styles::ToXml() const { return kr::office::ToXml(m_doc); }

}  // namespace kr::office
