/*
 * Provides what the workbook tests stand on: it makes input files, drives the spreadsheet
 * application through the wrappers and reads the result back by independent means. A usual test
 * makes a workbook with MakeTemplate, or from raw parts with WriteZip, changes it through an
 * OpenBook, and inspects the saved file as JSON from a Python helper or as raw zip entries. The
 * book has to be saved and closed before the reading functions can see the changes. Helpers that
 * return nothing stop at a fatal assertion, which ends only the helper itself, so a caller that
 * depends on the result must check for it.
 */
#include "WorkbookWorld.h"

#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>
#include <zip.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <random>

#include "host/win/kernel/PathLayer.h"
#include "host/win/kernel/Utf.h"

namespace office_test {

namespace {

std::string Script(const char* name) { return std::string(KR_SOURCE_DIR) + "/tests/host/office/" + name; }

// Where the helpers find a PIL that cannot be imported: they run as on a machine without it,
// whatever this one has.
std::string HelperEnvironment() {
    // The blank at the end belongs to the result: the text is put in front of a command, where the
    // shell takes it as a variable for that command alone.
    return "PYTHONPATH=" + std::string(KR_SOURCE_DIR) + "/tests/host/office/without_pil ";
}

// PNG stores its numbers with the highest byte first, whatever the machine's own order: 8 becomes
// 00 00 00 08.
void AppendBigEndian(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// The length counts the data alone, while the checksum covers the four type letters as well. For
// IEND the length is therefore 0, but there is still a checksum over its type.
void AppendPngChunk(std::string& out, const char* type, const std::string& data) {
    AppendBigEndian(out, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    AppendBigEndian(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                     static_cast<uInt>(body.size()))));
}

// A red 8 x 8 RGB picture, as a PNG file.
void WriteRedPng(const std::string& native) {
    constexpr uint32_t side = 8;
    std::string ihdr;
    AppendBigEndian(ihdr, side);
    AppendBigEndian(ihdr, side);
    // The length is given because the text contains zero bytes; without it the string would end
    // after the second byte.
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
    std::string raw;
    for (uint32_t y = 0; y < side; ++y) {
        raw += '\0';  // filter: none
        // A line is one filter byte and 8 * 3 colour bytes, so the raw picture has 8 * 25 = 200
        // bytes.
        for (uint32_t x = 0; x < side; ++x) raw += std::string("\xFF\x00\x00", 3);
    }
    // Room for the worst case; compress then sets packedSize to what it really used, and the
    // buffer is cut to that before it goes into the chunk.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                       reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size())),
              Z_OK);
    packed.resize(packedSize);
    std::string png = "\x89PNG\r\n\x1a\n";
    AppendPngChunk(png, "IHDR", ihdr);
    AppendPngChunk(png, "IDAT", packed);
    AppendPngChunk(png, "IEND", "");
    std::ofstream out(native, std::ios::binary);
    out << png;
    ASSERT_TRUE(out.good()) << "cannot write " << native;
}

// Makes one shell word of any text. Inside single quotes only the quote itself is special, so it
// is written by closing the quotes, adding an escaped quote and opening them again: it's becomes
// 'it'\''s'.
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

// Makes the template that the tests' literal expectations describe, so a change to a cell, format
// or name here has to be followed there. Rows and columns count from 0 in the library: (1, 2) is
// C2 and (30, 7) is H31.
void MakeTemplate(const std::string& native) {
    std::string image = native + ".png";
    WriteRedPng(image);
    // A failed ASSERT in WriteRedPng returns only from that function, so the failure has to be
    // asked for here.
    if (::testing::Test::HasFatalFailure()) return;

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
    // C2 and D2 are blank cells that exist only for their formats, one a date and one a plain
    // number. The tests write dates into them to see which format survives.
    worksheet_write_blank(bom, 1, 2, date);
    worksheet_write_blank(bom, 1, 3, real);
    const char* headers[] = {"No", "Name", "Code", "Qty", "Unit", "Weight", "Date", "Total"};
    for (int c = 0; c < 8; ++c) worksheet_write_string(bom, 2, static_cast<lxw_col_t>(c), headers[c], header);
    // Rows 5 to 30 are blank but stored, because a blank cell with a format is kept in the file. A
    // later write there meets an existing cell with a thin border.
    for (int r = 4; r < 30; ++r)
        for (int c = 0; c < 8; ++c)
            worksheet_write_blank(bom, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), cell);
    worksheet_write_formula(bom, 30, 7, "=SUM(H5:H30)", nullptr);
    ASSERT_EQ(worksheet_insert_image(bom, 1, 9, image.c_str()), LXW_NO_ERROR) << "the picture " << image;
    worksheet_write_comment(bom, 1, 1, "Fill in the product");
    worksheet_print_area(bom, 0, 0, 29, 7);
    worksheet_set_landscape(bom);
    worksheet_write_url(bom, 3, 0, "https://example.com/parts", nullptr);

    worksheet_write_string(notes, 0, 0, "notes", nullptr);
    worksheet_write_formula(notes, 1, 0, "=BOM!A1", nullptr);
    worksheet_write_string(notes, 0, 2, "Part", nullptr);
    worksheet_write_string(notes, 0, 3, "Note", nullptr);
    // The table covers C1:D3 on Notes and gets the library's default name, as no options are
    // given.
    worksheet_add_table(notes, 0, 2, 2, 3, nullptr);

    // The sheet's name in front makes the defined name local to that sheet; Company below has none
    // and holds for the whole workbook.
    workbook_define_name(wb, "BOM!ListArea", "=BOM!$A$5:$H$30");
    workbook_define_name(wb, "Notes!Remark", "=Notes!$A$1");
    workbook_define_name(wb, "Company", "=\"ACME\"");
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    // The picture can go only after workbook_close, since the library reads the file again when it
    // puts the package together.
    std::remove(image.c_str());
}

void AddCalcChainAndPrinterSettings(const std::string& native) {
    int status = 0;
    // Error output is joined to the normal output so that the assertion below can show why the
    // script failed.
    std::string out = RunCommand(HelperEnvironment() + "/usr/bin/python3 " +
                                     Quoted(Script("enrich_template.py")) + " " + Quoted(native) + " 2>&1",
                                 &status);
    ASSERT_EQ(status, 0) << out;
}

// Gives a small workbook as raw XML, with features MakeTemplate does not produce: the middle one
// of three sheets is active, a shared string has two formatted runs, a row is left out between two
// others, and there is no styles part. The parts depend on each other through relationship ids,
// part names and string indexes, so a change in one must be carried into the rest.
Parts HandWrittenParts() {
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const std::string type = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
    Parts parts;
    parts["[Content_Types].xml"] =
        head +
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" +
        type +
        "sheet.main+xml\"/>"
        "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"" +
        type +
        "worksheet+xml\"/>"
        "<Override PartName=\"/xl/worksheets/sheet2.xml\" ContentType=\"" +
        type +
        "worksheet+xml\"/>"
        "<Override PartName=\"/xl/worksheets/sheet3.xml\" ContentType=\"" +
        type +
        "worksheet+xml\"/>"
        "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"" +
        type +
        "sharedStrings+xml\"/>"
        "</Types>";
    parts["_rels/.rels"] =
        head +
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"" +
        rel +
        "/officeDocument\" Target=\"xl/workbook.xml\"/>"
        "</Relationships>";
    // Both firstSheet and activeTab count from 0, so 1 means BOM. This goes with sheet2.xml, the
    // only sheet marked as selected below.
    parts["xl/workbook.xml"] =
        head + "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel +
        "\">"
        "<bookViews><workbookView xWindow=\"0\" yWindow=\"0\" firstSheet=\"1\" activeTab=\"1\"/></bookViews>"
        "<sheets><sheet name=\"Cover\" sheetId=\"1\" r:id=\"rId1\"/>"
        "<sheet name=\"BOM\" sheetId=\"2\" r:id=\"rId2\"/>"
        "<sheet name=\"Notes\" sheetId=\"3\" r:id=\"rId3\"/></sheets>"
        "<definedNames><definedName name=\"ListArea\">BOM!$A$5:$H$30</definedName></definedNames>"
        "</workbook>";
    parts["xl/_rels/workbook.xml.rels"] =
        head +
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"" +
        rel +
        "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"" +
        rel +
        "/worksheet\" Target=\"worksheets/sheet2.xml\"/>"
        "<Relationship Id=\"rId3\" Type=\"" +
        rel +
        "/worksheet\" Target=\"worksheets/sheet3.xml\"/>"
        "<Relationship Id=\"rId4\" Type=\"" +
        rel +
        "/sharedStrings\" Target=\"sharedStrings.xml\"/>"
        "</Relationships>";
    auto sheet = [&](bool selected, const std::string& rows) {
        return head + "<worksheet xmlns=\"" + main + "\" xmlns:r=\"" + rel + "\"><sheetViews><sheetView " +
               (selected ? "tabSelected=\"1\" " : "") + "workbookViewId=\"0\"/></sheetViews><sheetData>" +
               rows + "</sheetData></worksheet>";
    };
    parts["xl/worksheets/sheet1.xml"] = sheet(false, "");
    // The numbers in the cells are positions in the shared strings: A1 shows string 0, "Bill of
    // Materials", and A3 string 1, "No". Row 2 is left out altogether.
    parts["xl/worksheets/sheet2.xml"] = sheet(true,
                                              "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row><row "
                                              "r=\"3\"><c r=\"A3\" t=\"s\"><v>1</v></c></row>");
    parts["xl/worksheets/sheet3.xml"] = sheet(false, "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>2</v></c></row>");
    // String 0 is split into a bold run and a plain one. The first ends in a blank, which a reader
    // may drop unless xml:space asks for it to be kept.
    parts["xl/sharedStrings.xml"] =
        head + "<sst xmlns=\"" + main +
        "\" count=\"3\" uniqueCount=\"3\">"
        "<si><r><rPr><b/></rPr><t xml:space=\"preserve\">Bill of </t></r><r><t>Materials</t></r></si>"
        "<si><t>No</t></si><si><t>remarks</t></si></sst>";
    return parts;
}

void WriteZip(const std::string& native, const Parts& parts) {
    int error = 0;
    zip_t* z = zip_open(native.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr) << "cannot write " << native;
    for (const auto& [name, bytes] : parts) {
        // The final 0 tells libzip not to free the buffer. It does not copy the bytes either, so
        // the parts must stay alive and unchanged until zip_close has written them.
        zip_source_t* source = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
        ASSERT_GE(zip_file_add(z, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0) << name;
    }
    // The file is written only here, so an error in writing shows up at this call and not while
    // the parts are added.
    ASSERT_EQ(zip_close(z), 0) << "cannot write " << native;
}

// Changes only the first occurrence. A text that is not found fails, since otherwise a test would
// go on with a part that was never altered.
void ReplaceOnce(std::string& text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << "'" << from << "' is not in the part";
    text.replace(at, from.size(), to);
}

// Unpacks the whole package into memory, keyed by part name. A file that is not a zip records a
// failure and gives an empty map.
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
    // Discarding closes the archive without writing anything back.
    zip_discard(z);
    return entries;
}

// Gives the compressed size and the checksum of each entry without unpacking it. A file that
// cannot be opened gives an empty map and, unlike in ZipEntries, records no failure.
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

// The arguments reach the shell as they are, so a caller quotes paths itself.
std::string RunPython(const std::string& arguments, int* status) {
    return RunCommand(HelperEnvironment() + "/usr/bin/python3 " + arguments, status);
}

// Runs the command in a shell and returns its normal output; error output is included only if the
// command redirects it. The status may be null, and it is -1 if the command could not be started
// or did not exit by itself, for example when a signal ended it.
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

// The script's errors go to a file of their own beside the workbook, because a warning mixed into
// the output would spoil the JSON. That file is read and removed before the status is looked at,
// so it is cleaned up on failure too, when the result is an empty object.
nlohmann::json ReadBack(const std::string& native) {
    int status = 0;
    std::string errors = native + ".err";
    std::string out =
        RunCommand(HelperEnvironment() + "/usr/bin/python3 " + Quoted(Script("read_workbook.py")) + " " +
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
    // Nothing further can work without the application, and a constructor has no result to report
    // that, so it throws; the test framework turns this into a failed test.
    if (!m_app->IsRunning()) throw std::runtime_error("no spreadsheet application");
    m_app->SetDisplayAlerts(FALSE);
    m_app->SetVisible(FALSE);
    m_books.reset(m_app->GetWorkbooks());
    const VARIANT& m = Missing();
    m_book.reset(m_books->OpenFile(path.c_str(), m, m, m, m, m, m, m, m, m, m, m, m, m));
    m_sheets.reset(m_book->GetWorksheets());
}

// The wrappers are released from the inside out, sheets, book, then the collection of books, so
// that none is still held when the application is told to quit. A test that declares its sheet
// wrappers after the OpenBook has them released even earlier.
OpenBook::~OpenBook() {
    m_sheets.reset();
    m_book.reset();
    m_books.reset();
    if (m_app && m_app->IsRunning()) m_app->Quit();
}

// Positions count from 1. The caller owns the wrapper it gets, and each call makes a new one, even
// for the same sheet.
std::unique_ptr<KrExcelWorksheet> OpenBook::Sheet(long position) {
    _variant_t index(static_cast<int>(position));
    return std::unique_ptr<KrExcelWorksheet>(m_sheets->GetItem(index));
}

std::unique_ptr<KrExcelWorksheet> OpenBook::Sheet(const wchar_t* name) {
    _variant_t index(name);
    return std::unique_ptr<KrExcelWorksheet>(m_sheets->GetItem(index));
}

// The book is closed afterwards, so neither it nor its sheets can be used again; only the
// destructor's clean-up is left.
void OpenBook::SaveAndClose() {
    m_book->Save();
    _variant_t save(true);
    m_book->Close(save, Missing(), Missing());
}

void WriteCell(KrExcelWorksheet& sheet, const wchar_t* address, const VARIANT& value) {
    _variant_t cell(address);
    std::unique_ptr<KrExcelRange> range(sheet.GetRange(cell, Missing()));
    // The item's row and column count from 1 within the range, so (1, 1) of the range B5 is B5
    // itself.
    _variant_t one(static_cast<short>(1));
    range->SetItem(one, one, value);
}

void CopyBefore(KrExcelWorksheet& sheet, KrExcelWorksheet& before) {
    // A plain VARIANT is used because it releases nothing at the end of the function: the pointer
    // is only lent for the call, and a _variant_t would release a reference that was never added
    // here.
    VARIANT target;
    VariantInit(&target);
    target.vt = VT_DISPATCH;
    target.pdispVal = before.GetDispatch();
    sheet.Copy(target, Missing());
}

}  // namespace office_test
