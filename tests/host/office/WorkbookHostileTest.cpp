// Files a user may be handed: no workbook at all, damaged packages and hostile ones. Each is
// refused with a clear message and left as it is, or repaired so that what is written reads back.
#include <zlib.h>

#include <fstream>
#include <functional>

#include "WorkbookWorld.h"

using namespace office_test;
using nlohmann::json;

namespace {

// A zip file written byte by byte, so that an entry can declare what it likes.
struct RawEntry {
    std::string name;
    std::string data;       // what the entry really holds, deflated when stored
    uint64_t declared = 0;  // the size it declares; 0: its real size
    bool zip64 = false;     // sizes in a zip64 extra field
};

void Put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
void Put64(std::string& out, uint64_t v) {
    Put32(out, static_cast<uint32_t>(v));
    Put32(out, static_cast<uint32_t>(v >> 32));
}

std::string RawDeflate(const std::string& data) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::string RawZip(const std::vector<RawEntry>& entries) {
    std::string out, directory;
    for (const RawEntry& e : entries) {
        std::string packed = RawDeflate(e.data);
        uint32_t crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size())));
        uint64_t size = e.declared ? e.declared : e.data.size();
        std::string extra;
        if (e.zip64) {
            Put16(extra, 1);
            Put16(extra, 16);
            Put64(extra, size);
            Put64(extra, packed.size());
        }
        auto header = [&](std::string& to, bool central, uint32_t offset) {
            Put32(to, central ? 0x02014b50 : 0x04034b50);
            if (central) Put16(to, 45);
            Put16(to, e.zip64 ? 45 : 20);
            Put16(to, 0);  // flags
            Put16(to, 8);  // deflate
            Put32(to, 0);  // time and date
            Put32(to, crc);
            Put32(to, e.zip64 ? 0xFFFFFFFF : static_cast<uint32_t>(packed.size()));
            Put32(to, e.zip64 ? 0xFFFFFFFF : static_cast<uint32_t>(size));
            Put16(to, static_cast<uint32_t>(e.name.size()));
            Put16(to, static_cast<uint32_t>(extra.size()));
            if (central) {
                Put16(to, 0);  // comment
                Put16(to, 0);  // disk
                Put16(to, 0);  // internal attributes
                Put32(to, 0);  // external attributes
                Put32(to, offset);
            }
            to += e.name;
            to += extra;
        };
        uint32_t offset = static_cast<uint32_t>(out.size());
        header(out, false, 0);
        out += packed;
        header(directory, true, offset);
    }
    uint32_t start = static_cast<uint32_t>(out.size());
    out += directory;
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<uint32_t>(entries.size()));
    Put16(out, static_cast<uint32_t>(entries.size()));
    Put32(out, static_cast<uint32_t>(directory.size()));
    Put32(out, start);
    Put16(out, 0);
    return out;
}

// The hand-written workbook as raw entries, with one of them changed.
std::vector<RawEntry> RawWorkbook(const std::string& changed = {}, RawEntry change = {}) {
    std::vector<RawEntry> entries;
    for (auto& [name, data] : HandWrittenParts())
        entries.push_back(name == changed ? change : RawEntry{name, data});
    return entries;
}

class WorkbookHostileTest : public ::testing::Test {
protected:
    std::string Out() const { return folder.Native("in.xlsx"); }
    std::wstring OutW() const { return folder.Windows("in.xlsx"); }

    static std::string Bytes(const std::string& native) {
        std::ifstream in(native, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    void WriteBytes(const std::string& bytes) const { std::ofstream(Out(), std::ios::binary) << bytes; }

    // What opening the file throws (through the wrappers, as the module opens a workbook).
    std::pair<HRESULT, std::wstring> OpenRefusal() const {
        KrExcelApplication app(0);
        std::unique_ptr<KrExcelWorkbooks> books(app.GetWorkbooks());
        const VARIANT& m = Missing();
        return Refusal([&] {
            std::unique_ptr<KrExcelWorkbook>(
                books->OpenFile(OutW().c_str(), m, m, m, m, m, m, m, m, m, m, m, m, m));
        });
    }

    TempFolder folder;
};

const json& SheetNamed(const json& book, const std::string& name) {
    for (const json& sheet : book["sheets"])
        if (sheet["name"] == name) return sheet;
    static const json none = json::object();
    ADD_FAILURE() << "no sheet " << name;
    return none;
}

}  // namespace

TEST_F(WorkbookHostileTest, FilesThatAreNoWorkbookGetOneClearMessage) {
    std::string good = RawZip(RawWorkbook());
    Parts odf = {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                 {"content.xml", "<office:document-content/>"},
                 {"META-INF/manifest.xml", "<manifest:manifest/>"}};
    WriteZip(folder.Native("odf.ods"), odf);
    const std::pair<const char*, std::string> cases[] = {
        {"an OpenDocument spreadsheet", Bytes(folder.Native("odf.ods"))},
        {"a text file", "Part;Qty\nBolt;4\n"},
        {"an empty file", ""},
        {"a zip cut short", good.substr(0, good.size() - 40)},
        {"a zip signature and nothing else", "PK\x03\x04"},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        WriteBytes(bytes);
        auto [hr, message] = OpenRefusal();
        EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT));
        EXPECT_EQ(message, L"The file '" + OutW() +
                               L"' cannot be opened: it is not an Office Open XML workbook (.xlsx).");
        EXPECT_EQ(Bytes(Out()), bytes);
    }
}

// Sizes a package declares are never trusted: a declared size beyond the limit is refused before
// anything is inflated, and a part that inflates past what it declares (a zip bomb) is refused as
// soon as it does. Nothing but the wrappers' exception leaves the call, and the file is untouched.
TEST_F(WorkbookHostileTest, PartsLargerThanTheyMayBeAreRefused) {
    const std::string sheet = "xl/worksheets/sheet2.xml";
    const std::string real = HandWrittenParts()[sheet];
    // The sheet padded with blanks to 256 KiB: a few hundred bytes once deflated.
    const std::string padded =
        real.substr(0, real.size() - 12) + std::string(256 << 10, ' ') + "</worksheet>";
    struct Case {
        const char* what;
        RawEntry entry;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {"a zip64 size of 2^63", {sheet, real, uint64_t{1} << 63, true}, L"larger than the 512 MB"},
        {"a zip64 size of 2^63 + 5", {sheet, real, (uint64_t{1} << 63) + 5, true}, L"larger than the 512 MB"},
        {"a zip64 size of 2^41", {sheet, real, uint64_t{1} << 41, true}, L"larger than the 512 MB"},
        {"a size of 3 GB", {sheet, real, uint64_t{3} << 30, false}, L"larger than the 512 MB"},
        {"a zip bomb", {sheet, padded, 1000, false}, L"more than its declared size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = RawZip(RawWorkbook(sheet, c.entry));
        ASSERT_LT(bytes.size(), 4096u);
        WriteBytes(bytes);
        auto [hr, message] = OpenRefusal();
        EXPECT_TRUE(FAILED(hr));
        EXPECT_NE(hr, E_OUTOFMEMORY) << Utf8(message);
        EXPECT_NE(message.find(OutW()), std::wstring::npos) << Utf8(message);
        EXPECT_NE(message.find(c.expected), std::wstring::npos) << Utf8(message);
        EXPECT_EQ(Bytes(Out()), bytes);
    }
    // The same package with honest sizes opens.
    WriteBytes(RawZip(RawWorkbook(sheet, {sheet, padded})));
    EXPECT_EQ(OpenRefusal().first, S_OK);
}

// Rows stored bottom up, cells right to left and a row given twice are put in order on open.
TEST_F(WorkbookHostileTest, RowsAndCellsInAnyOrderReadBackInPlace) {
    Parts parts = HandWrittenParts();
    std::string rows;
    for (int r = 2000; r >= 2; --r) {
        std::string n = std::to_string(r);
        rows += "<row r=\"" + n + "\"><c r=\"C" + n + "\"><v>" + n + "3</v></c><c r=\"A" + n + "\"><v>" + n +
                "1</v></c></row>";
    }
    rows += "<row r=\"7\"><c r=\"B7\"><v>72</v></c></row>";
    std::string& sheet = parts["xl/worksheets/sheet3.xml"];
    ReplaceOnce(sheet, "<sheetData>", "<sheetData>" + rows);
    WriteZip(Out(), parts);
    {
        OpenBook book(OutW());
        WriteCell(*book.Sheet(L"Notes"), L"B1000", _variant_t(L"written"));
        book.SaveAndClose();
    }
    json notes = SheetNamed(ReadBack(Out()), "Notes");
    EXPECT_EQ(notes["cells"]["A1"]["value"], "remarks");
    EXPECT_EQ(notes["cells"]["A2"]["value"], 21);
    EXPECT_EQ(notes["cells"]["C2000"]["value"], 20003);
    EXPECT_EQ(notes["cells"]["A7"]["value"], 71);
    EXPECT_EQ(notes["cells"]["B7"]["value"], 72);
    EXPECT_EQ(notes["cells"]["C7"]["value"], 73);
    EXPECT_EQ(notes["cells"]["B1000"]["value"], "written");
    EXPECT_EQ(notes["cells"].size(), 1999u * 2 + 3);
}

// Damaged packages that can be mended consistently are: one strings part, one part per sheet.
TEST_F(WorkbookHostileTest, DamagedPackagesAreRepairedSoThatWrittenDataReadsBack) {
    const std::string rels = "xl/_rels/workbook.xml.rels";
    const std::string stringsRel = "Target=\"sharedStrings.xml\"/>";
    struct Case {
        const char* what;
        std::function<void(Parts&)> damage;
    };
    const Case cases[] = {
        {"the strings relationship points at nothing, and no cell uses it",
         [&](Parts& p) {
             p.erase("xl/sharedStrings.xml");
             for (const char* s : {"xl/worksheets/sheet2.xml", "xl/worksheets/sheet3.xml"}) {
                 std::string& sheet = p[s];
                 sheet = sheet.substr(0, sheet.find("<sheetData>")) + "<sheetData/></worksheet>";
             }
         }},
        {"a first strings relationship that points at nothing",
         [&](Parts& p) {
             ReplaceOnce(
                 p[rels], "<Relationship Id=\"rId1\"",
                 "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                 "2006/relationships/sharedStrings\" Target=\"strings/gone.xml\"/><Relationship Id=\"rId1\"");
         }},
        {"two sheets whose relationships name one part",
         [&](Parts& p) {
             ReplaceOnce(p[rels], "worksheets/sheet1.xml", "worksheets/sheet3.xml");
             p.erase("xl/worksheets/sheet1.xml");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Parts parts = HandWrittenParts();
        c.damage(parts);
        WriteZip(Out(), parts);
        {
            OpenBook book(OutW());
            WriteCell(*book.Sheet(L"Cover"), L"B2", _variant_t(L"on the cover"));
            WriteCell(*book.Sheet(L"Notes"), L"B2", _variant_t(L"in the notes"));
            WriteCell(*book.Sheet(L"BOM"), L"B5", _variant_t(L"Bolt M8"));
            book.SaveAndClose();
        }
        json book = ReadBack(Out());
        EXPECT_EQ(SheetNamed(book, "Cover")["cells"]["B2"]["value"], "on the cover");
        EXPECT_EQ(SheetNamed(book, "Notes")["cells"]["B2"]["value"], "in the notes");
        EXPECT_EQ(SheetNamed(book, "BOM")["cells"]["B5"]["value"], "Bolt M8");
        // Opened again by the engine, the same.
        OpenBook again(OutW());
        _variant_t cell(L"B2");
        std::unique_ptr<KrExcelRange> range(again.Sheet(L"Cover")->GetRange(cell, Missing()));
        VARIANT read = range->GetValue();
        _variant_t value;
        value.Attach(read);
        ASSERT_EQ(value.vt, VT_BSTR);
        EXPECT_EQ(std::wstring(value.bstrVal), L"on the cover");
    }
}

// What cannot be mended without changing what the file says is refused, and the file left alone.
TEST_F(WorkbookHostileTest, PackagesThatCannotBeReadFaithfullyAreRefused) {
    struct Case {
        const char* what;
        std::string from, to;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {"a cell beyond column XFD", "<c r=\"A3\"", "<c r=\"XFE3\"", L"XFE3"},
        {"a row beyond the last one", "<row r=\"3\"", "<row r=\"1048577\"", L"1048577"},
        {"a text the strings part does not have", "<v>1</v>", "<v>7</v>", L"A3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Parts parts = HandWrittenParts();
        ReplaceOnce(parts["xl/worksheets/sheet2.xml"], c.from, c.to);
        WriteZip(Out(), parts);
        std::string before = Bytes(Out());
        auto [hr, message] = OpenRefusal();
        EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT)) << Utf8(message);
        EXPECT_NE(message.find(L"'BOM'"), std::wstring::npos) << Utf8(message);
        EXPECT_NE(message.find(c.expected), std::wstring::npos) << Utf8(message);
        EXPECT_EQ(Bytes(Out()), before);
    }
}
