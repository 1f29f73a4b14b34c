// One worksheet part: its cells (SheetData), the rest of its XML as a tree with an empty sheetData
// (merges, columns, page setup, drawings... kept as they are), its relationships and hyperlinks.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "host/office/CellRef.h"
#include "host/office/Rels.h"
#include "host/office/SheetData.h"
#include "host/office/StringPool.h"
#include "host/office/ZipPackage.h"

namespace kr::office {

class Worksheet {
public:
    // false when the text is not a worksheet, or (with the reason in problem) when its cells lie
    // outside the sheet.
    bool Load(std::string_view xml, StringPool& pool, std::string& problem);
    // A copy with its own tree and relationships (the cells share the workbook's pool).
    std::unique_ptr<Worksheet> Clone() const;

    SheetData& Data() { return m_data; }
    const SheetData& Data() const { return m_data; }
    Rels& Relationships() { return m_rels; }
    const Rels& Relationships() const { return m_rels; }
    pugi::xml_node Root() const { return m_dom.document_element(); }

    // Adds or replaces the hyperlink of a cell: to an external target (through a relationship) or
    // to a place in the workbook ("Sheet2!A1").
    void SetHyperlink(CellPos cell, std::string_view target, std::string_view location,
                      std::string_view tooltip, std::string_view display);
    // The sheet is no longer the selected tab (a copy must not select a second one).
    void ClearTabSelected();

    // The part's bytes (dimension brought up to date), produced while the package is written.
    std::unique_ptr<ChunkSource> Writer(const StringPool& pool);

    bool dirty = false;      // the part must be written
    bool relsDirty = false;  // the relationships part must be written

private:
    std::string RelationshipPrefix();
    void IndexHyperlinks();
    void UpdateDimension();

    pugi::xml_document m_dom;
    pugi::xml_node m_sheetData;
    std::string m_prefix;
    SheetData m_data;
    Rels m_rels;
    std::unordered_map<uint64_t, pugi::xml_node_struct*> m_links;  // by row << 16 | col
    bool m_linksIndexed = false;
};

}  // namespace kr::office
