#include "host/plm/store/XmlSupport.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/plm/store/StoreText.h"

namespace kr::store {

Result<std::string> ReadTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Status(Code::Io, path + ": cannot be opened (" + std::strerror(errno) + ")");
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return Status(Code::Io, path + ": cannot be read");
    return text.str();
}

Status ReplaceFile(const std::string& path, const std::string& content) {
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return Status(Code::Io, temp + ": cannot be created (" + std::strerror(errno) + ")");
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        out.flush();
        if (!out) {
            out.close();
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            return Status(Code::Io, temp + ": cannot be written");
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        return Status(Code::Io, path + ": cannot be replaced (" + ec.message() + ")");
    }
    return {};
}

std::pair<int, int> XmlSource::LineAndColumn(std::ptrdiff_t offset) const {
    int line = 1;
    int column = 1;
    const auto end = std::min<std::size_t>(offset < 0 ? 0 : static_cast<std::size_t>(offset), m_text.size());
    for (std::size_t i = 0; i < end; ++i) {
        if (m_text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return {line, column};
}

Status XmlSource::Parse(pugi::xml_document& doc, const char* root) {
    const pugi::xml_parse_result result =
        doc.load_buffer(m_text.data(), m_text.size(), pugi::parse_default | pugi::parse_ws_pcdata_single,
                        pugi::encoding_auto);
    if (!result) {
        const auto [line, column] = LineAndColumn(result.offset);
        return Status(Code::Malformed, m_name + ":" + std::to_string(line) + ":" + std::to_string(column) +
                                           ": " + result.description());
    }
    const pugi::xml_node top = doc.document_element();
    if (!top || std::strcmp(top.name(), root) != 0)
        return Error(top ? top : doc, std::string("the root element must be <") + root + ">");
    return {};
}

std::string XmlSource::Where(const pugi::xml_node& node) const {
    return m_name + ":" + std::to_string(LineAndColumn(node.offset_debug()).first);
}

Status XmlSource::Error(const pugi::xml_node& node, const std::string& message) const {
    return Status(Code::Malformed, Where(node) + ": " + message);
}

Status XmlSource::CheckShape(const pugi::xml_node& node, std::initializer_list<const char*> attributes,
                             std::initializer_list<const char*> children, bool allowText) const {
    for (const pugi::xml_attribute& a : node.attributes()) {
        bool known = false;
        for (const char* name : attributes) known = known || std::strcmp(a.name(), name) == 0;
        if (!known)
            return Error(node, std::string("<") + node.name() + "> has no attribute '" + a.name() + "'");
    }
    for (const pugi::xml_node& child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            if (allowText) continue;
            std::string_view text = child.value();
            if (text.find_first_not_of(" \t\r\n") != std::string_view::npos)
                return Error(child, std::string("<") + node.name() + "> holds no text");
            continue;
        }
        if (child.type() != pugi::node_element) continue;
        bool known = false;
        for (const char* name : children) known = known || std::strcmp(child.name(), name) == 0;
        if (!known)
            return Error(child,
                         std::string("<") + child.name() + "> is not allowed in <" + node.name() + ">");
    }
    return {};
}

std::optional<std::wstring> XmlSource::Attr(const pugi::xml_node& node, const char* name) {
    const pugi::xml_attribute a = node.attribute(name);
    if (!a) return std::nullopt;
    return FromUtf8(a.value());
}

Result<std::wstring> XmlSource::Required(const pugi::xml_node& node, const char* name) const {
    auto value = Attr(node, name);
    if (!value || value->empty())
        return Error(node, std::string("<") + node.name() + "> needs the attribute '" + name + "'");
    return *value;
}

Result<bool> XmlSource::Flag(const pugi::xml_node& node, const char* name, bool fallback) const {
    auto value = Attr(node, name);
    if (!value) return fallback;
    const std::wstring key = NameKey(*value);
    if (key == L"yes" || key == L"true" || key == L"1") return true;
    if (key == L"no" || key == L"false" || key == L"0") return false;
    return Error(node,
                 std::string("attribute '") + name + "' must be yes or no, not '" + ToUtf8(*value) + "'");
}

Result<std::int64_t> XmlSource::Number(const pugi::xml_node& node, const char* name, std::int64_t fallback,
                                       bool required) const {
    const pugi::xml_attribute a = node.attribute(name);
    if (!a) {
        if (required)
            return Error(node, std::string("<") + node.name() + "> needs the attribute '" + name + "'");
        return fallback;
    }
    std::string_view text = a.value();
    int base = 10;
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    std::int64_t value = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size())
        return Error(node, std::string("attribute '") + name + "' must be a number, not '" + a.value() + "'");
    return negative ? -value : value;
}

std::wstring XmlSource::Text(const pugi::xml_node& node) { return FromUtf8(node.text().get()); }

void SetAttr(pugi::xml_node node, const char* name, std::wstring_view value) {
    node.append_attribute(name).set_value(ToUtf8(value).c_str());
}

void SetAttrIf(pugi::xml_node node, const char* name, std::wstring_view value) {
    if (!value.empty()) SetAttr(node, name, value);
}

std::string ToXmlText(const pugi::xml_document& doc) {
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    // A raw carriage return would come back as a line feed (XML normalises line ends), so it is
    // written as a reference. The writer's own line ends are line feeds, so every CR here is data.
    const std::string raw = out.str();
    std::string text;
    text.reserve(raw.size());
    for (char c : raw) {
        if (c == '\r')
            text += "&#13;";
        else
            text += c;
    }
    return text;
}

}  // namespace kr::store
