/*
 * Keeps a relationships part in two forms: the XML tree, which is what gets written, and a flat
 * list with a set of ids, which answers lookups. Index builds the list and the set from the tree,
 * and Add, Remove and SetTarget change both forms, so a new editing method has to do the same.
 * Edits mark the part dirty until SetClean or a successful Parse.
 */
#include "host/office/Rels.h"

#include <charconv>

#include "host/office/XmlText.h"

namespace kr::office {

namespace {

constexpr const char* kRelsNamespace = "http://schemas.openxmlformats.org/package/2006/relationships";

pugi::xml_node Root(const pugi::xml_document& doc) { return doc.document_element(); }

}  // namespace

// A type ending in "/relationships/worksheet" gives "worksheet", and one without a slash is
// returned whole. The result points into the argument's characters, so it must not outlive them.
std::string_view RelKind(std::string_view type) {
    size_t slash = type.rfind('/');
    return slash == std::string_view::npos ? type : type.substr(slash + 1);
}

std::string RelType(std::string_view kind) { return kRelTypeBase + std::string(kind); }

Rels::Rels() {
    pugi::xml_node decl = m_doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    decl.append_attribute("standalone") = "yes";
    m_doc.append_child("Relationships").append_attribute("xmlns") = kRelsNamespace;
}

// Parses into a local document first, so that a failure leaves the present relationships
// untouched.
bool Rels::Parse(std::string_view xml) {
    pugi::xml_document doc;
    if (!ParsePart(doc, xml) || !IsElement(doc.document_element(), "Relationships")) return false;
    m_doc.reset(doc);
    Index();
    m_dirty = false;
    return true;
}

void Rels::Index() {
    m_list.clear();
    m_ids.clear();
    m_nextId = 1;
    for (pugi::xml_node node : Root(m_doc).children()) {
        if (!IsElement(node, "Relationship")) continue;
        Relationship rel;
        rel.id = node.attribute("Id").value();
        rel.type = node.attribute("Type").value();
        rel.target = node.attribute("Target").value();
        rel.external = std::string_view(node.attribute("TargetMode").value()) == "External";
        // Keep new ids clear of "rIdN" ones already used.
        if (rel.id.size() > 3 && rel.id.compare(0, 3, "rId") == 0) {
            unsigned n = 0;
            auto [end, ec] = std::from_chars(rel.id.data() + 3, rel.id.data() + rel.id.size(), n);
            // The number must run to the end of the id: "rId7" moves the next number to 8, while
            // "rId7a" is passed over here and is kept from reuse by m_ids alone.
            if (ec == std::errc() && end == rel.id.data() + rel.id.size() && n >= m_nextId) m_nextId = n + 1;
        }
        m_ids.insert(rel.id);
        m_list.push_back(std::move(rel));
    }
}

std::vector<Relationship> Rels::All() const { return m_list; }

// The pointer leads into m_list, so it must not be used after Add, Remove or Parse.
const Relationship* Rels::Find(std::string_view id) const {
    for (const Relationship& rel : m_list)
        if (rel.id == id) return &rel;
    return nullptr;
}

const Relationship* Rels::FirstOfKind(std::string_view kind) const {
    for (const Relationship& rel : m_list)
        if (RelKind(rel.type) == kind) return &rel;
    return nullptr;
}

// The loop skips numbers whose id is already taken.
std::string Rels::Add(std::string_view type, std::string_view target, bool external) {
    std::string id;
    do {
        id = "rId" + std::to_string(m_nextId++);
    } while (m_ids.count(id));
    // The new element takes the root's prefix, so that it lands in the same namespace as its
    // siblings.
    std::string prefix = PrefixOf(Root(m_doc));
    pugi::xml_node node = Root(m_doc).append_child((prefix + "Relationship").c_str());
    node.append_attribute("Id") = id.c_str();
    node.append_attribute("Type") = std::string(type).c_str();
    node.append_attribute("Target") = std::string(target).c_str();
    if (external) node.append_attribute("TargetMode") = "External";
    m_ids.insert(id);
    m_list.push_back(Relationship{id, std::string(type), std::string(target), external});
    m_dirty = true;
    return id;
}

void Rels::Remove(std::string_view id) {
    for (pugi::xml_node node : Root(m_doc).children()) {
        if (IsElement(node, "Relationship") && id == node.attribute("Id").value()) {
            Root(m_doc).remove_child(node);
            // Leaving the loop at once matters, because the node it stands on has just been
            // removed.
            break;
        }
    }
    std::erase_if(m_list, [&](const Relationship& rel) { return rel.id == id; });
    m_ids.erase(std::string(id));
    m_dirty = true;
}

void Rels::SetTarget(std::string_view id, std::string_view target) {
    for (pugi::xml_node node : Root(m_doc).children()) {
        if (IsElement(node, "Relationship") && id == node.attribute("Id").value()) {
            node.attribute("Target").set_value(std::string(target).c_str());
            break;
        }
    }
    for (Relationship& rel : m_list)
        if (rel.id == id) rel.target = target;
    m_dirty = true;
}

std::string Rels::ToXml() const { return kr::office::ToXml(m_doc); }

}  // namespace kr::office
