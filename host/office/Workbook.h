// The workbook engine: one open Office Open XML workbook (a .xlsx package, whatever its file is
// called). It copies, renames and deletes sheets, writes typed values and hyperlinks, and saves;
// every part it does not change is kept as it was stored. Failures throw OfficeError.
#pragma once

#include <oleauto.h>
#include <pugixml.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/office/CellRef.h"
#include "host/office/ContentTypes.h"
#include "host/office/FileHold.h"
#include "host/office/Rels.h"
#include "host/office/SharedStrings.h"
#include "host/office/StringPool.h"
#include "host/office/Styles.h"
#include "host/office/Worksheet.h"
#include "host/office/ZipPackage.h"

namespace kr::office {

// One entry of the workbook's sheet list.
struct Sheet {
    std::wstring name;
    uint32_t sheetId = 0;
    std::string relId;
    std::string part;        // "xl/worksheets/sheet1.xml"
    bool worksheet = false;  // chart sheets and the like are listed but not edited
    bool visible = true;
    pugi::xml_node_struct* node = nullptr;  // its <sheet> element
    std::unique_ptr<Worksheet> ws;          // for worksheets
};

class Workbook {
public:
    // Opens the workbook at a Windows path; readOnly refuses Save.
    static std::unique_ptr<Workbook> Open(const std::wstring& winPath, bool readOnly);
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    const std::wstring& Path() const { return m_path; }
    const std::string& NativePath() const { return m_native; }
    std::wstring FileName() const;

    // The worksheets, in workbook order (chart sheets left out), from 0.
    size_t WorksheetCount() const;
    Sheet* WorksheetAt(size_t index);
    Sheet* WorksheetNamed(std::wstring_view name);
    size_t WorksheetIndex(const Sheet& sheet) const;

    void Rename(Sheet& sheet, std::wstring_view name);
    // Copies a worksheet to the place before `before` or after `after` (one of them is given) and
    // returns the copy.
    Sheet& Copy(Sheet& source, Sheet* before, Sheet* after);
    void Delete(Sheet& sheet);

    void SetValue(Sheet& sheet, CellPos pos, const VARIANT& value);
    void GetValue(Sheet& sheet, CellPos pos, VARIANT* value);
    // Address: an external target, or "#Sheet2!A1" for a place in the workbook; subAddress: a place.
    void AddHyperlink(Sheet& sheet, CellPos pos, std::wstring_view address, std::wstring_view subAddress,
                      std::wstring_view screenTip, std::wstring_view textToDisplay);

    void Save();
    // Saves to another file (a Windows path) and leaves the opened one as it is; the workbook
    // stays bound to the file it was opened from.
    void SaveAs(const std::wstring& winPath);
    bool ReadOnly() const { return m_readOnly; }

private:
    Workbook(std::wstring winPath, std::string native, bool readOnly);
    void Load();
    void LoadSheets();
    Styles& StylesPart();
    size_t PositionOf(const Sheet& sheet) const;
    bool NameTaken(std::wstring_view name, const Sheet* except) const;
    pugi::xml_node Root() const { return m_workbook.document_element(); }
    pugi::xml_node DefinedNamesNode(bool create);

    // Defined names: localSheetId is a position in the sheet list.
    void ShiftLocalSheetIds(size_t from, int delta);
    void CopyLocalNames(size_t sourcePosition, size_t copyPosition, std::wstring_view sourceName,
                        std::wstring_view copyName);
    void RemoveLocalNames(size_t position);
    void RenameInFormulas(std::wstring_view from, std::optional<std::wstring_view> to);
    // Whether a part name is in use, by a stored part or by a sheet not yet saved.
    bool PartTaken(const std::string& name) const;
    void RepairSharedSheetPart(Sheet& sheet);
    void CheckSharedStringRefs() const;

    // Related parts of a copied sheet (drawings, comments, printer settings, tables...).
    void CopyRelated(const std::string& fromPart, const std::string& toPart, Rels& rels, int depth = 0);
    std::string CopyPart(const std::string& part, int depth);
    void RemoveOwnedParts(const Sheet& sheet);
    std::string RenamedTable(std::string xml);

    // Saving.
    void StageParts();
    void StageSharedStrings();
    void StageCalcChain();
    void StageWorkbookPart();
    void StageAppTitles();
    void StageBookView();
    std::vector<std::wstring> NamedRangeTitles() const;
    void SetClean();

    std::wstring m_path;
    std::string m_native;
    bool m_readOnly;
    std::unique_ptr<ZipPackage> m_package;
    FileHold m_hold;

    ContentTypes m_contentTypes;
    std::string m_workbookPart;
    pugi::xml_document m_workbook;
    Rels m_workbookRels;
    std::string m_rPrefix;  // the prefix of r:id in workbook.xml
    std::vector<std::unique_ptr<Sheet>> m_sheets;
    std::vector<std::wstring> m_originalNames;  // the worksheets' names as the file has them
    uint32_t m_lastSheetId = 0;                 // the highest sheetId given out
    Sheet* m_activeSheet = nullptr;             // the sheet the workbook opens on; null: the first visible
    Sheet* m_firstSheet = nullptr;              // the first tab shown in the tab bar

    StringPool m_raw;
    SharedStrings m_strings;
    std::string m_stringsPart;
    bool m_stringsToCreate = false;  // a relationship names the strings part, the package lacks it
    Styles m_styles;
    std::string m_stylesPart;
    std::string m_calcChainPart;
    bool m_date1904 = false;

    bool m_structureChanged = false;    // sheets or defined names: workbook.xml and app.xml
    bool m_formulaCellChanged = false;  // the calculation chain no longer holds
    bool m_valuesWritten = false;
    std::string m_scratch;
};

}  // namespace kr::office
