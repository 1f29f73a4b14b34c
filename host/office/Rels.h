// A relationships part (".rels"): the links of one part to others, by id.
#pragma once

#include <pugixml.hpp>

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace kr::office {

struct Relationship {
    std::string id;
    std::string type;    // the full type URI
    std::string target;  // as written
    bool external = false;
};

// The last segment of a relationship type ("worksheet", "hyperlink"), which is the same in the
// transitional and the strict namespaces.
std::string_view RelKind(std::string_view type);

// Type URIs the engine writes.
inline constexpr const char* kRelTypeBase =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
std::string RelType(std::string_view kind);

class Rels {
public:
    Rels();
    // Throws nothing: a part that is not well-formed gives false.
    bool Parse(std::string_view xml);

    std::vector<Relationship> All() const;
    const Relationship* Find(std::string_view id) const;
    // The first relationship of a kind ("styles"), or null.
    const Relationship* FirstOfKind(std::string_view kind) const;

    // Adds a relationship with a new id and returns the id.
    std::string Add(std::string_view type, std::string_view target, bool external);
    void Remove(std::string_view id);
    void SetTarget(std::string_view id, std::string_view target);
    bool Empty() const { return m_list.empty(); }

    std::string ToXml() const;
    bool Dirty() const { return m_dirty; }
    void SetClean() { m_dirty = false; }

private:
    void Index();

    pugi::xml_document m_doc;
    std::vector<Relationship> m_list;
    std::unordered_set<std::string> m_ids;
    unsigned m_nextId = 1;
    bool m_dirty = false;
};

}  // namespace kr::office
