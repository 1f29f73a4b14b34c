// The package options dialog as the user sees it: the folder it opens on (the documents folder the
// first time, then the folder remembered), browsing, OK with an existing, a new and an impossible
// folder, and the options that cannot be changed.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <bit>

#include "doctools/ProductPackageOptionDlg.h"
#include "frame/KrToolsDll.h"
#include "host/headless/UiDriver.h"
#include "host/libs/DirDialogTemplate.h"
#include "host/win/resources/ResourceTable.h"
#include "host/win/user/ShellFolders.h"
#include "resource.h"
#include "support/TestFolder.h"

namespace {

// Plays the package options dialog with scripted users and checks what it shows, what DoModal
// returns and which folder is remembered. The fixture attaches the module through DllMain and
// points the documents folder into a temporary tree. Each test queues its steps on a
// KrScriptedDriver and hands it to Run, which shows the dialog and reports what went wrong in the
// script. The remembered folder is a static of the dialog class, so it carries over between the
// dialogs of one test and is emptied around each test.
std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

class PackageOptionDialog : public ::testing::Test {
protected:
    // ASSERT_TRUE cannot be used in a constructor, so the result of the attach is kept in
    // m_attached and each test asserts it first.
    PackageOptionDialog() {
        m_module = KrInstanceOfAddress(std::bit_cast<const void*>(&DllMain));
        m_attached = DllMain(m_module, DLL_PROCESS_ATTACH, nullptr) != FALSE;
        m_folder.MakeFolder("Documents");
        m_folder.MakeFolder("Picked");
        m_folder.MakeFolder("Other");
        // A plain file, so that there is a path at which no folder can be made.
        m_folder.Write("AFile", "x");
        KrSetShellFolder(CSIDL_PERSONAL, m_folder.Win(L"\\Documents"));
        // The static outlives every dialog: a folder left by an earlier test would be shown
        // instead of the documents folder.
        CProductPackageOptionDlg::m_strPrevPath.Empty();
    }
    ~PackageOptionDialog() override {
        KrSetShellFolder(CSIDL_PERSONAL, L"");
        CProductPackageOptionDlg::m_strPrevPath.Empty();
        // A detach is sent only for an attach that succeeded.
        if (m_attached) DllMain(m_module, DLL_PROCESS_DETACH, nullptr);
    }

    // Runs one dialog with the user's script; answers DoModal's result.
    INT_PTR Run(CProductPackageOptionDlg& dlg, KrScriptedDriver& user) {
        INT_PTR result = 0;
        {
            // The driver is in place only for the DoModal call; the script is judged after this
            // block has ended.
            KrUiDriverScope scope(user);
            result = dlg.DoModal();
        }
        for (const std::wstring& p : user.Problems()) ADD_FAILURE() << Narrow(p);
        // Steps left over fail the test too, for instance when a Browse dialog never came up
        // although DoModal returned IDOK.
        EXPECT_EQ(user.Pending(), 0u);
        return result;
    }
    // The lambda copies id and text because the step runs later, inside DoModal, when the caller's
    // arguments may be gone.
    static std::function<bool(KrUiDialog&)> Shows(int id, std::wstring text) {
        return [id, text](KrUiDialog& d) { return d.Text(id) == text; };
    }

    KrTestFolder m_folder;
    HINSTANCE m_module = nullptr;
    bool m_attached = false;
};

TEST_F(PackageOptionDialog, OpensOnTheRememberedFolderAndKeepsWhatTheUserChose) {
    ASSERT_TRUE(m_attached);
    const std::wstring documents = m_folder.Win(L"\\Documents"), picked = m_folder.Win(L"\\Picked");

    // First time: the documents folder, every option ticked; browsing picks a folder.
    {
        CProductPackageOptionDlg dlg;
        KrScriptedDriver user;
        // The steps after the click on Browse wait for the second dialog, queued below: its OK
        // must bring the picked folder back into this one.
        user.ExpectDialog(IDD_PRODUCT_PACKAGE_OPTION)
            .Do(L"sees the documents folder", Shows(IDC_PACKAGE_PATH, documents))
            .Do(L"sees the options ticked",
                [](KrUiDialog& d) {
                    for (int id :
                         {IDC_PACKAGE_ONLY_CURRENT, IDC_PACKAGE_OBJECT_STATE, IDC_PACKAGE_OBJECT_MANAGER})
                        if (d.Control(id)->check != BST_CHECKED || !d.Control(id)->enabled) return false;
                    return true;
                })
            .Check(IDC_PACKAGE_OBJECT_STATE, false)
            .Click(IDC_PACKAGE_BROWSE)
            .Do(L"sees the folder picked", Shows(IDC_PACKAGE_PATH, picked))
            .PressOK();
        user.ExpectDialog(L"Browse For Folder")
            .Do(L"opens on the documents folder", Shows(kKrFolderEditId, documents))
            .Type(kKrFolderEditId, picked)
            .PressOK();
        EXPECT_EQ(Run(dlg, user), IDOK);
        EXPECT_EQ(std::wstring(dlg.m_strPath), picked);
        // Browsing is what changed the remembered folder here; the next block shows that OK with a
        // typed existing folder does not.
        EXPECT_EQ(std::wstring(CProductPackageOptionDlg::m_strPrevPath), picked);
        EXPECT_TRUE(dlg.m_bOnlyCurrentRevision);
        EXPECT_FALSE(dlg.m_bPackObjectState);  // the tick taken off before browsing stays off
    }
    // OK with another existing folder: closes, and the remembered folder stays.
    {
        CProductPackageOptionDlg dlg;
        KrScriptedDriver user;
        // The new dialog object gets its first path from the static, not from the dialog before
        // it.
        user.ExpectDialog(IDD_PRODUCT_PACKAGE_OPTION)
            .Do(L"opens on the folder picked", Shows(IDC_PACKAGE_PATH, picked))
            .Type(IDC_PACKAGE_PATH, m_folder.Win(L"\\Other"))
            .PressOK();
        EXPECT_EQ(Run(dlg, user), IDOK);
        EXPECT_EQ(std::wstring(dlg.m_strPath), m_folder.Win(L"\\Other"));
        EXPECT_EQ(std::wstring(CProductPackageOptionDlg::m_strPrevPath), picked);
    }
    // OK where a file stands: the dialog stays open, silently; then a new folder is made and remembered.
    {
        CProductPackageOptionDlg dlg;
        KrScriptedDriver user;
        // The first OK must not end DoModal: the step after it still has to find the dialog open,
        // and only the second OK lets Run return.
        user.ExpectDialog(IDD_PRODUCT_PACKAGE_OPTION)
            .Type(IDC_PACKAGE_PATH, m_folder.Win(L"\\AFile"))
            .PressOK()
            .Do(L"still sees the dialog", [](KrUiDialog& d) { return d.IsOpen(); })
            .Type(IDC_PACKAGE_PATH, m_folder.Win(L"\\New\\Deep"))
            .PressOK();
        EXPECT_EQ(Run(dlg, user), IDOK);
        // Neither New nor Deep existed, so the dialog has to make both levels.
        EXPECT_TRUE(m_folder.Exists("New/Deep"));
        EXPECT_EQ(std::wstring(CProductPackageOptionDlg::m_strPrevPath), m_folder.Win(L"\\New\\Deep"));
        for (const KrUiEvent& e : KrUiEvents()) EXPECT_NE(e.kind, KrUiEvent::Kind::MessageBox);
    }
}

TEST_F(PackageOptionDialog, OptionsShownButNotChangeableWhenDisabled) {
    ASSERT_TRUE(m_attached);
    CProductPackageOptionDlg dlg;
    // Both members are set before DoModal, since the controls take their states from them when the
    // dialog opens.
    dlg.m_bOptionEnabled = FALSE;
    dlg.m_bPackObjectManager = FALSE;
    KrScriptedDriver user;
    user.ExpectDialog(IDD_PRODUCT_PACKAGE_OPTION)
        .Do(L"sees the options disabled in their states",
            [](KrUiDialog& d) {
                // One box ticked and one not, both disabled: disabling must leave the ticks as the
                // members had them.
                return !d.Control(IDC_PACKAGE_ONLY_CURRENT)->enabled &&
                       !d.Control(IDC_PACKAGE_OBJECT_STATE)->enabled &&
                       !d.Control(IDC_PACKAGE_OBJECT_MANAGER)->enabled &&
                       d.Control(IDC_PACKAGE_ONLY_CURRENT)->check == BST_CHECKED &&
                       d.Control(IDC_PACKAGE_OBJECT_MANAGER)->check == BST_UNCHECKED;
            })
        .Do(L"cannot untick", [](KrUiDialog& d) { return !d.Check(IDC_PACKAGE_ONLY_CURRENT, false); })
        .PressOK();
    EXPECT_EQ(Run(dlg, user), IDOK);
    // OK must hand back the values the dialog was opened with: the default TRUE here and the FALSE
    // set above.
    EXPECT_TRUE(dlg.m_bOnlyCurrentRevision);
    EXPECT_FALSE(dlg.m_bPackObjectManager);
}

}  // namespace
