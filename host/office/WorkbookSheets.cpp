// Renaming, copying and deleting sheets, with what hangs on a sheet: its defined names, the parts
// it refers to, the selected tab and the formulas that name it.
#include <algorithm>
#include <cwctype>
#include <set>

#include "host/office/FormulaRefs.h"
#include "host/office/OfficeError.h"
#include "host/office/PartName.h"
#include "host/office/SheetNames.h"
#include "host/office/Workbook.h"
#include "host/office/XmlText.h"
#include "host/win/kernel/Utf.h"

namespace kr::office {

namespace {

// Parts that several sheets may share: a copy refers to the same one.
bool SharedKind(std::string_view kind) {
    return kind == "image" || kind == "hyperlink" || kind == "audio" || kind == "video" || kind == "media";
}

// Relationships a copy cannot keep (a pivot table belongs to one sheet and its cache).
bool DroppedOnCopy(std::string_view kind) { return kind == "pivotTable"; }

// Defined names compare without regard to letter case.
std::wstring FoldedName(const char* utf8) {
    std::wstring name = KrFromUtf8(utf8);
    for (wchar_t& c : name) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return name;
}

}  // namespace

void Workbook::Rename(Sheet& sheet, std::wstring_view name) {
    if (auto problem = SheetNameProblem(name))
        ThrowRefused(L"The name '" + std::wstring(name) + L"' cannot be given to a sheet: " + *problem +
                     L".");
    // Leaving the sheet itself out of the search lets a name change only its letter case, such as
    // bom to BOM.
    if (NameTaken(name, &sheet))
        ThrowRefused(L"The name '" + std::wstring(name) +
                     L"' is already taken by another sheet. Try a different one.");
    if (sheet.name == name) return;
    std::wstring old = sheet.name;
    sheet.name = name;
    pugi::xml_node(sheet.node).attribute("name").set_value(KrToUtf8(name).c_str());
    RenameInFormulas(old, name);
    m_structureChanged = true;
}

// Rename passes the new name; Delete passes no name, once the sheet is out of m_sheets, so the
// deleted sheet's own cells are not visited. m_formulaCellChanged is not set, since the same cells
// hold formulas afterwards.
void Workbook::RenameInFormulas(std::wstring_view from, std::optional<std::wstring_view> to) {
    if (pugi::xml_node names = DefinedNamesNode(false)) {
        for (pugi::xml_node name : names.children()) {
            if (!IsElement(name, "definedName")) continue;
            if (auto renamed = RenameSheetRefs(KrFromUtf8(name.text().get()), from, to)) {
                name.text().set(KrToUtf8(*renamed).c_str());
                m_structureChanged = true;
            }
        }
    }
    // Cell formulas that name the sheet follow it, as in the application.
    for (const auto& sheet : m_sheets) {
        if (!sheet->ws) continue;
        SheetData& data = sheet->ws->Data();
        for (const Row& row : data.Rows()) {
            for (const Cell& cell : row.cells) {
                if (!(cell.flags & Cell::kFormula)) continue;
                pugi::xml_document doc;
                // cell.ref leads to the cell's XML in m_raw. load_buffer parses its own copy, so
                // Append below may grow the store; it adds new text rather than changing the old,
                // and only this cell is pointed at it.
                std::string_view raw = m_raw.At(static_cast<uint32_t>(cell.ref));
                if (!doc.load_buffer(raw.data(), raw.size(), kParseKeep & ~pugi::parse_declaration)) continue;
                pugi::xml_node f = ChildNamed(doc.first_child(), "f");
                auto renamed = RenameSheetRefs(KrFromUtf8(f.text().get()), from, to);
                if (!renamed) continue;
                f.text().set(KrToUtf8(*renamed).c_str());
                Cell& target = data.At(row.r, cell.col);
                target.ref = m_raw.Append(ToXml(doc.first_child()));
                sheet->ws->dirty = true;
            }
        }
    }
}

Sheet& Workbook::Copy(Sheet& source, Sheet* before, Sheet* after) {
    if (!source.ws) ThrowRefused(L"Only worksheets can be copied.");
    if (!before && !after)
        ThrowRefused(L"The place of the copy is missing: give the sheet it goes before or after.");
    size_t sourcePosition = PositionOf(source);
    // The before sheet wins when both are given. Copying after index 2 of three sheets gives
    // position 3, the end of the list.
    size_t position = before ? PositionOf(*before) : PositionOf(*after) + 1;
    if (position > m_sheets.size())
        ThrowRefused(L"The sheet to copy before or after is not in this workbook.");

    auto copy = std::make_unique<Sheet>();
    copy->name = CopyName(source.name, [this](std::wstring_view n) { return NameTaken(n, nullptr); });
    copy->worksheet = true;
    copy->visible = source.visible;
    copy->part = FreePartName(source.part, [this](const std::string& n) { return PartTaken(n); });
    // The clone brings the source's relationships along; CopyRelated then turns their targets to
    // copies of the parts, or leaves them on shared ones. The selected mark is cleared so that two
    // tabs are not selected.
    copy->ws = source.ws->Clone();
    copy->ws->ClearTabSelected();
    CopyRelated(source.part, copy->part, copy->ws->Relationships());

    // Ids of deleted sheets are not given out again before the file is closed.
    for (const auto& sheet : m_sheets) m_lastSheetId = std::max(m_lastSheetId, sheet->sheetId);
    // With ids 1, 2 and 5 the copy gets 6; if it is deleted, the next copy gets 7 because
    // m_lastSheetId stays at 6.
    copy->sheetId = ++m_lastSheetId;
    copy->relId = m_workbookRels.Add(RelType("worksheet"), RelativeTarget(m_workbookPart, copy->part), false);
    std::string type = m_contentTypes.TypeOf(source.part);
    m_contentTypes.SetOverride(copy->part, type.empty() ? content_type::kWorksheet : type);

    pugi::xml_node sourceNode(source.node);
    // The copied element keeps the source's other attributes, such as a hidden state, so name,
    // sheetId and relationship id are replaced below.
    pugi::xml_node node =
        position < m_sheets.size()
            ? sourceNode.parent().insert_copy_before(sourceNode, pugi::xml_node(m_sheets[position]->node))
            : sourceNode.parent().insert_copy_after(sourceNode, pugi::xml_node(m_sheets.back()->node));
    node.attribute("name").set_value(KrToUtf8(copy->name).c_str());
    node.attribute("sheetId").set_value(copy->sheetId);
    // The prefix of the relationship id may vary, so any prefixed attribute with the local name id
    // is taken.
    for (pugi::xml_attribute a : node.attributes())
        if (std::string_view(a.name()).find(':') != std::string_view::npos && LocalName(a.name()) == "id")
            a.set_value(copy->relId.c_str());
    copy->node = node.internal_object();

    // The order matters: existing local names move first, then the copy's are added at their final
    // position and are not shifted again. Copying sheet 1 before itself makes position 1; its
    // names move from 1 to 2, sourcePosition follows to 2, and the copy's names get 1.
    ShiftLocalSheetIds(position, +1);
    if (sourcePosition >= position) ++sourcePosition;
    CopyLocalNames(sourcePosition, position, source.name, copy->name);

    // Moving the unique_ptr does not move the Sheet, so this reference stays good after the
    // insertion.
    Sheet& result = *copy;
    m_sheets.insert(m_sheets.begin() + static_cast<std::ptrdiff_t>(position), std::move(copy));
    m_structureChanged = true;
    return result;
}

void Workbook::Delete(Sheet& sheet) {
    size_t visible = 0;
    for (const auto& s : m_sheets)
        if (s->visible) ++visible;
    if (m_sheets.size() == 1 || (sheet.visible && visible == 1))
        ThrowRefused(L"The sheet '" + sheet.name +
                     L"' cannot be deleted: a workbook must contain at least one visible "
                     L"sheet.");
    size_t position = PositionOf(sheet);
    if (position == m_sheets.size()) ThrowRefused(L"The sheet is not in this workbook.");

    // Both refusals come before this point, so a refused deletion changes nothing. A sheet with
    // formulas takes its entries out of the calculation chain, which is dropped at the next save.
    if (sheet.ws && sheet.ws->Data().HasFormulas()) m_formulaCellChanged = true;
    RemoveOwnedParts(sheet);
    m_package->Remove(sheet.part);
    m_package->Remove(RelsPartOf(sheet.part));
    m_contentTypes.RemoveOverride(sheet.part);
    m_workbookRels.Remove(sheet.relId);

    // The sheet's own names go before the shift. With the sheet at index 1 of three deleted, names
    // at 1 are removed and those at 2 become 1; in the other order the two could not be told
    // apart.
    RemoveLocalNames(position);
    ShiftLocalSheetIds(position + 1, -1);
    // Cleared so that StageBookView chooses another sheet and does not follow a pointer to a
    // destroyed one.
    if (m_activeSheet == &sheet) m_activeSheet = nullptr;
    if (m_firstSheet == &sheet) m_firstSheet = nullptr;
    // The erase destroys sheet, so the name is copied first and sheet is not touched afterwards.
    std::wstring name = sheet.name;
    pugi::xml_node node(sheet.node);
    node.parent().remove_child(node);
    m_sheets.erase(m_sheets.begin() + static_cast<std::ptrdiff_t>(position));
    RenameInFormulas(name, std::nullopt);
    m_structureChanged = true;
}

void Workbook::ShiftLocalSheetIds(size_t from, int delta) {
    pugi::xml_node names = DefinedNamesNode(false);
    for (pugi::xml_node name : names.children()) {
        if (!IsElement(name, "definedName")) continue;
        pugi::xml_attribute local = name.attribute("localSheetId");
        // Names at or after from move by delta: from 2 and delta -1 turn 2 into 1 and 3 into 2,
        // and leave 0 and 1. Names without the attribute belong to the workbook and stay.
        if (local && local.as_uint() >= from)
            local.set_value(static_cast<unsigned>(static_cast<int>(local.as_uint()) + delta));
    }
}

void Workbook::CopyLocalNames(size_t sourcePosition, size_t copyPosition, std::wstring_view sourceName,
                              std::wstring_view copyName) {
    pugi::xml_node names = DefinedNamesNode(false);
    if (!names) return;
    // The nodes are gathered before any copy is inserted, so the walk over the children does not
    // meet new ones.
    std::vector<pugi::xml_node> local;
    for (pugi::xml_node name : names.children()) {
        pugi::xml_attribute id = name.attribute("localSheetId");
        if (IsElement(name, "definedName") && id && id.as_uint() == sourcePosition) local.push_back(name);
    }
    std::set<std::wstring> copied;
    for (pugi::xml_node name : local) {
        pugi::xml_node copy = names.insert_copy_after(name, name);
        copy.attribute("localSheetId").set_value(static_cast<unsigned>(copyPosition));
        if (auto renamed = RenameSheetRefs(KrFromUtf8(copy.text().get()), sourceName, copyName))
            copy.text().set(KrToUtf8(*renamed).c_str());
        // A local name hides a workbook name of the same spelling, so the second pass makes no
        // further copy of it.
        copied.insert(FoldedName(name.attribute("name").value()));
    }
    // A name of the whole workbook that refers to the copied sheet gets a name of the same spelling
    // on the copy, referring to the copy: a lookup of the name on the copy finds the copy's range,
    // and the copy keeps it when the original goes.
    std::vector<std::pair<pugi::xml_node, std::wstring>> global;
    for (pugi::xml_node name : names.children()) {
        if (!IsElement(name, "definedName") || name.attribute("localSheetId")) continue;
        if (copied.count(FoldedName(name.attribute("name").value()))) continue;
        if (auto renamed = RenameSheetRefs(KrFromUtf8(name.text().get()), sourceName, copyName))
            global.emplace_back(name, std::move(*renamed));
    }
    // With BOM copied as Plan, a workbook name Total reading BOM!$A$1 gains a local Total reading
    // Plan!$A$1; the original stays unchanged.
    for (auto& [name, text] : global) {
        pugi::xml_node copy = names.insert_copy_after(name, name);
        copy.append_attribute("localSheetId").set_value(static_cast<unsigned>(copyPosition));
        copy.text().set(KrToUtf8(text).c_str());
    }
}

void Workbook::RemoveLocalNames(size_t position) {
    pugi::xml_node names = DefinedNamesNode(false);
    if (!names) return;
    // Removing a node while walking over it would break the iteration.
    std::vector<pugi::xml_node> doomed;
    for (pugi::xml_node name : names.children()) {
        pugi::xml_attribute id = name.attribute("localSheetId");
        if (IsElement(name, "definedName") && id && id.as_uint() == position) doomed.push_back(name);
    }
    for (pugi::xml_node name : doomed) names.remove_child(name);
    bool empty = true;
    for (pugi::xml_node child : names.children())
        if (child.type() == pugi::node_element) empty = false;
    // An empty definedNames element is not allowed.
    if (empty) Root().remove_child(names);
}

// Works in turn with CopyPart, which calls back for the relationships of the part it copied. A
// call with depth 4 still copies and hands on 5; at 5 the parts are shared, which ends the
// recursion.
void Workbook::CopyRelated(const std::string& fromPart, const std::string& toPart, Rels& rels, int depth) {
    for (const Relationship& rel : rels.All()) {
        if (rel.external) continue;
        std::string_view kind = RelKind(rel.type);
        if (DroppedOnCopy(kind)) {
            rels.Remove(rel.id);
            continue;
        }
        std::string target = ResolveTarget(fromPart, rel.target);
        auto stored = m_package->Find(target);
        if (!stored) continue;
        // Parts deeper than a chart's embedded data are shared rather than followed round in circles.
        std::string newTarget = SharedKind(kind) || depth > 4 ? *stored : CopyPart(*stored, depth + 1);
        // Targets are relative to the part that holds them, so they are worked out anew from
        // toPart.
        std::string written = RelativeTarget(toPart, newTarget);
        if (written != rel.target) rels.SetTarget(rel.id, written);
    }
}

bool Workbook::PartTaken(const std::string& name) const {
    // Sheets copied since the last save are parts too, though the package has not seen them yet.
    if (m_package->Has(name)) return true;
    for (const auto& sheet : m_sheets)
        if (SamePartName(sheet->part, name)) return true;
    return false;
}

std::string Workbook::CopyPart(const std::string& part, int depth) {
    std::string copy = FreePartName(part, [this](const std::string& n) { return PartTaken(n); });
    std::string bytes = m_package->Read(part);
    if (RelKind(m_contentTypes.TypeOf(part)).find("table+xml") != std::string_view::npos)
        bytes = RenamedTable(std::move(bytes));
    // Stored and typed before the next part is looked at: PartTaken then finds the new name, and
    // RenamedTable finds this table when the same sheet holds another.
    m_package->Put(copy, std::move(bytes));
    if (m_contentTypes.HasOverride(part)) m_contentTypes.SetOverride(copy, m_contentTypes.TypeOf(part));
    std::string relsPart = RelsPartOf(part);
    if (m_package->Has(relsPart)) {
        Rels rels;
        if (rels.Parse(m_package->Read(relsPart))) {
            CopyRelated(part, copy, rels, depth);
            m_package->Put(RelsPartOf(copy), rels.ToXml());
        }
    }
    return copy;
}

std::string Workbook::RenamedTable(std::string xml) {
    // A table's id and name are unique in the workbook: the copy gets the next free ones.
    pugi::xml_document doc;
    if (!ParsePart(doc, xml)) return xml;
    pugi::xml_node table = doc.document_element();
    unsigned maxId = 0;
    std::set<std::wstring> names;
    for (const std::string& part : m_package->Names()) {
        if (RelKind(m_contentTypes.TypeOf(part)).find("table+xml") == std::string_view::npos) continue;
        pugi::xml_document other;
        if (!ParsePart(other, m_package->Read(part))) continue;
        // With table ids 1 and 4 in the package the copy gets 5.
        maxId = std::max(maxId, other.document_element().attribute("id").as_uint());
        names.insert(KrFromUtf8(other.document_element().attribute("name").value()));
        names.insert(KrFromUtf8(other.document_element().attribute("displayName").value()));
    }
    table.attribute("id").set_value(maxId + 1);
    std::wstring base = KrFromUtf8(table.attribute("displayName").value());
    // Counting starts at 2, so Table1 gives Table1_2, and Table1_3 when that is taken. Each table
    // adds its name and its displayName to the set, since the candidate must differ from both.
    for (unsigned n = 2;; ++n) {
        std::wstring candidate = base + L"_" + std::to_wstring(n);
        bool taken = false;
        for (const std::wstring& name : names)
            if (SameSheetName(name, candidate)) taken = true;
        if (taken) continue;
        table.attribute("name").set_value(KrToUtf8(candidate).c_str());
        table.attribute("displayName").set_value(KrToUtf8(candidate).c_str());
        break;
    }
    return ToXml(doc);
}

// Works in two passes: first it gathers the parts the sheet reaches through relationships, then it
// takes out those found to be the target of another relationship, and removes what is left.
void Workbook::RemoveOwnedParts(const Sheet& sheet) {
    if (!sheet.ws) return;
    // The parts reachable from the sheet...
    std::set<std::string> owned;
    std::vector<std::pair<std::string, Rels>> pending;
    {
        Rels rels;
        // Writing and parsing gives a separate copy of the relationships as they are in memory,
        // which may be newer than those in the package.
        rels.Parse(sheet.ws->Relationships().ToXml());
        pending.emplace_back(sheet.part, std::move(rels));
    }
    while (!pending.empty()) {
        auto [from, rels] = std::move(pending.back());
        pending.pop_back();
        for (const Relationship& rel : rels.All()) {
            if (rel.external) continue;
            auto stored = m_package->Find(ResolveTarget(from, rel.target));
            // insert reports false for a part seen before, so parts that refer to each other do
            // not loop.
            if (!stored || !owned.insert(*stored).second) continue;
            std::string relsPart = RelsPartOf(*stored);
            Rels next;
            if (m_package->Has(relsPart) && next.Parse(m_package->Read(relsPart)))
                pending.emplace_back(*stored, std::move(next));
        }
    }
    if (owned.empty()) return;
    // ...less those that something else still refers to.
    std::set<std::string> owners = owned;
    owners.insert(sheet.part);
    auto keepReferenced = [&](const std::string& from, const Rels& rels) {
        for (const Relationship& rel : rels.All()) {
            if (rel.external) continue;
            if (auto stored = m_package->Find(ResolveTarget(from, rel.target))) owned.erase(*stored);
        }
    };
    keepReferenced(m_workbookPart, m_workbookRels);
    for (const auto& other : m_sheets)
        if (other.get() != &sheet && other->ws) keepReferenced(other->part, other->ws->Relationships());
    for (const std::string& name : m_package->Names()) {
        if (name.size() < 5 || name.compare(name.size() - 5, 5, ".rels") != 0) continue;
        // "x/_rels/y.rels" belongs to "x/y".
        size_t rels = name.rfind("_rels/");
        if (rels == std::string::npos) continue;
        // The 11 is "_rels/" (6) plus ".rels" (5). In "xl/drawings/_rels/drawing1.xml.rels", 35
        // characters with the folder found at 12, the first piece is "xl/drawings/" and the second
        // has 35 - 12 - 11 = 12 characters, "drawing1.xml".
        std::string from = name.substr(0, rels) + name.substr(rels + 6, name.size() - rels - 11);
        if (owners.count(from)) continue;
        bool isSheet = false;
        for (const auto& other : m_sheets)
            if (SamePartName(other->part, from)) isSheet = true;
        if (isSheet || SamePartName(from, m_workbookPart)) continue;
        Rels relsOf;
        if (relsOf.Parse(m_package->Read(name))) keepReferenced(from, relsOf);
    }
    // Removal waits until all relationships have been read, since m_package still served the
    // search above.
    for (const std::string& part : owned) {
        m_package->Remove(part);
        m_package->Remove(RelsPartOf(part));
        m_contentTypes.RemoveOverride(part);
    }
}

}  // namespace kr::office
