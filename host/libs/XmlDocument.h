// What the XmlIo classes share inside the host: a loaded document is a pugixml document held by
// shared pointers, so that nodes and lists keep it alive after their reader is gone. pugixml keeps
// UTF-8; the classes convert at their edges.
#pragma once

#include <XmlIo.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

using KrXmlDocumentPtr = std::shared_ptr<const pugi::xml_document>;

struct CXmlNode::Impl {
    KrXmlDocumentPtr doc;
    pugi::xml_node node;
};

struct CXmlNodeList::Impl {
    KrXmlDocumentPtr doc;
    std::vector<pugi::xml_node> nodes;
};

// UTF-8 of pugixml <-> the module's wide text (a null text is empty).
CString KrXmlText(std::string_view utf8);
inline CString KrXmlText(const char* utf8) { return KrXmlText(std::string_view(utf8 ? utf8 : "")); }
std::string KrXmlUtf8(LPCWSTR text);

// Throws a new CXmlException with that message.
[[noreturn]] void KrThrowXml(const std::wstring& message);

// The bytes of a file as UTF-8 text for pugixml: the byte-order mark or the declaration decides
// the encoding. Empty `error` on success, else why the bytes cannot be read.
std::string KrXmlDecode(std::string_view bytes, std::wstring& error);

// Parses UTF-8 text into a new document; throws CXmlException naming `source` (a file's path, or
// empty for text) when it is not well-formed.
KrXmlDocumentPtr KrXmlParse(std::string text, const std::wstring& source);
