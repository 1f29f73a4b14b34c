// Packing and unpacking a product: the class filter written before the pack, the package with the
// documents' stored files, the structure brought back below a folder with new identities (also in
// another session), the package options, cancelled questions and packages that are refused.
#include <gtest/gtest.h>

#include <KrPlatform.h>
#include <ObjectModelAccess.h>
#include <atlbase.h>

#include <bit>
#include <functional>
#include <set>

#include "doctools/ProductPackageOptionDlg.h"
#include "doctools/ToolsExport.h"
#include "frame/KrToolsDll.h"
#include "host/headless/LogCapture.h"
#include "host/headless/UiDriver.h"
#include "host/headless/Views.h"
#include "host/plm/services/PackPrompt.h"
#include "host/plm/services/PackageFile.h"
#include "host/plm/session/Platform.h"
#include "host/plm/views/UiArray.h"
#include "host/testing/PlatformFaults.h"
#include "resource.h"
#include "host/win/kernel/Utf.h"
#include "host/win/resources/ResourceTable.h"
#include "support/TestFolder.h"
#include "support/World.h"

namespace {

using kr::store::Id;

class PackTest : public ::testing::Test {
protected:
    PackTest() {
        m_module = KrInstanceOfAddress(std::bit_cast<const void*>(&DllMain));
        m_attached = DllMain(m_module, DLL_PROCESS_ATTACH, nullptr) != FALSE;
        KrSystemFolders folders;
        folders.appConfig = m_folder.Windows() + L"\\config";
        folders.systemUserData = m_folder.Windows() + L"\\sysdata";
        folders.system = m_folder.Windows() + L"\\system";  // the document store lives below it
        KrCurrentPlatform().SetFolders(folders);
        m_product = m_world.MakeProduct();
        m_archive = m_world.Make(L"Folder", L"Archive");
        KrClearLogLines();
    }
    ~PackTest() override {
        KrCurrentPlatform().SetFolders({});
        if (m_attached) DllMain(m_module, DLL_PROCESS_DETACH, nullptr);
    }

    HRESULT Pack() {
        auto node = KrFindNode(KrFindTree(L"TreeViewPrdTree"), {L"Bike"});
        EXPECT_TRUE(node);
        return CToolsExport::ProductPackage(KrMakeBehaviorParameter(node));
    }
    // Unpacks below the archive; the user chooses the package in the file dialog (empty: cancels it).
    HRESULT UnpackToArchive(const std::wstring& package) {
        auto node = KrFindNode(KrFindTree(L"TreeViewFolderTree"), {L"Archive"});
        EXPECT_TRUE(node);
        KrScriptedDriver user;
        ChoosePackage(user, package);
        KrUiDriverScope scope(user);
        HRESULT hr = CToolsExport::ProductUnpackage(KrMakeBehaviorParameter(node));
        for (const std::wstring& p : user.Problems()) ADD_FAILURE() << KrToUtf8(p);
        EXPECT_EQ(user.Pending(), 0u);
        return hr;
    }
    static void ChoosePackage(KrScriptedDriver& user, const std::wstring& package) {
        if (package.empty())
            user.ExpectDialog(L"Open").PressCancel();
        else
            user.ExpectDialog(L"Open").Type(kFileNameEdit, package).PressOK();
    }
    // Where a pack without an options prompt puts the package of the product.
    std::wstring DefaultPackage() const {
        return m_folder.Windows("sysdata/Packages/Product-" + std::to_string(m_product.product) + ".krpkg");
    }
    // The root of what the last unpack put below the archive.
    Id LastUnpacked() const {
        const std::vector<kr::store::LinkRecord> links = m_world.Db().ChildLinks(m_archive).value();
        return links.empty() ? kr::store::kNoId : links.back().b;
    }
    // The object of that name below an object (depth first), kNoId when there is none.
    Id Below(Id object, std::wstring_view name) const {
        const std::vector<kr::store::LinkRecord> links = m_world.Db().ChildLinks(object).value();
        for (const kr::store::LinkRecord& link : links) {
            auto value = m_world.Db().GetProperty(link.b, L"Name");
            if (value && value->text() && *value->text() == name) return link.b;
            if (Id found = Below(link.b, name)) return found;
        }
        return kr::store::kNoId;
    }
    static std::string Text(Id id) { return std::to_string(id); }
    static constexpr int kFileNameEdit = 1152;

    // The structure below an object as text: class, name and the link class it hangs by, depth first.
    std::wstring Structure(Id object, std::set<Id>* ids = nullptr, std::wstring indent = L"") const {
        auto& db = m_world.Db();
        auto record = db.GetObject(object);
        auto name = db.GetProperty(object, L"Name");
        std::wstring text = record->className + L" " + (name ? kr::store::FormatValue(*name) : L"") + L"\n";
        if (ids) ids->insert(object);
        auto children = db.ChildLinks(object);
        if (!children) return L"<unreadable>";
        for (const kr::store::LinkRecord& link : *children) {
            if (ids) ids->insert(link.id);
            text += indent + L"  " + link.linkClass + L": " + Structure(link.b, ids, indent + L"  ");
        }
        return text;
    }

    KrTestFolder m_folder;
    KrTestWorld m_world{L"admin"};
    KrTestWorld::Product m_product{};
    Id m_archive = kr::store::kNoId;
    KrMainWindowScope m_window;
    HINSTANCE m_module = nullptr;
    bool m_attached = false;
};

TEST_F(PackTest, PackThenUnpackGivesTheSameStructureUnderTheFolderWithNewIds) {
    ASSERT_TRUE(m_attached);
    ASSERT_EQ(Pack(), S_OK);
    EXPECT_EQ(m_folder.Read("sysdata/SysCfg/CommCfg/PackageFilter.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<PACKAGE>\n"
              "\t<UFilterClass NAME=\"Product\" />\n"
              "\t<UFilterClass NAME=\"Assembly\" />\n"
              "\t<UFilterClass NAME=\"Part\" />\n"
              "\t<UFilterClass NAME=\"drawing\" />\n"
              "\t<UFilterClass NAME=\"Document\" />\n"
              "</PACKAGE>\n");

    // The product is changed after the pack: the package keeps what was packed.
    std::set<Id> before;
    std::wstring packed = Structure(m_product.product, &before);
    ASSERT_TRUE(m_world.Db().SetProperty(m_product.part, L"Name", std::wstring(L"Changed")));

    ASSERT_EQ(UnpackToArchive(DefaultPackage()), S_OK);
    auto links = m_world.Db().ChildLinks(m_archive).value();
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].linkClass, L"FolderProduct");
    std::set<Id> after;
    EXPECT_EQ(Structure(links[0].b, &after), packed);
    for (Id id : after) EXPECT_EQ(before.count(id), 0u) << "identity " << id << " was reused";
    EXPECT_EQ(m_world.Db().GetProperty(links[0].b, L"IdentityNo").value(), kr::store::Value(L"P-1"));
    // The folder tree shows it at once.
    auto tree = KrFindTree(L"TreeViewFolderTree");
    EXPECT_EQ(KrChildLabels(tree, KrFindNode(tree, {L"Archive"})), std::vector<std::wstring>{L"Bike"});
    EXPECT_TRUE(KrLogLines().empty());
}

// A filter that cannot be written stops the pack with its error: no package is written, and the
// earlier filter stays as it was.
TEST_F(PackTest, AFilterThatCannotBeWrittenStopsThePack) {
    ASSERT_TRUE(m_attached);
    m_folder.Write("sysdata/SysCfg/CommCfg/PackageFilter.xml",
                   "<PACKAGE><UFilterClass NAME=\"Old\"/></PACKAGE>");
    m_folder.MakeFolder("sysdata/SysCfg/CommCfg/PackageFilter.xml.tmp/blocked");
    EXPECT_TRUE(FAILED(Pack()));
    EXPECT_EQ(m_folder.Read("sysdata/SysCfg/CommCfg/PackageFilter.xml"),
              "<PACKAGE><UFilterClass NAME=\"Old\"/></PACKAGE>");
    EXPECT_FALSE(m_folder.Exists("sysdata/Packages"));
    ASSERT_EQ(KrLogLines().size(), 1u);
    EXPECT_NE(KrLogLines()[0].text.find(L"---- CToolsExport::ProductPackage failed at CXmlWriter::Save<0x"),
              std::wstring::npos);
}

// Unpacking from a window that is no tree node: the data is in, the failed refresh is logged and
// the unpack reports success.
TEST_F(PackTest, AFailedViewRefreshAfterTheUnpackIsLoggedOnly) {
    ASSERT_TRUE(m_attached);
    ASSERT_EQ(Pack(), S_OK);
    auto list = KrShowList(L"ListViewDocument", m_archive);
    ASSERT_TRUE(list);
    KrScriptedDriver user;
    ChoosePackage(user, DefaultPackage());
    {
        KrUiDriverScope scope(user);
        EXPECT_EQ(CToolsExport::ProductUnpackage(KrMakeBehaviorParameter(list)), S_OK);
    }
    EXPECT_EQ(user.Pending(), 0u);
    EXPECT_EQ(m_world.Db().ChildLinks(m_archive).value().size(), 1u);
    ASSERT_EQ(KrLogLines().size(), 1u);
    EXPECT_NE(KrLogLines()[0].text.find(L"---- CToolsExport::ProductUnpackage failed at "),
              std::wstring::npos);
}

// A folder of product documents adds nothing to the filter, nor does what hangs only below it; a
// class met again is listed once.
TEST_F(PackTest, TheFilterLeavesOutWhatHangsBelowAFolderOfProduct) {
    ASSERT_TRUE(m_attached);
    Id docs = m_world.Make(L"FolderOfProduct", L"Product documents");
    Id sub = m_world.Make(L"Folder", L"Sub");
    m_world.Link(L"FolderFolder", m_archive, docs);
    m_world.Link(L"FolderProduct", docs, m_product.product);
    m_world.Link(L"FolderFolder", m_archive, sub);
    m_world.Link(L"FolderDocument", sub, m_product.document);
    ASSERT_EQ(CToolsExport::ProductPackage(m_world.Object(m_archive)), S_OK);
    EXPECT_EQ(m_folder.Read("sysdata/SysCfg/CommCfg/PackageFilter.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<PACKAGE>\n"
              "\t<UFilterClass NAME=\"Folder\" />\n"
              "\t<UFilterClass NAME=\"Document\" />\n"
              "</PACKAGE>\n");
    EXPECT_TRUE(KrLogLines().empty());
}

// Without an object in the window nothing is packed and nothing is written.
TEST_F(PackTest, NoObjectPacksNothing) {
    ASSERT_TRUE(m_attached);
    EXPECT_EQ(CToolsExport::ProductPackage(static_cast<IKrOtlObject*>(nullptr)), E_FAIL);
    EXPECT_FALSE(m_folder.Exists("sysdata/SysCfg"));
    EXPECT_TRUE(KrLogLines().empty());
}

// The options come from the module's own options dialog, as the client shows it.
HRESULT AskWithTheModulesDialog(KrPackageOptions& options) {
    CProductPackageOptionDlg dlg;
    if (dlg.DoModal() != IDOK) return S_FALSE;
    options.folder = dlg.m_strPath.GetString();
    options.onlyCurrentRevision = dlg.m_bOnlyCurrentRevision != FALSE;
    options.objectState = dlg.m_bPackObjectState != FALSE;
    options.objectManager = dlg.m_bPackObjectManager != FALSE;
    return S_OK;
}

// The package carries the documents' stored files; a new session on the same folders, with a
// database that knows nothing of the first one, brings structure and files back from the file the
// user chooses.
TEST_F(PackTest, APackageCarriesStructureAndStoredFilesIntoANewSession) {
    ASSERT_TRUE(m_attached);
    const std::string drawing("DWG\0\x01\x02 bracket", 15), manual = "%PDF-1.4 manual";
    m_folder.Write("system/vault/" + Text(m_product.drawing) + "/bracket.dwg", drawing);
    m_folder.Write("system/vault/" + Text(m_product.document) + "/Manual.pdf", manual);
    std::set<Id> before;
    const std::wstring packed = Structure(m_product.product, &before);
    {
        KrPackageOptionsPromptScope prompt(AskWithTheModulesDialog);
        KrScriptedDriver user;
        user.ExpectDialog(IDD_PRODUCT_PACKAGE_OPTION).Type(IDC_PACKAGE_PATH, m_folder.Win(L"\\Out")).PressOK();
        KrUiDriverScope scope(user);
        ASSERT_EQ(Pack(), S_OK);
        EXPECT_EQ(user.Pending(), 0u);
    }
    const std::wstring package = m_folder.Win(L"\\Out\\Product-") + std::to_wstring(m_product.product) + L".krpkg";
    ASSERT_TRUE(m_folder.Exists("Out/Product-" + Text(m_product.product) + ".krpkg"));
    EXPECT_FALSE(m_folder.Exists("sysdata/Packages"));

    // The next session: a fresh database with objects made before the unpack, so that identities differ.
    KrPlatform& platform = KrCurrentPlatform();
    ASSERT_EQ(platform.Open(":memory:", KrTestWorld::Model()), S_OK);
    platform.SetCurrentUser(L"admin");
    ASSERT_TRUE(m_world.Db().DefineState({1, L"Working", L"Working"}));
    for (int i = 0; i < 20; ++i) m_world.Make(L"Folder", L"Filler");
    const Id shelf = m_world.Make(L"Folder", L"Shelf");
    CComPtr<IKrOtlQuarn> store;
    ASSERT_EQ(CQuarnHelper::GetAvailableQuarn(&store, 0), S_OK);
    CComPtr<IKrOtlObject> target = m_world.Object(shelf);
    std::vector<IDispatch*> elements{target.p, store.p};
    CComVariant argument;
    ASSERT_EQ(KrArrayToVariant(elements, &argument), S_OK);
    CComPtr<IKrPackTool> tool;
    ASSERT_EQ(tool.CoCreateInstance(CLSID_KrPackTool), S_OK);
    KrScriptedDriver user;
    ChoosePackage(user, package);
    {
        KrUiDriverScope scope(user);
        ASSERT_EQ(tool->unpack(&argument), S_OK);
    }
    EXPECT_EQ(user.Pending(), 0u);

    auto links = m_world.Db().ChildLinks(shelf).value();
    ASSERT_EQ(links.size(), 1u);
    std::set<Id> after;
    EXPECT_EQ(Structure(links[0].b, &after), packed);
    const Id newDrawing = Below(links[0].b, L"Bracket drawing"), newManual = Below(links[0].b, L"Manual");
    ASSERT_NE(newDrawing, kr::store::kNoId);
    EXPECT_NE(newDrawing, m_product.drawing);
    EXPECT_EQ(m_folder.Read("system/vault/" + Text(newDrawing) + "/bracket.dwg"), drawing);
    EXPECT_EQ(m_folder.Read("system/vault/" + Text(newManual) + "/Manual.pdf"), manual);
    EXPECT_EQ(m_folder.Names("system/vault/" + Text(newDrawing)), std::set<std::string>{"bracket.dwg"});
}

// The three options as a table: what the package keeps and how the unpacked objects come back.
TEST_F(PackTest, TheOptionsDecideRevisionsStatesAndManagers) {
    ASSERT_TRUE(m_attached);
    auto& db = m_world.Db();
    ASSERT_TRUE(db.SetState(m_product.part, L"Released"));
    ASSERT_TRUE(db.SetRevision(m_product.assembly, 3, false));
    ASSERT_TRUE(db.SetProperty(m_product.drawing, L"creator", std::wstring(L"designer")));
    ASSERT_TRUE(db.SetProperty(m_product.document, L"creator", std::wstring(L"left-the-company")));
    // An older revision cut off from its chain, hanging in the structure.
    const Id old = m_world.Make(L"Part", L"Old bracket", L"P-101");
    ASSERT_TRUE(db.SetRevision(old, 2, true));
    m_world.Link(L"AssemblyStructure", m_product.assembly, old);

    struct Case {
        bool onlyCurrent, states, managers;
        bool oldRevisionThere;
        std::int32_t assemblyRevision;
        const wchar_t* partState;
        const wchar_t* drawingCreator;  // nullptr: none
    };
    const Case cases[] = {
        {true, true, true, false, 1, L"Released", L"designer"},
        {false, false, false, true, 3, L"Working", nullptr},
        {true, false, true, false, 1, L"Working", L"designer"},
        {false, true, false, true, 3, L"Released", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "current " << c.onlyCurrent << " states " << c.states << " managers "
                                        << c.managers);
        KrPackageOptionsPromptScope prompt([&](KrPackageOptions& o) {
            o.folder = m_folder.Win(L"\\Out");
            o.onlyCurrentRevision = c.onlyCurrent;
            o.objectState = c.states;
            o.objectManager = c.managers;
            return S_OK;
        });
        ASSERT_EQ(Pack(), S_OK);
        ASSERT_EQ(UnpackToArchive(m_folder.Win(L"\\Out\\Product-") + std::to_wstring(m_product.product) + L".krpkg"),
                  S_OK);
        const Id root = LastUnpacked();
        EXPECT_EQ(Below(root, L"Old bracket") != kr::store::kNoId, c.oldRevisionThere);
        EXPECT_EQ(db.GetObject(Below(root, L"Frame")).value().revision, c.assemblyRevision);
        EXPECT_EQ(db.GetObject(Below(root, L"Bracket")).value().state->name, c.partState);
        auto creator = db.GetProperty(Below(root, L"Bracket drawing"), L"creator");
        if (c.drawingCreator)
            EXPECT_EQ(creator.value(), kr::store::Value(c.drawingCreator));
        else
            EXPECT_FALSE(creator.ok());
        // A manager this database does not know is left out.
        EXPECT_FALSE(db.GetProperty(Below(root, L"Manual"), L"creator").ok());
    }
}

// A cancelled options dialog packs nothing; a cancelled file dialog unpacks nothing. Both answer
// the cancel code.
TEST_F(PackTest, CancelledQuestionsChangeNothing) {
    ASSERT_TRUE(m_attached);
    {
        KrPackageOptionsPromptScope prompt(AskWithTheModulesDialog);
        KrScriptedDriver user;
        user.ExpectDialog(IDD_PRODUCT_PACKAGE_OPTION).Type(IDC_PACKAGE_PATH, m_folder.Win(L"\\Out")).PressCancel();
        KrUiDriverScope scope(user);
        EXPECT_EQ(Pack(), HRESULT_FROM_WIN32(ERROR_CANCELLED));
    }
    EXPECT_FALSE(m_folder.Exists("Out"));
    EXPECT_FALSE(m_folder.Exists("sysdata/Packages"));

    ASSERT_EQ(Pack(), S_OK);
    const std::uint64_t changes = m_world.Db().ChangeCount();
    EXPECT_EQ(UnpackToArchive(L""), HRESULT_FROM_WIN32(ERROR_CANCELLED));
    EXPECT_EQ(m_world.Db().ChangeCount(), changes);
    EXPECT_TRUE(m_world.Db().ChildLinks(m_archive).value().empty());
}

// Packages from outside that break a rule are refused whole: nothing is stored in the database or
// in the document store, and no file lands outside it.
TEST_F(PackTest, HostilePackagesAreRefusedWithNothingChanged) {
    ASSERT_TRUE(m_attached);
    const std::string manifest = KrPackageManifestXml({1, false, true, true});
    const std::string data =
        "<productData><objects><object id=\"1\" class=\"Product\"><property name=\"Name\">Evil</property></object>"
        "<object id=\"2\" class=\"Document\"><property name=\"Name\">Note</property></object></objects>"
        "<links><link id=\"3\" class=\"ProductDocument\" a=\"1\" b=\"2\"/></links></productData>";
    using Entries = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* what;
        Entries entries;           // empty: a file that is no zip, or the seed
        const char* seed = nullptr;  // a package of the fuzz seeds
    };
    const Case cases[] = {
        {"no zip at all", {}},
        {"no manifest", {{"data.xml", data}}},
        {"damaged manifest", {{"manifest.xml", "<package format=\"1\" root=\"1\""}, {"data.xml", data}}},
        {"another format", {{"manifest.xml", "<package format=\"2\" root=\"1\"/>"}, {"data.xml", data}}},
        {"a root that is not packed", {{"manifest.xml", KrPackageManifestXml({7, false, true, true})}, {"data.xml", data}}},
        {"damaged data", {{"manifest.xml", manifest}, {"data.xml", "<productData><objects><object id=\"1\""}}},
        {"a class the model lacks",
         {{"manifest.xml", manifest}, {"data.xml", "<productData><objects><object id=\"1\" class=\"Rocket\"/></objects></productData>"}}},
        {"a name up and out", {{"manifest.xml", manifest}, {"data.xml", data}, {"files/2/../../../evil.txt", "x"}}},
        {"a name below the root", {{"manifest.xml", manifest}, {"data.xml", data}, {"../evil.txt", "x"}}},
        {"an absolute name", {{"manifest.xml", manifest}, {"data.xml", data}, {"/tmp/evil.txt", "x"}}},
        {"a nested name", {{"manifest.xml", manifest}, {"data.xml", data}, {"files/2/sub/evil.txt", "x"}}},
        {"a backslash", {{"manifest.xml", manifest}, {"data.xml", data}, {"files/2/..\\evil.txt", "x"}}},
        {"a drive", {{"manifest.xml", manifest}, {"data.xml", data}, {"files/2/C:evil.txt", "x"}}},
        {"a file of no packed object", {{"manifest.xml", manifest}, {"data.xml", data}, {"files/9/note.txt", "x"}}},
        {"one file twice", {{"manifest.xml", manifest}, {"data.xml", data}, {"files/2/note.txt", "a"}, {"files/2/NOTE.txt", "b"}}},
        {"an entry of its own", {{"manifest.xml", manifest}, {"data.xml", data}, {"run.sh", "x"}}},
        // Found bad only while its file is stored, after the objects were made.
        {"a file that inflates past the size it declares", {}, "lying-size.krpkg"},
    };
    m_folder.MakeFolder("system/vault");
    const std::int64_t objects = m_world.Db().CountObjects().value(), links = m_world.Db().CountLinks().value();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "bad/" + std::to_string(++n) + ".krpkg";
        if (c.seed) {
            m_folder.MakeFolder("bad");
            std::filesystem::copy_file(std::string(KR_SOURCE_DIR) + "/tests/fuzz/seeds/package/" + c.seed,
                                       m_folder.Native(name));
        } else if (c.entries.empty()) {
            m_folder.Write(name, "PK\x03\x04 but no zip");
        } else {
            m_folder.MakeFolder("bad");
            KrPackageWriter writer;
            for (const auto& [entry, bytes] : c.entries) writer.AddText(entry, bytes);
            ASSERT_EQ(writer.Write(m_folder.Native(name)), S_OK);
        }
        KrClearLogLines();
        EXPECT_EQ(UnpackToArchive(m_folder.Windows(name)), HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT));
        EXPECT_EQ(m_world.Db().CountObjects().value(), objects);
        EXPECT_EQ(m_world.Db().CountLinks().value(), links);
        EXPECT_TRUE(m_folder.Names("system/vault").empty());
        EXPECT_EQ(KrLogLines().size(), 1u);
    }
    EXPECT_FALSE(m_folder.Exists("evil.txt"));
    EXPECT_FALSE(m_folder.Exists("system/evil.txt"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/evil.txt"));

    // The same package without the hostile entries unpacks, file included.
    KrPackageWriter good;
    good.AddText("manifest.xml", manifest);
    good.AddText("data.xml", data);
    good.AddText("files/2/note.txt", "fine");
    ASSERT_EQ(good.Write(m_folder.Native("bad/good.krpkg")), S_OK);
    ASSERT_EQ(UnpackToArchive(m_folder.Windows("bad/good.krpkg")), S_OK);
    const Id note = Below(LastUnpacked(), L"Note");
    EXPECT_EQ(m_folder.Read("system/vault/" + Text(note) + "/note.txt"), "fine");
}

// A package cannot change the database's lifecycle states: a state it names that the database
// does not know is not made, and the object comes in the design state.
TEST_F(PackTest, APackageDefinesNoStates) {
    ASSERT_TRUE(m_attached);
    KrPackageWriter writer;
    writer.AddText("manifest.xml", KrPackageManifestXml({1, false, true, true}));
    writer.AddText("data.xml",
                   "<productData><states><state id=\"1\" name=\"Hijacked\"/><state id=\"9\" name=\"Odd\"/></states>"
                   "<objects><object id=\"1\" class=\"Product\" state=\"Hijacked\"><property name=\"Name\">P</property>"
                   "</object></objects></productData>");
    m_folder.MakeFolder("in");
    ASSERT_EQ(writer.Write(m_folder.Native("in/p.krpkg")), S_OK);
    const auto states = m_world.Db().States().value();
    ASSERT_EQ(UnpackToArchive(m_folder.Windows("in/p.krpkg")), S_OK);
    EXPECT_EQ(m_world.Db().States().value(), states);
    EXPECT_EQ(m_world.Db().GetObject(LastUnpacked()).value().state->name, L"Working");
}

// Every platform call of an unpack failed in turn: the product comes in whole, with its stored
// file, or nothing of it is left in the database or the document store.
TEST_F(PackTest, AnUnpackFailingAtAnyCallIsAllOrNothing) {
    ASSERT_TRUE(m_attached);
    m_folder.Write("system/vault/" + Text(m_product.drawing) + "/bracket.dwg", "DWG bracket");
    ASSERT_EQ(Pack(), S_OK);
    const std::wstring packed = Structure(m_product.product);
    auto node = KrFindNode(KrFindTree(L"TreeViewFolderTree"), {L"Archive"});
    ASSERT_TRUE(node);
    auto unpack = [&](int failAt, int* calls) {
        auto parameter = KrMakeBehaviorParameter(node);
        KrScriptedDriver user;
        ChoosePackage(user, DefaultPackage());
        KrUiDriverScope scope(user);
        KrPlatformFaults faults(m_world.Db(), failAt);
        const HRESULT hr = CToolsExport::ProductUnpackage(parameter);
        if (calls) *calls = faults.Calls();
        return hr;
    };
    int calls = 0;
    ASSERT_EQ(unpack(0, &calls), S_OK);
    ASSERT_GT(calls, 10);
    for (int k = 1; k <= calls; ++k) {
        SCOPED_TRACE(testing::Message() << "call " << k << " of " << calls << " fails");
        const size_t links = m_world.Db().ChildLinks(m_archive).value().size();
        const std::int64_t objects = m_world.Db().CountObjects().value();
        const std::set<std::string> stored = m_folder.Names("system/vault");
        const HRESULT hr = unpack(k, nullptr);
        const std::vector<kr::store::LinkRecord> now = m_world.Db().ChildLinks(m_archive).value();
        if (now.size() == links) {
            EXPECT_TRUE(FAILED(hr));
            EXPECT_EQ(m_world.Db().CountObjects().value(), objects);
            EXPECT_EQ(m_folder.Names("system/vault"), stored);
        } else {
            ASSERT_EQ(now.size(), links + 1);
            EXPECT_EQ(Structure(now.back().b), packed);
            EXPECT_EQ(m_folder.Read("system/vault/" + Text(Below(now.back().b, L"Bracket drawing")) + "/bracket.dwg"),
                      "DWG bracket");
        }
    }
}

}  // namespace
