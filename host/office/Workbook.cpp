/*
 * Opens a workbook package, rejects what cannot be edited faithfully, and builds the sheet list
 * that the lookups at the end search. Open screens the path and the leading bytes; Load then reads
 * the content types, the relationships, the workbook part and the shared strings, and LoadSheets
 * parses the worksheets last. The order matters: sheets find their parts through m_workbookRels,
 * and the string check needs both the table and the parsed cells. The style sheet waits until
 * StylesPart is first called. Lookups use two numberings, one over worksheets alone and one over
 * the whole sheet list.
 */
#include "host/office/Workbook.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/office/OfficeError.h"
#include "host/office/PartName.h"
#include "host/office/SheetNames.h"
#include "host/office/XmlText.h"
#include "host/win/kernel/PathLayer.h"
#include "host/win/kernel/Utf.h"

namespace kr::office {

namespace {

constexpr unsigned char kOle2Signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// The first bytes of a file, to tell a zip package from a legacy binary workbook.
std::string Signature(const std::string& native) {
    // A file shorter than eight bytes gives a shorter string and one that cannot be opened gives
    // an empty one, so callers must test the size before comparing.
    std::string bytes(8, '\0');
    FILE* f = std::fopen(native.c_str(), "rb");
    if (!f) return {};
    size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    bytes.resize(n);
    return bytes;
}

// The attribute of a node whose local name is `local` and that carries a namespace prefix (r:id).
pugi::xml_attribute PrefixedAttribute(const pugi::xml_node& node, std::string_view local) {
    // A <sheet> element names its relationship as r:id, but a file may bind another prefix to that
    // namespace. Requiring a colon and comparing the local name accepts any prefix and passes over
    // a plain "id".
    for (pugi::xml_attribute a : node.attributes()) {
        std::string_view name = a.name();
        if (name.find(':') != std::string_view::npos && LocalName(a.name()) == local) return a;
    }
    return {};
}

}  // namespace

// m_hold is built from the member m_path because winPath has been moved from by then; this relies
// on m_path being declared before m_hold.
Workbook::Workbook(std::wstring winPath, std::string native, bool readOnly)
    : m_path(std::move(winPath)), m_native(std::move(native)), m_readOnly(readOnly), m_hold(m_path) {}

Workbook::~Workbook() = default;

std::unique_ptr<Workbook> Workbook::Open(const std::wstring& winPath, bool readOnly) {
    KrResolvedPath resolved = KrResolve(winPath);
    // When the failed resolution carries no error code, ERROR_INVALID_NAME is used:
    // HRESULT_FROM_WIN32(0) would be S_OK, a failure reported as success.
    if (!resolved)
        throw OfficeError(HRESULT_FROM_WIN32(resolved.error ? resolved.error : ERROR_INVALID_NAME),
                          L"'" + winPath + L"' is not a valid file name.");
    struct stat st {};
    if (::stat(resolved.native.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        throw OfficeError(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
                          L"The workbook '" + winPath +
                              L"' cannot be found. Check the spelling of the file name "
                              L"and that the file has not been moved or deleted.");
    std::string signature = Signature(resolved.native);
    // The size test comes first because memcmp reads all eight bytes. This check precedes the zip
    // check so that the user is told how to convert the file, not just that it is no workbook.
    if (signature.size() == 8 && std::memcmp(signature.data(), kOle2Signature, 8) == 0)
        throw OfficeError(
            HRESULT_FROM_WIN32(ERROR_BAD_FORMAT),
            L"The workbook '" + winPath +
                L"' is a legacy binary workbook (.xls) or another binary Office file. Only Office Open "
                L"XML workbooks can be used: open it in the spreadsheet program and save it as an "
                L"Excel Workbook (.xlsx), then use the converted file.");
    // Zip records begin with "PK" and a four-byte signature. A file that could not be read has an
    // empty signature and is turned away here too.
    if (signature.size() < 4 || signature.compare(0, 2, "PK") != 0) ThrowNotWorkbook(winPath);

    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<Workbook> book(new Workbook(winPath, resolved.native, readOnly));
    book->m_package = std::make_unique<ZipPackage>(book->m_native, winPath);
    book->Load();
    // The hold is taken only once loading has succeeded; an exception from Load destroys the
    // half-built workbook before anything was acquired.
    book->m_hold.Acquire();
    return book;
}

std::wstring Workbook::FileName() const {
    // Either separator counts, and the last one wins: "C:\a/b.xlsx" gives "b.xlsx". A path without
    // separators is returned whole.
    size_t slash = m_path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? m_path : m_path.substr(slash + 1);
}

void Workbook::Load() {
    ZipPackage& package = *m_package;
    // Without the package's own parts and a workbook part it is some other kind of file.
    if (!package.Has(kContentTypesPart) || !package.Has("_rels/.rels")) ThrowNotWorkbook(m_path);
    if (!m_contentTypes.Parse(package.Read(kContentTypesPart)))
        ThrowDamaged(m_path, L"[Content_Types].xml is unreadable");
    Rels packageRels;
    if (!packageRels.Parse(package.Read("_rels/.rels"))) ThrowDamaged(m_path, L"_rels/.rels is unreadable");
    // The package relationships say where the workbook part is; its usual place is tried only when
    // they name none. The target resolves against the package root, hence the empty base.
    const Relationship* office = packageRels.FirstOfKind("officeDocument");
    std::string workbookPart = office ? ResolveTarget("", office->target) : "xl/workbook.xml";
    auto stored = package.Find(workbookPart);
    if (!stored) ThrowNotWorkbook(m_path);
    m_workbookPart = *stored;
    if (!ParsePart(m_workbook, package.Read(m_workbookPart)))
        ThrowDamaged(m_path, L"the workbook part is unreadable");
    if (!IsElement(Root(), "workbook")) ThrowNotWorkbook(m_path);

    // Sheets name their parts by relationship id alone, so without this part none of them could be
    // found.
    std::string relsPart = RelsPartOf(m_workbookPart);
    if (!package.Has(relsPart) || !m_workbookRels.Parse(package.Read(relsPart)))
        ThrowDamaged(m_path, L"the workbook's relationships are missing or unreadable");

    if (pugi::xml_node pr = ChildNamed(Root(), "workbookPr")) m_date1904 = pr.attribute("date1904").as_bool();

    // One strings part: the first relationship whose part is there, else the first one's target
    // (made on save). Further strings relationships are dropped, so that every reader of the saved
    // file finds the same table the engine wrote.
    std::vector<Relationship> strings;
    // These are copies, not pointers into m_workbookRels, because the removals below change that
    // list while kept is still in use.
    for (const Relationship& rel : m_workbookRels.All())
        if (!rel.external && RelKind(rel.type) == "sharedStrings") strings.push_back(rel);
    if (!strings.empty()) {
        const Relationship* kept = &strings.front();
        for (const Relationship& rel : strings) {
            if (package.Find(ResolveTarget(m_workbookPart, rel.target))) {
                kept = &rel;
                break;
            }
        }
        std::string part = ResolveTarget(m_workbookPart, kept->target);
        if (auto name = package.Find(part)) {
            m_stringsPart = *name;
            if (!m_strings.Load(package.Read(m_stringsPart)))
                ThrowDamaged(m_path, L"the shared strings are unreadable");
        } else {
            // Nothing is loaded into m_strings here; the name is remembered so that the part can
            // be created under the target the relationship already has.
            m_stringsPart = part;
            m_stringsToCreate = true;
        }
        for (const Relationship& rel : strings)
            if (rel.id != kept->id) m_workbookRels.Remove(rel.id);
    }
    // A missing style sheet or calculation chain is no error: the part name stays empty, and
    // StylesPart tests for that.
    if (const Relationship* rel = m_workbookRels.FirstOfKind("styles")) {
        std::string part = ResolveTarget(m_workbookPart, rel->target);
        if (auto name = package.Find(part)) m_stylesPart = *name;
    }
    if (const Relationship* rel = m_workbookRels.FirstOfKind("calcChain")) {
        std::string part = ResolveTarget(m_workbookPart, rel->target);
        if (auto name = package.Find(part)) m_calcChainPart = *name;
    }
    LoadSheets();
}

void Workbook::LoadSheets() {
    pugi::xml_node sheets = ChildNamed(Root(), "sheets");
    if (!sheets) ThrowDamaged(m_path, L"the workbook lists no sheets");
    for (pugi::xml_node node : sheets.children()) {
        if (!IsElement(node, "sheet")) continue;
        auto sheet = std::make_unique<Sheet>();
        sheet->name = KrFromUtf8(node.attribute("name").value());
        sheet->sheetId = node.attribute("sheetId").as_uint();
        pugi::xml_attribute id = PrefixedAttribute(node, "id");
        // The first sheet with a prefixed id decides the prefix, kept with its colon: "r:id" gives
        // "r:".
        if (m_rPrefix.empty() && id) {
            std::string_view name = id.name();
            m_rPrefix = std::string(name.substr(0, name.find(':') + 1));
        }
        sheet->relId = id.value();
        std::string_view state = node.attribute("state").value();
        // Any state other than "visible" or none at all, such as "hidden" or "veryHidden", counts
        // as not visible.
        sheet->visible = state.empty() || state == "visible";
        // A bare pointer into m_workbook: it is valid only while that document keeps the element.
        sheet->node = node.internal_object();
        const Relationship* rel = m_workbookRels.Find(sheet->relId);
        if (!rel) ThrowDamaged(m_path, L"the sheet '" + sheet->name + L"' has no part");
        // Other kinds of sheet stay in m_sheets with a null ws, so that positions in the list
        // still match the file's own, such as activeTab. Code that touches cells must test ws
        // first.
        sheet->worksheet = RelKind(rel->type) == "worksheet";
        std::string part = ResolveTarget(m_workbookPart, rel->target);
        auto stored = m_package->Find(part);
        if (!stored) ThrowDamaged(m_path, L"the part of the sheet '" + sheet->name + L"' is missing");
        sheet->part = *stored;
        if (sheet->worksheet) {
            sheet->ws = std::make_unique<Worksheet>();
            std::string problem;
            if (!sheet->ws->Load(m_package->Read(sheet->part), m_raw, problem))
                ThrowDamaged(m_path, L"the sheet '" + sheet->name + L"' is unreadable" +
                                         (problem.empty() ? L"" : L": " + KrFromUtf8(problem)));
            std::string rels = RelsPartOf(sheet->part);
            if (m_package->Has(rels) && !sheet->ws->Relationships().Parse(m_package->Read(rels)))
                ThrowDamaged(m_path, L"the relationships of the sheet '" + sheet->name + L"' are unreadable");
            // The comparison runs before this sheet joins m_sheets, so the first user of a part
            // keeps it. It also runs after the relationships were read, since the repair changes
            // sheet.part, from which their part name is derived.
            bool shared = false;
            for (const auto& earlier : m_sheets)
                if (SamePartName(earlier->part, sheet->part)) shared = true;
            if (shared) RepairSharedSheetPart(*sheet);
        }
        if (sheet->worksheet) m_originalNames.push_back(sheet->name);
        // Ids need not follow sheet order: 1, 7, 3 leaves 7 here.
        m_lastSheetId = std::max(m_lastSheetId, sheet->sheetId);
        m_sheets.push_back(std::move(sheet));
    }
    if (m_rPrefix.empty()) m_rPrefix = "r:";
    if (WorksheetCount() == 0) ThrowDamaged(m_path, L"the workbook has no worksheet");
    CheckSharedStringRefs();
    pugi::xml_node view = ChildNamed(ChildNamed(Root(), "bookViews"), "workbookView");
    // Both attributes index the full list, chart sheets included. A missing one reads as 0, and
    // one past the end leaves the pointer null.
    size_t active = view.attribute("activeTab").as_uint();
    size_t first = view.attribute("firstSheet").as_uint();
    if (active < m_sheets.size()) m_activeSheet = m_sheets[active].get();
    if (first < m_sheets.size()) m_firstSheet = m_sheets[first].get();
}

void Workbook::RepairSharedSheetPart(Sheet& sheet) {
    // Two sheets whose relationships name one part would overwrite each other's edits: the later
    // one gets a part of its own, as a copy would, with the same relationships.
    std::string type = m_contentTypes.TypeOf(sheet.part);
    // The content type was looked up under the old name before this line replaces it. The
    // relationship and the override must then both carry the new name.
    sheet.part = FreePartName(sheet.part, [this](const std::string& n) { return PartTaken(n); });
    m_workbookRels.SetTarget(sheet.relId, RelativeTarget(m_workbookPart, sheet.part));
    m_contentTypes.SetOverride(sheet.part, type.empty() ? content_type::kWorksheet : type);
    // No stored part has the new name yet, so the sheet and its relationships are marked as
    // changed even though no cell was edited.
    sheet.ws->dirty = true;
    sheet.ws->relsDirty = true;
}

void Workbook::CheckSharedStringRefs() const {
    // A cell that refers to a string the table does not have would show whatever text the engine
    // adds at that place: such a package is refused rather than saved wrong.
    uint32_t count = m_strings.Count();
    // References count from 0: with three strings, 2 is the last valid one and 3 is refused.
    for (const auto& sheet : m_sheets) {
        if (!sheet->ws) continue;
        for (const Row& row : sheet->ws->Data().Rows())
            for (const Cell& cell : row.cells)
                if (cell.kind == CellKind::Shared && cell.ref >= count)
                    ThrowDamaged(m_path, L"the cell " + CellRefW({row.r, cell.col}) + L" of the sheet '" +
                                             sheet->name + L"' refers to a text the workbook does not have");
    }
}

Styles& Workbook::StylesPart() {
    // Parsed on first use, so a workbook whose styles are never asked for skips the work. With no
    // styles part the unloaded object is returned.
    if (!m_styles.Loaded() && !m_stylesPart.empty()) m_styles.Load(m_package->Read(m_stylesPart));
    return m_styles;
}

size_t Workbook::WorksheetCount() const {
    size_t n = 0;
    for (const auto& sheet : m_sheets)
        if (sheet->worksheet) ++n;
    return n;
}

Sheet* Workbook::WorksheetAt(size_t index) {
    // index counts down over worksheets only: for Sheet1, Chart1, Sheet2, index 1 passes Sheet1,
    // skips the chart and returns Sheet2. Past the end the result is null.
    for (const auto& sheet : m_sheets) {
        if (!sheet->worksheet) continue;
        if (index-- == 0) return sheet.get();
    }
    return nullptr;
}

Sheet* Workbook::WorksheetNamed(std::wstring_view name) {
    for (const auto& sheet : m_sheets)
        if (sheet->worksheet && SameSheetName(sheet->name, name)) return sheet.get();
    return nullptr;
}

size_t Workbook::WorksheetIndex(const Sheet& target) const {
    // Counts the worksheets ahead of target. A chart sheet therefore gets the index of the next
    // worksheet, and a sheet not in the list gets the worksheet count.
    size_t n = 0;
    for (const auto& sheet : m_sheets) {
        if (sheet.get() == &target) return n;
        if (sheet->worksheet) ++n;
    }
    return n;
}

size_t Workbook::PositionOf(const Sheet& target) const {
    // Sheets are compared by address, not by name; the list size means not found.
    for (size_t i = 0; i < m_sheets.size(); ++i)
        if (m_sheets[i].get() == &target) return i;
    return m_sheets.size();
}

bool Workbook::NameTaken(std::wstring_view name, const Sheet* except) const {
    // Chart sheets count here, unlike in WorksheetNamed, because tab names are unique across all
    // kinds of sheet. Passing a sheet as except leaves its own name out of the search.
    for (const auto& sheet : m_sheets)
        if (sheet.get() != except && SameSheetName(sheet->name, name)) return true;
    return false;
}

pugi::xml_node Workbook::DefinedNamesNode(bool create) {
    // With create false the result may be a null node, so a caller can look without changing the
    // document.
    pugi::xml_node names = ChildNamed(Root(), "definedNames");
    if (names || !create) return names;
    return ChildInOrder(Root(), "definedNames", kWorkbookOrder);
}

}  // namespace kr::office
