// Cell values through the ExcelAutomation wrappers, read back by openpyxl and from the package.
#include <pugixml.hpp>
#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <set>

#include "WorkbookWorld.h"

using namespace office_test;
using nlohmann::json;

namespace {

// Works on out.xlsx and leaves template.xlsx as generated, so that styles, shared strings and
// stored parts can be compared before and after.
class WorkbookValuesTest : public ::testing::Test {
protected:
    void SetUp() override {
        MakeTemplate(folder.Native("template.xlsx"));
        fs::copy_file(folder.Native("template.xlsx"), folder.Native("out.xlsx"));
    }
    std::string Out() const { return folder.Native("out.xlsx"); }
    std::wstring OutW() const { return folder.Windows("out.xlsx"); }

    TempFolder folder;
};

// A date is a count of days with the time as the fraction: 45366 is 15 March 2024, and 45366.25 is
// six o'clock that morning.
_variant_t Date(double serial) { return _variant_t(serial, VT_DATE); }

// CY is a whole number of ten-thousandths, so 12.3456 becomes 123456. Rounding is needed because
// the product may come out just below the whole number, and a plain cast would then lose the last
// digit.
_variant_t Currency(double value) {
    CY cy;
    cy.int64 = std::llround(value * 10000);
    return _variant_t(cy);
}

}  // namespace

TEST_F(WorkbookValuesTest, ValuesKeepTheirTypes) {
    struct Case {
        const wchar_t* cell;
        _variant_t value;
        const char* type;  // as openpyxl reads it
        json expected;     // null: not compared
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The values sit in cells of the template's bordered area and share one save. In B9, _x0041_
    // has the form the file format uses for an escaped character, so unless the writer escapes it,
    // a reader would turn it into the letter A. 4000000000 does not fit a signed 32-bit integer,
    // and NaN has no number form in the file, so it comes back as the error text.
    const Case cases[] = {
        {L"B5", _variant_t(L"Bolt M8"), "str", "Bolt M8"},
        {L"B6", _variant_t(L"  blanks kept  "), "str", "  blanks kept  "},
        {L"B7", _variant_t(L"two\nlines"), "str", "two\nlines"},
        {L"B8", _variant_t(L"<&\"'>"), "str", "<&\"'>"},
        {L"B9", _variant_t(L"_x0041_ stays literal"), "str", "_x0041_ stays literal"},
        {L"B10", _variant_t(L"\x01control"), "str", nullptr},  // the package stays readable
        {L"B11", _variant_t(L"零件 \U0001F527"), "str", "零件 \U0001F527"},
        {L"A5", _variant_t(42), "int", 42},
        {L"A6", _variant_t(static_cast<short>(-7)), "int", -7},
        {L"A7", _variant_t(4000000000u), "int", 4000000000LL},
        {L"A8", _variant_t(2.5), "float", 2.5},
        {L"A9", _variant_t(1e-7), "float", 1e-7},
        {L"A10", Currency(12.3456), "float", 12.3456},
        {L"A11", _variant_t(true), "bool", true},
        {L"A12", _variant_t(false), "bool", false},
        {L"G5", Date(45366.0), "datetime", "2024-03-15T00:00:00"},
        {L"G6", Date(45366.5729166667), "datetime", "2024-03-15T13:45:00"},
        {L"A13", _variant_t(nan), "str", "#NUM!"},
    };
    {
        OpenBook book(OutW());
        auto bom = book.Sheet(1);
        for (const Case& c : cases) WriteCell(*bom, c.cell, c.value);
        book.SaveAndClose();
    }
    json sheet = ReadBack(Out())["sheets"][0];
    for (const Case& c : cases) {
        std::string cell = Utf8(c.cell);
        const json& got = sheet["cells"][cell];
        EXPECT_EQ(got["type"], c.type) << cell << ": " << got.dump();
        if (!c.expected.is_null()) {
            EXPECT_EQ(got["value"], c.expected) << cell;
        }
    }
    // A date is stored as a plain number, so only the cell's format makes a reader take it for a
    // date.
    EXPECT_TRUE(sheet["cells"]["G5"]["is_date"]);
    EXPECT_TRUE(sheet["cells"]["G6"]["is_date"]);
    EXPECT_EQ(sheet["cells"]["A5"]["border"], "thin") << "written cells keep the template's format";
}

TEST_F(WorkbookValuesTest, DatesGetADateFormatOnlyWhereTheCellHasNone) {
    {
        OpenBook book(OutW());
        auto bom = book.Sheet(1);
        WriteCell(*bom, L"C2", Date(45366.0));     // formatted yyyy-mm-dd in the template
        WriteCell(*bom, L"D2", Date(45366.0));     // formatted 0.00
        WriteCell(*bom, L"G7", Date(45366.0));     // thin border, General
        WriteCell(*bom, L"K40", Date(45366.25));   // no format at all, with a time
        WriteCell(*bom, L"L40", Date(45366.0));    // another cell without a format: the same new format
        WriteCell(*bom, L"D3", _variant_t(3.25));  // a header cell: its format stays
        book.SaveAndClose();
    }
    json cells = ReadBack(Out())["sheets"][0]["cells"];
    EXPECT_EQ(cells["C2"]["format"], "yyyy-mm-dd");
    // 0.00 is a number format and not a date format, so the written date replaces it, while C2
    // above already has a date format and keeps it.
    EXPECT_EQ(cells["D2"]["format"], "mm-dd-yy");
    EXPECT_EQ(cells["G7"]["format"], "mm-dd-yy");
    EXPECT_EQ(cells["G7"]["border"], "thin") << "the new date format keeps the rest of the cell's format";
    // The fraction .25 in the value selects the format that also shows the time; L40 holds a whole
    // day and gets the date alone.
    EXPECT_EQ(cells["K40"]["format"], "m/d/yy h:mm");
    EXPECT_EQ(cells["K40"]["value"], "2024-03-15T06:00:00");
    EXPECT_EQ(cells["L40"]["format"], "mm-dd-yy");
    EXPECT_TRUE(cells["D3"]["bold"]);
    for (const char* cell : {"C2", "D2", "G7", "K40", "L40"}) {
        EXPECT_TRUE(cells[cell]["is_date"]) << cell;
    }
    // One new format per original format, not one per cell.
    pugi::xml_document styles;
    std::string original = ZipEntries(folder.Native("template.xlsx"))["xl/styles.xml"];
    std::string written = ZipEntries(Out())["xl/styles.xml"];
    styles.load_string(original.c_str());
    // The count must be taken before the second load_string, which replaces the document's
    // content.
    size_t before = styles.child("styleSheet").child("cellXfs").attribute("count").as_uint();
    styles.load_string(written.c_str());
    size_t after = styles.child("styleSheet").child("cellXfs").attribute("count").as_uint();
    // C2 needs no new format. D2, G7, K40 and L40 each start from a different format or need a
    // different one, which makes four.
    EXPECT_EQ(after, before + 4) << "0.00, General with a border, and no format with and without a time";
}

TEST_F(WorkbookValuesTest, ClearingAValueKeepsTheCellsFormat) {
    {
        OpenBook book(OutW());
        auto bom = book.Sheet(1);
        // An empty variant clears the value. The cell then no longer shows among the cells with
        // values, but its style is still listed.
        WriteCell(*bom, L"B3", _variant_t());   // the header "Name"
        WriteCell(*bom, L"Z99", _variant_t());  // nothing there: nothing made
        WriteCell(*bom, L"B5", _variant_t(L"x"));
        // An empty string counts as clearing too, so B5 ends without a value and not with an empty
        // text.
        WriteCell(*bom, L"B5", _variant_t(L""));  // written and emptied again
        book.SaveAndClose();
    }
    json sheet = ReadBack(Out())["sheets"][0];
    EXPECT_FALSE(sheet["cells"].contains("B3"));
    EXPECT_TRUE(sheet["styles"]["B3"]["bold"]);
    EXPECT_FALSE(sheet["cells"].contains("B5"));
    EXPECT_EQ(sheet["styles"]["B5"]["border"], "thin");
    EXPECT_FALSE(sheet["styles"].contains("Z99"));
}

// A cell made by a write takes its row's format where the row has one, else its column's; the
// cells of a row written left to right, and one written to the left of them afterwards.
TEST_F(WorkbookValuesTest, NewCellsTakeTheFormatOfTheirRowElseOfTheirColumn) {
    // This test needs formats on a whole row and a whole column, which the shared template lacks,
    // so it makes a workbook of its own.
    const std::string styled = folder.Native("styled.xlsx");
    {
        lxw_workbook* wb = workbook_new(styled.c_str());
        lxw_worksheet* ws = workbook_add_worksheet(wb, "BOM");
        lxw_format* bold = workbook_add_format(wb);
        format_set_bold(bold);
        lxw_format* boxed = workbook_add_format(wb);
        format_set_border(boxed, LXW_BORDER_THIN);
        // The library counts rows and columns from 0: column 3 is D, row 2 is row 3, and (6, 7) is
        // H7.
        worksheet_set_column(ws, 3, 3, 10, boxed);           // column D
        worksheet_set_row(ws, 2, 15, bold);                  // row 3
        worksheet_write_string(ws, 6, 7, "there", nullptr);  // H7
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    }
    {
        OpenBook book(folder.Windows("styled.xlsx"));
        auto bom = book.Sheet(1);
        // The order is chosen on purpose. A3 goes in to the left of cells that already exist, C7
        // between B7 and D7, and J7 beyond the existing H7. D3 lies where the bold row crosses the
        // boxed column, and row 9 has no format of its own.
        for (const wchar_t* cell : {L"B3", L"D3", L"F3", L"A3", L"B7", L"D7", L"F7", L"C7", L"J7", L"D9"})
            WriteCell(*bom, cell, _variant_t(L"v"));
        book.SaveAndClose();
    }
    const json cells = ReadBack(styled)["sheets"][0]["cells"];
    struct Case {
        const char* cell;
        bool bold;
        const char* border;
    };
    // D3 is bold without a border, so the row's format replaces the column's and the two are not
    // mixed. D7 and D9 have only the column to go by.
    const Case cases[] = {{"A3", true, nullptr}, {"B3", true, nullptr},  {"D3", true, nullptr},
                          {"F3", true, nullptr}, {"B7", false, nullptr}, {"C7", false, nullptr},
                          {"D7", false, "thin"}, {"F7", false, nullptr}, {"J7", false, nullptr},
                          {"D9", false, "thin"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(cells.contains(c.cell)) << c.cell;
        EXPECT_EQ(cells[c.cell]["bold"], c.bold) << c.cell;
        // A null border in the table becomes a JSON null, which is what a cell without a border
        // reads back as.
        EXPECT_EQ(cells[c.cell]["border"], c.border ? json(c.border) : json()) << c.cell;
    }
    EXPECT_EQ(cells["H7"]["value"], "there");
}

// Rows go in ascending order and the cells of a row in column order, whatever order they were
// written in; the package's XML is read here, as the format demands it and not every reader checks.
TEST_F(WorkbookValuesTest, RowsAndCellsAreStoredInTheOrderTheFormatRequires) {
    // The position in this list is also the value written: Z100 gets 1, H31 gets 7 and A1000 gets
    // 9.
    const wchar_t* order[] = {L"Z100", L"A100", L"C50", L"B50", L"A200", L"AA50", L"H31", L"B2", L"A1000"};
    {
        OpenBook book(OutW());
        auto bom = book.Sheet(1);
        int n = 0;
        for (const wchar_t* cell : order) WriteCell(*bom, cell, _variant_t(++n));
        book.SaveAndClose();
    }
    pugi::xml_document doc;
    std::string xml = ZipEntries(Out())["xl/worksheets/sheet1.xml"];
    ASSERT_TRUE(doc.load_string(xml.c_str()));
    unsigned lastRow = 0;
    std::vector<std::string> refs;
    for (pugi::xml_node row : doc.child("worksheet").child("sheetData").children("row")) {
        unsigned r = row.attribute("r").as_uint();
        // Strictly greater, so a row stored twice fails as well as one out of order.
        EXPECT_GT(r, lastRow);
        lastRow = r;
        std::string lastCol;
        for (pugi::xml_node c : row.children("c")) {
            std::string ref = c.attribute("r").value();
            std::string col = ref.substr(0, ref.find_first_of("0123456789"));
            // Column letters are compared by length first, because as plain text "AA" sorts before
            // "Z" although column AA comes after Z.
            EXPECT_TRUE(lastCol.empty() || col.size() > lastCol.size() ||
                        (col.size() == lastCol.size() && col > lastCol))
                << ref << " after " << lastCol;
            EXPECT_EQ(ref.substr(col.size()), std::to_string(r));
            lastCol = col;
            refs.push_back(ref);
        }
    }
    for (const wchar_t* cell : order) EXPECT_NE(std::find(refs.begin(), refs.end(), Utf8(cell)), refs.end());
    // The dimension must grow to the farthest column and the farthest row, which come from
    // different cells: AA from AA50 and 1000 from A1000.
    EXPECT_STREQ(doc.child("worksheet").child("dimension").attribute("ref").value(), "A1:AA1000");
    json cells = ReadBack(Out())["sheets"][0]["cells"];
    EXPECT_EQ(cells["Z100"]["value"], 1);
    EXPECT_EQ(cells["A1000"]["value"], 9);
    // In the template H31 holds the sum formula, which the written 7 replaces.
    EXPECT_EQ(cells["H31"]["value"], 7) << "a formula cell that is written holds the value";
}

// Whatever the engine does not change stays as it was stored, compressed bytes included.
TEST_F(WorkbookValuesTest, UntouchedPartsStayByteForByte) {
    {
        OpenBook book(OutW());
        auto bom = book.Sheet(1);
        WriteCell(*bom, L"B5", _variant_t(L"Bolt M8"));
        WriteCell(*bom, L"D5", _variant_t(12));
        book.SaveAndClose();
    }
    auto before = ZipEntries(folder.Native("template.xlsx"));
    auto after = ZipEntries(Out());
    auto storedBefore = ZipStored(folder.Native("template.xlsx"));
    auto storedAfter = ZipStored(Out());
    // The written sheet and the strings; the template already asks for recalculation on opening, so
    // workbook.xml stays too.
    const std::set<std::string> changed = {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml"};
    for (const auto& [name, data] : before) {
        ASSERT_EQ(after.count(name), 1u) << name;
        if (changed.count(name)) {
            EXPECT_NE(after[name], data) << name;
            continue;
        }
        EXPECT_EQ(after[name], data) << name << " changed";
        // Equal content alone would also pass for a part that was unpacked and compressed anew.
        // The compressed size and the checksum are compared as well to tell the two apart.
        EXPECT_EQ(storedAfter[name], storedBefore[name]) << name << " was not copied as stored";
    }
    // Each part from before was found above, so equal counts mean that none was added either.
    EXPECT_EQ(after.size(), before.size());
}

TEST_F(WorkbookValuesTest, TheCalculationChainGoesWhenACellItListsChanges) {
    struct Case {
        const wchar_t* cell;
        bool chainKept;
    };
    // B5 is a blank cell that the chain does not list, so the chain stays. H31 holds the formula,
    // and writing a value there makes the chain outdated.
    for (const Case& c : {Case{L"B5", true}, Case{L"H31", false}}) {
        SCOPED_TRACE(Utf8(c.cell));
        std::string out = folder.Native("calc.xlsx");
        // Both rounds use the same file name, so the second must overwrite the first and start
        // again from the template.
        fs::copy_file(folder.Native("template.xlsx"), out, fs::copy_options::overwrite_existing);
        AddCalcChainAndPrinterSettings(out);
        {
            OpenBook book(folder.Windows("calc.xlsx"));
            WriteCell(*book.Sheet(1), c.cell, _variant_t(5));
            book.SaveAndClose();
        }
        auto entries = ZipEntries(out);
        EXPECT_EQ(entries.count("xl/calcChain.xml"), c.chainKept ? 1u : 0u);
        // The part and its mentions must go together: a content type or a relationship left for a
        // missing part would make the package inconsistent.
        EXPECT_EQ(entries["[Content_Types].xml"].find("calcChain") != std::string::npos, c.chainKept);
        EXPECT_EQ(entries["xl/_rels/workbook.xml.rels"].find("calcChain") != std::string::npos, c.chainKept);
        EXPECT_EQ(entries.count("xl/printerSettings/printerSettings1.bin"), 1u);
        json book = ReadBack(out);
        EXPECT_EQ(book["sheets"][0]["cells"][Utf8(c.cell)]["value"], 5);
    }
}

TEST_F(WorkbookValuesTest, ACopiedSheetHasPrinterSettingsOfItsOwn) {
    AddCalcChainAndPrinterSettings(Out());
    {
        OpenBook book(OutW());
        auto bom = book.Sheet(1);
        CopyBefore(*bom, *bom);
        book.SaveAndClose();
    }
    auto entries = ZipEntries(Out());
    ASSERT_EQ(entries.count("xl/printerSettings/printerSettings2.bin"), 1u);
    EXPECT_EQ(entries["xl/printerSettings/printerSettings2.bin"],
              entries["xl/printerSettings/printerSettings1.bin"]);
    // The template's sheets are parts 1 and 2, so the copy is sheet3.xml, and its relationships
    // must name the new settings part and not the original's.
    EXPECT_NE(entries["xl/worksheets/_rels/sheet3.xml.rels"].find("printerSettings2.bin"), std::string::npos);
    EXPECT_EQ(ReadBack(Out())["sheets"].size(), 3u);
}

// The same workbook as another program reads it, where LibreOffice is installed.
TEST_F(WorkbookValuesTest, LibreOfficeReadsTheSameValues) {
    int status = 0;
    RunCommand("command -v soffice >/dev/null 2>&1", &status);
    if (status != 0)
        GTEST_SKIP() << "LibreOffice (soffice) is not installed here; the conversion check is skipped.";
    {
        OpenBook book(OutW());
        auto bom = book.Sheet(1);
        WriteCell(*bom, L"B5", _variant_t(L"Bolt M8"));
        WriteCell(*bom, L"D5", _variant_t(12));
        WriteCell(*bom, L"H5", _variant_t(2.5));
        book.SaveAndClose();
    }
    // The command changes into the folder first so that out.csv is written there, beside the
    // workbook.
    RunCommand(
        "cd '" + folder.Path().string() + "' && soffice --headless --convert-to csv out.xlsx >/dev/null 2>&1",
        &status);
    ASSERT_EQ(status, 0);
    std::ifstream csv(folder.Native("out.csv"));
    std::string text((std::istreambuf_iterator<char>(csv)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Bill of Materials"), std::string::npos);
    // This is row 5 from A to H: A is empty, B the text, C empty, D 12, E to G empty and H 2.5.
    EXPECT_NE(text.find(",Bolt M8,,12,,,,2.5"), std::string::npos) << text;
}

// A sheet of some thousand rows (its XML made and deflated in pieces on several threads) reads
// back cell for cell, the rows written after the others in their places.
TEST_F(WorkbookValuesTest, ALargeSheetReadsBackCellForCell) {
    // Rows 32 to 3000 lie below the template's last used row, 31, so no value of the template gets
    // into the comparison.
    constexpr int kRows = 3000;
    // The remainder makes texts repeat after 700 rows, which lets the count at the end show
    // whether a repeated text is stored once.
    auto text = [](int r, int c) { return L"Part " + std::to_wstring(r % 700) + L"-" + std::to_wstring(c); };
    {
        OpenBook book(OutW());
        auto bom = book.Sheet(1);
        auto write = [&](int r) {
            for (int c = 1; c <= 6; ++c) {
                const std::wstring cell = std::wstring(1, static_cast<wchar_t>(L'A' + c - 1)) + std::to_wstring(r);
                if (c % 2)
                    WriteCell(*bom, cell.c_str(), _variant_t(r * 10 + c));
                else
                    WriteCell(*bom, cell.c_str(), _variant_t(text(r, c).c_str()));
            }
        };
        // Most rows go in ascending, each after the last. Rows 39 down to 32 follow in descending
        // order, so each of them has to be placed in front of rows that already exist.
        for (int r = 40; r <= kRows; ++r) write(r);
        for (int r = 39; r >= 32; --r) write(r);
        book.SaveAndClose();
    }
    json cells = ReadBack(Out())["sheets"][0]["cells"];
    int compared = 0;
    for (int r = 32; r <= kRows; ++r) {
        for (int c = 1; c <= 6; ++c) {
            const std::string cell = std::string(1, static_cast<char>('A' + c - 1)) + std::to_string(r);
            const json& got = cells[cell];
            if (c % 2)
                EXPECT_EQ(got["value"], r * 10 + c) << cell;
            else
                EXPECT_EQ(got["value"], Utf8(text(r, c))) << cell;
            ++compared;
        }
    }
    // Guards the loops above: (3000 - 31) * 6 = 17814 cells must have been compared.
    EXPECT_EQ(compared, (kRows - 31) * 6);
    // Each text is kept once: 700 parts in three columns.
    auto entries = [](const std::string& xml) {
        size_t n = 0;
        for (size_t at = xml.find("<si>"); at != std::string::npos; at = xml.find("<si>", at + 1)) ++n;
        return n;
    };
    // The template's own strings are subtracted, leaving those this test added. Texts go only into
    // columns 2, 4 and 6, and all 700 remainders occur, which gives 2100.
    EXPECT_EQ(entries(ZipEntries(Out())["xl/sharedStrings.xml"]) -
                  entries(ZipEntries(folder.Native("template.xlsx"))["xl/sharedStrings.xml"]),
              700u * 3);
}
