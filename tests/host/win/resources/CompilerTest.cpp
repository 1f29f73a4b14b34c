// The resource compiler: Sample.rc compiled into this program as the build compiles the module's
// scripts, and krrc run on broken scripts.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <winuser_res.h>
#include <winuser_styles.h>

#include "SampleIds.h"
#include "host/testing/Resources.h"
#include "support/TestFolder.h"

namespace {

using testing::HasSubstr;

// Two things are tested: the resources that the compiler built into this program, and the compiler
// itself as a separate process. The first group looks up strings, dialogs, menus and raw data in
// the program's instance and compares them with what the sample script should yield. The second
// writes small scripts into a temporary folder, runs krrc on them and checks its exit status, its
// messages and whether it left an output file.
const HINSTANCE kProgram = KrMainProgramInstance();
constexpr int kIdOk = 1, kIdCancel = 2;  // IDOK, IDCANCEL

// Returns the first control with the id, or null. Controls that share an id, such as labels with
// -1, can't be told apart this way and are reached by index instead.
const KrResControl* ControlOf(const KrResDialog* dialog, int id) {
    for (int i = 0; i < dialog->controlCount; ++i)
        if (dialog->controls[i].id == id) return &dialog->controls[i];
    return nullptr;
}

TEST(CompiledScript, StringsKeepEscapesLanguagesAndTheTakenBranch) {
    // The language is set explicitly, so the texts below don't depend on the default one.
    KrUILanguageScope english(0x0409);
    EXPECT_STREQ(KrFindString(kProgram, IDS_SAMPLE_PLAIN)->text, L"Plain text");
    EXPECT_STREQ(KrFindString(kProgram, IDS_SAMPLE_ESCAPES)->text, L"a \"b\" \"c\"\t\\\nA");
    EXPECT_STREQ(KrFindString(kProgram, IDS_SAMPLE_WIDE)->text, L"中文");
    EXPECT_STREQ(KrFindString(kProgram, IDS_SAMPLE_BRANCH)->text, L"taken");
    // A LANGUAGE inside one STRINGTABLE applies to that table only.
    EXPECT_EQ(KrFindString(kProgram, IDS_SAMPLE_CHINESE_ONLY)->lang, 0x0804);
    EXPECT_EQ(KrFindString(kProgram, IDS_SAMPLE_WIDE)->lang, 0x0409);
    // From here on the second scope decides: the id that gave the English text above now gives the
    // Chinese one.
    KrUILanguageScope chinese(0x0804);
    EXPECT_STREQ(KrFindString(kProgram, IDS_SAMPLE_PLAIN)->text, L"纯文本");
}

TEST(CompiledScript, DialogHeaderAndStyleBits) {
    const KrResDialog* d = KrFindDialog(kProgram, IDD_SAMPLE);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->caption, L"Sample");
    // The whole style word is compared, so a surplus bit fails the test just as a lost one does.
    EXPECT_EQ(d->style, DWORD(DS_SETFONT | DS_MODALFRAME | DS_FIXEDSYS | WS_POPUP | WS_CAPTION | WS_SYSMENU));
    EXPECT_STREQ(d->fontName, L"MS Shell Dlg");
    EXPECT_EQ(d->fontSize, 8);
    EXPECT_EQ(d->cx, 220);
    // The twelve controls checked by id in the next test, and the label at index 0.
    EXPECT_EQ(d->controlCount, 13);

    // Without STYLE, rc's default; CAPTION and FONT add their bits.
    const KrResDialog* plain = KrFindDialog(kProgram, IDD_SAMPLE_PLAIN);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->style, DWORD(WS_POPUP | WS_BORDER | WS_SYSMENU | WS_CAPTION | DS_SETFONT));
    EXPECT_EQ(plain->x, 10);
    EXPECT_EQ(plain->y, 20);
    // A menu named by number is stored as text: # and the decimal id.
    EXPECT_STREQ(plain->menuName, (L"#" + std::to_wstring(IDR_SAMPLE_MENU)).c_str());
    EXPECT_EQ(plain->controlCount, 0);
}

TEST(CompiledScript, ControlsGetRcsDefaultStyles) {
    const KrResDialog* d = KrFindDialog(kProgram, IDD_SAMPLE);
    ASSERT_NE(d, nullptr);
    // Nearly every row starts from these two bits. Cancel spells out its style because it is not
    // visible.
    const DWORD child = WS_CHILD | WS_VISIBLE;
    struct Case {
        int id;
        const wchar_t* className;
        const wchar_t* text;
        DWORD style;
    };
    // The expected styles mix what rc adds by itself with what the script sets. The two edit boxes
    // show the difference: the second has neither border nor tab stop.
    const Case cases[] = {
        {IDC_SAMPLE_EDIT, L"EDIT", L"", child | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
        {IDC_SAMPLE_NOTAB, L"EDIT", L"", child | ES_AUTOHSCROLL},
        {IDC_SAMPLE_COMBO, L"COMBOBOX", L"", child | CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP},
        {IDC_SAMPLE_SIMPLE, L"COMBOBOX", L"", child | CBS_SIMPLE | WS_TABSTOP},
        {IDC_SAMPLE_LIST, L"LISTBOX", L"", child | LBS_NOTIFY | WS_BORDER | LBS_SORT | WS_VSCROLL},
        {IDC_SAMPLE_CHECK, L"BUTTON", L"Check", child | BS_AUTOCHECKBOX | WS_TABSTOP},
        {IDC_SAMPLE_LISTVIEW, L"SysListView32", L"", child | LVS_REPORT | WS_BORDER | WS_TABSTOP},
        {IDC_SAMPLE_RADIO, L"BUTTON", L"One", child | BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP},
        {IDC_SAMPLE_GROUP, L"BUTTON", L"Group", child | BS_GROUPBOX},
        {IDC_SAMPLE_ICON, L"STATIC", L"#57137", child | SS_ICON},
        {kIdOk, L"BUTTON", L"OK", child | BS_DEFPUSHBUTTON | WS_TABSTOP},
        {kIdCancel, L"BUTTON", L"Cancel", WS_CHILD | BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED},
    };
    for (const Case& c : cases) {
        const KrResControl* control = ControlOf(d, c.id);
        ASSERT_NE(control, nullptr) << c.id;
        EXPECT_STREQ(control->className, c.className) << c.id;
        EXPECT_STREQ(control->text, c.text) << c.id;
        // Styles are printed in hexadecimal, which makes a wrong bit easy to find.
        EXPECT_EQ(control->style, c.style) << std::hex << c.id << " has " << control->style;
    }
    // The numbers rc gives an IDE's label and edit box.
    EXPECT_EQ(d->controls[0].style, 0x50020000u);
    EXPECT_EQ(d->controls[0].id, -1);
    EXPECT_EQ(ControlOf(d, IDC_SAMPLE_EDIT)->style, 0x50810080u);
    EXPECT_EQ(ControlOf(d, IDC_SAMPLE_LISTVIEW)->exStyle, DWORD(WS_EX_CLIENTEDGE));
    const KrResControl* edit = ControlOf(d, IDC_SAMPLE_EDIT);
    EXPECT_EQ((std::vector<int>{edit->x, edit->y, edit->cx, edit->cy}), (std::vector<int>{40, 7, 100, 14}));
}

TEST(CompiledScript, MenusAreFlatWithDepthAndFlags) {
    // Holds the text as a string object, so that the generated comparison looks at characters and
    // not at pointers.
    struct Item {
        int depth;
        bool popup, separator;
        UINT id;
        std::wstring text;
        UINT flags;
        bool operator==(const Item&) const = default;
    };
    auto items = [](const KrResMenu* m) {
        std::vector<Item> out;
        for (int i = 0; i < m->itemCount; ++i) {
            const KrResMenuItem& it = m->items[i];
            out.push_back({it.depth, it.popup, it.separator, it.id, it.text, it.flags});
        }
        return out;
    };
    const KrResMenu* menu = KrFindMenu(kProgram, IDR_SAMPLE_MENU);
    ASSERT_NE(menu, nullptr);
    // Depth and order alone carry the tree: an item belongs to the nearest earlier popup that is
    // one level up, so Deep at 2 lies under More at 1. Popups and separators have id 0.
    const std::vector<Item> expected = {
        {0, true, false, 0, L"&File", 0x0010},
        {1, false, false, ID_SAMPLE_OPEN, L"&Open...\tCtrl+O", 0},
        {1, false, true, 0, L"", 0x0800},
        {1, false, false, ID_SAMPLE_RECENT, L"&Recent", 0x0001 | 0x0008},
        {1, true, false, 0, L"More", 0x0010},
        {2, false, false, ID_SAMPLE_DEEP, L"Deep", 0},
        {0, false, false, ID_SAMPLE_HELP, L"&Help", 0x4000},
    };
    EXPECT_EQ(items(menu), expected);

    const KrResMenu* ex = KrFindMenu(kProgram, IDR_SAMPLE_MENUEX);
    ASSERT_NE(ex, nullptr);
    // The extended menu form must come out in the same flat layout, so code that walks the items
    // needs no second path.
    const std::vector<Item> expectedEx = {
        {0, true, false, 0, L"&Edit", 0x0010},
        {1, false, false, ID_SAMPLE_COPY, L"&Copy", 0x0003},
        {1, false, true, 0, L"", 0x0800},
        {1, false, false, ID_SAMPLE_PASTE, L"&Paste", 0},
    };
    EXPECT_EQ(items(ex), expectedEx);
}

std::string BlobBytes(const wchar_t* type, UINT id) {
    const KrResBlob* blob = KrFindBlob(kProgram, type, id);
    // A missing blob gives a text that matches no expected data, so the comparison fails with a
    // readable message instead of reading through null. The explicit size keeps zero bytes inside
    // the data.
    return blob == nullptr ? "(none)" : std::string(reinterpret_cast<const char*>(blob->data), blob->size);
}

TEST(CompiledScript, ToolbarFilesAndRawData) {
    // MFC's toolbar layout: version, width, height, count, then the ids with 0 for a separator.
    EXPECT_EQ(BlobBytes(L"TOOLBAR", IDR_SAMPLE_TOOLBAR),
              std::string("\1\0\x10\0\x0F\0\3\0\x50\xDF\0\0\x53\xDF", 14));
    EXPECT_EQ(BlobBytes(L"BITMAP", IDR_SAMPLE_TOOLBAR), std::string("BM\x06\0\0\0\0\xFFsample", 14));
    // Builds the wide character c in the program's own wchar_t width, low byte first. Neither
    // string in the raw data gets a terminator.
    std::string wideC(sizeof(wchar_t), '\0');
    wideC[0] = 'c';
    EXPECT_EQ(BlobBytes(L"RCDATA", IDR_SAMPLE_DATA), std::string("\x02\x01\x07\0\0\0ab", 8) + wideC);
    // TEXTINCLUDE and DESIGNINFO are the IDE's, not the program's.
    EXPECT_EQ(KrFindBlob(kProgram, L"TEXTINCLUDE", 3), nullptr);
}

// krrc on scripts written into a fresh folder.
class Krrc : public testing::Test {
protected:
    // Replaces what an earlier call wrote under the same name. Binary mode keeps the bytes as
    // given, which the script with invalid UTF-8 needs.
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
    }

    // Runs krrc on bad.rc; the exit status and what it printed.
    std::pair<int, std::string> Compile() {
        // popen reads standard output alone, so 2>&1 is needed to catch messages written to
        // standard error.
        const std::string command = std::string(KR_BINARY_DIR) + "/bin/krrc --name t --platform " +
                                    KR_SOURCE_DIR + "/platform/win --out " + (dir / "out.cpp").string() +
                                    " " + (dir / "bad.rc").string() + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        std::string output;
        char buffer[256];
        while (pipe != nullptr && fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
        // pclose waits for the process to end and returns its wait status, not the exit code; that
        // is unpacked below. Without a normal exit the result is -1, which equals neither status
        // the tests expect.
        const int status = pipe != nullptr ? pclose(pipe) : -1;
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
    }

    // Must stay declared before dir, which is a reference into it and is bound in declaration
    // order.
    KrTestFolder folder;
    const std::filesystem::path& dir = folder.Path();
};

TEST_F(Krrc, BadScriptsFailNamingFileAndLine) {
    struct Case {
        std::string script;
        std::string where;  // "bad.rc:3"
        std::string says;
    };
    const Case cases[] = {
        {"STRINGTABLE\nBEGIN\n  IDS_MISSING \"x\"\nEND\n", "bad.rc:3", "'IDS_MISSING' is not defined"},
        {"STRINGTABLE\nBEGIN\n  1 \"abc\nEND\n", "bad.rc:3", "no closing quote"},
        {"STRINGTABLE\nBEGIN\n  1 \"a\"\n  1 \"b\"\nEND\n", "bad.rc:4", "defined twice (first at"},
        {"1 DIALOG 0, 0, 10, 10\nBEGIN\n  LTEXT \"a\", -1, 0, 0, 1, 1\n", "bad.rc:2", "has no END"},
        {"1 DIALOG 0 0, 10, 10\nBEGIN\nEND\n", "bad.rc:1", "expected ','"},
        {"1 DIALOGEX 0, 0, 10, 10\nBEGIN\n  EDITTEXT 5, 0, 0, 1, 1, ES_AUTOHSCROL\nEND\n", "bad.rc:3",
         "ES_AUTOHSCROL"},
        {"1 DIALOG 0, 0, 10, 10\nBEGIN\n  BUTTON \"a\", 1, 0, 0, 1, 1\nEND\n", "bad.rc:3",
         "expected a control"},
        {"1 MENU\nBEGIN\n  MENUITEM \"a\"\nEND\n", "bad.rc:4", "expected ','"},
        {"\n#if 1\n", "bad.rc:2", "has no #endif"},
        {"#endif\n", "bad.rc:1", "#endif without #if"},
        {"#include \"nothere.h\"\n", "bad.rc:1", "cannot find the included file \"nothere.h\""},
        {"1 BITMAP \"none.bmp\"\n", "bad.rc:1", "cannot find the file \"none.bmp\""},
        {"STRINGTABLE\nBEGIN\n  1 \"\xFF\"\nEND\n", "bad.rc:3", "not UTF-8"},
        {"#frobnicate\n", "bad.rc:1", "unknown directive #frobnicate"},
        {"#define F(x) x\nSTRINGTABLE\nBEGIN\n  F(1) \"a\"\nEND\n", "bad.rc:4", "takes arguments"},
        {"\n/* never closed\n\n", "bad.rc:2", "not closed"},
        {"#include \"piece.rci\"\n", "piece.rci:2", "unexpected"},
        {"1 VERSIONINFO\nBEGIN\n  VALUE\nEND\n", "bad.rc:4", "expected the value's name"},
    };
    // The first line is valid and the stray brace stands on the second, so the error must name the
    // included file and its line, not bad.rc.
    Write("piece.rci", "STRINGTABLE BEGIN 1 \"ok\" END\n}\n");
    for (const Case& c : cases) {
        Write("bad.rc", c.script);
        auto [status, output] = Compile();
        EXPECT_EQ(status, 1) << c.script;
        EXPECT_THAT(output, HasSubstr(c.where + ": error: ")) << c.script;
        EXPECT_THAT(output, HasSubstr(c.says)) << c.script;
        // All cases share one folder, so an output file left by any failed run would show up here.
        EXPECT_FALSE(std::filesystem::exists(dir / "out.cpp")) << c.script;
    }
}

TEST_F(Krrc, AGoodScriptCompiles) {
    // The script keeps the name bad.rc because Compile passes no other. It doesn't define IDOK,
    // and an undefined name is an error, so success also shows that the header was found and
    // supplies it.
    Write("bad.rc", "#include <afxres.h>\nSTRINGTABLE\nBEGIN\n  IDOK \"fine\"\nEND\n");
    auto [status, output] = Compile();
    EXPECT_EQ(status, 0) << output;
    EXPECT_TRUE(std::filesystem::exists(dir / "out.cpp"));
}

}  // namespace
