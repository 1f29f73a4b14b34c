// The live update at the client's start: both units are brought up to date from the store where
// the store's version is newer, a failure leaves the local version so that the next start tries
// again, and a client made from the sample catches up with a unit another client raised.
#include "templates/TemplateMgrExport.h"
#include "templates/DalTemplateQuarnMgr.h"

#include <sys/stat.h>
#include <zlib.h>

#include <filesystem>

#include "StoreSpy.h"
#include "TemplateFixture.h"

namespace fs = std::filesystem;

namespace {

class LiveUpdateTest : public TemplateTest {
protected:
    // The platform unit at version v with two folders; the application unit at version w.
    void MakeStore(const std::string& v, const std::string& w) {
        Write("server/template/^QelClient/TemplateVersion.xml", VersionXml(v));
        Write("server/template/^QelClient/SysCfg/a.xml", "<a>" + v + "</a>");
        Write("server/template/^QelClient/SysCfg/b.xml", "<b/>");
        Write("server/template/^QelClient/Print/c.txt", "c");
        Write("server/template/^krclient/TemplateVersion.xml", VersionXml(w));
        Write("server/template/^krclient/template/reports/r.xsl", "<r>" + w + "</r>");
    }
};

TEST_F(LiveUpdateTest, BothUnitsAreFetchedWhenTheStoreIsNewerAndNotAgainOnceUpToDate) {
    MakeStore("1.03.003", "1.03.1000");
    Write("sys/update/templateversion.xml", VersionXml("1.03.002"));
    Write("app/update/templateversion.xml", VersionXml("1.03.999"));
    EXPECT_EQ(CTemplateMgrExport::LiveUpdateTemplate(nullptr, nullptr), S_OK);
    EXPECT_EQ(Tree("sys"),
              (std::map<std::string, std::string>{{"Print/c.txt", "c"},
                                                  {"SysCfg/a.xml", "<a>1.03.003</a>"},
                                                  {"SysCfg/b.xml", "<b/>"},
                                                  {"update/templateversion.xml", VersionXml("1.03.003")}}));
    EXPECT_EQ(Read("app/template/reports/r.xsl"), "<r>1.03.1000</r>");
    EXPECT_EQ(VersionIn("app/update/templateversion.xml"), "1.03.1000");

    KrStoreSpy spy;
    VARIANT anything;
    anything.vt = VT_I4;
    anything.lVal = 7;
    EXPECT_EQ(CTemplateMgrExport::LiveUpdateTemplate(&anything, nullptr), S_OK);
    EXPECT_TRUE(spy.CallsOf(L"get_file").empty());
    EXPECT_EQ(spy.CallsOf(L"exists_file").size(), 2u);
}

TEST_F(LiveUpdateTest, WithOneFolderForBothUnitsOnlyThePlatformUnitIsExamined) {
    MakeStore("1.03.001", "1.03.001");
    KrTemplateFoldersScope same([this](KrSystemFolders& f) { f.appUserData = W("SYS") + L"\\"; });
    KrStoreSpy spy;
    EXPECT_EQ(CTemplateMgrExport::LiveUpdateTemplate(nullptr, nullptr), S_OK);
    for (const std::wstring& call : spy.calls) EXPECT_EQ(call.find(L"krclient"), std::wstring::npos) << call;
    EXPECT_EQ(VersionIn("sys/update/templateversion.xml"), "1.03.001");
}

TEST_F(LiveUpdateTest, AFailureInTheMiddleKeepsTheLocalVersionSoTheNextStartTriesAgain) {
    MakeStore("1.03.003", "1.03.001");
    Write("sys/update/templateversion.xml", VersionXml("1.03.002"));
    {
        KrStoreSpy spy;
        int gets = 0;
        spy.fail = [&](const std::wstring& call) {
            return call.rfind(L"get_file(", 0) == 0 && ++gets == 2 ? HRESULT_FROM_WIN32(ERROR_READ_FAULT)
                                                                   : S_OK;
        };
        EXPECT_EQ(CTemplateMgrExport::LiveUpdateTemplate(nullptr, nullptr),
                  HRESULT_FROM_WIN32(ERROR_READ_FAULT));
        for (const std::wstring& call : spy.calls)
            EXPECT_EQ(call.find(L"krclient"), std::wstring::npos) << call;
    }
    EXPECT_EQ(VersionIn("sys/update/templateversion.xml"), "1.03.002");
    EXPECT_FALSE(Exists("app/update/templateversion.xml"));
    EXPECT_TRUE(
        Logged(L"---- CDalTemplateQuarnMgr::RecurseDownloadFolder failed at m_quarn_template->get_file<"));
    EXPECT_TRUE(
        Logged(L"---- CTemplateMgrExport::LiveUpdateTemplate failed at platformQuarnMgr.UpdateAll<0x"));

    EXPECT_EQ(CTemplateMgrExport::LiveUpdateTemplate(nullptr, nullptr), S_OK);
    EXPECT_EQ(VersionIn("sys/update/templateversion.xml"), "1.03.003");
    EXPECT_EQ(Read("sys/SysCfg/a.xml"), "<a>1.03.003</a>");
    EXPECT_EQ(VersionIn("app/update/templateversion.xml"), "1.03.001");
}

TEST_F(LiveUpdateTest, ABrokenLocalCopyCountsAsNoVersionAndIsReplaced) {
    MakeStore("1.03.001", "1.03.001");
    Write("sys/update/templateversion.xml", "\x01\x02 not xml");
    EXPECT_EQ(CTemplateMgrExport::LiveUpdateTemplate(nullptr, nullptr), S_OK);
    EXPECT_EQ(VersionIn("sys/update/templateversion.xml"), "1.03.001");
    EXPECT_EQ(Read("sys/SysCfg/b.xml"), "<b/>");
    EXPECT_EQ(MessageBoxes(), 0u);
}

TEST_F(LiveUpdateTest, StoreNamesThatWouldLeaveTheUnitAreRefusedAndTheVersionStays) {
    MakeStore("1.03.002", "1.03.001");
    Write("sys/update/templateversion.xml", VersionXml("1.03.001"));
    for (auto [shown, real] : {std::pair{L"..\\..\\..\\outside\\b.xml", L"b.xml"},
                               std::pair{L"C:\\outside", L"Print"}, std::pair{L"..", L"Print"}}) {
        KrStoreSpy spy;
        spy.aliases = {{shown, real}};
        EXPECT_EQ(CTemplateMgrExport::LiveUpdateTemplate(nullptr, nullptr),
                  HRESULT_FROM_WIN32(ERROR_INVALID_NAME))
            << shown;
        for (const std::wstring& call : spy.CallsOf(L"get_file"))
            EXPECT_EQ(call.find(shown), std::wstring::npos) << call;
    }
    EXPECT_TRUE(Tree("outside").empty());
    EXPECT_EQ(VersionIn("sys/update/templateversion.xml"), "1.03.001");
    EXPECT_TRUE(
        Logged(L"---- CDalTemplateQuarnMgr::RecurseDownloadFolder failed at "
               L"enum_next_file<..\\..\\..\\outside\\b.xml"));
}

TEST_F(LiveUpdateTest, APipeInTheStoreIsRefusedAndLoggedWithoutBlocking) {
    MakeStore("1.03.002", "1.03.001");
    Write("sys/update/templateversion.xml", VersionXml("1.03.001"));
    ASSERT_EQ(::mkfifo(m_root.PathOf("server/template/^QelClient/Print/a-pipe.txt").c_str(), 0644), 0);
    EXPECT_EQ(CTemplateMgrExport::LiveUpdateTemplate(nullptr, nullptr),
              HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(
        Logged(L"---- CDalTemplateQuarnMgr::RecurseDownloadFolder failed at "
               L"m_quarn_template->get_file<a-pipe.txt 0x80070005>"));
    EXPECT_FALSE(Exists("sys/Print/a-pipe.txt"));
    EXPECT_EQ(VersionIn("sys/update/templateversion.xml"), "1.03.001");
}

// A link in the client's own folders: one to a file is replaced itself, one to a folder outside
// is not written through; nothing outside the client's folders changes.
TEST_F(LiveUpdateTest, LinksInTheLocalFoldersNeverLeadTheUpdateOutside) {
    MakeStore("1.03.002", "1.03.001");
    Write("sys/update/templateversion.xml", VersionXml("1.03.001"));
    Write("outside/c.txt", "kept");
    std::filesystem::create_directories(m_root.PathOf("sys/Print"));
    fs::create_symlink(m_root.PathOf("outside/c.txt"), m_root.PathOf("sys/Print/c.txt"));
    fs::create_directory_symlink(m_root.PathOf("outside"), m_root.PathOf("sys/SysCfg"));

    EXPECT_EQ(CTemplateMgrExport::LiveUpdateTemplate(nullptr, nullptr),
              HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    EXPECT_EQ(Tree("outside"), (std::map<std::string, std::string>{{"c.txt", "kept"}}));
    EXPECT_FALSE(fs::is_symlink(m_root.PathOf("sys/Print/c.txt")));
    EXPECT_EQ(Read("sys/Print/c.txt"), "c");
    EXPECT_TRUE(
        Logged(L"---- CDalTemplateQuarnMgr::RecurseDownloadFolder failed at "
               L"m_quarn_template->get_file<a.xml 0x80070005>"));
    EXPECT_EQ(VersionIn("sys/update/templateversion.xml"), "1.03.001");

    // A link that stays inside the client's folder is followed.
    fs::remove(m_root.PathOf("sys/SysCfg"));
    std::filesystem::create_directories(m_root.PathOf("sys/real"));
    fs::create_directory_symlink(m_root.PathOf("sys/real"), m_root.PathOf("sys/SysCfg"));
    EXPECT_EQ(CTemplateMgrExport::LiveUpdateTemplate(nullptr, nullptr), S_OK);
    EXPECT_EQ(Read("sys/real/a.xml"), "<a>1.03.002</a>");
    EXPECT_EQ(VersionIn("sys/update/templateversion.xml"), "1.03.002");
}

// A store folder with subfolders but no files of its own, below a local folder that is a link:
// where the link leads out of the client's folder not even an empty folder is made there, by the
// live update or by a download; where it stays inside, the folders are made through it.
TEST_F(LiveUpdateTest, NoFolderIsMadeThroughALocalLinkThatLeadsOutside) {
    Write("server/template/^QelClient/TemplateVersion.xml", VersionXml("1.03.002"));
    Write("server/template/^QelClient/Forms/sub/deeper/f.txt", "f");
    Write("sys/update/templateversion.xml", VersionXml("1.03.001"));
    fs::create_directory_symlink(m_root.PathOf("outside"), m_root.PathOf("sys/Forms"));
    auto outsideIsEmpty = [this] { return fs::is_empty(m_root.PathOf("outside")); };

    EXPECT_EQ(CTemplateMgrExport::LiveUpdateTemplate(nullptr, nullptr),
              HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(outsideIsEmpty());
    EXPECT_TRUE(Logged(L"---- CDalTemplateQuarnMgr::RecurseDownloadFolder failed at local folder<"));
    EXPECT_EQ(VersionIn("sys/update/templateversion.xml"), "1.03.001");
    {
        CDalTemplateQuarnMgr mgr(CComBSTR(W("sys").c_str()), CComBSTR(L"template\\^QelClient\\"));
        EXPECT_EQ(mgr.Download(CComBSTR(L"Forms\\sub\\deeper\\"), CComBSTR(L"f.txt")),
                  HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
        EXPECT_EQ(mgr.Download(CComBSTR(L"Forms\\"), CComBSTR(L"")), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    }
    EXPECT_TRUE(outsideIsEmpty());

    fs::remove(m_root.PathOf("sys/Forms"));
    fs::create_directories(m_root.PathOf("sys/real"));
    fs::create_directory_symlink(m_root.PathOf("sys/real"), m_root.PathOf("sys/Forms"));
    EXPECT_EQ(CTemplateMgrExport::LiveUpdateTemplate(nullptr, nullptr), S_OK);
    EXPECT_EQ(Read("sys/real/sub/deeper/f.txt"), "f");
    EXPECT_EQ(VersionIn("sys/update/templateversion.xml"), "1.03.002");
}

TEST_F(LiveUpdateTest, AUnitWithoutVersionFileOrAClientWithoutFoldersFetchesNothing) {
    Write("server/template/^QelClient/SysCfg/a.xml", "<a/>");
    KrStoreSpy spy;
    EXPECT_EQ(CTemplateMgrExport::LiveUpdateTemplate(nullptr, nullptr), S_OK);
    EXPECT_TRUE(spy.CallsOf(L"get_file").empty());

    // Without its folders the client would write at the top of the disk: it stops instead.
    Write("server/template/^QelClient/TemplateVersion.xml", VersionXml("1.03.001"));
    KrTemplateFoldersScope none([](KrSystemFolders& f) { f.systemUserData.clear(); });
    EXPECT_EQ(CTemplateMgrExport::LiveUpdateTemplate(nullptr, nullptr),
              HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    EXPECT_TRUE(spy.CallsOf(L"get_file").empty());
}

// What the demo does: a client folder made from the sample raises the version of the application
// unit after a change to one of its templates, and a second client folder made from the sample is
// brought up to date by its live update. Both end with the store's files, CRC for CRC.
TEST_F(LiveUpdateTest, ASecondClientCatchesUpWithAUnitRaisedInTheSampleStore) {
    const fs::path sample = fs::path(KR_SOURCE_DIR) / "sample" / "root";
    for (const char* client : {"first", "second"}) {
        fs::copy(sample, m_root.PathOf(client), fs::copy_options::recursive);
        for (auto& e : fs::recursive_directory_iterator(m_root.PathOf(client)))
            if (e.path().filename() == ".keep") fs::remove(e.path());
    }
    auto client = [this](const std::string& name) {
        return KrTemplateFoldersScope([this, name](KrSystemFolders& f) {
            f.templateServer = W("first/server");  // the one store both clients use
            f.systemUserData = W(name + "/sysdata");
            f.appUserData = W(name + "/userdata");
        });
    };
    const std::string unit = "first/server/template/^krclient";
    const std::string before = VersionIn(unit + "/TemplateVersion.xml");
    ASSERT_FALSE(before.empty());
    {
        auto first = client("first");
        // A fresh client from the sample is up to date already.
        KrStoreSpy spy;
        EXPECT_EQ(CTemplateMgrExport::LiveUpdateTemplate(nullptr, nullptr), S_OK);
        EXPECT_TRUE(spy.CallsOf(L"get_file").empty());

        Write("first/userdata/template/reports/xml/BomList.xsl", "<!-- changed by the first client -->\n");
        CDalTemplateQuarnMgr mgr(CComBSTR(W("first/userdata").c_str()), CComBSTR(L"template\\^krclient\\"));
        ASSERT_EQ(mgr.Upload(CComBSTR(L"template\\reports\\xml\\"), CComBSTR(L"BomList.xsl")), S_OK);
        ASSERT_EQ(mgr.IncreateVersion(), S_OK);
    }
    const std::string raised = VersionIn(unit + "/TemplateVersion.xml");
    EXPECT_EQ(CDalTemplateQuarnMgr::CompareVersion(CComBSTR(raised.c_str()), CComBSTR(before.c_str())), 1);
    {
        auto second = client("second");
        EXPECT_EQ(CTemplateMgrExport::LiveUpdateTemplate(nullptr, nullptr), S_OK);
    }
    auto crcs = [](const std::map<std::string, std::string>& files) {
        std::map<std::string, uLong> out;
        for (const auto& [path, bytes] : files)
            out[path] =
                crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
        return out;
    };
    // Every file of the unit (the sample's local folders may hold more of their own).
    auto fetched = crcs(Tree(unit + "/template"));
    ASSERT_FALSE(fetched.empty());
    auto second = crcs(Tree("second/userdata/template"));
    auto first = crcs(Tree("first/userdata/template"));
    for (const auto& [path, crc] : fetched) {
        EXPECT_EQ(second[path], crc) << path;
        EXPECT_EQ(first[path], crc) << path;
    }
    EXPECT_EQ(Read("second/userdata/update/templateversion.xml"), Read(unit + "/TemplateVersion.xml"));
    EXPECT_EQ(Read("second/userdata/template/reports/xml/BomList.xsl"),
              "<!-- changed by the first client -->\n");
    EXPECT_FALSE(Exists("second/userdata/readme.txt"));
    EXPECT_FALSE(Exists("second/userdata/^archive"));
}

}  // namespace
