// Packing and unpacking a product: the class filter written before the pack, the package, and the
// structure brought back below a folder with new identities.
#include <gtest/gtest.h>

#include <KrPlatform.h>
#include <atlbase.h>

#include <bit>
#include <functional>
#include <set>

#include "doctools/ToolsExport.h"
#include "frame/KrToolsDll.h"
#include "host/headless/LogCapture.h"
#include "host/headless/Views.h"
#include "host/plm/session/Platform.h"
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
    HRESULT UnpackToArchive() {
        auto node = KrFindNode(KrFindTree(L"TreeViewFolderTree"), {L"Archive"});
        EXPECT_TRUE(node);
        return CToolsExport::ProductUnpackage(KrMakeBehaviorParameter(node));
    }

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

    ASSERT_EQ(UnpackToArchive(), S_OK);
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
    EXPECT_EQ(CToolsExport::ProductUnpackage(KrMakeBehaviorParameter(list)), S_OK);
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

}  // namespace
