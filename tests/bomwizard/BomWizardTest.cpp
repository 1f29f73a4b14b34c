// The report wizard as the user sees it: the settings it starts from ("tempset.xml"), the kind
// page (XML allowed or not), the template list and its checks, the output page's path rules and
// production number, what Finish hands to the caller and writes, Cancel, and a sheet that cannot
// be shown.
#include <gtest/gtest.h>

#include <afxfilefind.h>
#include <afxstate.h>
#include <commctrl.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "BomSheetFixture.h"
#include "bomwizard/BOMOutputSheet.h"
#include "frame/KrToolsDll.h"
#include "frame/ResourceHandleSwitch.h"
#include "host/com/ComObject.h"
#include "host/plm/session/Platform.h"
#include "host/headless/Platform.h"
#include "host/testing/Resources.h"
#include "host/headless/UiDriver.h"
#include "host/win/resources/ResourceTable.h"
#include "resource.h"
#include "support/TestFolder.h"

namespace {

// Works character by character, so the result has the same length and anything outside ASCII turns
// into '?'. WriteSettings and the expected attributes pass paths through here too, so those have
// to be ASCII to come back unchanged from the settings file.
std::string Narrow(const std::wstring& w) {
    std::string s;
    for (wchar_t c : w) s += c < 0x80 ? static_cast<char>(c) : '?';
    return s;
}

// One value for what the sheet hands to its caller, so a test compares the whole result at once.
// The stream operator is there for gtest, which uses it to print both sides when EXPECT_EQ fails.
struct Choices {
    int option = 0;
    std::wstring templateFile, output;
    BOOL autoOpen = 0;
    UINT produce = 0;
    friend bool operator==(const Choices&, const Choices&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Choices& c) {
        return os << "{" << c.option << ", " << Narrow(c.templateFile) << ", " << Narrow(c.output) << ", "
                  << c.autoOpen << ", " << c.produce << "}";
    }
};

// The braces fill Choices in the order of its members, so a member added or moved there has to be
// moved here as well. The strings are copied, and the result stays valid after the sheet is
// destroyed.
Choices ChoicesOf(const CBOMOutputSheet& sheet) {
    return {sheet.m_nOption, sheet.m_strTemplateFile.GetString(), sheet.m_strOutput.GetString(),
            sheet.m_bAutoOpen, sheet.m_nProduceNumber};
}

// A template row as the user sees it: the name and the state of its box. Equality is by both, with
// the name's letter case counting.
struct Row {
    std::wstring name;
    bool checked = false;
    friend bool operator==(const Row&, const Row&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Row& r) {
        return os << Narrow(r.name) << (r.checked ? "[x]" : "[ ]");
    }
};

// Names come from the driver's entries, the boxes from the real list control by message, so a
// check set behind the page's back is seen as well. Without the list on the dialog the result is
// empty, the same as for a list with no rows.
std::vector<Row> RowsOf(KrUiDialog& d) {
    std::vector<Row> rows;
    auto list = d.Control(IDC_BOM_TEMPLATE_LIST);
    if (!list) return rows;
    for (size_t i = 0; i < list->entries.size(); ++i) {
        auto state = static_cast<UINT>(
            SendMessageW(list->hwnd, LVM_GETITEMSTATE, static_cast<WPARAM>(i), LVIS_STATEIMAGEMASK));
        // A list view keeps the state image's index in bits 12 to 15: 1 is the empty box, 2 the
        // ticked one. A ticked row answers 0x2000, and 0x2000 >> 12 is 2; a row with no box at all
        // gives 0 and counts as unchecked.
        rows.push_back({list->entries[i], (state >> 12) == 2});
    }
    return rows;
}

// Finds the first row with exactly this name, in the order shown at that moment. The index is
// looked up again for each click, because filling the list again can move the rows. No match gives
// -1.
int RowOf(KrUiDialog& d, const std::wstring& name) {
    auto rows = RowsOf(d);
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].name == name) return static_cast<int>(i);
    return -1;
}

// Collects what was recorded since the events were last cleared. A test that loops over cases and
// counts messages therefore calls KrClearUiEvents() at the start of each case.
std::vector<std::wstring> MessageTexts() {
    std::vector<std::wstring> texts;
    for (const KrUiEvent& e : KrUiEvents())
        if (e.kind == KrUiEvent::Kind::MessageBox) texts.push_back(e.text);
    return texts;
}

// A query condition that counts its own destruction.
class CountedClause : public KrComObject<IKrDalWhereClause> {
public:
    // Keeps a reference to the caller's counter, so the counter has to be declared before, and
    // outlive, whatever holds the clause.
    explicit CountedClause(int& destroyed) : m_destroyed(destroyed) {}
    // Runs when the last reference is released, which makes the counter show a leaked reference
    // (too low) as well as an early release (raised too soon).
    ~CountedClause() override { ++m_destroyed; }
    // The accessors exist to make the class concrete. They all answer E_NOTIMPL, since the test is
    // about who holds the clause and in what order, not about its content.
    HRESULT STDMETHODCALLTYPE get_left_splitter_num(SHORT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_left_splitter_num(SHORT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_class_name(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_class_name(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_role_name(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_role_name(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_property_name(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_property_name(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_op_symbol(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_op_symbol(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_op_value1(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_op_value1(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_right_splitter_num(SHORT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_right_splitter_num(SHORT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_logic_op_symbol(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_logic_op_symbol(LONG) override { return E_NOTIMPL; }

private:
    int& m_destroyed;
};

// Adds the template folders to the shared set-up, and the helpers that build a sheet, run it under
// a script and check the script afterwards. The usual order in a test is settings file, script,
// NewSheet(), Run(), ExpectNoProblems(), then the sheet's fields.
class BomWizard : public BomSheetFixture {
protected:
    void SetUp() override {
        BomSheetFixture::SetUp();
        // A failed ASSERT in the base set-up returns from that function alone, so control still
        // arrives here. Going on would write files for a module that is not attached.
        if (HasFatalFailure()) return;
        // The contents are placeholders; the tests look at the names. For Excel and WPS the
        // expected list is a.xls, b.xls and c.xlsx, which means that list.xml in the same folder
        // has to be left out.
        m_folder.Write("user/template/reports/xls/a.xls", "a");
        m_folder.Write("user/template/reports/xls/b.xls", "b");
        m_folder.Write("user/template/reports/xls/c.xlsx", "c");
        m_folder.Write("user/template/reports/xls/list.xml", "<x/>");
        // A folder whose name fits the search for workbooks. It has to be skipped, or the lists
        // would have a fourth row.
        std::filesystem::create_directories(m_folder.PathOf("user/template/reports/xls/sub.xls"));
        m_folder.Write("user/template/reports/xml/list.xsl", "<x/>");
        ClearRecords();
    }

    // Relative to the temporary folder. It lies below "user", which the set-up gives to the client
    // as its user data folder.
    static const char* SettingsFile() { return "user/template/reports/tempset.xml"; }
    // Writes the two nested elements that the wizard itself writes at Finish. The values go in
    // without XML escaping, so they must not contain quotes, '<' or '&'. The sheet reads the file
    // in its constructor, so this has to come before NewSheet().
    void WriteSettings(int option, const std::wstring& tpl, const std::wstring& output, int autoOpen) {
        m_folder.Write(SettingsFile(), "<TEMPLATESET><TEMPLATESET option=\"" + std::to_string(option) +
                                           "\" templatefile=\"" + Narrow(tpl) + "\" output=\"" +
                                           Narrow(output) + "\" autoopen=\"" + std::to_string(autoOpen) +
                                           "\"/></TEMPLATESET>");
    }

    // Shows the sheet as the report set-up does, with the user's script.
    INT_PTR Run(CBOMOutputSheet& sheet, KrScriptedDriver& user) {
        // Both scopes last until DoModal() has returned: the script has to be in charge while the
        // pages are up, and the pages' dialogs have to be found among the module's resources.
        KrUiDriverScope scope(user);
        CResourceHandleSwitch resources;
        // Has to be set before DoModal(), which hands m_psh to the system. In wizard mode the
        // sheet has Back, Next and Finish, and a confirmed run returns ID_WIZFINISH instead of
        // IDOK.
        sheet.m_psh.dwFlags |= PSH_WIZARD;
        return sheet.DoModal();
    }
    // A script can go wrong in two ways: a step fails, or it is never reached because the dialog
    // closed early. The second leaves steps pending, and without the count the expectations inside
    // them would be skipped unnoticed.
    static void ExpectNoProblems(const KrScriptedDriver& user) {
        for (const auto& p : user.Problems()) ADD_FAILURE() << Narrow(p);
        EXPECT_EQ(user.Pending(), 0u);
    }
    // The resource switch covers the construction and ends with this function; Run() makes its own
    // for the display. The sheet's choices are already read from the settings file when it is
    // returned.
    std::unique_ptr<CBOMOutputSheet> NewSheet(BOOL bDisableXml = FALSE) {
        CResourceHandleSwitch resources;
        return std::make_unique<CBOMOutputSheet>(L"", nullptr, 0, FALSE, bDisableXml);
    }
};

TEST_F(BomWizard, StartsFromTheSettingsFile) {
    // Derived from the program folder: from \apps\krclient\bin two levels up to \apps, then
    // Bom\bom.xls.
    const std::wstring fallbackOutput = W(L"\\apps\\Bom\\bom.xls");
    // The result when the file as a whole cannot be used. It differs from a readable file that
    // lacks attributes, which gives the template "bom.xls" and an empty output.
    const Choices failure{0, L"GeneralSumTemplate.xls", fallbackOutput, 1, 1};
    // The attributes are taken one by one, each with its own default. A missing autoopen means 1,
    // but one that is present has to read as 1: " 1" does, while "2", "yes" and "" give 0. With
    // two inner elements the later overrides just what it names, so option 2 comes from the second
    // and C:\a.xml stays from the first. A file that breaks off later counts as unreadable, even
    // though option="2" came before the break.
    struct Case {
        const char* what;
        std::string file;  // empty: no file
        Choices expected;
    } cases[] = {
        {"no file", "", failure},
        {"not XML", "this is not xml", failure},
        {"broken after readable attributes", "<TEMPLATESET><TEMPLATESET option=\"2\" output=\"C:\\x.xls\"/>",
         failure},
        {"no attributes", "<TEMPLATESET><TEMPLATESET/></TEMPLATESET>", {0, L"bom.xls", L"", 1, 1}},
        {"any letter case",
         "<templateSet><TemplateSet OPTION=\"2\" TemplateFile=\"T.xlsx\" Output=\"C:\\r\\b.xls\" AutoOpen=\" "
         "1\" "
         "other=\"x\"/></templateSet>",
         {2, L"T.xlsx", L"C:\\r\\b.xls", 1, 1}},
        {"numbers that are not",
         "<TEMPLATESET><TEMPLATESET option=\"abc\" autoopen=\"yes\"/></TEMPLATESET>",
         {0, L"bom.xls", L"", 0, 1}},
        {"autoopen 2",
         "<TEMPLATESET><TEMPLATESET autoopen=\"2\"/></TEMPLATESET>",
         {0, L"bom.xls", L"", 0, 1}},
        {"autoopen empty",
         "<TEMPLATESET><TEMPLATESET autoopen=\"\"/></TEMPLATESET>",
         {0, L"bom.xls", L"", 0, 1}},
        {"the last one wins",
         "<TEMPLATESET><TEMPLATESET option=\"1\" output=\"C:\\a.xml\"/><TEMPLATESET "
         "option=\"2\"/></TEMPLATESET>",
         {2, L"bom.xls", L"C:\\a.xml", 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes away the previous case's file, so that "no file" holds wherever it stands in the
        // table. Removing a file that is not there is no error.
        std::filesystem::remove(m_folder.PathOf(SettingsFile()));
        if (!c.file.empty()) m_folder.Write(SettingsFile(), c.file);
        auto sheet = NewSheet();
        // The sheet is never shown here: both the choices and the three pages have to be there
        // after construction alone.
        EXPECT_EQ(ChoicesOf(*sheet), c.expected);
        EXPECT_EQ(sheet->GetPageCount(), 3);
    }
}

// Kind page x XML allowed: which button shows checked, whether XML can be chosen, the templates
// listed for the kind, and the kind the caller receives.
TEST_F(BomWizard, KindPageDecidesTheTemplatesAndTheResult) {
    // Kinds are numbered as in the settings file's option attribute: 0 is Excel, 1 XML, 2 WPS. The
    // radio buttons are given by control id, where 0 stands for no button.
    struct Case {
        const char* what;
        int settingsKind;
        BOOL disableXml;
        int choose;        // radio to click, 0: none
        int shownChecked;  // 0: none
        bool xmlEnabled;
        std::vector<std::wstring> listed;
        std::wstring pick;
        int resultKind;
        std::wstring extension;
    } cases[] = {
        // Nothing checked: the kind is -1, which the later pages take for XML, and the caller receives.
        {"a kind the page does not know", 7, FALSE, 0, 0, true, {L"list.xml"}, L"list.xml", -1, L".xml"},
        {"XML remembered, XML not allowed",
         1,
         TRUE,
         0,
         IDC_BOM_TYPE_EXCEL,
         false,
         {L"a.xls", L"b.xls", L"c.xlsx"},
         L"c.xlsx",
         0,
         L".xlsx"},
        {"WPS remembered, XML chosen",
         2,
         FALSE,
         IDC_BOM_TYPE_XML,
         IDC_BOM_TYPE_WPS,
         true,
         {L"list.xml"},
         L"list.xml",
         1,
         L".xml"},
        {"Excel remembered, WPS chosen",
         0,
         FALSE,
         IDC_BOM_TYPE_WPS,
         IDC_BOM_TYPE_EXCEL,
         true,
         {L"a.xls", L"b.xls", L"c.xlsx"},
         L"a.xls",
         2,
         L".xls"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // "none.xls" fits no row, so no box is ticked when the template page opens and c.pick
        // becomes the single checked one. The .xls path lets the output page show whether it
        // replaced the extension.
        WriteSettings(c.settingsKind, L"none.xls", W(L"\\out\\bom.xls"), 1);
        KrClearUiEvents();
        // Filled by the steps below, which are queued now and run inside Run(). They hold
        // references to these variables, which therefore have to live until Run() has returned.
        std::vector<Row> rows;
        std::wstring shownPath;
        KrScriptedDriver user;
        auto& d = user.ExpectDialog(IDD_BOM_TYPE_OPTION);
        d.Do(L"kind page", [&](KrUiDialog& dlg) {
            for (int id : {IDC_BOM_TYPE_EXCEL, IDC_BOM_TYPE_XML, IDC_BOM_TYPE_WPS})
                EXPECT_EQ(dlg.Control(id)->check, id == c.shownChecked ? BST_CHECKED : BST_UNCHECKED) << id;
            EXPECT_EQ(dlg.Control(IDC_BOM_TYPE_XML)->enabled, c.xmlEnabled);
            EXPECT_FALSE(dlg.Control(ID_WIZBACK)->enabled);
            return true;
        });
        // Comes after the look at the page, so the step above sees the remembered kind and not the
        // clicked one.
        if (c.choose) d.Check(c.choose);
        d.Next().Do(L"template page", [&](KrUiDialog& dlg) {
            rows = RowsOf(dlg);
            // The row is looked up before the click and tested for -1 in the same condition, so a
            // missing template fails this step and CheckRow never gets a negative index.
            int row = RowOf(dlg, c.pick);
            return dlg.PageTemplateId() == IDD_BOM_SEL_TEMPLATE && row >= 0 &&
                   dlg.CheckRow(IDC_BOM_TEMPLATE_LIST, row);
        });
        d.Next().Do(L"output page", [&](KrUiDialog& dlg) {
            shownPath = dlg.Text(IDC_BOM_OUTPUT_PATH);
            return dlg.PageTemplateId() == IDD_BOM_OUTPUT && dlg.Control(ID_WIZFINISH)->enabled;
        });
        d.Finish();
        auto sheet = NewSheet(c.disableXml);
        EXPECT_EQ(Run(*sheet, user), ID_WIZFINISH);
        ExpectNoProblems(user);
        std::vector<std::wstring> names;
        for (const Row& r : rows) names.push_back(r.name);
        // The page shows the rows in an order of its own, which TemplateListKeepsOneRowChecked
        // tests; here just the set of names matters.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.listed);
        // The extension follows the kind and the template together. With XML remembered but not
        // allowed the kind falls back to Excel, the pick is c.xlsx, and \out\bom.xls is shown as
        // \out\bom.xlsx.
        EXPECT_EQ(shownPath, W(L"\\out\\bom") + c.extension);
        EXPECT_EQ(ChoicesOf(*sheet), (Choices{c.resultKind, c.pick, shownPath, 1, 1}));
        EXPECT_TRUE(sheet->m_bFinished);
        EXPECT_TRUE(MessageTexts().empty());
    }
}

// The application icon's folder unknown: the page looks plainer and works the same.
TEST_F(BomWizard, KindPageWithoutItsIconStillKeepsXmlOff) {
    // Changes a copy and sets it back, so that the other folders stay as the fixture made them.
    // TearDown() clears them all, so nothing has to be restored here.
    KrSystemFolders folders = KrCurrentPlatform().Folders();
    folders.appConfig.clear();
    KrCurrentPlatform().SetFolders(folders);
    // XML is the remembered kind while the sheet is made with XML disabled, so the page has to
    // move the check to Excel as well as disable the button.
    WriteSettings(1, L"a.xls", W(L"\\out\\bom.xls"), 1);
    KrScriptedDriver user;
    user.ExpectDialog(IDD_BOM_TYPE_OPTION)
        .Do(L"Excel checked, XML off",
            [](KrUiDialog& dlg) {
                return dlg.Control(IDC_BOM_TYPE_EXCEL)->check == BST_CHECKED &&
                       !dlg.Control(IDC_BOM_TYPE_XML)->enabled;
            })
        .PressCancel();
    auto sheet = NewSheet(TRUE);
    EXPECT_EQ(Run(*sheet, user), IDCANCEL);
    ExpectNoProblems(user);
}

TEST_F(BomWizard, PagesComeInTheUsersLanguage) {
    // Windows language ids: 0x0409 is English (United States), 0x0804 Chinese (PRC), 0x0404
    // Chinese (Taiwan). Captions are listed in page order.
    const std::pair<LANGID, std::vector<std::wstring>> cases[] = {
        {0x0409, {L"Report Type Option", L"Report Template Option", L"Report Output Location"}},
        {0x0804, {L"报表类型选项", L"报表模板选项", L"报表输出位置"}},
        {0x0404, {L"報表類型選項", L"報表範本選項", L"報表輸出位置"}},
    };
    for (const auto& [lang, captions] : cases) {
        SCOPED_TRACE(lang);
        // Lies over the fixture's English scope for one round of the loop. It is opened before
        // NewSheet(), so that construction and display both happen in this language.
        KrUILanguageScope language(lang);
        std::vector<std::wstring> shown;
        auto caption = [&](KrUiDialog& dlg) {
            shown.push_back(dlg.Caption());
            return true;
        };
        KrScriptedDriver user;
        // Without a settings file the remembered template is GeneralSumTemplate.xls, which is not
        // in the folder. A row has to be ticked by hand, or Next would stay on the template page
        // and the third caption would never come.
        user.ExpectDialog(IDD_BOM_TYPE_OPTION)
            .Do(L"caption", caption)
            .Next()
            .Do(L"pick", [](KrUiDialog& dlg) { return dlg.CheckRow(IDC_BOM_TEMPLATE_LIST, 0); })
            .Do(L"caption", caption)
            .Next()
            .Do(L"caption", caption)
            .PressCancel();
        auto sheet = NewSheet();
        EXPECT_EQ(Run(*sheet, user), IDCANCEL);
        ExpectNoProblems(user);
        EXPECT_EQ(shown, captions);
    }
}

// The sheet takes the application's icon, else the system's; the kind page only the application's.
TEST_F(BomWizard, IconsFromTheConfigurationFolders) {
    // The icon is looked for in a UICfg folder beside the configuration folder: \config leads to
    // \UICfg, and \sys\config to \sys\UICfg.
    struct Case {
        const char* what;
        const char* file;  // empty: none
        bool sheetIcon, pageIcon;
    } cases[] = {
        {"none", "", false, false},
        {"the system's", "sys/UICfg/Images/application.ico", true, false},
        {"the application's", "UICfg/Images/application.ico", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with neither icon. Otherwise the system's icon from the second case
        // would still be there in the third and could hide a failure to find the application's.
        std::filesystem::remove_all(m_folder.PathOf("UICfg"));
        std::filesystem::remove_all(m_folder.PathOf("sys"));
        if (*c.file) m_folder.Write(c.file, "icon");
        bool sheetIcons = false, pageIcon = false;
        KrScriptedDriver user;
        user.ExpectDialog(IDD_BOM_TYPE_OPTION)
            .Do(L"icons",
                [&](KrUiDialog& dlg) {
                    // True when the sheet has both the big and the small icon; one alone is not
                    // enough.
                    sheetIcons = SendMessageW(dlg.Handle(), WM_GETICON, ICON_BIG, 0) &&
                                 SendMessageW(dlg.Handle(), WM_GETICON, ICON_SMALL, 0);
                    // The page is a window of its own inside the sheet, so its icon has to be
                    // asked from the page's handle. The sheet's handle would answer with the
                    // sheet's icon.
                    auto page =
                        reinterpret_cast<HWND>(SendMessageW(dlg.Handle(), PSM_GETCURRENTPAGEHWND, 0, 0));
                    pageIcon = SendMessageW(page, WM_GETICON, ICON_SMALL, 0) != 0;
                    return true;
                })
            .PressCancel();
        auto sheet = NewSheet();
        EXPECT_EQ(Run(*sheet, user), IDCANCEL);
        ExpectNoProblems(user);
        EXPECT_EQ(sheetIcons, c.sheetIcon);
        EXPECT_EQ(pageIcon, c.pageIcon);
    }
}

TEST_F(BomWizard, TemplateListKeepsOneRowChecked) {
    WriteSettings(0, L"b.xls", W(L"\\out\\bom.xls"), 0);
    KrScriptedDriver user;
    // Returns names instead of indexes, so one comparison shows both which row is checked and that
    // it is alone.
    auto checked = [](KrUiDialog& dlg) {
        std::vector<std::wstring> names;
        for (const Row& r : RowsOf(dlg))
            if (r.checked) names.push_back(r.name);
        return names;
    };
    using Names = std::vector<std::wstring>;
    // One long visit to the template page, where each step relies on the checks the step before
    // left behind. Next is refused twice on the way, first with nothing checked and later with two
    // rows checked.
    user.ExpectDialog(IDD_BOM_TYPE_OPTION)
        .Next()
        .Do(L"the settings' template is checked, the newest row first",
            [&](KrUiDialog& dlg) {
                EXPECT_EQ(checked(dlg), Names{L"b.xls"});
                // Rows come in the reverse of the search's order: the last found is on top.
                CFileFind finder;
                std::vector<std::wstring> found;
                // The pattern *.xls is expected to find c.xlsx too: Windows also compares it with
                // a file's short name, whose extension has three letters.
                for (BOOL more = finder.FindFile((W(L"\\user\\template\\reports\\xls\\*.xls")).c_str());
                     more;) {
                    // FindNextFile() has to be called before the first name can be read. It
                    // returns zero when it has moved to the last file, whose name is still to be
                    // used, so the result ends the loop after this round and not before.
                    more = finder.FindNextFile();
                    // Inserting at the front turns the search's order round: files found as a, b,
                    // c become c, b, a. Folders are left out as on the page, which drops sub.xls.
                    if (!finder.IsDirectory()) found.insert(found.begin(), finder.GetFileName().GetString());
                }
                std::vector<std::wstring> shown;
                for (const Row& r : RowsOf(dlg)) shown.push_back(r.name);
                EXPECT_EQ(shown, found);
                return true;
            })
        .Do(L"a click on a row's text checks it alone",
            [&](KrUiDialog& dlg) {
                // The click has to come first in the condition, since the check is read right
                // after it. b.xls was checked until now, so this also shows that the old check is
                // removed.
                return dlg.SelectRow(IDC_BOM_TEMPLATE_LIST, RowOf(dlg, L"a.xls")) &&
                       checked(dlg) == Names{L"a.xls"};
            })
        .Do(L"and again clears it",
            [&](KrUiDialog& dlg) {
                return dlg.SelectRow(IDC_BOM_TEMPLATE_LIST, RowOf(dlg, L"a.xls")) && checked(dlg).empty();
            })
        .Next()  // nothing checked
        .Do(L"a click on a box checks it alone",
            [&](KrUiDialog& dlg) {
                // The page id shows that the Next before this step was refused. Two boxes are then
                // ticked in turn, and the second has to clear the first.
                return dlg.PageTemplateId() == IDD_BOM_SEL_TEMPLATE &&
                       dlg.CheckRow(IDC_BOM_TEMPLATE_LIST, RowOf(dlg, L"b.xls")) &&
                       dlg.CheckRow(IDC_BOM_TEMPLATE_LIST, RowOf(dlg, L"c.xlsx")) &&
                       checked(dlg) == Names{L"c.xlsx"};
            })
        .Next()
        .Back()
        .Do(L"back and forth keeps the checks",
            [&](KrUiDialog& dlg) { return checked(dlg) == Names{L"c.xlsx"}; })
        .Back()
        .Check(IDC_BOM_TYPE_WPS)
        .Next()
        .Do(L"another kind fills the list again, checking the template chosen before",
            [&](KrUiDialog& dlg) { return RowsOf(dlg).size() == 3 && checked(dlg) == Names{L"c.xlsx"}; })
        .Do(L"two rows checked by setting the state",
            [&](KrUiDialog& dlg) {
                // Ticks a.xls by message, without the click that makes the page clear the other
                // rows. INDEXTOSTATEIMAGEMASK(2) is 0x2000, the ticked box; together with c.xlsx
                // from before that makes two checked rows.
                LVITEMW item{};
                item.stateMask = LVIS_STATEIMAGEMASK;
                item.state = INDEXTOSTATEIMAGEMASK(2);
                SendMessageW(dlg.Control(IDC_BOM_TEMPLATE_LIST)->hwnd, LVM_SETITEMSTATE,
                             static_cast<WPARAM>(RowOf(dlg, L"a.xls")), reinterpret_cast<LPARAM>(&item));
                return checked(dlg).size() == 2;
            })
        .Next()
        .Do(L"two checked rows keep the page",
            [&](KrUiDialog& dlg) { return dlg.PageTemplateId() == IDD_BOM_SEL_TEMPLATE; })
        .PressCancel();
    // One answer for each refused Next, in the order they come. An answer left unused would show
    // up in ExpectNoProblems().
    user.AnswerMessageBox(IDOK, L"Please select a bom template!");
    user.AnswerMessageBox(IDOK, L"Please select a bom template!");
    auto sheet = NewSheet();
    EXPECT_EQ(Run(*sheet, user), IDCANCEL);
    ExpectNoProblems(user);
    EXPECT_FALSE(sheet->m_bFinished);
    // The template is taken when the page is left with Next; the kind only at Finish.
    EXPECT_EQ(sheet->m_strTemplateFile, L"c.xlsx");
    EXPECT_EQ(sheet->m_nOption, 0);
}

TEST_F(BomWizard, SettingsTemplateMatchesOnlyWithItsLetterCase) {
    // The file on disk is b.xls. Windows would open it under either name, but the remembered name
    // is compared with the rows letter for letter, so no box is ticked.
    WriteSettings(0, L"B.xls", W(L"\\out\\bom.xls"), 0);
    KrScriptedDriver user;
    user.ExpectDialog(IDD_BOM_TYPE_OPTION)
        .Next()
        .Do(L"nothing checked",
            [](KrUiDialog& dlg) {
                for (const Row& r : RowsOf(dlg))
                    if (r.checked) return false;
                return true;
            })
        .Next()
        .Do(L"stays", [](KrUiDialog& dlg) { return dlg.PageTemplateId() == IDD_BOM_SEL_TEMPLATE; })
        .PressCancel();
    user.AnswerMessageBox(IDOK, L"Please select a bom template!");
    auto sheet = NewSheet();
    EXPECT_EQ(Run(*sheet, user), IDCANCEL);
    ExpectNoProblems(user);
}

TEST_F(BomWizard, OutputPathGetsTheKindsExtension) {
    // The XML kind gives .xml whatever the template is. The other kinds take the template's
    // extension, so T.xlsx turns bom.xls into bom.xlsx, and with no template it is .xls. A missing
    // extension is added, and "bom." does not get a second dot. The path that ends in a separator,
    // "a.x" and the empty path come back unchanged.
    struct Case {
        std::wstring output;
        int kind;
        std::wstring tpl, shown;
    } cases[] = {
        {L"C:\\R\\bom.xls", 1, L"a.xls", L"C:\\R\\bom.xml"},
        {L"C:\\R\\bom.xls", 0, L"T.xlsx", L"C:\\R\\bom.xlsx"},
        {L"C:\\R\\bom.xls", 2, L"", L"C:\\R\\bom.xls"},
        {L"C:\\R\\bom", 1, L"a.xls", L"C:\\R\\bom.xml"},
        {L"C:\\R\\bom.", 0, L"a.xls", L"C:\\R\\bom.xls"},
        {L"C:\\R\\", 1, L"a.xls", L"C:\\R\\"},
        {L"a.x", 1, L"a.xls", L"a.x"},
        {L"", 1, L"a.xls", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CBOMTypeOutputPage::WithKindExtension(c.output.c_str(), c.kind, c.tpl.c_str()),
                  c.shown.c_str())
            << Narrow(c.output) << " kind " << c.kind;
}

// What Finish accepts: each typed path either finishes the wizard or keeps it open with a message.
TEST_F(BomWizard, FinishChecksTheOutputPath) {
    // The content serves as a marker: if it still reads "old" afterwards, the wizard has not
    // touched the file.
    m_folder.Write("out/existing.xls", "old");
    // The folder rule covers template\reports and what is below it, compared after "..", doubled
    // separators, slashes and letter case are evened out. template itself is allowed. An existing
    // file is a question and not a refusal: No keeps the page open, Yes goes on.
    struct Case {
        const char* what;
        std::wstring typed;
        std::wstring message;  // expected message, empty: none
        int answer;            // to the message
        bool finishes;
    } cases[] = {
        {"empty", L"", L"The path is invalid!", IDOK, false},
        {"bad character", W(L"\\out\\a|b.xls"), L"The path is invalid!", IDOK, false},
        {"no file name", W(L"\\out\\.xls"), L"The path is invalid!", IDOK, false},
        {"template folder", W(L"\\user\\template\\reports\\bom.xls"), L"report template folders", IDOK,
         false},
        {"template folder, other case and separators", W(L"\\USER/Template\\\\reports/xls\\bom.xls"),
         L"report template folders", IDOK, false},
        {"template folder through ..", W(L"\\out\\..\\user\\template\\reports\\xml\\bom.xml"),
         L"report template folders", IDOK, false},
        {"beside the template folder", W(L"\\user\\template\\bom.xls"), L"", 0, true},
        {"existing file, No", W(L"\\out\\existing.xls"),
         L"File " + W(L"\\out\\existing.xls") + L" already exists", IDNO, false},
        {"existing file, Yes", W(L"\\out\\existing.xls"), L"already exists", IDYES, true},
        {"new folders", W(L"\\new\\deep\\bom.xls"), L"", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Finish writes this file, so removing it first makes its presence at the end a sign that
        // this very case finished.
        std::filesystem::remove(m_folder.PathOf(SettingsFile()));
        KrClearUiEvents();
        KrScriptedDriver user;
        auto& d = user.ExpectDialog(IDD_BOM_TYPE_OPTION);
        d.Next()
            .Do(L"pick",
                [](KrUiDialog& dlg) { return dlg.CheckRow(IDC_BOM_TEMPLATE_LIST, RowOf(dlg, L"a.xls")); })
            .Next()
            .Type(IDC_BOM_OUTPUT_PATH, c.typed)
            .Finish();
        // A refused Finish leaves the wizard open, so the script needs two more steps to see the
        // page and close it. After an accepted Finish the same steps would stay pending and fail
        // the case.
        if (!c.finishes) {
            d.Do(L"still open", [](KrUiDialog& dlg) { return dlg.PageTemplateId() == IDD_BOM_OUTPUT; });
            d.PressCancel();
        }
        if (!c.message.empty()) user.AnswerMessageBox(c.answer, c.message);
        auto sheet = NewSheet();
        EXPECT_EQ(Run(*sheet, user), c.finishes ? ID_WIZFINISH : IDCANCEL);
        ExpectNoProblems(user);
        EXPECT_EQ(MessageTexts().size(), c.message.empty() ? 0u : 1u);
        EXPECT_EQ(sheet->m_bFinished, c.finishes ? TRUE : FALSE);
        EXPECT_EQ(m_folder.Exists(SettingsFile()), c.finishes);
        // Holds even when the user agreed to overwrite: the wizard passes the path on and leaves
        // the writing to its caller.
        EXPECT_EQ(m_folder.Read("out/existing.xls"), "old");
        if (c.finishes) {
            EXPECT_EQ(sheet->m_strOutput, c.typed.c_str());
        }
    }
    // The folders for an accepted path are made at Finish, although no report is written into them
    // yet.
    EXPECT_TRUE(std::filesystem::is_directory(m_folder.PathOf("new/deep")));
    EXPECT_FALSE(std::filesystem::exists(m_folder.PathOf("user/template/reports/xml/bom.xml")));
}

TEST_F(BomWizard, BrowseButtonPutsTheChosenFileIntoThePath) {
    WriteSettings(0, L"a.xls", W(L"\\out\\bom.xls"), 1);
    m_folder.Write("out/old.xls", "old");
    KrScriptedDriver user;
    user.ExpectDialog(IDD_BOM_TYPE_OPTION)
        .Next()
        .Next()
        .Browse(IDC_BOM_OUTPUT_PATH)  // cancelled: the path stays
        .Do(L"unchanged",
            [&](KrUiDialog& dlg) { return dlg.Text(IDC_BOM_OUTPUT_PATH) == W(L"\\out\\bom.xls"); })
        .Browse(IDC_BOM_OUTPUT_PATH)
        .Do(L"chosen", [&](KrUiDialog& dlg) { return dlg.Text(IDC_BOM_OUTPUT_PATH) == W(L"\\out\\old.xls"); })
        .Finish();
    // The two Save As dialogs are used up in the order they are declared: the first is cancelled,
    // the second chooses a file. Control 1152 holds the file name.
    user.ExpectDialog(L"Save As")
        .Do(L"opens on the file's name", [](KrUiDialog& dlg) { return dlg.Text(1152) == L"bom.xls"; })
        .PressCancel();
    // Just a name is typed, and the path becomes \out\old.xls, so the dialog has to have opened in
    // the folder of the current output path.
    user.ExpectDialog(L"Save As").Type(1152, L"old.xls").PressOK();
    user.AnswerMessageBox(IDYES, L"old.xls already exists.");  // the file dialog's question
    // Asked by the wizard at Finish. The answer given to the file dialog does not replace it, so
    // the user confirms the same file twice.
    user.AnswerMessageBox(IDYES, L"overwrite the original file?");
    auto sheet = NewSheet();
    EXPECT_EQ(Run(*sheet, user), ID_WIZFINISH);
    ExpectNoProblems(user);
    EXPECT_EQ(sheet->m_strOutput, W(L"\\out\\old.xls").c_str());
    EXPECT_EQ(m_folder.Read("out/old.xls"), "old");
}

TEST_F(BomWizard, ProductionNumberIsFromOneToAThousand) {
    struct Case {
        std::wstring typed;
        // The refused values have to stay ahead of the accepted ones. The settings file is not
        // removed between cases, so a refused case after an accepted one would find the file
        // already written.
        UINT accepted;  // 0: refused
    } cases[] = {{L"0", 0}, {L"1001", 0}, {L"ab", 0}, {L"1", 1}, {L"1000", 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.typed));
        KrClearUiEvents();
        KrScriptedDriver user;
        auto& d = user.ExpectDialog(IDD_BOM_TYPE_OPTION);
        d.Next()
            .Do(L"pick",
                [](KrUiDialog& dlg) { return dlg.CheckRow(IDC_BOM_TEMPLATE_LIST, RowOf(dlg, L"a.xls")); })
            .Next()
            .Do(L"starts at 1", [](KrUiDialog& dlg) { return dlg.Text(IDC_BOM_PRODUCE_NUMBER) == L"1"; })
            .Type(IDC_BOM_OUTPUT_PATH, W(L"\\out\\bom.xls"))
            .Type(IDC_BOM_PRODUCE_NUMBER, c.typed)
            .Finish();
        if (!c.accepted) {
            user.AnswerMessageBox(IDOK);
            // After the message the focus goes to the field that was refused, so the user can type
            // again at once.
            d.Do(L"the number's edit has the focus",
                 [](KrUiDialog& dlg) { return ::GetFocus() == dlg.Control(IDC_BOM_PRODUCE_NUMBER)->hwnd; });
            d.PressCancel();
        }
        auto sheet = NewSheet();
        EXPECT_EQ(Run(*sheet, user), c.accepted ? ID_WIZFINISH : IDCANCEL);
        ExpectNoProblems(user);
        // A refused number never reaches the sheet: typing 1001 and then cancelling leaves the 1
        // it started with.
        EXPECT_EQ(sheet->m_nProduceNumber, c.accepted ? c.accepted : 1u);
        EXPECT_EQ(m_folder.Exists(SettingsFile()), c.accepted != 0);
    }
}

TEST_F(BomWizard, SettingsRoundTripAndCancel) {
    // Every value here differs from what the user sets below, except the template, which has to
    // stay checked when the kind goes from WPS to Excel.
    WriteSettings(2, L"b.xls", W(L"\\out\\first.xls"), 1);
    KrScriptedDriver user;
    user.ExpectDialog(IDD_BOM_TYPE_OPTION)
        .Check(IDC_BOM_TYPE_EXCEL)
        .Next()
        .Next()  // b.xls stays checked
        .Type(IDC_BOM_PRODUCE_NUMBER, L"7")
        .Type(IDC_BOM_OUTPUT_PATH, W(L"\\out\\second.xlsx"))
        .Check(IDC_BOM_AUTO_OPEN, false)
        .Finish();
    auto sheet = NewSheet();
    ASSERT_EQ(Run(*sheet, user), ID_WIZFINISH);
    ExpectNoProblems(user);
    // The typed path is kept as it is, although the template b.xls would suggest .xls: the
    // extension is fitted when the output page is shown, not at Finish.
    const Choices finished{0, L"b.xls", W(L"\\out\\second.xlsx"), 0, 7};
    EXPECT_EQ(ChoicesOf(*sheet), finished);

    // One inner element with the four attributes, in this order.
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(m_folder.PathOf(SettingsFile()).c_str()));
    pugi::xml_node root = doc.document_element();
    EXPECT_STREQ(root.name(), "TEMPLATESET");
    // The root has the same name as the inner element but carries no values; a reader has to go
    // one level down.
    EXPECT_FALSE(root.first_attribute());
    ASSERT_EQ(std::distance(root.children().begin(), root.children().end()), 1);
    // Collected in file order and compared as a list, so a changed order or a fifth attribute
    // fails. The production number 7 is not among them, which is why the next wizard starts at 1
    // again.
    std::vector<std::string> attributes;
    for (pugi::xml_attribute a : root.first_child().attributes())
        attributes.push_back(std::string(a.name()) + "=" + a.value());
    EXPECT_EQ(attributes,
              (std::vector<std::string>{"option=0", "templatefile=b.xls",
                                        "output=" + Narrow(W(L"\\out\\second.xlsx")), "autoopen=0"}));

    // The next wizard starts from them, with production number 1; a cancelled one changes nothing.
    const std::string written = m_folder.Read(SettingsFile());
    KrScriptedDriver canceller;
    canceller.ExpectDialog(IDD_BOM_TYPE_OPTION)
        .Do(L"Excel", [](KrUiDialog& dlg) { return dlg.Control(IDC_BOM_TYPE_EXCEL)->check == BST_CHECKED; })
        .Check(IDC_BOM_TYPE_XML)
        .Next()
        .Do(L"pick", [](KrUiDialog& dlg) { return dlg.CheckRow(IDC_BOM_TEMPLATE_LIST, 0); })
        .Next()
        .Do(L"remembered path with the kind's extension, auto-open off",
            [&](KrUiDialog& dlg) {
                // The remembered second.xlsx is shown as second.xml because XML was chosen two
                // pages earlier.
                return dlg.Text(IDC_BOM_OUTPUT_PATH) == W(L"\\out\\second.xml") &&
                       dlg.Control(IDC_BOM_AUTO_OPEN)->check == BST_UNCHECKED &&
                       dlg.Text(IDC_BOM_PRODUCE_NUMBER) == L"1";
            })
        .PressCancel();
    auto next = NewSheet();
    // Checked before the run, while the choices are still those read from the file.
    EXPECT_EQ(ChoicesOf(*next), (Choices{0, L"b.xls", W(L"\\out\\second.xlsx"), 0, 1}));
    EXPECT_EQ(Run(*next, canceller), IDCANCEL);
    ExpectNoProblems(canceller);
    EXPECT_FALSE(next->m_bFinished);
    EXPECT_EQ(m_folder.Read(SettingsFile()), written);
}

TEST_F(BomWizard, ConditionsAreKeptInOrderAndReleasedWithTheSheet) {
    // Declared outside the block because the clauses count into it while the sheet is being
    // destroyed.
    int destroyed = 0;
    {
        auto sheet = NewSheet();
        for (int i = 0; i < 2; ++i) {
            CComPtr<IKrDalWhereClause> clause;
            // Attach() takes over the reference the new object starts with. A plain assignment
            // would add another that nobody releases, and the count would never reach 2.
            clause.Attach(new CountedClause(destroyed));
            // The list takes its own reference and the local pointer gives up its one at the end
            // of the round, which leaves the sheet as the sole owner.
            sheet->m_lstWhereClause.push_back(clause);
        }
        // Borrowed without a reference, which would disturb the count. It is used for comparing
        // addresses while the sheet is alive.
        IKrDalWhereClause* first = sheet->GetWhereClauses().front();
        KrScriptedDriver user;
        user.ExpectDialog(IDD_BOM_TYPE_OPTION).PressCancel();
        EXPECT_EQ(Run(*sheet, user), IDCANCEL);
        ASSERT_EQ(sheet->GetWhereClauses().size(), 2u);
        EXPECT_EQ(sheet->GetWhereClauses().front(), first);
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 2);
}

TEST_F(BomWizard, SettingsThatCannotBeWrittenAreToldOnceAndTheWizardFinishes) {
    // No "template\reports" folder: the writer does not make it.
    std::filesystem::remove_all(m_folder.PathOf("user/template"));
    m_folder.Write("user/templates-elsewhere/x.xls", "x");
    KrScriptedDriver user;
    user.ExpectDialog(IDD_BOM_TYPE_OPTION)
        .Next()  // the empty list
        .Next()
        .Do(L"no template yet", [](KrUiDialog& dlg) { return dlg.PageTemplateId() == IDD_BOM_SEL_TEMPLATE; })
        .PressCancel();
    user.AnswerMessageBox(IDOK, L"Please select a bom template!");
    auto sheet = NewSheet();
    EXPECT_EQ(Run(*sheet, user), IDCANCEL);
    ExpectNoProblems(user);

    // Brings the template folder back, so that this second run has a row to pick and can get as
    // far as Finish.
    m_folder.Write("user/template/reports/xls/a.xls", "a");
    // A file cannot be created where a folder has its name, so writing the settings has to fail.
    // Reading them fails too, and the sheet starts from its defaults.
    std::filesystem::create_directories(m_folder.PathOf(SettingsFile()));  // a folder in the file's place
    KrClearUiEvents();
    KrScriptedDriver finisher;
    finisher.ExpectDialog(IDD_BOM_TYPE_OPTION)
        .Next()
        .Do(L"pick", [](KrUiDialog& dlg) { return dlg.CheckRow(IDC_BOM_TEMPLATE_LIST, 0); })
        .Next()
        .Type(IDC_BOM_OUTPUT_PATH, W(L"\\out\\bom.xls"))
        .Finish();
    finisher.AnswerMessageBox(IDOK);
    auto second = NewSheet();
    EXPECT_EQ(Run(*second, finisher), ID_WIZFINISH);
    ExpectNoProblems(finisher);
    auto events = KrUiEvents();
    // Exactly one message for the failed write, and the run above still ended with Finish: the
    // settings are a convenience, and the report does not depend on them.
    ASSERT_EQ(MessageTexts().size(), 1u);
    for (const KrUiEvent& e : events)
        if (e.kind == KrUiEvent::Kind::MessageBox) {
            // The mask 0xF0 keeps the icon part of the style, where MB_ICONINFORMATION is 0x40,
            // and drops the buttons in the low four bits.
            EXPECT_EQ(e.style & 0xF0, static_cast<UINT>(MB_ICONINFORMATION));
        }
    EXPECT_TRUE(second->m_bFinished);
    EXPECT_EQ(second->m_strOutput, W(L"\\out\\bom.xls").c_str());
}

TEST_F(BomWizard, TemplateFolderThatCannotBeHadIsShownAndThePageIsSkipped) {
    KrSystemFolders folders = KrCurrentPlatform().Folders();
    // An empty user data folder leaves the page nothing to build the template folder's path from.
    folders.appUserData.clear();
    KrCurrentPlatform().SetFolders(folders);
    KrScriptedDriver user;
    user.ExpectDialog(IDD_BOM_TYPE_OPTION)
        .Next()
        .Do(L"the template page refused",
            [](KrUiDialog& dlg) { return dlg.PageTemplateId() != IDD_BOM_SEL_TEMPLATE; })
        .PressCancel();
    // Needs an answer like an ordinary message, or the run would stop at it.
    user.AnswerMessageBox(IDOK);  // the error display
    auto sheet = NewSheet();
    EXPECT_EQ(Run(*sheet, user), IDCANCEL);
    ExpectNoProblems(user);
    auto shown = KrShownErrors();
    // One display with one record: the failure is told once and does not pile up with others.
    // SetUp() ended with ClearRecords(), so nothing from before is counted.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].iconStyle, static_cast<UINT>(MB_ICONINFORMATION));
    ASSERT_EQ(shown[0].records.size(), 1u);
    EXPECT_EQ(shown[0].records[0].code, HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(shown[0].records[0].source, L"BOMTypeSelTemplatePage:99");
}

TEST_F(BomWizard, ASheetThatCannotBeShownIsNoConfirmation) {
    WriteSettings(0, L"a.xls", W(L"\\out\\bom.xls"), 1);
    const std::string settings = m_folder.Read(SettingsFile());
    // Made while the module is still attached, so it has read the settings and holds \out\bom.xls.
    // That gives the empty output below its meaning.
    auto sheet = NewSheet();
    // Nowhere to find the pages' dialogs: the module is not in MFC's chain and neither the current
    // resources nor the application hold them.
    DllMain(m_module, DLL_PROCESS_DETACH, nullptr);
    KrTestResources empty;
    AFX_MODULE_STATE* state = AfxGetModuleState();
    // Both handles belong to the whole process, and later tests need them, so they are saved
    // before being pointed at the empty resources.
    HINSTANCE savedResource = state->m_hCurrentResourceHandle,
              savedInstance = state->m_hCurrentInstanceHandle;
    state->m_hCurrentResourceHandle = empty.Instance();
    state->m_hCurrentInstanceHandle = empty.Instance();
    KrScriptedDriver user;
    INT_PTR result;
    {
        // Run() cannot be used here, because its resource switch would make the module's dialogs
        // available again. The wizard flag is therefore set by hand.
        KrUiDriverScope scope(user);
        sheet->m_psh.dwFlags |= PSH_WIZARD;
        result = sheet->DoModal();
    }
    // Restored before the first expectation, since an ASSERT that fails would leave the function
    // with the empty resources still in place.
    state->m_hCurrentResourceHandle = savedResource;
    state->m_hCurrentInstanceHandle = savedInstance;
    // Attached again so that the detach in TearDown() has its counterpart.
    ASSERT_TRUE(DllMain(m_module, DLL_PROCESS_ATTACH, nullptr));
    // Both confirming results are ruled out instead of naming one failure value, as a caller may
    // test for either.
    EXPECT_NE(result, ID_WIZFINISH);
    EXPECT_NE(result, IDOK);
    EXPECT_FALSE(sheet->m_bFinished);
    EXPECT_TRUE(sheet->m_strOutput.IsEmpty());  // not the remembered file
    EXPECT_EQ(m_folder.Read(SettingsFile()), settings);
    // The failure is silent: no dialog and no message was recorded, so the caller has to go by the
    // result and m_bFinished.
    EXPECT_TRUE(KrUiEvents().empty());
}

}  // namespace
