#include "WorkbookWorld.h"

#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <random>

#include "host/win/PathLayer.h"
#include "host/win/Utf.h"

namespace office_test {

namespace {

std::string Script(const char* name) { return std::string(KR_SOURCE_DIR) + "/tests/host/office/" + name; }

std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

}  // namespace

std::string Utf8(const std::wstring& text) { return KrToUtf8(text); }

void MakeTemplate(const std::string& native) {
    std::string image = native + ".png";
    RunCommand("/usr/bin/python3 -c \"from PIL import Image; Image.new('RGB', (8, 8), 'red').save('" + image +
               "')\" 2>&1");

    lxw_workbook* wb = workbook_new(native.c_str());
    lxw_worksheet* bom = workbook_add_worksheet(wb, "BOM");
    lxw_worksheet* notes = workbook_add_worksheet(wb, "Notes");

    lxw_format* title = workbook_add_format(wb);
    format_set_bold(title);
    format_set_bg_color(title, 0xFFFF00);
    lxw_format* header = workbook_add_format(wb);
    format_set_bold(header);
    format_set_border(header, LXW_BORDER_MEDIUM);
    lxw_format* cell = workbook_add_format(wb);
    format_set_border(cell, LXW_BORDER_THIN);
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd");
    lxw_format* real = workbook_add_format(wb);
    format_set_num_format(real, "0.00");

    worksheet_set_column(bom, 0, 0, 8, nullptr);
    worksheet_set_column(bom, 1, 1, 30, nullptr);
    worksheet_set_column(bom, 2, 7, 12, nullptr);
    worksheet_merge_range(bom, 0, 0, 0, 7, "Bill of Materials", title);
    worksheet_write_blank(bom, 1, 2, date);
    worksheet_write_blank(bom, 1, 3, real);
    const char* headers[] = {"No", "Name", "Code", "Qty", "Unit", "Weight", "Date", "Total"};
    for (int c = 0; c < 8; ++c) worksheet_write_string(bom, 2, static_cast<lxw_col_t>(c), headers[c], header);
    for (int r = 4; r < 30; ++r)
        for (int c = 0; c < 8; ++c)
            worksheet_write_blank(bom, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), cell);
    worksheet_write_formula(bom, 30, 7, "=SUM(H5:H30)", nullptr);
    worksheet_insert_image(bom, 1, 9, image.c_str());
    worksheet_write_comment(bom, 1, 1, "Fill in the product");
    worksheet_print_area(bom, 0, 0, 29, 7);
    worksheet_set_landscape(bom);
    worksheet_write_url(bom, 3, 0, "https://example.com/parts", nullptr);

    worksheet_write_string(notes, 0, 0, "notes", nullptr);
    worksheet_write_formula(notes, 1, 0, "=BOM!A1", nullptr);
    worksheet_write_string(notes, 0, 2, "Part", nullptr);
    worksheet_write_string(notes, 0, 3, "Note", nullptr);
    worksheet_add_table(notes, 0, 2, 2, 3, nullptr);

    workbook_define_name(wb, "BOM!ListArea", "=BOM!$A$5:$H$30");
    workbook_define_name(wb, "Notes!Remark", "=Notes!$A$1");
    workbook_define_name(wb, "Company", "=\"ACME\"");
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    std::remove(image.c_str());
}

void AddCalcChainAndPrinterSettings(const std::string& native) {
    int status = 0;
    std::string out = RunCommand(
        "/usr/bin/python3 " + Quoted(Script("enrich_template.py")) + " " + Quoted(native) + " 2>&1", &status);
    ASSERT_EQ(status, 0) << out;
}

std::map<std::string, std::string> ZipEntries(const std::string& native) {
    std::map<std::string, std::string> entries;
    int error = 0;
    zip_t* z = zip_open(native.c_str(), ZIP_RDONLY, &error);
    if (!z) {
        ADD_FAILURE() << "not a zip file: " << native;
        return entries;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
        std::string data(static_cast<size_t>(st.size), '\0');
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        if (f) {
            zip_fread(f, data.data(), data.size());
            zip_fclose(f);
        }
        entries[st.name] = std::move(data);
    }
    zip_discard(z);
    return entries;
}

std::map<std::string, std::pair<uint64_t, uint32_t>> ZipStored(const std::string& native) {
    std::map<std::string, std::pair<uint64_t, uint32_t>> stored;
    int error = 0;
    zip_t* z = zip_open(native.c_str(), ZIP_RDONLY, &error);
    if (!z) return stored;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
        stored[st.name] = {st.comp_size, st.crc};
    }
    zip_discard(z);
    return stored;
}

std::string RunCommand(const std::string& command, int* status) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        if (status) *status = -1;
        return out;
    }
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    int rc = pclose(pipe);
    if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

nlohmann::json ReadBack(const std::string& native) {
    int status = 0;
    std::string errors = native + ".err";
    std::string out = RunCommand("/usr/bin/python3 " + Quoted(Script("read_workbook.py")) + " " +
                                     Quoted(native) + " 2>" + Quoted(errors),
                                 &status);
    std::ifstream err(errors);
    std::string reason((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    std::remove(errors.c_str());
    if (status != 0) {
        ADD_FAILURE() << "openpyxl cannot read " << native << ": " << reason;
        return nlohmann::json::object();
    }
    return nlohmann::json::parse(out);
}

OpenBook::OpenBook(const std::wstring& path, int kind) {
    m_app = std::make_unique<KrExcelApplication>(kind);
    if (!m_app->IsRunning()) throw std::runtime_error("no spreadsheet application");
    m_app->SetDisplayAlerts(FALSE);
    m_app->SetVisible(FALSE);
    m_books.reset(m_app->GetWorkbooks());
    const VARIANT& m = Missing();
    m_book.reset(m_books->OpenFile(path.c_str(), m, m, m, m, m, m, m, m, m, m, m, m, m));
    m_sheets.reset(m_book->GetWorksheets());
}

OpenBook::~OpenBook() {
    m_sheets.reset();
    m_book.reset();
    m_books.reset();
    if (m_app && m_app->IsRunning()) m_app->Quit();
}

std::unique_ptr<KrExcelWorksheet> OpenBook::Sheet(long position) {
    _variant_t index(static_cast<int>(position));
    return std::unique_ptr<KrExcelWorksheet>(m_sheets->GetItem(index));
}

std::unique_ptr<KrExcelWorksheet> OpenBook::Sheet(const wchar_t* name) {
    _variant_t index(name);
    return std::unique_ptr<KrExcelWorksheet>(m_sheets->GetItem(index));
}

void OpenBook::SaveAndClose() {
    m_book->Save();
    _variant_t save(true);
    m_book->Close(save, Missing(), Missing());
}

void WriteCell(KrExcelWorksheet& sheet, const wchar_t* address, const VARIANT& value) {
    _variant_t cell(address);
    std::unique_ptr<KrExcelRange> range(sheet.GetRange(cell, Missing()));
    _variant_t one(static_cast<short>(1));
    range->SetItem(one, one, value);
}

void CopyBefore(KrExcelWorksheet& sheet, KrExcelWorksheet& before) {
    VARIANT target;
    VariantInit(&target);
    target.vt = VT_DISPATCH;
    target.pdispVal = before.GetDispatch();
    sheet.Copy(target, Missing());
}

}  // namespace office_test
