// Saving: the changed parts are staged in the package and written in one go; the parts nothing
// touched are copied as they are stored.
#include <sys/stat.h>

#include "host/office/AppProps.h"
#include "host/office/FormulaRefs.h"
#include "host/office/OfficeError.h"
#include "host/office/PartName.h"
#include "host/office/Workbook.h"
#include "host/office/XmlText.h"
#include "host/win/kernel/PathLayer.h"
#include "host/win/kernel/Utf.h"

namespace kr::office {

namespace {

constexpr const char* kAppPart = "docProps/app.xml";

// Strips the prefix of built-in names: "_xlnm.Print_Area" gives "Print_Area", and a name without
// it comes back whole.
std::wstring BuiltinName(std::wstring_view name) {
    constexpr std::wstring_view builtin = L"_xlnm.";
    return name.substr(0, builtin.size()) == builtin ? std::wstring(name.substr(builtin.size()))
                                                     : std::wstring(name);
}

}  // namespace

void Workbook::Save() {
    if (m_readOnly)
        throw OfficeError(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED),
                          L"The workbook '" + m_path + L"' was opened read-only and cannot be saved.");
    StageParts();
    if (!m_package->HasChanges()) return;
    // The hold is given up only for the replacement of the file and taken again on both ways out.
    // After a failure SetClean is not reached, so the dirty flags remain and a later Save stages
    // the same changes.
    m_hold.Release();
    try {
        m_hold.CheckReplaceable(m_native, m_path);
        m_package->Commit();
    } catch (...) {
        m_hold.Acquire();
        throw;
    }
    m_hold.Acquire();
    SetClean();
}

// Writes a copy under another name: m_path, m_native and the hold stay with the original file and
// the dirty flags are not cleared, so a read-only workbook can be saved elsewhere and a later Save
// still writes to the first path.
void Workbook::SaveAs(const std::wstring& winPath) {
    KrResolvedPath target = KrResolve(winPath);
    if (!target)
        throw OfficeError(HRESULT_FROM_WIN32(target.error ? target.error : ERROR_INVALID_NAME),
                          L"'" + winPath + L"' is not a valid file name.");
    // The same file has to go through Save, which releases the hold before the file is replaced.
    if (target.native == m_native) {
        if (m_readOnly)
            throw OfficeError(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED),
                              L"The workbook '" + m_path + L"' was opened read-only and cannot be saved.");
        Save();
        return;
    }
    struct stat st {};
    if (target.folderRequired || (::stat(target.native.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
        throw OfficeError(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED),
                          L"The workbook cannot be saved as '" + winPath + L"': that is a folder.");
    if (!target.parentExists)
        throw OfficeError(HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND),
                          L"The workbook cannot be saved as '" + winPath + L"': its folder does not exist.");
    FileHold(winPath).CheckReplaceable(target.native, winPath);
    StageParts();
    m_package->CommitTo(target.native, winPath);
}

void Workbook::StageParts() {
    // StageBookView goes first because it can change the workbook XML and mark worksheets dirty,
    // both staged below. Relationships and content types go last because the strings and
    // calculation chain steps still edit them.
    if (m_structureChanged) StageBookView();
    for (const auto& sheet : m_sheets) {
        if (!sheet->ws) continue;
        Worksheet* ws = sheet->ws.get();
        // The package gets a function that makes the writer, not finished text, so ws and m_raw
        // must live until the part is written or removed from the package.
        if (ws->dirty) m_package->PutStream(sheet->part, [this, ws] { return ws->Writer(m_raw); });
        if (ws->relsDirty || ws->Relationships().Dirty()) {
            std::string relsPart = RelsPartOf(sheet->part);
            // A sheet that lost its last relationship loses the relationships part as well instead
            // of keeping an empty one.
            if (ws->Relationships().Empty())
                m_package->Remove(relsPart);
            else
                m_package->Put(relsPart, ws->Relationships().ToXml());
        }
    }
    StageSharedStrings();
    if (m_styles.Dirty()) m_package->Put(m_stylesPart, m_styles.ToXml());
    StageCalcChain();
    StageWorkbookPart();
    if (m_workbookRels.Dirty()) m_package->Put(RelsPartOf(m_workbookPart), m_workbookRels.ToXml());
    if (m_contentTypes.Dirty()) m_package->Put(kContentTypesPart, m_contentTypes.ToXml());
}

void Workbook::StageSharedStrings() {
    if (!m_strings.Dirty()) return;
    // A workbook without a string table gets a new part here, tied in by a relationship and a
    // content type. A part already stored under the usual name is not overwritten; another free
    // name is chosen.
    if (m_stringsPart.empty()) {
        m_stringsPart = "xl/sharedStrings.xml";
        if (PartTaken(m_stringsPart))
            m_stringsPart =
                FreePartName(m_stringsPart, [this](const std::string& n) { return PartTaken(n); });
        m_workbookRels.Add(RelType("sharedStrings"), RelativeTarget(m_workbookPart, m_stringsPart), false);
        m_contentTypes.SetOverride(m_stringsPart, content_type::kSharedStrings);
    } else if (m_stringsToCreate) {
        // The relationship is there already; the part it names is made.
        m_contentTypes.SetOverride(m_stringsPart, content_type::kSharedStrings);
        m_stringsToCreate = false;
    }
    m_package->PutStream(m_stringsPart, [this] { return m_strings.Writer(); });
}

void Workbook::StageCalcChain() {
    // The chain lists the formula cells in calculation order; once one of them changed (or went
    // with its sheet) it is dropped, and the application builds it again.
    if (!m_formulaCellChanged || m_calcChainPart.empty()) return;
    m_package->Remove(m_calcChainPart);
    m_contentTypes.RemoveOverride(m_calcChainPart);
    if (const Relationship* rel = m_workbookRels.FirstOfKind("calcChain")) {
        // The id is copied because rel points into the list that Remove changes.
        std::string id = rel->id;
        m_workbookRels.Remove(id);
    }
    m_calcChainPart.clear();
}

void Workbook::StageWorkbookPart() {
    // After the block below, recalc means that this call switched the flag on. With values
    // written, a formula present and fullCalcOnLoad absent or 0, it becomes 1 and the part is
    // staged; when it is 1 already, recalc falls back to false and the part is rewritten only for
    // a structure change.
    bool recalc = false;
    if (m_valuesWritten) {
        // Formulas of the template (totals over the list) are to show the written values when the
        // workbook is opened.
        for (const auto& sheet : m_sheets)
            if (sheet->ws && sheet->ws->Data().HasFormulas()) recalc = true;
        if (recalc) {
            pugi::xml_node calc = ChildInOrder(Root(), "calcPr", kWorkbookOrder);
            if (!calc.attribute("fullCalcOnLoad").as_bool()) {
                if (!calc.attribute("fullCalcOnLoad")) calc.append_attribute("fullCalcOnLoad");
                calc.attribute("fullCalcOnLoad").set_value("1");
            } else {
                recalc = false;
            }
        }
    }
    if (!m_structureChanged && !recalc) return;
    m_package->Put(m_workbookPart, ToXml(m_workbook));
    if (m_structureChanged) StageAppTitles();
}

void Workbook::StageAppTitles() {
    if (!m_package->Has(kAppPart)) return;
    std::vector<std::wstring> names;
    for (const auto& sheet : m_sheets)
        if (sheet->worksheet) names.push_back(sheet->name);
    // UpdateAppTitles gets the worksheet names of the last clean state beside the present ones.
    // When it returns nothing the stored part stays.
    if (auto updated = UpdateAppTitles(m_package->Read(kAppPart), m_originalNames, names, NamedRangeTitles()))
        m_package->Put(kAppPart, std::move(*updated));
}

std::vector<std::wstring> Workbook::NamedRangeTitles() const {
    // As the application lists them: "BOM!Print_Area" for a sheet's own names, the name alone for
    // the workbook's; hidden names are not listed.
    std::vector<std::wstring> titles;
    pugi::xml_node names = ChildNamed(Root(), "definedNames");
    for (pugi::xml_node name : names.children()) {
        if (!IsElement(name, "definedName") || name.attribute("hidden").as_bool()) continue;
        std::wstring title = BuiltinName(KrFromUtf8(name.attribute("name").value()));
        if (pugi::xml_attribute local = name.attribute("localSheetId")) {
            // localSheetId counts from 0 over all sheets, not worksheets alone: 0 with BOM as the
            // first sheet gives "BOM!Print_Area". A position past the end leaves the title without
            // a sheet.
            size_t position = local.as_uint();
            if (position < m_sheets.size()) title = QuotedSheetName(m_sheets[position]->name) + L"!" + title;
        }
        titles.push_back(std::move(title));
    }
    return titles;
}

void Workbook::StageBookView() {
    // The workbook opens on the sheet that was active (the first visible one once that is gone or
    // hidden), with the tab bar starting at a visible sheet no later than the active one.
    auto usable = [this](const Sheet* sheet) {
        // PositionOf gives m_sheets.size() for a sheet that is not in the list.
        return sheet && sheet->visible && PositionOf(*sheet) < m_sheets.size();
    };
    Sheet* active = usable(m_activeSheet) ? m_activeSheet : nullptr;
    for (const auto& sheet : m_sheets)
        if (!active && sheet->visible) active = sheet.get();
    if (!active) return;
    m_activeSheet = active;
    size_t activePosition = PositionOf(*active);
    Sheet* first =
        usable(m_firstSheet) && PositionOf(*m_firstSheet) <= activePosition ? m_firstSheet : nullptr;
    // The active sheet is visible, so the first visible sheet is never after it and first is set
    // here at the latest. With the active sheet at 3 and the tab bar at 4, the bar moves back to
    // the first visible sheet.
    if (!first) {
        for (const auto& sheet : m_sheets)
            if (!first && sheet->visible) first = sheet.get();
    }
    m_firstSheet = first;
    size_t firstPosition = PositionOf(*first);

    pugi::xml_node view = ChildNamed(ChildNamed(Root(), "bookViews"), "workbookView");
    // Both positions default to 0, so a workbook without a view element needs one only when one of
    // them differs.
    if (!view && (activePosition != 0 || firstPosition != 0))
        view = ChildInOrder(Root(), "bookViews", kWorkbookOrder)
                   .append_child((PrefixOf(Root()) + "workbookView").c_str());
    auto set = [&](const char* name, size_t value) {
        pugi::xml_attribute a = view.attribute(name);
        // A missing attribute already means 0, but a stored one is overwritten even with 0:
        // activeTab 2 must not survive when the first sheet becomes active.
        if (!a && value == 0) return;
        if (!a) a = view.append_attribute(name);
        a.set_value(static_cast<unsigned>(value));
    };
    if (view) {
        set("firstSheet", firstPosition);
        set("activeTab", activePosition);
    }

    // The active sheet is the one selected tab, or the application opens with another sheet
    // selected as well.
    if (!active->ws) return;
    for (const auto& sheet : m_sheets) {
        if (!sheet->ws) continue;
        pugi::xml_node views = ChildNamed(sheet->ws->Root(), "sheetViews");
        for (pugi::xml_node v : views.children()) {
            if (!IsElement(v, "sheetView")) continue;
            bool selected = v.attribute("tabSelected").as_bool();
            if (sheet.get() == active && !selected) {
                if (!v.attribute("tabSelected")) v.prepend_attribute("tabSelected");
                v.attribute("tabSelected").set_value("1");
                sheet->ws->dirty = true;
            } else if (sheet.get() != active && selected) {
                v.remove_attribute("tabSelected");
                sheet->ws->dirty = true;
            }
        }
    }
}

// Save calls this only after Commit succeeded. The flags have to fall together, since a leftover
// one would have the next save stage parts that did not change; m_originalNames moves on to the
// names now in the file.
void Workbook::SetClean() {
    for (const auto& sheet : m_sheets) {
        if (!sheet->ws) continue;
        sheet->ws->dirty = false;
        sheet->ws->relsDirty = false;
        sheet->ws->Relationships().SetClean();
    }
    m_strings.SetClean();
    m_styles.SetClean();
    m_workbookRels.SetClean();
    m_contentTypes.SetClean();
    m_structureChanged = false;
    m_formulaCellChanged = false;
    m_valuesWritten = false;
    m_originalNames.clear();
    for (const auto& sheet : m_sheets)
        if (sheet->worksheet) m_originalNames.push_back(sheet->name);
}

}  // namespace kr::office
