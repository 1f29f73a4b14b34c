// Saving: the changed parts are staged in the package and written in one go; the parts nothing
// touched are copied as they are stored.
#include "host/office/AppProps.h"
#include "host/office/FormulaRefs.h"
#include "host/office/OfficeError.h"
#include "host/office/PartName.h"
#include "host/office/Workbook.h"
#include "host/office/XmlText.h"
#include "host/win/kernel/Utf.h"

namespace kr::office {

namespace {

constexpr const char* kAppPart = "docProps/app.xml";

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

void Workbook::StageParts() {
    if (m_structureChanged) EnsureSelectedTab();
    for (const auto& sheet : m_sheets) {
        if (!sheet->ws) continue;
        Worksheet* ws = sheet->ws.get();
        if (ws->dirty) m_package->PutStream(sheet->part, [this, ws] { return ws->Writer(m_raw); });
        if (ws->relsDirty || ws->Relationships().Dirty()) {
            std::string relsPart = RelsPartOf(sheet->part);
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
    if (m_stringsPart.empty()) {
        m_stringsPart = "xl/sharedStrings.xml";
        if (m_package->Has(m_stringsPart))
            m_stringsPart =
                FreePartName(m_stringsPart, [this](const std::string& n) { return m_package->Has(n); });
        m_workbookRels.Add(RelType("sharedStrings"), RelativeTarget(m_workbookPart, m_stringsPart), false);
        m_contentTypes.SetOverride(m_stringsPart, content_type::kSharedStrings);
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
        std::string id = rel->id;
        m_workbookRels.Remove(id);
    }
    m_calcChainPart.clear();
}

void Workbook::StageWorkbookPart() {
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
            size_t position = local.as_uint();
            if (position < m_sheets.size()) title = QuotedSheetName(m_sheets[position]->name) + L"!" + title;
        }
        titles.push_back(std::move(title));
    }
    return titles;
}

void Workbook::EnsureSelectedTab() {
    // The active tab must be a selected one, or the application opens with no sheet selected.
    pugi::xml_node view = ChildNamed(ChildNamed(Root(), "bookViews"), "workbookView");
    size_t active = view ? view.attribute("activeTab").as_uint() : 0;
    if (active >= m_sheets.size()) active = 0;
    for (const auto& sheet : m_sheets) {
        if (!sheet->ws) continue;
        pugi::xml_node views = ChildNamed(sheet->ws->Root(), "sheetViews");
        for (pugi::xml_node v : views.children())
            if (IsElement(v, "sheetView") && v.attribute("tabSelected").as_bool()) return;
    }
    Sheet& sheet = *m_sheets[active];
    if (!sheet.ws) return;
    pugi::xml_node views = ChildNamed(sheet.ws->Root(), "sheetViews");
    pugi::xml_node v = ChildNamed(views, "sheetView");
    if (!v) return;
    if (!v.attribute("tabSelected")) v.prepend_attribute("tabSelected");
    v.attribute("tabSelected").set_value("1");
    sheet.ws->dirty = true;
}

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
