/*
 * Brings the sheet and named-range titles in docProps/app.xml up to date. The flat list of titles
 * is cut into groups by the counts in the heading pairs, the groups are changed, and both vectors
 * are then emptied and written anew from them, so that counts, sizes and titles agree. If the XML
 * can't be parsed, a vector is missing or no group holds the sheets, the result is nullopt and the
 * caller gets no new text.
 */
#include "host/office/AppProps.h"

#include <pugixml.hpp>

#include "host/office/SheetNames.h"
#include "host/office/XmlText.h"
#include "host/win/kernel/Utf.h"

namespace kr::office {

namespace {

// One heading pair together with its own slice of the flat title list.
struct Group {
    std::string name;
    std::string countType;  // "i4"
    std::vector<std::string> titles;
};

pugi::xml_node Vector(const pugi::xml_node& parent) { return ChildNamed(parent, "vector"); }

}  // namespace

std::optional<std::string> UpdateAppTitles(std::string_view xml,
                                           const std::vector<std::wstring>& originalSheets,
                                           const std::vector<std::wstring>& sheets,
                                           const std::vector<std::wstring>& namedRanges) {
    pugi::xml_document doc;
    if (!ParsePart(doc, xml)) return std::nullopt;
    pugi::xml_node root = doc.document_element();
    pugi::xml_node pairs = Vector(ChildNamed(root, "HeadingPairs"));
    pugi::xml_node titles = Vector(ChildNamed(root, "TitlesOfParts"));
    if (!pairs || !titles) return std::nullopt;

    std::vector<std::string> allTitles;
    for (pugi::xml_node t : titles.children())
        if (t.type() == pugi::node_element) allTitles.emplace_back(t.text().get());
    std::vector<Group> groups;
    size_t next = 0;
    // Points into groups, whose elements may move on push_back; that is harmless because each push
    // sets it again at once.
    Group* open = nullptr;
    for (pugi::xml_node variant : pairs.children()) {
        if (!IsElement(variant, "variant")) continue;
        // Skips text or comments ahead of the value element.
        pugi::xml_node value = variant.first_child();
        while (value && value.type() != pugi::node_element) value = value.next_sibling();
        if (!value) continue;
        std::string_view kind = LocalName(value.name());
        if (kind == "lpstr" || kind == "bstr") {
            groups.push_back(Group{value.text().get(), "i4", {}});
            open = &groups.back();
        } else if (open) {
            open->countType = std::string(kind);
            // With the pairs ("Worksheets", 3) and ("Named Ranges", 2), the first group takes
            // titles 0 to 2 and the second 3 and 4. A count larger than what is left takes only
            // the remaining titles.
            size_t count = value.text().as_uint();
            for (size_t i = 0; i < count && next < allTitles.size(); ++i)
                open->titles.push_back(allTitles[next++]);
            open = nullptr;
        }
    }

    auto same = [](const std::vector<std::string>& a, const std::vector<std::wstring>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (KrFromUtf8(a[i]) != b[i]) return false;
        return true;
    };
    bool sheetsDone = false;
    for (Group& g : groups) {
        // Comparing titles finds the sheet group even under a heading other than "Worksheets".
        // Only the first match is replaced, so a later group with equal titles keeps its own.
        if (!sheetsDone && (same(g.titles, originalSheets) || g.name == "Worksheets")) {
            g.titles.clear();
            for (const std::wstring& s : sheets) g.titles.push_back(KrToUtf8(s));
            sheetsDone = true;
        } else if (g.name == "Named Ranges") {
            g.titles.clear();
            for (const std::wstring& s : namedRanges) g.titles.push_back(KrToUtf8(s));
        }
    }
    if (!sheetsDone) return std::nullopt;
    std::erase_if(groups, [](const Group& g) { return g.titles.empty() && g.name == "Named Ranges"; });

    std::string vt = PrefixOf(pairs);
    // The element type of the titles must be read before the vectors are emptied below; "lpstr"
    // serves when there were no titles.
    std::string titleType = "lpstr";
    for (pugi::xml_node t : titles.children())
        if (t.type() == pugi::node_element) {
            titleType = std::string(LocalName(t.name()));
            break;
        }
    while (pairs.first_child()) pairs.remove_child(pairs.first_child());
    while (titles.first_child()) titles.remove_child(titles.first_child());
    size_t titleCount = 0;
    for (const Group& g : groups) {
        pugi::xml_node v1 = pairs.append_child((vt + "variant").c_str());
        v1.append_child((vt + "lpstr").c_str()).text().set(g.name.c_str());
        pugi::xml_node v2 = pairs.append_child((vt + "variant").c_str());
        v2.append_child((vt + g.countType).c_str()).text().set(static_cast<unsigned>(g.titles.size()));
        for (const std::string& t : g.titles) {
            titles.append_child((vt + titleType).c_str()).text().set(t.c_str());
            ++titleCount;
        }
    }
    // The size counts variants, two for each group: its heading and its count. Two groups give 4.
    pairs.attribute("size").set_value(static_cast<unsigned>(groups.size() * 2));
    titles.attribute("size").set_value(static_cast<unsigned>(titleCount));
    return ToXml(doc);
}

}  // namespace kr::office
