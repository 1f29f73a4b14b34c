/*
 * Looks up and edits content types directly in the parsed XML tree, with no table beside it. A
 * lookup tries the part's own Override first and falls back to the Default of its extension. Parse
 * has to succeed before the other calls, since they work on the children of the root element. An
 * edit that touches the tree sets the dirty flag, and a successful Parse clears it.
 */
#include "host/office/ContentTypes.h"

#include "host/office/PartName.h"
#include "host/office/XmlText.h"

namespace kr::office {

namespace {

// Only a dot in the last segment counts: "xl/workbook.xml" gives "xml", "_rels/.rels" gives
// "rels", and "a.b/c" gives "".
std::string ExtensionOf(std::string_view part) {
    size_t slash = part.rfind('/');
    size_t dot = part.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
    return std::string(part.substr(dot + 1));
}

}  // namespace

bool ContentTypes::Parse(std::string_view xml) {
    if (!ParsePart(m_doc, xml) || !IsElement(m_doc.document_element(), "Types")) return false;
    m_dirty = false;
    return true;
}

// The XML writes part names with a leading slash, so the name is converted before the comparison,
// which ignores ASCII letter case. The empty node returned for no match tests as false.
pugi::xml_node ContentTypes::FindOverride(std::string_view part) const {
    std::string name = ContentTypeName(part);
    for (pugi::xml_node node : m_doc.document_element().children())
        if (IsElement(node, "Override") && SamePartName(node.attribute("PartName").value(), name))
            return node;
    return {};
}

std::string ContentTypes::TypeOf(std::string_view part) const {
    if (pugi::xml_node node = FindOverride(part)) return node.attribute("ContentType").value();
    std::string extension = ExtensionOf(part);
    for (pugi::xml_node node : m_doc.document_element().children())
        if (IsElement(node, "Default") && SamePartName(node.attribute("Extension").value(), extension))
            return node.attribute("ContentType").value();
    return {};
}

bool ContentTypes::HasOverride(std::string_view part) const { return static_cast<bool>(FindOverride(part)); }

void ContentTypes::SetOverride(std::string_view part, std::string_view type) {
    pugi::xml_node node = FindOverride(part);
    if (!node) {
        pugi::xml_node root = m_doc.document_element();
        node = root.append_child((PrefixOf(root) + "Override").c_str());
        node.append_attribute("PartName") = ContentTypeName(part).c_str();
        // The attribute is created empty here so that the assignment below serves a new and an
        // existing Override alike.
        node.append_attribute("ContentType");
    }
    node.attribute("ContentType").set_value(std::string(type).c_str());
    m_dirty = true;
}

void ContentTypes::RemoveOverride(std::string_view part) {
    if (pugi::xml_node node = FindOverride(part)) {
        m_doc.document_element().remove_child(node);
        m_dirty = true;
    }
}

bool ContentTypes::HasDefault(std::string_view extension) const {
    for (pugi::xml_node node : m_doc.document_element().children())
        if (IsElement(node, "Default") && SamePartName(node.attribute("Extension").value(), extension))
            return true;
    return false;
}

// An existing Default wins even when its type differs from the one given; the document and the
// dirty flag then stay as they are.
void ContentTypes::AddDefault(std::string_view extension, std::string_view type) {
    if (HasDefault(extension)) return;
    pugi::xml_node root = m_doc.document_element();
    // Defaults come before the overrides, as producers write them.
    pugi::xml_node first = root.first_child();
    pugi::xml_node node = first ? root.insert_child_before((PrefixOf(root) + "Default").c_str(), first)
                                : root.append_child((PrefixOf(root) + "Default").c_str());
    node.append_attribute("Extension") = std::string(extension).c_str();
    node.append_attribute("ContentType") = std::string(type).c_str();
    m_dirty = true;
}

std::string ContentTypes::ToXml() const { return kr::office::ToXml(m_doc); }

}  // namespace kr::office
