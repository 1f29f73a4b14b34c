// [Content_Types].xml: the content type of every part, by Override for one part or by Default for
// an extension.
#pragma once

#include <pugixml.hpp>

#include <string>
#include <string_view>

namespace kr::office {

inline constexpr const char* kContentTypesPart = "[Content_Types].xml";

namespace content_type {
inline constexpr const char* kWorksheet =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
inline constexpr const char* kSharedStrings =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml";
inline constexpr const char* kRelationships = "application/vnd.openxmlformats-package.relationships+xml";
}  // namespace content_type

class ContentTypes {
public:
    bool Parse(std::string_view xml);

    // The type of a part ("" when none is given).
    std::string TypeOf(std::string_view part) const;
    bool HasOverride(std::string_view part) const;
    void SetOverride(std::string_view part, std::string_view type);
    void RemoveOverride(std::string_view part);
    bool HasDefault(std::string_view extension) const;
    void AddDefault(std::string_view extension, std::string_view type);

    std::string ToXml() const;
    bool Dirty() const { return m_dirty; }
    void SetClean() { m_dirty = false; }

private:
    pugi::xml_node FindOverride(std::string_view part) const;

    pugi::xml_document m_doc;
    bool m_dirty = false;
};

}  // namespace kr::office
