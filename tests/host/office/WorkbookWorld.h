// What the workbook tests share: a folder per test, templates made with libxlsxwriter, the
// ExcelAutomation wrappers opened on a copy, and independent readers of the result (openpyxl
// through read_workbook.py, the zip entries through libzip).
#pragma once

#include <ExcelAutomation.h>
#include <comdef.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "support/TestFolder.h"

namespace office_test {

namespace fs = std::filesystem;

// A missing automation argument.
inline const VARIANT& Missing() { return vtMissing; }

// A folder of its own for one test, removed afterwards (permissions given back first).
using TempFolder = KrTestFolder;

// The styled template: sheet "BOM" (title merged over A1:H1 in bold on a fill, header row 3 with
// borders, the list area A5:H30 with thin borders, C2 formatted yyyy-mm-dd, D2 0.00, H31 the sum of
// H5:H30, column widths, an image at J2, a comment on B2, the print area A1:H30, the local name
// ListArea and a hyperlink on A3) and sheet "Notes" (A1 text, A2 =BOM!A1, the local name Remark),
// plus the global name Company.
void MakeTemplate(const std::string& native);
// Adds xl/calcChain.xml listing BOM!H31 and Notes!A2, and printer settings for BOM.
void AddCalcChainAndPrinterSettings(const std::string& native);

// The parts of a workbook written by hand, as another spreadsheet program writes one: sheets
// "Cover", "BOM" and "Notes" (BOM active and first in the tab bar, BOM without a dimension), the
// workbook-level name ListArea = BOM!$A$5:$H$30, and shared strings with rich text ("Bill of
// Materials" in two runs at BOM!A1, "No" at BOM!A3, "remarks" at Notes!A1). Tests change the text
// before writing it with WriteZip.
using Parts = std::map<std::string, std::string>;
Parts HandWrittenParts();
// Writes the parts as a zip file (deflated), in the order of their names.
void WriteZip(const std::string& native, const Parts& parts);
// Replaces the one occurrence of `from` in text (a test's change to a hand-written part).
void ReplaceOnce(std::string& text, const std::string& from, const std::string& to);

// Every entry of a zip file, uncompressed, by name.
std::map<std::string, std::string> ZipEntries(const std::string& native);
// Stored (compressed) size and CRC of every entry.
std::map<std::string, std::pair<uint64_t, uint32_t>> ZipStored(const std::string& native);

// openpyxl's reading of a workbook (read_workbook.py); a failed read fails the test.
nlohmann::json ReadBack(const std::string& native);
// Runs a command; its standard output, and the exit status in *status.
std::string RunCommand(const std::string& command, int* status = nullptr);
// Runs /usr/bin/python3 with arguments (quoted by the caller) as on a machine that has nothing
// beyond python3 and openpyxl (no PIL).
std::string RunPython(const std::string& arguments, int* status = nullptr);

// The application with one workbook open on a copy of a template, through the wrappers.
class OpenBook {
public:
    explicit OpenBook(const std::wstring& path, int kind = 0);
    ~OpenBook();
    KrExcelApplication& App() { return *m_app; }
    KrExcelWorkbook& Book() { return *m_book; }
    KrExcelWorksheets& Sheets() { return *m_sheets; }
    // A new wrapper of the sheet at a position from 1, or of the sheet with that name.
    std::unique_ptr<KrExcelWorksheet> Sheet(long position);
    std::unique_ptr<KrExcelWorksheet> Sheet(const wchar_t* name);
    void SaveAndClose();

private:
    std::unique_ptr<KrExcelApplication> m_app;
    std::unique_ptr<KrExcelWorkbooks> m_books;
    std::unique_ptr<KrExcelWorkbook> m_book;
    std::unique_ptr<KrExcelWorksheets> m_sheets;
};

// Writes a value into one cell as the module's writer does (GetRange, SetItem(1, 1)).
void WriteCell(KrExcelWorksheet& sheet, const wchar_t* address, const VARIANT& value);
// Copies a sheet to the place before another one (Before as VT_DISPATCH, After omitted).
void CopyBefore(KrExcelWorksheet& sheet, KrExcelWorksheet& before);
// The HRESULT and message of what a call threw, deleting the exception; S_OK when nothing was thrown.
template <class F>
std::pair<HRESULT, std::wstring> Refusal(F&& f) {
    try {
        f();
    } catch (COleDispatchException* e) {
        std::pair<HRESULT, std::wstring> result{e->m_scError, std::wstring(e->m_strDescription)};
        e->Delete();
        return result;
    }
    return {S_OK, L""};
}

std::string Utf8(const std::wstring& text);

}  // namespace office_test
