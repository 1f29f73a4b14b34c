// The style sheet (xl/styles.xml), as far as values need it: which cell formats show dates, and a
// date format for a cell whose format does not.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kr::office {

// Whether a number format code shows a date or a time ("yyyy-mm-dd", "h:mm", "[h]:mm"; not
// "0.00" or "General"; quoted text and escaped characters do not count).
bool IsDateFormatCode(std::string_view code);

class Styles {
public:
    // false when the part is not a style sheet.
    bool Load(std::string_view xml);
    bool Loaded() const { return static_cast<bool>(m_doc.document_element()); }

    bool IsDateStyle(uint32_t xf) const;
    // A cell format like xf that shows dates (with the time when withTime): xf itself when it
    // already does, else a new one with the built-in date format, made once per (xf, withTime).
    uint32_t DateStyleFor(uint32_t xf, bool withTime);

    std::string ToXml() const;
    bool Dirty() const { return m_dirty; }
    void SetClean() { m_dirty = false; }

private:
    pugi::xml_node CellXfs() const;
    pugi::xml_node Xf(uint32_t index) const;
    bool IsDateFormatId(uint32_t id) const;

    pugi::xml_document m_doc;
    std::map<uint32_t, std::string> m_customFormats;
    std::map<std::pair<uint32_t, bool>, uint32_t> m_made;
    mutable std::vector<signed char> m_isDate;  // by cell format: 1 date, 0 not, -1 not looked at yet
    bool m_dirty = false;
};

}  // namespace kr::office
