// The template manager through the user's hands: the two trees and their images, lazy loading,
// the button and menu states, uploads published on Close, downloads with font installation, and
// the store's folder operations with the rights check.
#include "templates/TemplateManagerDlg.h"
#include "templates/TemplateMgrExport.h"

#include <functional>

#include "TemplateFixture.h"
#include "host/headless/Platform.h"
#include "host/win/user/ImageFiles.h"
#include "host/win/kernel/WindowsFolder.h"
#include "host/win/user/ShellExecute.h"
#include "host/win/user/WindowHost.h"
#include "resources/resource.h"

namespace fs = std::filesystem;

namespace {

constexpr int kServer = IDC_TEMPLATE_TREE_SERVER;
constexpr int kLocal = IDC_TEMPLATE_TREE_LOCAL;
// The literal is too large for a signed int, so it is unsigned; the cast turns it into the
// negative HRESULT of a failed call. The tests run as a guest compare it with the first record of
// a shown error.
constexpr HRESULT kNoRight = static_cast<HRESULT>(0x83060400);

// A minimal TrueType header: version 1.0 and one table.
const std::string kFontBytes = std::string("\0\1\0\0\0\1\0\0\0\0\0\0", 12) + "glyphs";

// A test queues its work in the dialog with Manager(), then the answers to the boxes and menus
// this work brings up, in the order in which they appear. Run() opens the manager and comes back
// when it is closed; only then does the test look at the files, errors and events left behind.
class TemplateManagerTest : public TemplateTest {
protected:
    // The layout has entries that the trees must leave out: readme.txt directly in a unit, the
    // folders ^archive, backup~~1 and .svn, and notes.txt, which is no font by its name.
    // Broken.ttf is a font by name but not by content, so it is listed and fails later.
    // app/Fonts/ignored.ttf must show up neither under Application nor under Fonts in the local
    // tree.
    void SetUp() override {
        TemplateTest::SetUp();
        // The order here is that of the image indexes checked below: 0 for a file, 1 for an open
        // folder, 2 for a closed one. Each file has the PNG signature and 20 filler bytes but no
        // picture, so a test can tell which files were loaded, not what they show.
        for (const char* image : {"file.png", "folder_open.png", "folder_close.png"})
            Write(std::string("app/syscfg/UICfg/Images/") + image,
                  "\x89PNG\r\n\x1a\n" + std::string(20, 'x'));
        // The store and sys/update start with the same version, so a published upload must raise
        // both, from 1.03.004 to 1.03.005, and an unpublished one must leave them alone.
        Write("server/template/^QelClient/TemplateVersion.xml", VersionXml("1.03.004"));
        Write("server/template/^QelClient/readme.txt", "top");
        Write("server/template/^QelClient/SysCfg/Display/Columns.xml", "<c/>");
        Write("server/template/^QelClient/SysCfg/Print/Header.txt", "h");
        Write("server/template/^QelClient/Forms/f.xml", "<f/>");
        Write("server/template/^QelClient/^archive/old.xml", "<o/>");
        Write("server/template/^Fonts/ARIAL.TTF", kFontBytes);
        Write("server/template/^Fonts/notes.txt", "n");
        Write("server/template/^Fonts/Broken.ttf", "not a font");
        Write("sys/update/templateversion.xml", VersionXml("1.03.004"));
        // Differs from the store's copy in the changed attribute, so the content alone shows
        // whether an upload took place.
        Write("sys/SysCfg/Display/Columns.xml", "<c changed='1'/>");
        Write("sys/Local/own.txt", "o");
        Write("sys/backup~~1/x.txt", "x");
        Write("sys/.svn/entries", "e");
        Write("app/template/reports/r.xsl", "<r/>");
        Write("app/Fonts/ignored.ttf", "i");
        // From here on the Windows folder lies below the test's own root: installed fonts are
        // expected in windows/Fonts and the registry in windows/registry.hive.
        KrSetWindowsFolder(W("windows"));
        // Records of an earlier test must go, because the tests count exactly, such as the 2
        // broadcasts for one font. The loaded fonts are not cleared here, so tests look at the
        // last one or compare with the count taken before.
        KrClearBroadcasts();
        KrClearShellExecuteCalls();
        KrClearShownErrors();
    }
    // Takes back the Windows folder before the base fixture ends, in the reverse order of SetUp.
    void TearDown() override {
        KrSetWindowsFolder(L"");
        TemplateTest::TearDown();
    }

    // The manager and what the user does in it; the message boxes and menus it shows meanwhile are
    // the user's next steps, queued after this one. Run() opens it.
    void Manager(std::function<bool(KrUiDialog&)> act) {
        m_user.ExpectDialog(IDD_TEMPLATE_MANAGER).Do(L"use the manager", std::move(act));
    }
    void Run() {
        // The scripted user must be in place before the manager opens, as the call below does not
        // return until the dialog is closed.
        KrUiDriverScope scope(m_user);
        EXPECT_EQ(CTemplateMgrExport::TemplateMgr(nullptr), S_OK);
        EXPECT_TRUE(m_user.Problems().empty())
            << (m_user.Problems().empty() ? "" : Narrow(m_user.Problems()[0]));
        // A step still pending is a box or menu that was expected but did not come. So every
        // queued answer is a check too, even where the test asserts nothing more about it.
        EXPECT_EQ(m_user.Pending(), 0u);
    }

    // Cuts each character to one byte, which keeps ASCII paths readable in failure texts but not
    // other characters. It is meant for output, not for comparing.
    static std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

    // Keeps the order of the tree, so a comparison with a list of paths checks the sorting as well
    // as the entries.
    static std::vector<std::wstring> Paths(KrUiDialog& dlg, int tree) {
        std::vector<std::wstring> paths;
        for (const KrUiTreeItem& item : dlg.TreeItems(tree)) paths.push_back(item.path);
        return paths;
    }
    static bool Enabled(KrUiDialog& dlg, int id) {
        return ::IsWindowEnabled(::GetDlgItem(dlg.Handle(), id)) != FALSE;
    }
    // Takes the message boxes out of the recorded events, in the order they were shown. A test
    // that opens the manager twice has to clear the events between the runs to see those of the
    // second run alone.
    static std::vector<std::wstring> Messages() {
        std::vector<std::wstring> texts;
        for (const KrUiEvent& e : KrUiEvents())
            if (e.kind == KrUiEvent::Kind::MessageBox) texts.push_back(e.text);
        return texts;
    }
    // A menu's event text holds its entries in one string, joined by "|", with "-" for a
    // separator.
    static std::vector<std::wstring> Menus() {
        std::vector<std::wstring> texts;
        for (const KrUiEvent& e : KrUiEvents())
            if (e.kind == KrUiEvent::Kind::Menu) texts.push_back(e.text);
        return texts;
    }

    // Makes admin the user of every test here. A test for a user without the right puts its own
    // scope over this one in its body, and that scope ends first.
    KrCurrentUserScope m_admin{L"admin"};
    KrScriptedDriver m_user;
};

TEST_F(TemplateManagerTest, TheTreesShowTheUnitsFirstLevelsWithTheirImages) {
    Manager([](KrUiDialog& dlg) {
        // SysCfg is listed without Display and Print, because a folder's content is loaded when it
        // is selected. Application has no children, as its store folder did not exist before.
        // Broken.ttf is there because the name decides, not the content.
        EXPECT_EQ(
            Paths(dlg, kServer),
            (std::vector<std::wstring>{L"Platform", L"Platform\\Forms", L"Platform\\SysCfg", L"Application",
                                       L"Fonts", L"Fonts\\ARIAL.TTF", L"Fonts\\Broken.ttf"}));
        // Platform: the server's folders found locally first, then the local-only ones; no
        // "~~" or dot folders, no files of the root.
        EXPECT_EQ(Paths(dlg, kLocal),
                  (std::vector<std::wstring>{L"Platform", L"Platform\\SysCfg", L"Platform\\Local",
                                             L"Platform\\update", L"Application", L"Application\\syscfg",
                                             L"Application\\template", L"Fonts"}));
        // A folder shows the closed image (2) and changes to the open one (1) when selected; a
        // file keeps image 0 in both states.
        for (const KrUiTreeItem& item : dlg.TreeItems(kServer)) {
            const bool file = item.data == CTemplateManagerDlg::KIND_FILE;
            EXPECT_EQ(item.image, file ? 0 : 2) << Narrow(item.path);
            EXPECT_EQ(item.selectedImage, file ? 0 : 1) << Narrow(item.path);
        }
        EXPECT_EQ(dlg.TreeItem(kServer, L"Platform")->data, CTemplateManagerDlg::KIND_PLATFORM_ROOT);
        EXPECT_EQ(dlg.TreeItem(kServer, L"Application")->data, CTemplateManagerDlg::KIND_APPLICATION_ROOT);
        EXPECT_EQ(dlg.TreeItem(kServer, L"Fonts")->data, CTemplateManagerDlg::KIND_FONTS_ROOT);
        auto images = KrImageListFiles(reinterpret_cast<HIMAGELIST>(
            ::SendMessageW(::GetDlgItem(dlg.Handle(), kServer), TVM_GETIMAGELIST, TVSIL_NORMAL, 0)));
        EXPECT_EQ(images.size(), 3u);
        // An ASSERT cannot be used in a lambda that returns bool, so this condition keeps
        // images[2] from being read when the count is wrong.
        if (images.size() == 3) {
            EXPECT_NE(images[2].find(L"folder_close.png"), std::wstring::npos);
        }
        // Nothing is selected yet, so there is nothing to transfer or compare.
        for (int id : {IDC_TEMPLATE_DOWNLOAD, IDC_TEMPLATE_UPLOAD, IDC_TEMPLATE_COMPARE})
            EXPECT_FALSE(Enabled(dlg, id));
        return dlg.PressEscape();
    });
    Run();
    // The application unit's folder is made in the store when it is missing.
    EXPECT_TRUE(fs::is_directory(m_root.PathOf("server/template/^krclient")));
}

// One image out of the three is enough to stop the filling of both trees. Download is still
// enabled here, while it is disabled after a normal start: the step that sets the buttons' first
// state is not reached either.
TEST_F(TemplateManagerTest, WithoutItsImagesTheManagerOpensEmpty) {
    fs::remove(m_root.PathOf("app/syscfg/UICfg/Images/folder_close.png"));
    Manager([](KrUiDialog& dlg) {
        EXPECT_TRUE(dlg.TreeItems(kServer).empty());
        EXPECT_TRUE(dlg.TreeItems(kLocal).empty());
        EXPECT_TRUE(Enabled(dlg, IDC_TEMPLATE_DOWNLOAD));
        return dlg.PressEscape();
    });
    Run();
}

TEST_F(TemplateManagerTest, SelectingItemsLoadsFoldersOnceAndSetsTheButtons) {
    Manager([](KrUiDialog& dlg) {
        struct Case {
            int tree;
            const wchar_t* path;
            bool download, upload, compare;
        };
        // The rows run in one dialog and build on each other, so their order matters. After row 1
        // the server tree has SysCfg selected, which is why selecting the local SysCfg in row 2
        // allows Compare. In row 4 the server's selection is Fonts, so Compare stays off. Row 5
        // selects a root, which turns Download off but leaves Upload on from row 4; the file in
        // row 6 turns it off.
        const Case cases[] = {
            {kServer, L"Platform\\SysCfg", true, false, false},
            {kLocal, L"Platform\\SysCfg", false, true, true},  // same name, depth and unit
            {kServer, L"Fonts", true, false, false},
            {kLocal, L"Application\\template", false, true, false},
            {kServer, L"Platform", false, true, false},  // Upload stays as it was
            {kServer, L"Fonts\\ARIAL.TTF", true, false, false},
        };
        for (const Case& c : cases) {
            EXPECT_TRUE(dlg.ClickTreeItem(c.tree, c.path)) << dlg.LastError();
            EXPECT_EQ(Enabled(dlg, IDC_TEMPLATE_DOWNLOAD), c.download) << Narrow(c.path);
            EXPECT_EQ(Enabled(dlg, IDC_TEMPLATE_UPLOAD), c.upload) << Narrow(c.path);
            EXPECT_EQ(Enabled(dlg, IDC_TEMPLATE_COMPARE), c.compare) << Narrow(c.path);
        }
        // Opened folders show their entries: folders first, then files; locally everything.
        EXPECT_TRUE(dlg.TreeItem(kServer, L"Platform\\SysCfg\\Display").has_value());
        EXPECT_TRUE(dlg.TreeItem(kServer, L"Platform\\SysCfg\\Print").has_value());
        EXPECT_TRUE(dlg.TreeItem(kLocal, L"Platform\\SysCfg\\Display").has_value());
        // Columns.xml gets its tree item only now: selecting SysCfg loaded Display itself, but not
        // what is in it.
        EXPECT_TRUE(dlg.ClickTreeItem(kServer, L"Platform\\SysCfg\\Display"));
        EXPECT_EQ(dlg.TreeItem(kServer, L"Platform\\SysCfg\\Display\\Columns.xml")->data,
                  CTemplateManagerDlg::KIND_FILE);
        // Fonts below the fonts root: only TTF names.
        EXPECT_FALSE(dlg.TreeItem(kServer, L"Fonts\\notes.txt").has_value());
        // Enter must not close the manager as a default button would; Escape does.
        return dlg.PressEnter() && dlg.IsOpen() && dlg.PressEscape();
    });
    Run();
}

TEST_F(TemplateManagerTest, UploadsArePublishedByCloseAndNotByEscape) {
    // One whole session: opens the manager, uploads the given local item and leaves by Close or by
    // Escape. The events are cleared first, so Messages() after the last call sees that session
    // only.
    auto upload = [this](const wchar_t* path, bool close) {
        KrClearUiEvents();
        Manager([path, close](KrUiDialog& dlg) {
            std::wstring opened;
            // Clicks every folder on the way, since an item exists only after its parent was
            // selected. For Platform\Local the clicks go to "Platform" and then "Platform\Local".
            // For the last part find gives npos, so substr takes the whole rest and the loop ends.
            for (std::wstring_view rest = path; !rest.empty();) {
                size_t at = rest.find(L'\\');
                opened += (opened.empty() ? L"" : L"\\") + std::wstring(rest.substr(0, at));
                rest = at == std::wstring_view::npos ? std::wstring_view() : rest.substr(at + 1);
                if (!dlg.ClickTreeItem(kLocal, opened)) return false;
            }
            // PressOK stands for the Close button, which publishes the uploads; Escape leaves the
            // same dialog without doing so.
            return dlg.Click(IDC_TEMPLATE_UPLOAD) && (close ? dlg.PressOK() : dlg.PressEscape());
        });
        m_user.AnswerMessageBox(IDOK, L"Upload finish");
        Run();
    };
    upload(L"Platform\\Local", false);
    // The file is in the store at once, even though the session ended with Escape. Only the new
    // version number waits for Close.
    EXPECT_EQ(Read("server/template/^QelClient/Local/own.txt"), "o");
    EXPECT_EQ(VersionIn("server/template/^QelClient/TemplateVersion.xml"), "1.03.004");

    upload(L"Platform\\SysCfg\\Display\\Columns.xml", true);  // its folders opened one by one
    EXPECT_EQ(Read("server/template/^QelClient/SysCfg/Display/Columns.xml"), "<c changed='1'/>");
    // The number goes up by one: the first session's upload, left by Escape, did not raise it.
    EXPECT_EQ(VersionIn("server/template/^QelClient/TemplateVersion.xml"), "1.03.005");
    EXPECT_EQ(VersionIn("sys/update/templateversion.xml"), "1.03.005");
    EXPECT_EQ(Messages(), (std::vector<std::wstring>{L"Upload finish"}));
}

// The refusal comes when Upload is clicked, before anything is copied. Closing with OK then has
// nothing to publish, so the version stays.
TEST_F(TemplateManagerTest, UploadNeedsTheRight) {
    KrCurrentUserScope guest(L"guest");
    Manager([](KrUiDialog& dlg) {
        return dlg.ClickTreeItem(kLocal, L"Platform\\Local") && dlg.Click(IDC_TEMPLATE_UPLOAD) &&
               dlg.PressOK();
    });
    m_user.AnswerMessageBox(IDOK, L"no right");
    Run();
    EXPECT_FALSE(Exists("server/template/^QelClient/Local"));
    // ASSERT and not EXPECT, because the next line reads element 0.
    ASSERT_EQ(KrShownErrors().size(), 1u);
    EXPECT_EQ(KrShownErrors()[0].records[0].code, kNoRight);
    EXPECT_EQ(VersionIn("server/template/^QelClient/TemplateVersion.xml"), "1.03.004");
}

TEST_F(TemplateManagerTest, DownloadsAFolderAndInstallsADownloadedFont) {
    // The local tree must show Forms right after the download, without a refresh by the user. The
    // font is downloaded as a single file and takes a second way after that, from sys/Fonts into
    // the Windows folder.
    Manager([](KrUiDialog& dlg) {
        return dlg.ClickTreeItem(kServer, L"Platform\\Forms") && dlg.Click(IDC_TEMPLATE_DOWNLOAD) &&
               dlg.TreeItem(kLocal, L"Platform\\Forms").has_value() &&
               dlg.ClickTreeItem(kServer, L"Fonts\\ARIAL.TTF") && dlg.Click(IDC_TEMPLATE_DOWNLOAD) &&
               dlg.PressEscape();
    });
    m_user.AnswerMessageBox(IDOK, L"Download finish");
    m_user.AnswerMessageBox(IDOK, L"Download finish");
    Run();
    EXPECT_EQ(Read("sys/Forms/f.xml"), "<f/>");
    EXPECT_EQ(Read("sys/Fonts/ARIAL.TTF"), kFontBytes);
    EXPECT_EQ(Read("windows/Fonts/ARIAL.TTF"), kFontBytes);
    // The list may hold fonts from earlier tests, so only its last entry counts; the ASSERT keeps
    // back() from being called on an empty list.
    ASSERT_FALSE(KrLoadedFonts().empty());
    EXPECT_NE(KrLoadedFonts().back().find(L"ARIAL.TTF"), std::wstring::npos);
    EXPECT_EQ(KrBroadcasts().size(), 2u);
    for (const KrBroadcast& b : KrBroadcasts()) EXPECT_EQ(b.message, static_cast<UINT>(WM_FONTCHANGE));
    // Registered, in the hive file that the next client reads.
    HKEY key = nullptr;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts",
                              0, KEY_READ, &key),
              ERROR_SUCCESS);
    // size goes in as the room in bytes and comes back as the bytes of the value.
    wchar_t data[64] = {};
    DWORD size = sizeof data, type = 0;
    // The value's name has to come from the file name, ARIAL without its extension, as the font's
    // bytes hold nothing but a header and "glyphs".
    EXPECT_EQ(
        ::RegQueryValueExW(key, L"ARIAL (TrueType)", nullptr, &type, reinterpret_cast<BYTE*>(data), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(std::wstring(data), L"ARIAL.TTF");
    // The nine characters of ARIAL.TTF and the terminating null, which belongs to the stored size
    // of a REG_SZ value.
    EXPECT_EQ(size, 10 * sizeof(wchar_t));
    ::RegCloseKey(key);
    EXPECT_TRUE(Exists("windows/registry.hive"));
}

TEST_F(TemplateManagerTest, AFontThatCannotBeCopiedOrLoadedIsReported) {
    // Taken before the run, because the list of loaded fonts is not cleared between tests.
    const size_t loadedBefore = KrLoadedFonts().size();
    fs::create_directories(m_root.PathOf("windows/Fonts/ARIAL.TTF"));  // a folder in the way
    Manager([](KrUiDialog& dlg) {
        return dlg.ClickTreeItem(kServer, L"Fonts\\ARIAL.TTF") && dlg.Click(IDC_TEMPLATE_DOWNLOAD) &&
               dlg.ClickTreeItem(kServer, L"Fonts\\Broken.ttf") && dlg.Click(IDC_TEMPLATE_DOWNLOAD) &&
               dlg.PressEscape();
    });
    m_user.AnswerMessageBox(IDYES, L"ARIAL.TTF");  // replace it?
    // Both failures show the same text, so the queue cannot tell them apart; the icon styles
    // compared below do.
    m_user.AnswerMessageBox(IDOK, L"安装字库失败!");
    m_user.AnswerMessageBox(IDOK, L"安装字库失败!");
    m_user.AnswerMessageBox(IDOK, L"Download finish");
    Run();
    const std::vector<KrUiEvent> events = KrUiEvents();
    std::vector<UINT> styles;
    // 0xF0 masks the icon bits and drops those of the buttons: MB_YESNO with MB_ICONQUESTION is
    // 0x24 and becomes 0x20, which is MB_ICONQUESTION.
    for (const KrUiEvent& e : events)
        if (e.kind == KrUiEvent::Kind::MessageBox) styles.push_back(e.style & 0xF0);
    // The failed copy (warning, no finish), then the failed load (error, then the finish).
    EXPECT_EQ(styles, (std::vector<UINT>{MB_ICONQUESTION, MB_ICONWARNING, MB_ICONERROR, MB_ICONINFORMATION}));
    // Installing is a step after the download: the file stays in the local folder even when it
    // could not be copied to the Windows folder.
    EXPECT_EQ(Read("sys/Fonts/ARIAL.TTF"), kFontBytes);
    EXPECT_EQ(KrLoadedFonts().size(), loadedBefore);
}

// The No concerns the installed copy only, so the download still ends with its finish box.
TEST_F(TemplateManagerTest, AnInstalledFontIsKeptWhenTheUserSaysNo) {
    Write("windows/Fonts/ARIAL.TTF", "mine");
    Manager([](KrUiDialog& dlg) {
        return dlg.ClickTreeItem(kServer, L"Fonts\\ARIAL.TTF") && dlg.Click(IDC_TEMPLATE_DOWNLOAD) &&
               dlg.PressEscape();
    });
    m_user.AnswerMessageBox(IDNO, L"ARIAL.TTF");
    m_user.AnswerMessageBox(IDOK, L"Download finish");
    Run();
    EXPECT_EQ(Read("windows/Fonts/ARIAL.TTF"), "mine");
}

TEST_F(TemplateManagerTest, TheServerMenusFollowTheItemUnderTheMouse) {
    Manager([](KrUiDialog& dlg) {
        return dlg.RightClickTreeItem(kServer, L"") && dlg.RightClickTreeItem(kServer, L"Platform") &&
               dlg.RightClickTreeItem(kServer, L"Platform\\Forms") &&
               dlg.RightClickTreeItem(kServer, L"Fonts\\ARIAL.TTF") && dlg.PressEscape();
    });
    // One step for each of the four right clicks, as every click opens a menu, the one beside all
    // items too.
    for (int i = 0; i < 4; ++i) m_user.ChooseMenuItem(L"");
    Run();
    // A root has the same menu as a folder, but with Delete Path and Rename in brackets. A font
    // file offers nothing but Delete.
    EXPECT_EQ(Menus(),
              (std::vector<std::wstring>{L"Refresh", L"Refresh|-|New Folder|[Delete Path]|-|[Rename]",
                                         L"Refresh|-|New Folder|Delete Path|-|Rename", L"Delete"}));
}

// Follows one folder through the store: Forms is refused as taken, "  Reports  " is made as
// Reports without the blanks, renamed to Output and deleted. Each step runs only if those before
// it worked, so a failure shows as false at the end.
TEST_F(TemplateManagerTest, NewFolderRenameAndDeleteChangeTheStore) {
    Manager([](KrUiDialog& dlg) {
        // A taken name opens the edit again; the next name still makes a new folder.
        bool ok = dlg.RightClickTreeItem(kServer, L"Platform") && dlg.TreeEditOpen(kServer) &&
                  dlg.TreeEditText(kServer) == L"New template library" &&
                  dlg.EndTreeEdit(kServer, L"Forms") && dlg.TreeEditOpen(kServer) &&
                  dlg.EndTreeEdit(kServer, L"  Reports  ");
        ok = ok && dlg.TreeItem(kServer, L"Platform\\Reports").has_value() && !dlg.TreeEditOpen(kServer);
        ok = ok && dlg.RightClickTreeItem(kServer, L"Platform\\Reports") &&
             dlg.EndTreeEdit(kServer, L"Output");
        ok = ok && dlg.TreeItem(kServer, L"Platform\\Output").has_value();
        ok = ok && dlg.RightClickTreeItem(kServer, L"Platform\\Output") &&
             !dlg.TreeItem(kServer, L"Platform\\Output");
        // The current item went with its tree item: a command that still arrives acts on nothing.
        ::PostMessageW(dlg.Handle(), WM_COMMAND, ID_TEMPLATE_DELDIR, 0);
        return ok && dlg.PressEscape();
    });
    m_user.ChooseMenuItem(L"New Folder");
    m_user.AnswerMessageBox(IDOK, L"Folder already exists");
    m_user.ChooseMenuItem(L"Rename");
    m_user.ChooseMenuItem(L"Delete Path");
    Run();
    // Neither name may be left: the rename moved the folder and did not copy it, and the deletion
    // found it under its new name.
    EXPECT_FALSE(Exists("server/template/^QelClient/Output"));
    EXPECT_FALSE(Exists("server/template/^QelClient/Reports"));
    // Forms must outlive both the attempt to use its name and the late delete command.
    EXPECT_TRUE(Exists("server/template/^QelClient/Forms/f.xml"));
}

// The first click selects the item and the second opens the edit. The typed text must be thrown
// away for files and roots: the tree keeps the old label and the store the old name.
TEST_F(TemplateManagerTest, EditingTheLabelOfARootOrAFileChangesNothing) {
    Manager([](KrUiDialog& dlg) {
        // A click on the label of the selected item starts the edit.
        bool ok = dlg.ClickTreeItem(kServer, L"Fonts\\ARIAL.TTF") &&
                  dlg.ClickTreeItem(kServer, L"Fonts\\ARIAL.TTF") && dlg.TreeEditOpen(kServer) &&
                  dlg.EndTreeEdit(kServer, L"Other.ttf");
        ok = ok && dlg.ClickTreeItem(kServer, L"Platform") && dlg.ClickTreeItem(kServer, L"Platform") &&
             dlg.EndTreeEdit(kServer, L"Renamed");
        return ok && dlg.TreeItem(kServer, L"Fonts\\ARIAL.TTF").has_value() &&
               dlg.TreeItem(kServer, L"Platform").has_value() && dlg.PressEscape();
    });
    Run();
    EXPECT_TRUE(Exists("server/template/^Fonts/ARIAL.TTF"));
    EXPECT_FALSE(Exists("server/template/^Fonts/Other.ttf"));
    EXPECT_TRUE(Exists("server/template/^QelClient/SysCfg"));
}

// New Folder is refused before an edit opens, while a rename by label is refused when the edit
// ends, and the item then keeps its old label.
TEST_F(TemplateManagerTest, StoreCommandsNeedTheRight) {
    KrCurrentUserScope guest(L"guest");
    Manager([](KrUiDialog& dlg) {
        // The three commands, then a rename by a click on the selected folder's label.
        return dlg.RightClickTreeItem(kServer, L"Platform") && !dlg.TreeEditOpen(kServer) &&
               dlg.RightClickTreeItem(kServer, L"Platform\\Forms") &&
               dlg.RightClickTreeItem(kServer, L"Fonts\\ARIAL.TTF") &&
               dlg.ClickTreeItem(kServer, L"Platform\\Forms") &&
               dlg.ClickTreeItem(kServer, L"Platform\\Forms") && dlg.EndTreeEdit(kServer, L"Other") &&
               dlg.TreeItem(kServer, L"Platform\\Forms").has_value() && dlg.PressEscape();
    });
    // The commands stand in the order of the three right clicks above. Each is followed by its
    // refusal, since the box opens before the next click.
    for (const wchar_t* command : {L"New Folder", L"Delete Path", L"Delete"}) {
        m_user.ChooseMenuItem(command);
        m_user.AnswerMessageBox(IDOK, L"no right");
    }
    m_user.AnswerMessageBox(IDOK, L"no right");
    Run();
    // Three menu commands and one rename by label.
    ASSERT_EQ(KrShownErrors().size(), 4u);
    for (const auto& shown : KrShownErrors()) EXPECT_EQ(shown.records[0].code, kNoRight);
    EXPECT_TRUE(Exists("server/template/^QelClient/Forms/f.xml"));
    EXPECT_TRUE(Exists("server/template/^Fonts/ARIAL.TTF"));
    EXPECT_FALSE(Exists("server/template/^QelClient/Other"));
}

// A text file is opened after a question, while .cmd, .ps1 and .exe files are turned down without
// a box. The three later menu steps therefore have no answers queued behind them.
TEST_F(TemplateManagerTest, LocalFilesOpenWithTheirProgramOnlyWhenTheyAreNoProgramsThemselves) {
    for (const char* name : {"readme.txt", "setup.cmd", "run.ps1", "tool.exe"})
        Write(std::string("sys/Local/") + name, "x");
    Manager([](KrUiDialog& dlg) {
        bool ok = dlg.ClickTreeItem(kLocal, L"Platform\\Local");
        for (const wchar_t* name : {L"readme.txt", L"setup.cmd", L"run.ps1", L"tool.exe"})
            ok = ok && dlg.RightClickTreeItem(kLocal, std::wstring(L"Platform\\Local\\") + name);
        return ok && dlg.PressEscape();
    });
    m_user.ChooseMenuItem(L"Edit file");
    m_user.AnswerMessageBox(IDYES, L"default open mode");
    for (int i = 0; i < 3; ++i) m_user.ChooseMenuItem(L"Edit file");
    Run();
    const auto calls = KrShellExecuteCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].verb, L"open");
    // The searched text ends with a quotation mark, so this also checks that the path is passed in
    // quotes.
    EXPECT_NE(calls[0].file.find(L"readme.txt\""), std::wstring::npos);
    EXPECT_EQ(Messages().size(), 1u);
}

}  // namespace

namespace {

// Compare needs the same folder selected in both trees. The comparison opens as a second dialog
// over the manager, and what is uploaded there has to count as a change of the unit when the
// manager is closed.
TEST_F(TemplateManagerTest, UploadsOfTheComparisonArePublishedOnClose) {
    Manager([](KrUiDialog& dlg) {
        return dlg.ClickTreeItem(kServer, L"Platform\\SysCfg") &&
               dlg.ClickTreeItem(kLocal, L"Platform\\SysCfg") && Enabled(dlg, IDC_TEMPLATE_COMPARE) &&
               dlg.Click(IDC_TEMPLATE_COMPARE) && dlg.PressOK();
    });
    m_user.ExpectDialog(IDD_TEMPLATE_PATH_DIFF)
        .Do(L"upload all", [](KrUiDialog& dlg) { return dlg.ClickToolBar(ID_TPD_UPLOAD_ALL); })
        .Close();
    m_user.AnswerMessageBox(IDOK, L"Upload finish");
    Run();
    EXPECT_EQ(Read("server/template/^QelClient/SysCfg/Display/Columns.xml"), "<c changed='1'/>");
    EXPECT_EQ(VersionIn("server/template/^QelClient/TemplateVersion.xml"), "1.03.005");
}

}  // namespace

namespace {

TEST_F(TemplateManagerTest, AStoreNameThatWouldLeaveItsFolderIsNotDownloaded) {
    // The backslashes belong to the name of one entry in ^Fonts. Taken as a path from sys/Fonts,
    // it would lead two folders up, to evil.ttf in the test's root.
    Write("server/template/^Fonts/..\\..\\evil.ttf", kFontBytes);
    Manager([](KrUiDialog& dlg) {
        return dlg.TreeItem(kServer, L"Fonts\\..\\..\\evil.ttf").has_value() &&
               dlg.ClickTreeItem(kServer, L"Fonts\\..\\..\\evil.ttf") && dlg.Click(IDC_TEMPLATE_DOWNLOAD) &&
               dlg.PressEscape();
    });
    m_user.AnswerMessageBox(IDOK);  // the error display
    Run();
    // The three places that the name could reach: two steps up from sys/Fonts or windows/Fonts,
    // and one step up from each.
    EXPECT_FALSE(Exists("evil.ttf"));
    EXPECT_FALSE(Exists("sys/evil.ttf"));
    EXPECT_FALSE(Exists("windows/evil.ttf"));
    EXPECT_EQ(KrShownErrors().size(), 1u);
    for (const std::wstring& text : Messages()) EXPECT_EQ(text.find(L"Download finish"), std::wstring::npos);
}

}  // namespace

namespace {

// Only a key press of Enter is taken from the dialog's keyboard handling: a mouse move with the left
// button, Shift and Ctrl held has the same wParam (13) and goes on as usual.
TEST_F(TemplateManagerTest, OnlyEnterKeyPressesAreForwardedToTheFocus) {
    Manager([](KrUiDialog& dlg) {
        auto* self = static_cast<CTemplateManagerDlg*>(CWnd::FromHandlePermanent(dlg.Handle()));
        HWND tree = ::GetDlgItem(dlg.Handle(), kServer);
        // The button and key flags are 1, 4 and 8, together 13, the same number as VK_RETURN. Only
        // the message tells the two apart.
        MSG move{tree, WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT | MK_CONTROL, 0, 0, {}};
        MSG enter{tree, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
        EXPECT_FALSE(self->PreTranslateMessage(&move));
        // TRUE ends the handling of the message, so the dialog's default button does not get the
        // Enter. The method is called directly here; the key press below goes the usual way.
        EXPECT_TRUE(self->PreTranslateMessage(&enter));
        return dlg.PressEnter() && dlg.IsOpen() && dlg.PressEscape();
    });
    Run();
}

}  // namespace
