// The workbook report from end to end: templates made by libxlsxwriter, the report written through
// the output driver, the result read back with openpyxl (and with LibreOffice where it is installed).
#include <ObjectModelAccess.h>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <sys/stat.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "BomWorld.h"
#include "host/testing/Office.h"
#include "support/Shell.h"

namespace {

using nlohmann::json;

std::string Shell(const std::string& command, int* status = nullptr) {
    return KrShellOutput(command, status);
}

// A template workbook: the sheets named, the report sheet (the first of kReportSheets found) with a
// title in A1, a header in row 4 and the text "mark" in E5, inside the list area but in no column.
void MakeWorkbook(const std::string& path, const std::vector<std::string>& sheets) {
    lxw_workbook* wb = workbook_new(path.c_str());
    ASSERT_NE(wb, nullptr);
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    for (const auto& name : sheets) {
        lxw_worksheet* ws = workbook_add_worksheet(wb, name.c_str());
        if (name == "Notes") {
            worksheet_write_string(ws, 0, 0, "notes", nullptr);
            continue;
        }
        worksheet_write_string(ws, 0, 0, "Bill of materials", bold);
        worksheet_write_string(ws, 3, 0, "No.", bold);
        worksheet_write_string(ws, 3, 1, "Name", bold);
        worksheet_write_string(ws, 3, 2, "Qty", bold);
        worksheet_write_string(ws, 4, 4, "mark", nullptr);
        worksheet_set_column(ws, 1, 1, 24, nullptr);
    }
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
}

std::string Definition(const std::string& list, const std::string& options = {},
                       const std::string& cells = {}, bool merge = true) {
    return std::string("<report-template merge='") + (merge ? "yes" : "no") + "'>" + options + cells +
           "<cell location='B2' class='Item' property='Name'/>" + list + "</report-template>";
}

const char* kColumns =
    "<column name='No.' index='A'/><column name='Name' index='B' property='Name'/>"
    "<column name='Qty' index='C' role='Child' property='AssemblyQuantity'/>";

std::string List(const std::string& location, const std::string& columns = kColumns) {
    return "<list location='" + location + "'>" + columns + "</list>";
}

std::string Option(const std::string& name, const std::string& value) {
    return "<option name='" + name + "' value='" + value + "'/>";
}

class BomXlsTest : public BomWorld {
protected:
    void Template(const std::string& name, const std::string& definition,
                  const std::vector<std::string>& sheets = {"BOM", "Notes"}) {
        const std::string folder = m_folder.PathOf("data/template/reports/xls/");
        ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
        if (!sheets.empty()) MakeWorkbook(folder + name + ".xlsx", sheets);
        FILE* f = fopen((folder + name + ".report.xml").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fputs(definition.c_str(), f);
        fclose(f);
    }
    // A product "Bike" with parts P01, P02, ... (quantity 2 each), their IdentityNo their names.
    kr::store::Id Product(int parts) {
        const auto p = Make(L"Product", L"Bike");
        Identity(p, L"BK-1");
        for (int i = 1; i <= parts; ++i) {
            wchar_t name[16];
            swprintf(name, 16, L"P%02d", i);
            const auto part = Make(L"Part", name);
            Identity(part, name);
            Link(p, part, 2.0);
        }
        return p;
    }
    void Identity(kr::store::Id id, const std::wstring& value) {
        CComVariant v(value.c_str());
        ASSERT_EQ(COtlObjectRef(Object(id)).SetPropertyValue(L"IdentityNo", v), S_OK);
    }
    std::wstring Out() const { return m_folder.Windows() + L"\\out\\bom.xlsx"; }
    std::string OutNative() const { return m_folder.PathOf("out/bom.xlsx"); }
    HRESULT Report(kr::store::Id root, const std::string& name, int kind = 0, bool byLevel = false) {
        m_engine = Engine(root, std::wstring(name.begin(), name.end()));
        const CString file((name + ".xlsx").c_str()), out(Out().c_str());
        return byLevel ? m_export.OutReportByLevel(nullptr, m_engine, kind, file, out, 0)
                       : m_export.OutReport(nullptr, m_engine, kind, file, out, 0);
    }
    json ReadBack() {
        int status = 0;
        const std::string text =
            Shell("PYTHONPATH='" + std::string(KR_SOURCE_DIR) +
                      "/tests/host/office/without_pil' /usr/bin/python3 '" + KR_SOURCE_DIR +
                      "/tests/host/office/read_workbook.py' '" + OutNative() + "'",
                  &status);
        EXPECT_EQ(status, 0) << text;
        return status == 0 ? json::parse(text) : json::object();
    }
    static std::vector<std::string> SheetNames(const json& book) {
        std::vector<std::string> names;
        for (const auto& s : book["sheets"]) names.push_back(s["name"]);
        return names;
    }
    // The value of a cell as text ("" when empty; numbers without a fraction as integers).
    static std::string Cell(const json& book, size_t sheet, const std::string& cell) {
        const auto& cells = book["sheets"][sheet]["cells"];
        if (!cells.contains(cell)) return "";
        const auto& v = cells[cell]["value"];
        if (v.is_string()) return v;
        if (v.is_number_float() && v.get<double>() == static_cast<long long>(v.get<double>()))
            return std::to_string(static_cast<long long>(v.get<double>()));
        return v.dump();
    }
    // Column B of rows from..to on a sheet, joined by "|".
    static std::string Names(const json& book, size_t sheet, int from, int to) {
        std::string s;
        for (int r = from; r <= to; ++r)
            s += (r > from ? "|" : "") + Cell(book, sheet, "B" + std::to_string(r));
        return s;
    }
    CComPtr<IKrCslReportEngine> m_engine;
};

TEST_F(BomXlsTest, ListRowsWithAndWithoutMergingAndTheTemplateCells) {
    for (bool merge : {true, false}) {
        SCOPED_TRACE(merge ? "merge" : "no merge");
        auto p = Product(2);
        // A third use of P01 under an assembly: one row when merged, its own row otherwise.
        auto a = Make(L"Part", L"Asm");
        Link(p, a, 1.0);
        auto again = Make(L"Part", L"P01");
        Identity(again, L"P01");
        Link(a, again, 5.0);
        Template("Bom", Definition(List("A5:D30", std::string(kColumns) +
                                                      "<column name='Total' index='D' role='Child'/>"),
                                   "", "", merge) +
                            "");
        WriteConfig("Script/Report/Bom/SameResultMerge.txt",
                    "function SameResultMerge(item) { return item.property('Name'); }");
        ASSERT_EQ(Report(p, "Bom"), S_OK);
        const json book = ReadBack();
        EXPECT_EQ(SheetNames(book), (std::vector<std::string>{"BOM", "Notes"}));
        EXPECT_EQ(Cell(book, 0, "A1"), "Bill of materials");  // the template's own cells stay
        EXPECT_EQ(Cell(book, 0, "B2"), "Bike");
        if (merge) {
            EXPECT_EQ(Names(book, 0, 5, 9), "Bike|P01|P02|Asm|");
            EXPECT_EQ(Cell(book, 0, "A8"), "4");
        } else {
            EXPECT_EQ(Names(book, 0, 5, 9), "Bike|P01|P02|Asm|P01");
            EXPECT_EQ(Cell(book, 0, "C9"), "5");
            EXPECT_EQ(Cell(book, 0, "D9"), "---");  // the total went with the first P01 row
        }
        EXPECT_NE(book["sheets"][0]["cells"]["C6"]["type"], "str");  // numbers stay numbers
        EXPECT_EQ(Cell(book, 0, "E5"), "mark");
    }
}

TEST_F(BomXlsTest, OverflowAtTheLastRowAndOnePastItInBothCopyModes) {
    // The area A5:D7 takes three rows; the root and its parts make the rows.
    struct Case {
        int parts;
        const char* copy;
        std::vector<std::string> sheets;
    } cases[] = {
        {2, "Yes", {"BOM", "Notes"}},
        {3, "Yes", {"BOM", "BOM_1", "Notes"}},
        {2, "No", {"BOM", "Notes"}},
        {3, "No", {"BOM", "BOM_1", "Notes"}},
        {6, "No", {"BOM", "BOM_1", "BOM_2", "Notes"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.parts) + " parts, copy " + c.copy);
        auto p = Product(c.parts);
        Template("Bom", Definition(List("A5:D7"), Option("CopyTemplateSheet", c.copy) +
                                                      Option("SequePageLoation", "F1") +
                                                      Option("TotalPageLoation", "G1")));
        ASSERT_EQ(Report(p, "Bom"), S_OK);
        const json book = ReadBack();
        ASSERT_EQ(SheetNames(book), c.sheets);
        const size_t pages = c.sheets.size() - 1;
        // The root and the parts, three to a page, each page with its own rows only.
        std::vector<std::string> items{"Bike"};
        for (int i = 1; i <= c.parts; ++i) items.push_back((i < 10 ? "P0" : "P") + std::to_string(i));
        for (size_t s = 0; s < pages; ++s) {
            SCOPED_TRACE("page " + std::to_string(s + 1));
            // Every page: the template as it was, its cells, its rows, its number.
            EXPECT_EQ(Cell(book, s, "A1"), "Bill of materials");
            EXPECT_EQ(Cell(book, s, "B2"), "Bike");
            EXPECT_EQ(Cell(book, s, "E5"), "mark");
            EXPECT_EQ(Cell(book, s, "F1"), "Page:" + std::to_string(s + 1));
            EXPECT_EQ(Cell(book, s, "G1"), "Total Pages:" + std::to_string(c.sheets.size()));
            std::string want;
            for (size_t r = 0; r < 3; ++r) {
                if (r) want += "|";
                if (s * 3 + r < items.size()) want += items[s * 3 + r];
            }
            EXPECT_EQ(Names(book, s, 5, 7), want);
            EXPECT_EQ(Cell(book, s, "B8"), "");
        }
        // Sheets of the template that hold no rows are numbered too.
        EXPECT_EQ(Cell(book, pages, "F1"), "Page:" + std::to_string(pages + 1));
    }
}

TEST_F(BomXlsTest, NumberedColumnsCountOverTheWholeColumnText) {
    auto p = Product(1);
    Template("Bom", Definition(List("AA5:AD9",
                                    "<column name='No.' index='0'/><column name='Name' index='1' "
                                    "property='Name'/><column name='Id' index='27' property='IdentityNo'/>"
                                    "<column name='none' index='' property='Name'/>")));
    ASSERT_EQ(Report(p, "Bom"), S_OK);
    const json book = ReadBack();
    EXPECT_EQ(Cell(book, 0, "AA6"), "2");
    EXPECT_EQ(Cell(book, 0, "AB6"), "P01");
    EXPECT_EQ(Cell(book, 0, "BB6"), "P01");
    // The template's five cells, B2 and two rows of three: the column without an index is left out.
    EXPECT_EQ(book["sheets"][0]["cells"].size(), 12u) << book["sheets"][0]["cells"].dump();
}

// Columns given as capital letters, in small letters or with a dollar sign all land in their own
// column of the row; a value that reads as no text leaves the template's content of its cell.
TEST_F(BomXlsTest, ColumnsInEveryFormOfLettersLandInTheirCells) {
    auto p = Product(2);
    Template("Bom",
             Definition(List("A5:F9",
                             "<column name='No.' index='A'/><column name='Name' index='B' property='Name'/>"
                             "<column name='Id' index='c' property='IdentityNo'/>"
                             "<column name='Again' index='$D' property='Name'/>"
                             "<column name='Nothing' index='E' property='NoSuchProperty'/>"
                             "<column name='Qty' index='F' role='Child' property='AssemblyQuantity'/>")));
    ASSERT_EQ(Report(p, "Bom"), S_OK);
    const json book = ReadBack();
    struct Want {
        const char* cell;
        const char* value;
    } wants[] = {{"A5", "1"}, {"B5", "Bike"}, {"C5", "BK-1"}, {"D5", "Bike"}, {"E5", "mark"}, {"F5", ""},
                 {"A6", "2"}, {"B6", "P01"},  {"C6", "P01"},  {"D6", "P01"},  {"E6", ""},     {"F6", "2"},
                 {"A7", "3"}, {"B7", "P02"},  {"C7", "P02"},  {"D7", "P02"},  {"F7", "2"},    {"A8", ""}};
    for (const Want& w : wants) EXPECT_EQ(Cell(book, 0, w.cell), w.value) << w.cell;
}

TEST_F(BomXlsTest, SpaceRowsGoBeforeARowAndANegativeAnswerIsNone) {
    struct Case {
        const char* answer;
        std::vector<std::string> rows;  // column B of rows 5 to 13
    } cases[] = {
        {"prev ? 2 : 0", {"Bike", "", "", "P01", "", "", "P02", "", ""}},
        {"prev ? -3 : 0", {"Bike", "P01", "P02", "", "", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        auto p = Product(2);
        Template("Bom", Definition(List("A5:D30")));
        WriteConfig("Script/Report/SpaceRow.txt",
                    std::string("function SpaceRow(prev, item, engine) { return ") + c.answer + "; }");
        ASSERT_EQ(Report(p, "Bom"), S_OK);
        const json book = ReadBack();
        for (int r = 5; r <= 13; ++r)
            EXPECT_EQ(Cell(book, 0, "B" + std::to_string(r)), c.rows[r - 5]) << "row " << r;
        EXPECT_EQ(Cell(book, 0, "A4"), "No.");  // nothing above the list area
    }
}

TEST_F(BomXlsTest, AnAnswerThatPushesARowPastTheAreaStartsTheNextPageWithoutBlankRows) {
    auto p = Product(2);
    Template("Bom", Definition(List("A5:D8")));
    WriteConfig("Script/Report/SpaceRow.txt",
                "function SpaceRow(prev, item, engine) { return prev ? 2 : 0; }");
    ASSERT_EQ(Report(p, "Bom"), S_OK);
    const json book = ReadBack();
    ASSERT_EQ(SheetNames(book), (std::vector<std::string>{"BOM", "BOM_1", "Notes"}));
    EXPECT_EQ(Names(book, 0, 5, 8), "Bike|||P01");
    EXPECT_EQ(Names(book, 1, 5, 6), "P02|");
}

TEST_F(BomXlsTest, HyperlinksFromTheFlagAndFromScripts) {
    auto p = Product(2);
    Template("Bom", Definition(List("A5:D30",
                                    "<column name='No.' index='A'/>"
                                    "<column name='Name' index='B' property='Name' hyperlink='yes'/>"
                                    "<column name='Id' index='C' property='IdentityNo'/>"),
                               "", "<cell location='C2' class='Item' property='IdentityNo'/>"));
    // A list script for parts' IdentityNo; the same name under SelObj serves the cell.
    WriteConfig("Script/Report/Bom/ListObj/Part_Hplink_IdentityNo.txt",
                "function HyperLink(item) { var n = item.property('Name'); return n == 'P02' ? '' : "
                "'https://parts.example/' + n; }");
    WriteConfig("Script/Report/Bom/SelObj/Product_Hplink_IdentityNo.txt",
                "function HyperLink(obj) { return 'https://products.example/bike'; }");
    ASSERT_EQ(Report(p, "Bom"), S_OK);
    const json book = ReadBack();
    const auto& links = book["sheets"][0]["hyperlinks"];
    ASSERT_TRUE(links.contains("B6")) << links.dump();
    const std::string target = links["B6"]["target"];
    EXPECT_EQ(target.rfind("krclient://object/", 0), 0u) << target;
    EXPECT_NE(target.find("class=Part"), std::string::npos) << target;
    EXPECT_EQ(Cell(book, 0, "B6"), "P01");  // the value shows, linked
    EXPECT_EQ(links["C6"]["target"], "https://parts.example/P01");
    EXPECT_FALSE(links.contains("C7"));  // an empty answer is no link
    EXPECT_FALSE(links.contains("C5"));  // the product has no list script
    EXPECT_EQ(links["C2"]["target"], "https://products.example/bike");
    EXPECT_EQ(Cell(book, 0, "C2"), "BK-1");
}

// The list's and the cells' script folders are looked at each for itself: with only the cells'
// folder there, the list has no links and the cell has its own.
TEST_F(BomXlsTest, OnlyTheCellsScriptFolderGivesOnlyTheCellALink) {
    auto p = Product(1);
    Template(
        "Bom",
        Definition(List("A5:D30",
                        "<column name='No.' index='A'/><column name='Id' index='C' property='IdentityNo'/>"),
                   "", "<cell location='C2' class='Item' property='IdentityNo'/>"));
    WriteConfig("Script/Report/Bom/SelObj/Product_Hplink_IdentityNo.txt",
                "function HyperLink(obj) { return 'https://products.example/bike'; }");
    ASSERT_EQ(Report(p, "Bom"), S_OK);
    const json book = ReadBack();
    const auto& links = book["sheets"][0]["hyperlinks"];
    EXPECT_EQ(links["C2"]["target"], "https://products.example/bike") << links.dump();
    EXPECT_FALSE(links.contains("C5"));
    EXPECT_FALSE(links.contains("C6"));
    EXPECT_EQ(Cell(book, 0, "C6"), "P01");
}

TEST_F(BomXlsTest, SheetNamesWithClashesAndFromTheScript) {
    // The template sheet chosen by name (letter case ignored) behind another sheet already named BOM_1.
    auto p = Product(4);
    Template("Bom", Definition(List("A5:D6"), Option("TemplateSheet", "bom")), {"BOM_1", "Bom", "Notes"});
    ASSERT_EQ(Report(p, "Bom"), S_OK);
    json book = ReadBack();
    // Positions 2, 3, 4 give Bom_1 (borne by the first sheet: Bom_11), Bom_2, Bom_3.
    EXPECT_EQ(SheetNames(book), (std::vector<std::string>{"BOM_1", "Bom_11", "Bom_2", "Bom_3", "Notes"}));
    EXPECT_EQ(Cell(book, 1, "B5"), "Bike");

    p = Product(4);
    Template("Bom", Definition(List("A5:D6")));
    WriteConfig("Script/Report/Bom/SheetName.txt",
                "function SheetName(sheet, name, pos) { return pos == 2 ? '' : 'Part/List'; }");
    ASSERT_EQ(Report(p, "Bom"), S_OK);
    book = ReadBack();
    // Cleaned of the separator, then numbered by the writer; an empty answer keeps the copy's name.
    EXPECT_EQ(SheetNames(book), (std::vector<std::string>{"PartList", "BOM (3)", "PartList(1)", "Notes"}));
}

TEST_F(BomXlsTest, TheLevelReportHasSheetsPerAssemblyNamedAfterTheirObjects) {
    auto p = Product(0);
    auto a = Make(L"Part", L"Frame"), b = Make(L"Part", L"Wheel"), x = Make(L"Part", L"Bolt");
    Identity(a, L"bk-1");  // the product's number in another letter case
    Identity(b, L"WH");
    Identity(x, L"BT");
    Link(p, a, 1.0);
    Link(p, b, 2.0);
    Link(a, x, 4.0);
    for (int i = 0; i < 3; ++i) {
        auto n = Make(L"Part", L"N" + std::to_wstring(i));
        Identity(n, L"N" + std::to_wstring(i));
        Link(b, n, 1.0);
    }
    Template("Bom", Definition(List("A5:D6"), Option("SequePageLoation", "F1")));
    ASSERT_EQ(Report(p, "Bom", 0, true), S_OK);
    json book = ReadBack();
    // The product, Frame and Wheel (two pages); Bolt has no next items; the template sheet is gone.
    EXPECT_EQ(SheetNames(book), (std::vector<std::string>{"BK-1", "bk-1_1", "WH", "WH_1", "Notes"}));
    EXPECT_EQ(Names(book, 0, 5, 6), "Frame|Wheel");
    EXPECT_EQ(Cell(book, 0, "B2"), "Bike");
    EXPECT_EQ(Names(book, 1, 5, 6), "Bolt|");
    EXPECT_EQ(Cell(book, 1, "B2"), "Frame");
    EXPECT_EQ(Names(book, 2, 5, 6), "N0|N1");
    EXPECT_EQ(Names(book, 3, 5, 6), "N2|");
    EXPECT_EQ(Cell(book, 3, "B2"), "Wheel");
    EXPECT_EQ(Cell(book, 3, "A5"), "3");  // the row number runs on within the level
    EXPECT_EQ(Cell(book, 3, "F1"), "Page:4");

    // The script names the sheets; a product without assemblies keeps the template sheet alone.
    p = Product(0);
    Template("Bom", Definition(List("A5:D6")), {"BOM"});
    ASSERT_EQ(Report(p, "Bom", 0, true), S_OK);
    book = ReadBack();
    EXPECT_EQ(SheetNames(book), (std::vector<std::string>{"BOM"}));

    p = Product(1);
    Template("Bom", Definition(List("A5:D6")));
    WriteConfig("Script/Report/Bom/LevelSheetName.txt",
                "function LevelSheetName(sheet, name, obj) { return obj ? name + '-' + sheet.Index : ''; }");
    ASSERT_EQ(Report(p, "Bom", 0, true), S_OK);
    book = ReadBack();
    EXPECT_EQ(SheetNames(book), (std::vector<std::string>{"Bom-1", "Notes"}));

    // The template's sort script orders the next items (here against the names).
    p = Product(3);
    WriteConfig("Script/Report/Bom/SortResultItem.txt",
                "function SortResultItem(second, first) { var a = first.property('Name'), b = "
                "second.property('Name'); return a < b ? 1 : (a > b ? -1 : 0); }");
    ASSERT_EQ(Report(p, "Bom", 0, true), S_OK);
    book = ReadBack();
    EXPECT_EQ(Names(book, 0, 5, 6), "P03|P02");
    EXPECT_EQ(Names(book, 1, 5, 6), "P01|");
}

TEST_F(BomXlsTest, TheFileCodesAndAReadOnlyTemplate) {
    auto p = Product(1);
    // A definition without its workbook.
    Template("Missing", Definition(List("A5:D30")), {});
    EXPECT_EQ(Report(p, "Missing"), E_PLM_TEMPLATE_MISSING);

    Template("Bom", Definition(List("A5:D30")));
    ASSERT_EQ(std::system(("mkdir -p '" + m_folder.PathOf("out") + "'").c_str()), 0);
    // An output that another program holds open stays as it was.
    {
        FILE* f = fopen(OutNative().c_str(), "wb");
        fputs("old", f);
        fclose(f);
        HANDLE h = CreateFileW(Out().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        EXPECT_EQ(Report(p, "Bom"), E_PLM_OUTPUT_LOCKED);
        CloseHandle(h);
        EXPECT_EQ(m_folder.Read("out/bom.xlsx"), "old");
    }
    // A read-only output that nobody holds is replaced, from a read-only template, by a writable file.
    ASSERT_EQ(chmod(OutNative().c_str(), 0444), 0);
    ASSERT_EQ(chmod(m_folder.PathOf("data/template/reports/xls/Bom.xlsx").c_str(), 0444), 0);
    ASSERT_EQ(Report(p, "Bom"), S_OK);
    struct stat st {};
    ASSERT_EQ(stat(OutNative().c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IWUSR);
    EXPECT_EQ(Cell(ReadBack(), 0, "B6"), "P01");
    // A folder that cannot be made: a file stands in its place.
    FILE* f = fopen(m_folder.PathOf("blocker").c_str(), "wb");
    fclose(f);
    m_engine = Engine(p, L"Bom");
    EXPECT_EQ(m_export.OutReport(nullptr, m_engine, 0, CString(L"Bom.xlsx"),
                                 CString((m_folder.Windows() + L"\\blocker\\bom.xlsx").c_str()), 0),
              E_PLM_TEMPLATE_COPY);
    // A template name that would leave the template folder is no template.
    m_engine = Engine(p, L"Bom");
    EXPECT_EQ(
        m_export.OutReport(nullptr, m_engine, 0, CString(L"..\\xls\\Bom.xlsx"), CString(Out().c_str()), 0),
        E_PLM_TEMPLATE_MISSING);
}

TEST_F(BomXlsTest, AFailedRunLeavesTheUnfilledCopyAndReleasesIt) {
    auto p = Product(2);
    struct Case {
        const char* why;
        std::string definition;
        const char* spaceRow;
        HRESULT hr;
    } cases[] = {
        {"a list area without rows", Definition(List("A:D")), nullptr,
         HRESULT_FROM_WIN32(ERROR_INVALID_DATA)},
        {"a space-row script that fails", Definition(List("A5:D30")),
         "function SpaceRow(prev, item, engine) { if (prev) throw new Error('no'); return 0; }",
         DISP_E_EXCEPTION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Template("Bom", c.definition);
        if (c.spaceRow) WriteConfig("Script/Report/SpaceRow.txt", c.spaceRow);
        EXPECT_EQ(Report(p, "Bom"), c.hr);
        const json book = ReadBack();
        EXPECT_EQ(SheetNames(book), (std::vector<std::string>{"BOM", "Notes"}));
        EXPECT_EQ(Cell(book, 0, "B5"), "");
        // Nobody holds the file any more: it can be replaced at once.
        EXPECT_TRUE(DeleteFileW(Out().c_str()));
    }
    // Without a spreadsheet program the copy stays unfilled too.
    Template("Bom", Definition(List("A5:D30")));
    WriteConfig("Script/Report/SpaceRow.txt", "function SpaceRow() { return 0; }");
    {
        KrScopedNoSpreadsheet none;
        EXPECT_EQ(Report(p, "Bom"), E_PLM_SPREADSHEET_UNAVAILABLE);
    }
    EXPECT_EQ(Cell(ReadBack(), 0, "B5"), "");
}

TEST_F(BomXlsTest, TheWpsKindNeedsWpsAndTheLevelReportEitherProgram) {
    auto p = Product(1);
    Template("Bom", Definition(List("A5:D30")));
    KrScopedNoSpreadsheet noWps(KrSpreadsheet::Wps);
    EXPECT_EQ(Report(p, "Bom", 2), E_PLM_SPREADSHEET_UNAVAILABLE);
    EXPECT_EQ(Report(p, "Bom", 0), S_OK);
    // The level report takes whichever program there is, whatever the kind.
    EXPECT_EQ(Report(p, "Bom", 2, true), S_OK);
    EXPECT_EQ(SheetNames(ReadBack()), (std::vector<std::string>{"BK-1", "Notes"}));
}

TEST_F(BomXlsTest, LibreOfficeOpensTheResult) {
    int status = 0;
    const std::string office = Shell("command -v soffice || command -v libreoffice", &status);
    if (status != 0 || office.empty()) GTEST_SKIP() << "LibreOffice is not installed";
    auto p = Product(4);
    Template("Bom", Definition(List("A5:D7")));
    ASSERT_EQ(Report(p, "Bom"), S_OK);
    const std::string outDir = m_folder.PathOf("lo");
    const std::string bin = office.substr(0, office.find('\n'));
    const std::string log = Shell("HOME='" + m_folder.PathOf("home") + "' '" + bin +
                                      "' --headless --norestore --convert-to csv --outdir '" + outDir +
                                      "' '" + OutNative() + "' 2>&1",
                                  &status);
    ASSERT_EQ(status, 0) << log;
    const std::string csv = m_folder.Read("lo/bom.csv");
    EXPECT_NE(csv.find("P01"), std::string::npos) << csv;
    EXPECT_NE(csv.find("Bike"), std::string::npos) << csv;
}

}  // namespace
