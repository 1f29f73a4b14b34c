// The store client of one template unit: listing, making whole store paths, whole-tree transfers in
// both directions with the borrowed progress bar and status text, and names from the store that
// would lead out of the local root.
#include "templates/DalTemplateQuarnMgr.h"

#include <list>

#include "StoreSpy.h"
#include "TemplateFixture.h"
#include "host/testing/ClassRegistry.h"
#include "host/testing/Resources.h"

namespace {

using StoreClientTest = TemplateTest;

// Turns the list into plain strings that can be compared with an expected vector. A CComBSTR may
// hold a null pointer, which a wstring cannot be built from, so null becomes empty text.
std::vector<std::wstring> Texts(const std::list<CComBSTR>& list) {
    std::vector<std::wstring> texts;
    for (const CComBSTR& b : list) texts.emplace_back(b.m_str ? b.m_str : L"");
    return texts;
}

TEST_F(StoreClientTest, ListingLeavesOutFoldersBeginningWithACaretAndStopsWhenNoMoreFollow) {
    // Only a caret at the start hides a folder: "^qelClient" must be missing from the list, while
    // "a^b" must be in it.
    for (const char* f : {"^qelClient", "forms", "a^b"})
        std::filesystem::create_directories(m_root.PathOf(std::string("server/template/u/") + f));
    // Written in reverse order, so the expected x.txt before y.txt does not simply mirror the
    // order of creation.
    Write("server/template/u/y.txt", "y");
    Write("server/template/u/x.txt", "x");
    CDalTemplateQuarnMgr mgr(CComBSTR(W("app").c_str()), CComBSTR(L"template\\u\\"));
    std::list<CComBSTR> folders, files;
    ASSERT_EQ(mgr.GetAllFolderAndFile(CComBSTR(L"template\\u\\"), folders, files), S_OK);
    EXPECT_EQ(Texts(folders), (std::vector<std::wstring>{L"a^b", L"forms"}));
    EXPECT_EQ(Texts(files), (std::vector<std::wstring>{L"x.txt", L"y.txt"}));

    // The lists are appended to; a false more flag ends the folders early, not the files.
    for (const char* f : {"f3", "f4", "f5"})
        std::filesystem::create_directories(m_root.PathOf(std::string("server/template/u/") + f));
    KrStoreSpy spy;
    // The store reports that nothing follows after this call, although f5 and forms are still
    // there.
    spy.noMoreAfter = {L"enum_next(template\\u\\,2)"};
    CDalTemplateQuarnMgr spied(CComBSTR(W("app").c_str()), CComBSTR(L"template\\u\\"));
    ASSERT_EQ(spied.GetAllFolderAndFile(CComBSTR(L"template\\u\\"), folders, files), S_OK);
    // The first two names are left from the earlier listing. The second adds a^b, f3 and f4 and
    // then stops, so f5 and the second forms are missing.
    EXPECT_EQ(Texts(folders), (std::vector<std::wstring>{L"a^b", L"forms", L"a^b", L"f3", L"f4"}));
    // Two files from each listing: the early end of the folders did not cut the files short.
    EXPECT_EQ(Texts(files).size(), 4u);
}

TEST_F(StoreClientTest, CreateWholeFolderMakesTheMissingLevelsFromTheDeepestExistingOne) {
    std::filesystem::create_directories(m_root.PathOf("server/template/^x/A"));
    // Each case gives the store root, the path below it, the exact calls expected and the folder
    // that must exist afterwards. In the first, the probes go up from C to B to A; A exists, so B
    // and then C are created. The second has a root without a closing backslash and finds A at
    // once, so it creates nothing. The third has an empty root: N is created with an empty parent,
    // and the root itself is not probed.
    struct Case {
        const wchar_t* server;
        const wchar_t* rel;
        std::vector<std::wstring> calls;
        const char* made;
    } cases[] = {
        {L"template\\^x\\",
         L"A\\B\\C\\",
         {L"exists(template\\^x\\A\\B\\C\\)", L"exists(template\\^x\\A\\B\\)", L"exists(template\\^x\\A\\)",
          L"create(template\\^x\\A\\,B)", L"create(template\\^x\\A\\B\\,C)"},
         "server/template/^x/A/B/C"},
        {L"template\\^x", L"A\\", {L"exists(template\\^x\\A\\)"}, "server/template/^x/A"},
        {L"", L"N\\M\\", {L"exists(N\\M\\)", L"exists(N\\)", L"create(,N)", L"create(N\\,M)"}, "server/N/M"},
    };
    for (const Case& c : cases) {
        // A new spy for each case, so the calls compared below belong to that case alone.
        KrStoreSpy spy;
        CDalTemplateQuarnMgr mgr(CComBSTR(W("app").c_str()), CComBSTR(c.server));
        EXPECT_EQ(mgr.CreateWholeFolder(CComBSTR(c.rel)), S_OK) << c.rel;
        std::vector<std::wstring> calls;
        // Keeps the probes and creations and drops other store calls, which are not part of what
        // the case checks.
        for (const std::wstring& call : spy.calls)
            if (call.rfind(L"exists(", 0) == 0 || call.rfind(L"create(", 0) == 0) calls.push_back(call);
        EXPECT_EQ(calls, c.calls) << c.rel;
        EXPECT_TRUE(std::filesystem::is_directory(m_root.PathOf(c.made))) << c.made;
    }

    // A failed level stops the walk; the levels made before it stay.
    KrStoreSpy spy;
    // The hook is asked about each call: a failure code makes that call fail, S_OK lets it
    // through.
    spy.fail = [](const std::wstring& call) {
        return call == L"create(template\\^x\\P\\,Q)" ? E_ACCESSDENIED : S_OK;
    };
    CDalTemplateQuarnMgr mgr(CComBSTR(W("app").c_str()), CComBSTR(L"template\\^x\\"));
    // P is made, Q is denied, and R is not reached; the caller gets the code of the failed level.
    EXPECT_EQ(mgr.CreateWholeFolder(CComBSTR(L"P\\Q\\R\\")), E_ACCESSDENIED);
    EXPECT_TRUE(Exists("server/template/^x/P"));
    EXPECT_FALSE(Exists("server/template/^x/P/Q"));
    EXPECT_TRUE(Logged(L"---- CDalTemplateQuarnMgr::CreateWholeFolder failed at CreateFolder<0x80070005>"));
}

TEST_F(StoreClientTest, WholeFolderDownloadFetchesEverythingAndStepsForEachEntryOfEachLevel) {
    Write("server/template/^u/a.txt", "a");
    Write("server/template/^u/.h", "hidden");
    Write("server/template/^u/forms/c.xml", "<c/>");
    Write("server/template/^u/^old/d.txt", "d");
    ProgressSpy progress;
    // This local root ends in a backslash while other tests pass one without; both forms have to
    // work.
    CDalTemplateQuarnMgr mgr(CComBSTR((W("app") + L"\\").c_str()), CComBSTR(L"template\\^u\\"));
    mgr.m_progress_ctrl = progress.Bar();
    mgr.m_status_wnd = progress.Status();
    // Two empty arguments mean the whole unit: no subfolder and no single file.
    ASSERT_EQ(mgr.Download(CComBSTR(L""), CComBSTR(L"")), S_OK);
    EXPECT_EQ(Tree("app"), Tree("server/template/^u"));  // "^" folders and hidden files too
    // The top level has four entries, two files and two folders, hence the range 1..4. Files come
    // before folders, and a folder's name is shown before its contents are fetched. Each subfolder
    // sets a range of its own, here 1..1.
    EXPECT_EQ(progress.events,
              (std::vector<std::wstring>{L"range 1..4", L"step", L"text .h", L"step", L"text a.txt", L"step",
                                         L"text forms", L"range 1..1", L"step", L"text c.xml", L"step",
                                         L"text ^old", L"range 1..1", L"step", L"text d.txt"}));

    // One file makes its local folders and leaves the progress alone.
    progress.events.clear();
    // The bar is attached although no event is expected; without it the empty event list would
    // prove nothing.
    CDalTemplateQuarnMgr one(CComBSTR(W("sys").c_str()), CComBSTR(L"template\\^u\\"));
    one.m_progress_ctrl = progress.Bar();
    ASSERT_EQ(one.Download(CComBSTR(L"forms\\"), CComBSTR(L"c.xml")), S_OK);
    EXPECT_EQ(Read("sys/forms/c.xml"), "<c/>");
    EXPECT_TRUE(progress.events.empty());
}

TEST_F(StoreClientTest, WholeFolderUploadSendsAllButHiddenEntriesAndStepsForEveryEntry) {
    Write("app/a.txt", "a");
    Write("app/.hidden", "h");
    Write("app/sub/b.txt", "b");
    Write("app/.hiddendir/x.txt", "x");
    ProgressSpy progress;
    KrStoreSpy spy;
    CDalTemplateQuarnMgr mgr(CComBSTR(W("app").c_str()), CComBSTR(L"template\\^u\\"));
    mgr.m_progress_ctrl = progress.Bar();
    mgr.m_status_wnd = progress.Status();
    ASSERT_EQ(mgr.Upload(CComBSTR(L""), CComBSTR(L"")), S_OK);
    EXPECT_EQ(Tree("server/template/^u"),
              (std::map<std::string, std::string>{{"a.txt", "a"}, {"sub/b.txt", "b"}}));
    // Hidden entries count in the range and take a step, but their status text is empty: .hidden
    // and .hiddendir give the first two steps. Unlike in a download, a folder's name comes after
    // its contents, so "text sub" follows "text b.txt".
    EXPECT_EQ(progress.events, (std::vector<std::wstring>{L"range 1..4", L"step", L"text ", L"step", L"text ",
                                                          L"step", L"text a.txt", L"range 1..1", L"step",
                                                          L"text b.txt", L"step", L"text sub"}));
    // The folder-wise calls hold the doubled backslash at the joint; the store takes them so.
    EXPECT_EQ(spy.CallsOf(L"create"),
              (std::vector<std::wstring>{L"create(template\\,^u)", L"create(template\\^u\\\\,sub)"}));

    // One file, and a local folder that does not exist: the store folder is made, nothing sent.
    spy.calls.clear();
    // New contents show that the upload replaces the copy the store already holds.
    Write("app/sub/b.txt", "b2");
    ASSERT_EQ(mgr.Upload(CComBSTR(L"sub\\"), CComBSTR(L"b.txt")), S_OK);
    EXPECT_EQ(Read("server/template/^u/sub/b.txt"), "b2");
    EXPECT_EQ(
        spy.CallsOf(L"put_file"),
        (std::vector<std::wstring>{L"put_file(" + W("app") + L"\\sub\\b.txt,template\\^u\\sub\\,b.txt)"}));
    // A missing local folder is not an error: the call succeeds with nothing to send.
    ASSERT_EQ(mgr.Upload(CComBSTR(L"none\\deeper\\"), CComBSTR(L"")), S_OK);
    EXPECT_TRUE(std::filesystem::is_directory(m_root.PathOf("server/template/^u/none/deeper")));
    // The one call is the earlier upload of b.txt, counted since the list was cleared.
    EXPECT_TRUE(spy.CallsOf(L"put_file").size() == 1u);
}

TEST_F(StoreClientTest, UploadingMetaFilesTellsTheUserOncePerFolderInTheModulesOwnWords) {
    KrTestResources strings(m_module);
    strings.String(4045, L"Now uploaded meta file.\nYou have to restart VuVuzaro and DoroDadavo !");
    Write("app/template/meta/m.xml", "<m/>");
    Write("app/template/meta/one/x.xml", "<x/>");
    Write("app/template/meta/two/y.xml", "<y/>");
    // Remembered so the end of the test can check that showing the module's text leaves the
    // resource handle as it was.
    HINSTANCE hBefore = AfxGetResourceHandle();
    CDalTemplateQuarnMgr mgr(CComBSTR(W("app").c_str()), CComBSTR(L"template\\^u\\"));
    ASSERT_EQ(mgr.Upload(CComBSTR(L"template\\meta\\"), CComBSTR(L"")), S_OK);
    // One message for each folder that holds a file: meta itself, one and two.
    ASSERT_EQ(MessageBoxes(), 3u);
    EXPECT_EQ(KrUiEvents()[0].text,
              L"Now uploaded meta file.\nYou have to restart VuVuzaro and DoroDadavo !");
    EXPECT_EQ(Read("server/template/^u/template/meta/two/y.xml"), "<y/>");
    EXPECT_EQ(AfxGetResourceHandle(), hBefore);
}

TEST_F(StoreClientTest, NamesThatWouldLeaveTheLocalRootAreRefusedAndNothingIsWritten) {
    Write("server/template/^u/evil.txt", "evil");
    Write("server/template/^u/sub/s.txt", "s");
    const HRESULT invalid = HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
    // The names cover climbing with backslashes, a bare parent, a full drive path, forward slashes
    // and a path relative to a drive. In "a/../../outside/e" the first ".." only cancels "a"; the
    // second leaves the root.
    for (const wchar_t* shown : {L"..\\..\\outside\\evil.txt", L"..", L"C:\\outside\\evil.txt",
                                 L"a/../../outside/e", L"C:evil.txt"}) {
        KrStoreSpy spy;
        // The spy presents the real entry evil.txt under the name shown, since such names could
        // not be created as ordinary files.
        spy.aliases = {{shown, L"evil.txt"}};
        // The root lies two levels deep, so "..\..\outside" would land in the fixture's own
        // "outside" folder, which is checked at the end.
        CDalTemplateQuarnMgr mgr(CComBSTR(W("app\\unit").c_str()), CComBSTR(L"template\\^u\\"));
        // Cleared on each pass, or the log line of an earlier name would satisfy the check.
        KrClearLogLines();
        EXPECT_EQ(mgr.Download(CComBSTR(L""), CComBSTR(L"")), invalid) << shown;
        EXPECT_TRUE(Logged(L"---- CDalTemplateQuarnMgr::Download failed at enum_next_file<")) << shown;
        EXPECT_TRUE(spy.CallsOf(L"get_file").empty()) << shown;
    }
    // The same rule for folder names: here the alias stands for the folder sub.
    for (const wchar_t* shown : {L"..\\..\\outside", L"..", L"C:"}) {
        KrStoreSpy spy;
        spy.aliases = {{shown, L"sub"}};
        CDalTemplateQuarnMgr mgr(CComBSTR(W("app\\unit").c_str()), CComBSTR(L"template\\^u\\"));
        EXPECT_EQ(mgr.Download(CComBSTR(L""), CComBSTR(L"")), invalid) << shown;
    }
    // No alias this time: the names come from the caller's arguments, first as the folder and then
    // as the file.
    CDalTemplateQuarnMgr mgr(CComBSTR(W("app\\unit").c_str()), CComBSTR(L"template\\^u\\"));
    EXPECT_EQ(mgr.Download(CComBSTR(L"..\\..\\outside\\"), CComBSTR(L"evil.txt")), invalid);
    EXPECT_EQ(mgr.Download(CComBSTR(L""), CComBSTR(L"..\\evil.txt")), invalid);
    EXPECT_TRUE(Tree("outside").empty());
    // Both files written at the start are still there and nothing was added to the store.
    EXPECT_TRUE(Tree("server").size() == 2u);
}

TEST_F(StoreClientTest, AFailedConnectionIsLoggedAndTriedAgainByTheNextOperation) {
    CDalTemplateQuarnMgr mgr(CComBSTR(W("app").c_str()), CComBSTR(L"template\\"));
    // Starts as TRUE so that the FALSE expected below must have been written by the failing call.
    BOOL bExists = TRUE;
    {
        // Creating the system object fails only within this block; leaving it lets creation
        // succeed again.
        KrScopedClassFailure noSystem(CLSID_KrSystem, E_ACCESSDENIED);
        EXPECT_EQ(mgr.FolderExists(CComBSTR(L"template\\"), &bExists), E_ACCESSDENIED);
        EXPECT_FALSE(bExists);
    }
    EXPECT_TRUE(Logged(
        L"---- CDalTemplateQuarnMgr::CreateTemplateQuarn failed at CreateInstance(System)<0x80070005>"));
    // The same client object is used again, so the failed attempt must not have been remembered as
    // final.
    EXPECT_EQ(mgr.FolderExists(CComBSTR(L"template\\"), &bExists), S_OK);
    EXPECT_TRUE(bExists);
}

}  // namespace
