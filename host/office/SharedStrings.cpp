/*
 * Holds the string table as two runs of entries: those loaded from the file, kept as raw XML, and
 * texts added later, kept plain. An index counts through the first run and then the second, so
 * cells that refer to loaded entries stay valid. The writer streams start tag, both runs and tail
 * in chunks, reading the table in place; the table must outlive it and stay unchanged until it
 * finishes.
 */
#include "host/office/SharedStrings.h"

#include <pugixml.hpp>

#include "host/office/XmlText.h"

namespace kr::office {

namespace {

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr const char* kMainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// XML readers may drop outer blanks without this mark: " a" needs it, "a b" does not.
bool NeedsPreserve(std::string_view text) {
    if (text.empty()) return false;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    return blank(text.front()) || blank(text.back()) || text.find_first_of("\n\t") != std::string_view::npos;
}

void CollectText(const pugi::xml_node& node, std::string& out) {
    for (pugi::xml_node child : node.children()) {
        if (child.type() != pugi::node_element) continue;
        std::string_view name = LocalName(child.name());
        if (name == "t")
            out += child.text().get();
        else if (name == "r")
            CollectText(child, out);
        // rPh (phonetic runs) and phoneticPr are not part of the value.
    }
}

}  // namespace

SharedStrings::SharedStrings() {
    m_head = std::string(kDeclaration) + "<sst xmlns=\"" + kMainNamespace + "\">";
    m_tail = "</sst>";
}

// Appends to the loaded entries without clearing them, so call it once and before Add; a later
// load would shift the indices Add has returned.
bool SharedStrings::Load(std::string_view xml) {
    pugi::xml_document doc;
    if (!ParsePart(doc, xml)) return false;
    pugi::xml_node root = doc.document_element();
    if (!IsElement(root, "sst")) return false;
    m_prefix = PrefixOf(root);
    m_head = kDeclaration;
    m_head += "<";
    m_head += root.name();
    for (pugi::xml_attribute a : root.attributes()) {
        std::string_view name = a.name();
        // The counts would go stale as texts are added; the writer puts in a fresh uniqueCount.
        if (name == "count" || name == "uniqueCount") continue;
        m_head += ' ';
        m_head += name;
        m_head += "=\"";
        AppendXmlEscaped(m_head, a.value(), true);
        m_head += '"';
    }
    m_head += '>';
    m_tail.clear();
    for (pugi::xml_node child : root.children()) {
        if (IsElement(child, "si"))
            m_existing.Append(ToXml(child));
        else if (child.type() == pugi::node_element)
            m_tail += ToXml(child);
    }
    m_tail += "</" + std::string(root.name()) + ">";
    return true;
}

// Loaded entries are not searched. With 10 of them, the first new text gets index 10, a second one
// 11, and the first again 10.
uint32_t SharedStrings::Add(std::string_view text) {
    uint32_t before = m_added.Size();
    uint32_t index = m_added.Intern(text);
    if (m_added.Size() != before) m_addedSinceSave = true;
    return m_existing.Size() + index;
}

std::string SharedStrings::Text(uint32_t index) const {
    if (index < m_existing.Size()) {
        pugi::xml_document doc;
        std::string_view raw = m_existing.At(index);
        // Without parse_ws_pcdata, pugixml would drop a text made up of blanks alone.
        if (!doc.load_buffer(raw.data(), raw.size(), pugi::parse_default | pugi::parse_ws_pcdata)) return {};
        std::string out;
        CollectText(doc.first_child(), out);
        return UnescapeXstring(out);
    }
    index -= m_existing.Size();
    if (index < m_added.Size()) return std::string(m_added.At(index));
    return {};
}

class SharedStringsWriter : public ChunkSource {
public:
    explicit SharedStringsWriter(const SharedStrings& table) : m_table(table) {}
    void Restart() override { m_next = 0; }
    bool Next(std::string& out) override {
        const uint32_t existing = m_table.m_existing.Size();
        const uint32_t total = existing + m_table.m_added.Size();
        if (m_next == 0) {
            std::string_view head = m_table.m_head;
            // Cuts off the closing ">" to make room for the attribute, so m_head must end with
            // exactly that character.
            out.append(head.substr(0, head.size() - 1));
            out += " uniqueCount=\"";
            AppendUnsigned(out, total);
            out += "\">";
        }
        // m_next equals total while the tail is still due and total + 1 once it is written. An
        // empty table therefore still gives one chunk, with start tag and tail.
        if (m_next > total) return false;
        const std::string& p = m_table.m_prefix;
        size_t start = out.size();
        // A soft limit, measured from what this call appended: the entry that crosses it is still
        // written whole.
        while (m_next < total && out.size() - start < 65536) {
            if (m_next < existing) {
                out.append(m_table.m_existing.At(m_next));
            } else {
                std::string_view text = m_table.m_added.At(m_next - existing);
                out += '<';
                out += p;
                out += "si><";
                out += p;
                out += NeedsPreserve(text) ? "t xml:space=\"preserve\">" : "t>";
                AppendXmlText(out, text);
                out += "</";
                out += p;
                out += "t></";
                out += p;
                out += "si>";
            }
            ++m_next;
        }
        if (m_next == total) {
            out += m_table.m_tail;
            ++m_next;
        }
        return true;
    }

private:
    const SharedStrings& m_table;
    uint32_t m_next = 0;
};

std::unique_ptr<ChunkSource> SharedStrings::Writer() const {
    return std::make_unique<SharedStringsWriter>(*this);
}

}  // namespace kr::office
