// Small pieces of XML text handling shared by the package parts: escaping, serialising pugixml
// trees, element names without their namespace prefix, numbers as the format writes them.
#pragma once

#include <pugixml.hpp>

#include <span>
#include <string>
#include <string_view>

namespace kr::office {

// Parse options for parts that are edited: whitespace-only text is kept (a cell text of one blank
// must survive), as are comments and processing instructions.
inline constexpr unsigned kParseKeep = pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_declaration |
                                       pugi::parse_comments | pugi::parse_pi | pugi::parse_doctype;

// Parses a part; false when it is not well-formed XML.
bool ParsePart(pugi::xml_document& doc, std::string_view text);

// The text of a document or element, without added indentation.
std::string ToXml(const pugi::xml_document& doc);
std::string ToXml(const pugi::xml_node& node);

// "x:row" -> "row".
std::string_view LocalName(const char* qualifiedName);
bool IsElement(const pugi::xml_node& node, std::string_view localName);
// The first child element with that local name.
pugi::xml_node ChildNamed(const pugi::xml_node& parent, std::string_view localName);
// The namespace prefix of an element with its colon ("x:"), or "".
std::string PrefixOf(const pugi::xml_node& node);

// The order of the child elements of a workbook and of a worksheet, by local name.
extern const std::span<const std::string_view> kWorkbookOrder;
extern const std::span<const std::string_view> kWorksheetOrder;

// The child element of that name; a new one is inserted where the order of children puts it, with
// the parent's namespace prefix.
pugi::xml_node ChildInOrder(pugi::xml_node parent, std::string_view localName,
                            std::span<const std::string_view> order);

// UTF-8 text as XML character data (attr: also the quote and line breaks). Characters XML cannot
// carry (control characters, U+FFFE, U+FFFF) are written as the format's _xHHHH_ escapes, and a
// literal "_xHHHH_" keeps its meaning by escaping its underscore.
void AppendXmlText(std::string& out, std::string_view utf8, bool attr = false);
// Plain escaping for names and addresses (no _xHHHH_ handling).
void AppendXmlEscaped(std::string& out, std::string_view utf8, bool attr = false);
// The reverse of the _xHHHH_ escapes in text read from a part.
std::string UnescapeXstring(std::string_view utf8);

// Shortest text that reads back as the same double ("1.5", "42", "1E-07").
void AppendNumber(std::string& out, double value);
// The same text written at out, which has room for kNumberRoom characters; the end of it.
inline constexpr size_t kNumberRoom = 32;
char* FormatNumber(char* out, double value);
void AppendUnsigned(std::string& out, unsigned long long value);

}  // namespace kr::office
