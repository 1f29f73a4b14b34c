// The comparison of a store folder with its local folder: the rows side by side with their marks,
// colours and images, the toolbar's states and tooltips, transfers of the selection and of all
// rows in both directions (with the rights check and the changed flag the manager publishes), a
// store failure in the middle of the comparison, and the paired scrolling of the two lists.
#include "templates/TemplatePathDiffDlg.h"

#include <functional>
#include <utility>

#include "StoreSpy.h"
#include "TemplateFixture.h"
#include "host/headless/UiDriver.h"
#include "resource.h"

namespace {

// A COLORREF has red in its lowest byte, then green, then blue. So this is a grey with slightly
// more red, and kRed below is 0xFF in the low byte.
constexpr COLORREF kMark = 0x00C0C0C4;
constexpr COLORREF kWhite = 0x00FFFFFF;
constexpr COLORREF kRed = 0x000000FF;
constexpr COLORREF kBlue = 0x00FF0000;

// The user of the comparison: does what the test gives, then closes the dialog. Message boxes are
// answered with OK and kept.
class DiffUser : public KrUiDriver {
public:
    // Used up by the first dialog that opens; Run() sets it anew each time.
    std::function<void(KrUiDialog&)> act;
    // Text and style of each box, in the order shown. The style of a box with a lone OK button is
    // just its icon, as MB_OK is 0, so tests compare with MB_ICONWARNING and the like directly.
    std::vector<std::pair<std::wstring, UINT>> boxes;

    // Empties act before calling it, so another dialog opened meanwhile finds nothing to run and
    // the actions are not repeated.
    void OnDialog(KrUiDialog& dlg) override {
        if (auto run = std::exchange(act, nullptr)) run(dlg);
    }
    int OnMessageBox(const std::wstring& text, const std::wstring&, UINT type) override {
        boxes.emplace_back(text, type);
        return IDOK;
    }
};

// Keeps the dialog as a member, so that a test can read m_bUploaded after closing and can open the
// same object more than once.
class PathDiffTest : public TemplateTest {
protected:
    void SetUp() override {
        TemplateTest::SetUp();
        // Both folders exist but are empty until Layout() is called, which gives the toolbar test
        // its case without rows.
        std::filesystem::create_directories(m_root.PathOf("server/template/^qelClient/A"));
        std::filesystem::create_directories(m_root.PathOf("sys/A"));
        KrClearShownErrors();
    }
    // server/template/^qelClient/A against sys/A.
    void Layout() {
        // Gives each kind of row one example: names on one side only, as file and as folder, equal
        // and different contents, names that differ in case, and an empty store file against a
        // local one with text.
        Write("server/template/^qelClient/A/SFolder/x.txt", "x");
        Write("server/template/^qelClient/A/s_only.xml", "s");
        Write("server/template/^qelClient/A/same.xml", "abc");
        Write("server/template/^qelClient/A/diff.xml", "server");
        Write("server/template/^qelClient/A/Case.xml", "c");
        Write("server/template/^qelClient/A/empty.xml", "");
        Write("sys/A/LFolder/y.txt", "y");
        Write("sys/A/l_only.xml", "l");
        Write("sys/A/same.xml", "abc");
        Write("sys/A/diff.xml", "local");
        Write("sys/A/case.xml", "c");
        Write("sys/A/empty.xml", "not empty here");
    }
    // Runs the dialog on the folders with the user's actions; the dialog object stays for a look.
    void Run(std::function<void(KrUiDialog&)> act) {
        // Both paths end with a backslash, as names are put directly behind them. They must be set
        // before DoModal, which fills the lists.
        m_dlg.m_strServerPath = L"template\\^qelClient\\A\\";
        m_dlg.m_strLocalPath = (W("sys/A") + L"\\").c_str();
        m_user.act = std::move(act);
        KrUiDriverScope scope(m_user);
        m_dlg.DoModal();
    }
    bool Shown(const std::wstring& text, UINT style) const {
        for (const auto& [t, s] : m_user.boxes)
            if (t == text && s == style) return true;
        return false;
    }

    DiffUser m_user;
    CTemplatePathDiffDlg m_dlg;
};

TEST_F(PathDiffTest, RowsStandSideBySideWithMarksColoursAndImages) {
    Layout();
    KrStoreSpy spy;
    // Copied while the dialog is open, because the lists are gone once Run() returns.
    std::vector<KrUiListRow> server, local;
    Run([&](KrUiDialog& dlg) {
        server = dlg.ListRows(IDC_TPD_SERVER_LIST);
        local = dlg.ListRows(IDC_TPD_LOCAL_LIST);
    });
    // The data is 1 for a file, 2 for a folder and 0 for a placeholder, which has no text but
    // takes the image of the entry opposite. A one-sided row is marked but keeps black text; red
    // and blue are for pairs whose contents differ.
    struct Row {
        const wchar_t* server;
        const wchar_t* local;
        LPARAM serverData, localData;
        int serverImage, localImage;
        bool marked;
        COLORREF serverText, localText;
    } expected[] = {
        {L"Case.xml", L"case.xml", 1, 1, 0, 0, false, 0, 0},        // names differing in case: one pair
        {L"diff.xml", L"diff.xml", 1, 1, 0, 0, true, kRed, kBlue},  // the CRCs differ
        {L"empty.xml", L"empty.xml", 1, 1, 0, 0, false, 0, 0},      // the store's CRC 0
        {L"", L"l_only.xml", 0, 1, 0, 0, true, 0, 0},               // local only
        {L"", L"LFolder", 0, 2, 1, 1, true, 0, 0},                  // a local folder's placeholder
        {L"s_only.xml", L"", 1, 0, 0, 0, true, 0, 0},               // in the store only
        {L"same.xml", L"same.xml", 1, 1, 0, 0, false, 0, 0},
        {L"SFolder", L"", 2, 0, 1, 1, true, 0, 0},
    };
    // Rows are sorted without regard to case: "l_only.xml" comes before "LFolder" because "_"
    // (0x5F) is below "f" (0x66), though above "F" (0x46). The sizes are asserted first, as the
    // loop uses one index for all three lists.
    ASSERT_EQ(server.size(), std::size(expected));
    ASSERT_EQ(local.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Row& e = expected[i];
        SCOPED_TRACE(testing::Message() << "row " << i);
        EXPECT_EQ(server[i].text, e.server);
        EXPECT_EQ(local[i].text, e.local);
        EXPECT_EQ(server[i].data, e.serverData);
        EXPECT_EQ(local[i].data, e.localData);
        EXPECT_EQ(server[i].image, e.serverImage);
        EXPECT_EQ(local[i].image, e.localImage);
        EXPECT_EQ(server[i].backColor, e.marked ? kMark : kWhite);
        EXPECT_EQ(local[i].backColor, e.marked ? kMark : kWhite);
        EXPECT_EQ(server[i].textColor, e.serverText);
        EXPECT_EQ(local[i].textColor, e.localText);
    }
    // The store is asked about every local name, never about a placeholder.
    std::vector<std::wstring> asked;
    for (const std::wstring& call : spy.CallsOf(L"get_file_crc")) asked.push_back(call);
    // Six calls for eight rows, in row order and with the local spelling, so case.xml and not
    // Case.xml. The rows of s_only.xml and SFolder have no local name to ask about.
    EXPECT_EQ(asked, (std::vector<std::wstring>{
                         L"get_file_crc(case.xml,template\\^qelClient\\A\\)",
                         L"get_file_crc(diff.xml,template\\^qelClient\\A\\)",
                         L"get_file_crc(empty.xml,template\\^qelClient\\A\\)",
                         L"get_file_crc(l_only.xml,template\\^qelClient\\A\\)",
                         L"get_file_crc(LFolder,template\\^qelClient\\A\\)",
                         L"get_file_crc(same.xml,template\\^qelClient\\A\\)",
                     }));
    EXPECT_TRUE(m_user.boxes.empty());
}

TEST_F(PathDiffTest, AStoreFailureEndsTheComparisonAndKeepsWhatWasFound) {
    Layout();
    // A pair with different contents that sorts last. It would be marked if the comparison went on
    // after the failure.
    Write("server/template/^qelClient/A/zz.xml", "server");
    Write("sys/A/zz.xml", "local");
    KrStoreSpy spy;
    // Fails the third call: the store is asked about case.xml, diff.xml and then empty.xml.
    spy.fail = [](const std::wstring& call) {
        return call.find(L"get_file_crc(empty.xml") == 0 ? E_ACCESSDENIED : S_OK;
    };
    std::vector<KrUiListRow> server;
    Run([&](KrUiDialog& dlg) { server = dlg.ListRows(IDC_TPD_SERVER_LIST); });
    ASSERT_EQ(server.size(), 9u);
    EXPECT_EQ(server[1].textColor, kRed);   // compared before the failure
    // Row 5 is s_only.xml. It lies behind the failed row but is marked all the same, as a row with
    // one side needs no answer from the store.
    EXPECT_EQ(server[5].backColor, kMark);  // one-sided marks stay
    EXPECT_EQ(server[8].text, L"zz.xml");   // after the failure: not compared
    EXPECT_EQ(server[8].backColor, kWhite);
    // No further name is asked about, and the failure is shown once, not once for each remaining
    // row.
    EXPECT_EQ(spy.CallsOf(L"get_file_crc").size(), 3u);
    ASSERT_EQ(KrShownErrors().size(), 1u);
    EXPECT_EQ(KrShownErrors()[0].records.back().code, E_ACCESSDENIED);
}

TEST_F(PathDiffTest, ToolbarStatesAndTooltips) {
    std::vector<KrUiToolButton> empty, filled;
    // The first run sees two empty folders, the second the same folders after Layout(). Nothing is
    // selected in either, so the states depend on the rows and not on the selection.
    Run([&](KrUiDialog& dlg) { empty = dlg.ToolBarButtons(); });
    Layout();
    Run([&](KrUiDialog& dlg) { filled = dlg.ToolBarButtons(); });
    struct Button {
        UINT command;
        const wchar_t* tooltip;
        bool enabledEmpty;
    } expected[] = {
        {ID_TPD_DOWNLOAD, L"Download", false},        {ID_TPD_UPLOAD, L"Upload", false},
        {ID_TPD_DOWNLOAD_ALL, L"Download all", true}, {ID_TPD_UPLOAD_ALL, L"Upload all", true},
        {ID_TPD_COMPARE, L"Compare", true},
    };
    ASSERT_EQ(empty.size(), std::size(expected));
    ASSERT_EQ(filled.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(empty[i].command, expected[i].command);
        EXPECT_EQ(empty[i].tooltip, expected[i].tooltip);
        // Without rows, only the two buttons for the selection are off; the ones for all rows and
        // Compare stay on.
        EXPECT_EQ(empty[i].enabled, expected[i].enabledEmpty) << expected[i].tooltip;
        EXPECT_TRUE(filled[i].enabled) << expected[i].tooltip;
    }
}

TEST_F(PathDiffTest, DownloadOfTheSelectionTakesFilesAndFoldersAndSkipsPlaceholders) {
    Layout();
    Run([&](KrUiDialog& dlg) {
        // Nothing selected.
        EXPECT_TRUE(dlg.ClickToolBar(ID_TPD_DOWNLOAD));
        // Only a placeholder (the local-only file's row).
        EXPECT_TRUE(dlg.SelectRow(IDC_TPD_SERVER_LIST, 3));
        // Counts as a selection, so there is no warning. The placeholder is passed over and the
        // finish box still comes, the first of the two expected below.
        EXPECT_TRUE(dlg.ClickToolBar(ID_TPD_DOWNLOAD));
        // A file and a folder of the store.
        EXPECT_TRUE(dlg.SelectRow(IDC_TPD_SERVER_LIST, 5));
        // SelectRow replaces the selection and ToggleRowSelection adds to it, so rows 5 and 7,
        // s_only.xml and SFolder, go in one download.
        EXPECT_TRUE(dlg.ToggleRowSelection(IDC_TPD_SERVER_LIST, 7));
        EXPECT_TRUE(dlg.ClickToolBar(ID_TPD_DOWNLOAD));
        // The rows keep their marks until the user compares again.
        EXPECT_EQ(dlg.ListRows(IDC_TPD_LOCAL_LIST)[5].text, L"");
        EXPECT_TRUE(dlg.ClickToolBar(ID_TPD_COMPARE));
        std::vector<KrUiListRow> local = dlg.ListRows(IDC_TPD_LOCAL_LIST);
        // Still eight rows: the downloaded names fill the places of their placeholders and add no
        // rows.
        ASSERT_EQ(local.size(), 8u);
        EXPECT_EQ(local[5].text, L"s_only.xml");
        EXPECT_EQ(local[5].backColor, kWhite);
        EXPECT_EQ(local[7].text, L"SFolder");
    });
    using Box = std::pair<std::wstring, UINT>;
    EXPECT_EQ(m_user.boxes,
              (std::vector<Box>{{L"Please choose the file or folder to operate!", MB_ICONWARNING},
                                {L"Download finish", MB_ICONINFORMATION},
                                {L"Download finish", MB_ICONINFORMATION}}));
    EXPECT_EQ(Read("sys/A/s_only.xml"), "s");
    EXPECT_EQ(Read("sys/A/SFolder/x.txt"), "x");
    // Was not selected, so the local version must survive although it differs from the store's.
    EXPECT_EQ(Read("sys/A/diff.xml"), "local");
    // The flag stands for changes in the store, and a download makes none.
    EXPECT_FALSE(m_dlg.m_bUploaded);
}

TEST_F(PathDiffTest, UploadsNeedTheRightAndSetTheChangedFlag) {
    Layout();
    {
        // The scope ends with this block, so the second run below is no longer the viewer's.
        KrCurrentUserScope viewer(L"viewer");
        Run([&](KrUiDialog& dlg) {
            // The right is checked before the selection: the warning to choose a file would be a
            // third box.
            EXPECT_TRUE(dlg.ClickToolBar(ID_TPD_UPLOAD));  // nothing selected: only the refusal
            EXPECT_TRUE(dlg.ClickToolBar(ID_TPD_UPLOAD_ALL));
        });
        EXPECT_EQ(m_user.boxes.size(), 2u);  // the error displays only
        ASSERT_EQ(KrShownErrors().size(), 2u);
        for (const KrShownError& e : KrShownErrors()) {
            EXPECT_EQ(e.records.back().code, static_cast<HRESULT>(0x83060400));
            EXPECT_EQ(e.iconStyle, static_cast<UINT>(MB_ICONWARNING));
        }
        EXPECT_FALSE(Exists("server/template/^qelClient/A/l_only.xml"));
        EXPECT_FALSE(m_dlg.m_bUploaded);
    }
    KrClearShownErrors();
    m_user.boxes.clear();
    Run([&](KrUiDialog& dlg) {
        // Rows 3 and 4 are l_only.xml and LFolder. Row 5 is the place opposite s_only.xml and must
        // be passed over without an error.
        EXPECT_TRUE(dlg.SelectRow(IDC_TPD_LOCAL_LIST, 3));
        EXPECT_TRUE(dlg.ToggleRowSelection(IDC_TPD_LOCAL_LIST, 4));
        EXPECT_TRUE(dlg.ToggleRowSelection(IDC_TPD_LOCAL_LIST, 5));  // a placeholder
        EXPECT_TRUE(dlg.ClickToolBar(ID_TPD_UPLOAD));
    });
    EXPECT_EQ(m_user.boxes,
              (std::vector<std::pair<std::wstring, UINT>>{{L"Upload finish", MB_ICONINFORMATION}}));
    EXPECT_EQ(Read("server/template/^qelClient/A/l_only.xml"), "l");
    EXPECT_EQ(Read("server/template/^qelClient/A/LFolder/y.txt"), "y");
    EXPECT_TRUE(m_dlg.m_bUploaded);
}

TEST_F(PathDiffTest, UploadOfAllStopsAtTheFirstFailureAndHidesTheBar) {
    // Pads to two digits, f00 to f11, so that the order of the names is that of the numbers and
    // "the first four" is well defined.
    auto name = [](int i) { return std::string(i < 10 ? "f0" : "f") + std::to_string(i) + ".xml"; };
    for (int i = 0; i < 12; ++i) Write("sys/A/" + name(i), std::to_string(i));
    KrStoreSpy spy;
    // Matches the upload of f04.xml alone, by the start of the recorded call and the name at its
    // end.
    spy.fail = [](const std::wstring& call) {
        return call.find(L"put_file(") == 0 && call.find(L",f04.xml)") != std::wstring::npos ? E_FAIL : S_OK;
    };
    // Starts as true, so the check fails if the actions do not run at all.
    bool barShown = true;
    Run([&](KrUiDialog& dlg) {
        EXPECT_TRUE(dlg.ClickToolBar(ID_TPD_UPLOAD_ALL));
        barShown = dlg.Control(IDC_TPD_PROGRESS).has_value();
    });
    EXPECT_FALSE(barShown);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Exists("server/template/^qelClient/A/" + name(i))) << i;
    // Nothing after the failed file may be uploaded, so f05 to f11 are absent as well as f04.
    for (int i = 4; i < 12; ++i) EXPECT_FALSE(Exists("server/template/^qelClient/A/" + name(i))) << i;
    ASSERT_EQ(KrShownErrors().size(), 1u);
    for (const auto& box : m_user.boxes) EXPECT_NE(box.first, L"Upload finish");
    EXPECT_TRUE(m_dlg.m_bUploaded);  // the first four are in the store: the unit has changed
}

TEST_F(PathDiffTest, EachListScrollsTheOtherByTheLinesItScrolled) {
    // Sixty local files, f100 to f159. The server list gets a placeholder for each, so both lists
    // are equally long and can scroll alike.
    for (int i = 0; i < 60; ++i) Write("sys/A/f" + std::to_string(100 + i) + ".xml", "x");
    // A wheel's report comes before the list moves, three lines whatever the delta: a delta of 0
    // moves the other list up, not the list itself.
    struct Step {
        int list;
        std::function<bool(KrUiDialog&, int)> act;
        int localTop, serverTop;
    } steps[] = {
        {IDC_TPD_LOCAL_LIST, [](KrUiDialog& d, int id) { return d.TurnWheel(id, -120); }, 3, 3},
        {IDC_TPD_SERVER_LIST, [](KrUiDialog& d, int id) { return d.ScrollList(id, SB_LINEDOWN); }, 4, 4},
        {IDC_TPD_LOCAL_LIST, [](KrUiDialog& d, int id) { return d.ScrollList(id, SB_THUMBTRACK, 20); }, 20,
         20},
        {IDC_TPD_LOCAL_LIST, [](KrUiDialog& d, int id) { return d.ScrollList(id, SB_ENDSCROLL); }, 20, 20},
        {IDC_TPD_SERVER_LIST, [](KrUiDialog& d, int id) { return d.TurnWheel(id, 0); }, 17, 20},
        {IDC_TPD_LOCAL_LIST, [](KrUiDialog& d, int id) { return d.ScrollList(id, SB_TOP); }, 0, 3},
        {IDC_TPD_LOCAL_LIST, [](KrUiDialog& d, int id) { return d.ScrollList(id, SB_LINEUP); }, 0, 3},
        {IDC_TPD_SERVER_LIST, [](KrUiDialog& d, int id) { return d.TurnWheel(id, 120); }, 0, 0},
    };
    Run([&](KrUiDialog& dlg) {
        for (const Step& s : steps) {
            // Ends the actions at the first step that cannot be carried out, since the later
            // positions would mean nothing.
            ASSERT_TRUE(s.act(dlg, s.list)) << dlg.LastError();
            EXPECT_EQ(dlg.ListTopRow(IDC_TPD_LOCAL_LIST), s.localTop);
            EXPECT_EQ(dlg.ListTopRow(IDC_TPD_SERVER_LIST), s.serverTop);
        }
    });
}

}  // namespace
