/*
 * Keeps a worksheet as two halves, the cells in SheetData and the other XML in a pugixml tree, and
 * joins them again on saving. Load moves the rows out of the tree and leaves a marker comment in
 * their place, after which edits change one half or the other. Writer turns the tree into text,
 * cuts it at the marker and streams head, rows and tail. That stream refers to the worksheet's
 * cells and the string pool instead of copying them, so both must outlive it.
 */
#include "host/office/Worksheet.h"

#include <algorithm>

#include "host/office/XmlText.h"

namespace kr::office {

namespace {

constexpr const char* kRelNamespace = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kStrictRelNamespace = "http://purl.oclc.org/ooxml/officeDocument/relationships";
constexpr const char* kMarker = "kr:sheetData";

// The column takes the low 16 bits, so keys stay distinct while columns are below 65536: row 3,
// column 2 gives 3 * 65536 + 2 = 196610.
uint64_t LinkKey(CellPos pos) { return (static_cast<uint64_t>(pos.row) << 16) | pos.col; }

class WorksheetWriter : public ChunkSource {
    static constexpr size_t kRowsAPiece = 256;

public:
    WorksheetWriter(std::string head, std::string tail, const SheetData& data, std::string prefix,
                    const StringPool& pool)
        : m_head(std::move(head)),
          m_tail(std::move(tail)),
          m_data(data),
          m_prefix(std::move(prefix)),
          m_pool(pool) {}
    void Restart() override { m_next = 0; }
    bool Next(std::string& out) override {
        if (m_next >= PieceCount()) return false;
        AppendPiece(m_next++, out);
        return true;
    }
    // The head, the rows 256 at a time (about 64 KiB of text a piece for a row of twenty cells),
    // the tail.
    size_t PieceCount() const override { return 2 + (m_data.Rows().size() + kRowsAPiece - 1) / kRowsAPiece; }
    // Depends on the index alone and leaves m_next untouched, so pieces can be made in any order
    // and on several threads at once. With 600 rows there are 2 + 855 / 256 = 5 pieces: the head,
    // rows 0-255, 256-511 and 512-599, then the tail. Without rows, piece 1 is already the tail.
    void AppendPiece(size_t index, std::string& out) const override {
        const size_t rows = m_data.Rows().size();
        if (index == 0) {
            out += m_head;
        } else if (index + 1 < PieceCount()) {
            const size_t first = (index - 1) * kRowsAPiece;
            m_data.WriteRows(out, first, std::min(rows, first + kRowsAPiece), m_prefix, m_pool);
        } else {
            out += m_tail;
        }
    }

private:
    std::string m_head;
    std::string m_tail;
    const SheetData& m_data;
    std::string m_prefix;
    const StringPool& m_pool;
    size_t m_next = 0;
};

}  // namespace

bool Worksheet::Load(std::string_view xml, StringPool& pool, std::string& problem) {
    if (!ParsePart(m_dom, xml)) return false;
    pugi::xml_node root = m_dom.document_element();
    if (!IsElement(root, "worksheet")) return false;
    m_prefix = PrefixOf(root);
    m_sheetData = ChildNamed(root, "sheetData");
    // A sheet without sheetData gets an empty one, so that the marker has a place to stand.
    if (!m_sheetData) m_sheetData = ChildInOrder(root, "sheetData", kWorksheetOrder);
    if (pugi::xml_node cols = ChildNamed(root, "cols")) m_data.SetColumnStyles(cols);
    if (!m_data.Load(m_sheetData, pool, problem)) return false;
    while (m_sheetData.first_child()) m_sheetData.remove_child(m_sheetData.first_child());
    // Writer finds the place of the rows by this comment. As a child it also makes sheetData come
    // out with separate start and end tags, between which the rows fit.
    m_sheetData.append_child(pugi::node_comment).set_value(kMarker);
    return true;
}

// Node handles point into one document, so m_sheetData is looked up again in the copied tree. The
// hyperlink index is not copied for the same reason; the copy builds its own at its first
// SetHyperlink.
std::unique_ptr<Worksheet> Worksheet::Clone() const {
    auto copy = std::make_unique<Worksheet>();
    copy->m_dom.reset(m_dom);
    copy->m_prefix = m_prefix;
    copy->m_sheetData = ChildNamed(copy->m_dom.document_element(), "sheetData");
    copy->m_data = m_data;
    copy->m_rels.Parse(m_rels.ToXml());
    copy->dirty = true;
    copy->relsDirty = true;
    return copy;
}

// Returns the prefix with its colon: xmlns:r bound to either relationships namespace gives "r:".
// Without such a binding on the root, one is added there, which changes the tree.
std::string Worksheet::RelationshipPrefix() {
    pugi::xml_node root = m_dom.document_element();
    for (pugi::xml_attribute a : root.attributes()) {
        std::string_view name = a.name();
        std::string_view value = a.value();
        if (name.substr(0, 6) == "xmlns:" && (value == kRelNamespace || value == kStrictRelNamespace))
            return std::string(name.substr(6)) + ":";
    }
    // A prefix already bound to another namespace must not be redeclared, so "r" grows to "rr",
    // "rrr" and so on until one is free.
    std::string prefix = "r";
    while (root.attribute(("xmlns:" + prefix).c_str())) prefix += "r";
    root.append_attribute(("xmlns:" + prefix).c_str()) = kRelNamespace;
    return prefix + ":";
}

// Runs once; from then on SetHyperlink keeps the index in step with the tree. A link over a range
// is filed under the range's first cell only, and a ref that does not parse is left out.
void Worksheet::IndexHyperlinks() {
    if (m_linksIndexed) return;
    m_linksIndexed = true;
    pugi::xml_node links = ChildNamed(Root(), "hyperlinks");
    for (pugi::xml_node link : links.children()) {
        if (!IsElement(link, "hyperlink")) continue;
        std::string_view ref = link.attribute("ref").value();
        if (auto range = ParseRange(std::wstring(ref.begin(), ref.end())))
            m_links[LinkKey(range->first)] = link.internal_object();
    }
}

void Worksheet::SetHyperlink(CellPos cell, std::string_view target, std::string_view location,
                             std::string_view tooltip, std::string_view display) {
    IndexHyperlinks();
    // Resolved only for an external target, so a link within the workbook adds no namespace
    // declaration.
    std::string rPrefix = target.empty() ? std::string() : RelationshipPrefix();
    pugi::xml_node links = ChildNamed(Root(), "hyperlinks");
    if (!links) links = ChildInOrder(Root(), "hyperlinks", kWorksheetOrder);
    auto existing = m_links.find(LinkKey(cell));
    if (existing != m_links.end()) {
        pugi::xml_node old(existing->second);
        for (pugi::xml_attribute a : old.attributes()) {
            // The relationship id is recognised by its local name plus the presence of a prefix,
            // whatever that prefix is.
            if (LocalName(a.name()) == "id" &&
                std::string_view(a.name()).find(':') != std::string_view::npos) {
                const Relationship* rel = m_rels.Find(a.value());
                if (rel && RelKind(rel->type) == "hyperlink") {
                    m_rels.Remove(a.value());
                    relsDirty = true;
                }
            }
        }
        // The index holds raw node pointers, so its entry has to go together with the node it
        // points to.
        links.remove_child(old);
        m_links.erase(existing);
    }
    pugi::xml_node link = links.append_child((m_prefix + "hyperlink").c_str());
    // pugixml copies the strings it is given, so the temporaries here and below may die at the end
    // of their statements.
    link.append_attribute("ref") = CellRef(cell).c_str();
    if (!target.empty()) {
        std::string id = m_rels.Add(RelType("hyperlink"), target, true);
        link.append_attribute((rPrefix + "id").c_str()) = id.c_str();
        relsDirty = true;
    }
    if (!location.empty()) link.append_attribute("location") = std::string(location).c_str();
    if (!tooltip.empty()) link.append_attribute("tooltip") = std::string(tooltip).c_str();
    if (!display.empty()) link.append_attribute("display") = std::string(display).c_str();
    m_links[LinkKey(cell)] = link.internal_object();
    dirty = true;
}

void Worksheet::ClearTabSelected() {
    pugi::xml_node views = ChildNamed(Root(), "sheetViews");
    for (pugi::xml_node view : views.children())
        if (IsElement(view, "sheetView")) view.remove_attribute("tabSelected");
    dirty = true;
}

// Cells spread from B2 to D9 give "B2:D9", a single cell gives just its own reference, and an
// empty sheet gives "A1".
void Worksheet::UpdateDimension() {
    pugi::xml_node dimension = ChildNamed(Root(), "dimension");
    if (!dimension) dimension = ChildInOrder(Root(), "dimension", kWorksheetOrder);
    uint32_t r1 = 1, c1 = 1, r2 = 1, c2 = 1;
    std::string ref;
    if (m_data.Bounds(r1, c1, r2, c2)) {
        ref = CellRef({r1, c1});
        if (r1 != r2 || c1 != c2) ref += ":" + CellRef({r2, c2});
    } else {
        ref = "A1";
    }
    pugi::xml_attribute attr = dimension.attribute("ref");
    if (!attr) attr = dimension.append_attribute("ref");
    attr.set_value(ref.c_str());
}

std::unique_ptr<ChunkSource> Worksheet::Writer(const StringPool& pool) {
    // Must come before the tree is turned into text, or the saved dimension would be the old one.
    UpdateDimension();
    std::string text = ToXml(m_dom);
    std::string marker = std::string("<!--") + kMarker + "-->";
    size_t at = text.find(marker);
    // The head ends just after the sheetData start tag and the tail begins with its end tag.
    std::string head = text.substr(0, at);
    std::string tail = at == std::string::npos ? std::string() : text.substr(at + marker.size());
    return std::make_unique<WorksheetWriter>(std::move(head), std::move(tail), m_data, m_prefix, pool);
}

}  // namespace kr::office
