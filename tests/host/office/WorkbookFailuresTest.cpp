// What the spreadsheet application refuses, and that a refusal leaves the files as they were.
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <optional>
#include <set>

#include "WorkbookWorld.h"
#include "host/testing/Office.h"

using namespace office_test;

namespace {

class WorkbookFailuresTest : public ::testing::Test {
protected:
    void SetUp() override {
        MakeTemplate(folder.Native("template.xlsx"));
        fs::create_directories(folder.Path() / "out");
        fs::copy_file(folder.Native("template.xlsx"), folder.Native("out/out.xlsx"));
    }
    std::string Out() const { return folder.Native("out/out.xlsx"); }
    std::wstring OutW() const { return folder.Windows("out/out.xlsx"); }

    static std::string Bytes(const std::string& native) {
        std::ifstream in(native, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static void WriteBytes(const std::string& native, const std::string& bytes) {
        std::ofstream(native, std::ios::binary) << bytes;
    }
    std::set<std::string> FilesIn(const fs::path& dir) const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
        return names;
    }

    // What OpenFile throws for a file.
    std::pair<HRESULT, std::wstring> OpenRefusal(const std::wstring& path) {
        KrExcelApplication app(0);
        std::unique_ptr<KrExcelWorkbooks> books(app.GetWorkbooks());
        const VARIANT& m = Missing();
        return Refusal([&] {
            std::unique_ptr<KrExcelWorkbook>(
                books->OpenFile(path.c_str(), m, m, m, m, m, m, m, m, m, m, m, m, m));
        });
    }

    TempFolder folder;
};

}  // namespace

TEST_F(WorkbookFailuresTest, ALegacyBinaryWorkbookIsRefusedWithTheConversionToDo) {
    std::string xls = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    xls += std::string(4096, '\0');
    WriteBytes(folder.Native("old.xls"), xls);
    auto [hr, message] = OpenRefusal(folder.Windows("old.xls"));
    EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_BAD_FORMAT));
    EXPECT_NE(message.find(L".xlsx"), std::wstring::npos) << Utf8(message);
    EXPECT_NE(message.find(L"old.xls"), std::wstring::npos) << Utf8(message);
}

TEST_F(WorkbookFailuresTest, AWorkbookPackageOpensWhateverItsFileIsCalled) {
    fs::copy_file(folder.Native("template.xlsx"), folder.Native("template.xls"));
    OpenBook book(folder.Windows("template.xls"));
    EXPECT_EQ(book.Sheets().GetCount(), 2);
}

TEST_F(WorkbookFailuresTest, DamagedPackagesAreRefused) {
    std::string good = Bytes(folder.Native("template.xlsx"));
    auto entries = ZipEntries(folder.Native("template.xlsx"));
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::vector<Case> cases = {
        {"not a zip at all", "just some text, no workbook"},
        {"a zip signature and then nothing", "PK\x03\x04 truncated"},
        {"cut in half", good.substr(0, good.size() / 2)},
        {"empty", ""},
    };
    // A well-formed zip without a workbook, and one whose sheet is not XML.
    for (const char* kind : {"noworkbook", "badsheet"}) {
        std::string path = folder.Native(std::string(kind) + ".zip");
        std::string script =
            std::string("import zipfile,sys\nsrc=zipfile.ZipFile('") + folder.Native("template.xlsx") +
            "')\ndst=zipfile.ZipFile('" + path + "','w')\nfor i in src.infolist():\n" +
            (std::string(kind) == "noworkbook"
                 ? "    if i.filename!='xl/workbook.xml': dst.writestr(i, src.read(i))\n"
                 : "    dst.writestr(i, b'<worksheet><sheetData>' if i.filename=='xl/worksheets/sheet1.xml' "
                   "else src.read(i))\n") +
            "dst.close()\n";
        WriteBytes(folder.Native("make.py"), script);
        int status = 0;
        std::string out = RunPython(folder.Native("make.py") + " 2>&1", &status);
        ASSERT_EQ(status, 0) << out;
        cases.push_back({kind, Bytes(path)});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(folder.Native("damaged.xlsx"), c.bytes);
        auto [hr, message] = OpenRefusal(folder.Windows("damaged.xlsx"));
        EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT));
        EXPECT_NE(message.find(L"damaged.xlsx"), std::wstring::npos) << Utf8(message);
        EXPECT_EQ(Bytes(folder.Native("damaged.xlsx")), c.bytes) << "the file is not touched";
    }
    EXPECT_EQ(OpenRefusal(folder.Windows("missing.xlsx")).first, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

// A save that cannot be done leaves the old file as it was and no temporary file beside it, and
// the workbook stays open to be saved once the obstacle is gone.
TEST_F(WorkbookFailuresTest, AnUnwritableOutputIsRefusedAndLeftIntact) {
    struct Case {
        const char* what;
        HRESULT expected;
        std::function<void()> block, unblock;
    };
    HANDLE other = INVALID_HANDLE_VALUE;
    const std::wstring outW = OutW();
    const fs::path dir = folder.Path() / "out";
    std::vector<Case> cases = {
        {"read-only folder", HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED),
         [&] {
             fs::permissions(dir, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                             fs::perm_options::remove);
         },
         [&] { fs::permissions(dir, fs::perms::owner_write, fs::perm_options::add); }},
        {"read-only file", HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED),
         [&] { SetFileAttributesW(outW.c_str(), FILE_ATTRIBUTE_READONLY); },
         [&] { SetFileAttributesW(outW.c_str(), FILE_ATTRIBUTE_NORMAL); }},
        {"open in another program", HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION),
         [&] {
             other = CreateFileW(outW.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
             ASSERT_NE(other, INVALID_HANDLE_VALUE);
         },
         [&] { CloseHandle(other); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::copy_file(folder.Native("template.xlsx"), Out(), fs::copy_options::overwrite_existing);
        std::string before = Bytes(Out());
        OpenBook book(outW);
        WriteCell(*book.Sheet(1), L"B5", _variant_t(L"Bolt M8"));
        c.block();
        auto [hr, message] = Refusal([&] { book.Book().Save(); });
        c.unblock();
        EXPECT_EQ(hr, c.expected) << Utf8(message);
        EXPECT_NE(message.find(L"out.xlsx"), std::wstring::npos) << Utf8(message);
        EXPECT_EQ(Bytes(Out()), before);
        EXPECT_EQ(FilesIn(dir), std::set<std::string>{"out.xlsx"});
        book.SaveAndClose();
        EXPECT_EQ(ReadBack(Out())["sheets"][0]["cells"]["B5"]["value"], "Bolt M8");
    }
}

TEST_F(WorkbookFailuresTest, AnOpenWorkbookCannotBeReplacedUntilItIsClosed) {
    auto app = std::make_unique<KrExcelApplication>(0);
    std::unique_ptr<KrExcelWorkbooks> books(app->GetWorkbooks());
    const VARIANT& m = Missing();
    std::unique_ptr<KrExcelWorkbook> book(
        books->OpenFile(OutW().c_str(), m, m, m, m, m, m, m, m, m, m, m, m, m));
    EXPECT_FALSE(DeleteFileW(OutW().c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // Reading it is fine, as with the spreadsheet programs.
    HANDLE reader = CreateFileW(OutW().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    CloseHandle(reader);
    // Without Quit, the application's end closes the workbook all the same.
    app.reset();
    EXPECT_EQ(Refusal([&] { book->Save(); }).first, RPC_E_DISCONNECTED);
    EXPECT_EQ(Refusal([&] { books->GetCount(); }).first, RPC_E_DISCONNECTED);
    EXPECT_TRUE(DeleteFileW(OutW().c_str()));
}

TEST_F(WorkbookFailuresTest, EveryApplicationKindReachesTheEngineAndAMissingProgramShowsAsNotRunning) {
    struct Case {
        const char* what;
        bool excelMissing, wpsMissing;
        bool excel, wps, folderForm;  // whether kind 0, kind 1 and (folder, 2) run
    };
    const Case cases[] = {
        {"both installed", false, false, true, true, true},
        {"only WPS", true, false, false, true, true},
        {"only Excel", false, true, true, false, true},
        {"neither", true, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<KrScopedNoSpreadsheet> missing;
        if (c.excelMissing || c.wpsMissing)
            missing.emplace(c.excelMissing && c.wpsMissing ? KrSpreadsheet::Both
                            : c.excelMissing               ? KrSpreadsheet::Excel
                                                           : KrSpreadsheet::Wps);
        EXPECT_EQ(KrExcelApplication(0).IsRunning(), c.excel);
        EXPECT_EQ(KrExcelApplication(1).IsRunning(), c.wps);
        EXPECT_EQ(KrExcelApplication(folder.Windows("").c_str(), 2).IsRunning(), c.folderForm);
    }
    EXPECT_FALSE(KrExcelApplication(7).IsRunning());
    for (int kind : {0, 1}) {
        OpenBook book(OutW(), kind);
        EXPECT_EQ(book.Sheets().GetCount(), 2);
    }
    KrExcelApplication stopped(0);
    stopped.Quit();
    EXPECT_FALSE(stopped.IsRunning());
    EXPECT_EQ(Refusal([&] { std::unique_ptr<KrExcelWorkbooks>(stopped.GetWorkbooks()); }).first,
              RPC_E_DISCONNECTED);
}
