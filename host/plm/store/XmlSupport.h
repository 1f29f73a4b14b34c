// Reading and writing the store's XML files (model and product data): strict element and attribute
// checks whose messages name the file and the line. Not part of the store's interface.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "host/plm/store/Status.h"

namespace kr::store {

Result<std::string> ReadTextFile(const std::string& path);
// Writes next to the file and renames over it, so that a failed write leaves the old file intact.
Status ReplaceFile(const std::string& path, const std::string& content);

class XmlSource {
public:
    // name: how messages call the file (its path).
    XmlSource(std::string name, std::string text) : m_name(std::move(name)), m_text(std::move(text)) {}

    // Parses the text; a syntax error names line and column. The root element must be `root`.
    Status Parse(pugi::xml_document& doc, const char* root);

    const std::string& name() const { return m_name; }
    std::string Where(const pugi::xml_node& node) const;  // "file:line"
    Status Error(const pugi::xml_node& node, const std::string& message) const;

    // The element has only these attributes and child elements (and text only when allowText).
    Status CheckShape(const pugi::xml_node& node, std::initializer_list<const char*> attributes,
                      std::initializer_list<const char*> children, bool allowText = false) const;

    static std::optional<std::wstring> Attr(const pugi::xml_node& node, const char* name);
    Result<std::wstring> Required(const pugi::xml_node& node, const char* name) const;
    Result<bool> Flag(const pugi::xml_node& node, const char* name, bool fallback) const;
    // Decimal, or hexadecimal after "0x".
    Result<std::int64_t> Number(const pugi::xml_node& node, const char* name, std::int64_t fallback,
                                bool required = false) const;
    static std::wstring Text(const pugi::xml_node& node);

private:
    std::pair<int, int> LineAndColumn(std::ptrdiff_t offset) const;

    std::string m_name;
    std::string m_text;
};

// Writing helpers: attributes from wide text, and yes/no flags.
void SetAttr(pugi::xml_node node, const char* name, std::wstring_view value);
void SetAttrIf(pugi::xml_node node, const char* name, std::wstring_view value);  // only when not empty
std::string ToXmlText(const pugi::xml_document& doc);

}  // namespace kr::store
