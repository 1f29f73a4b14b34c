#include "ClientSession.h"

#include <filesystem>
#include <memory>
#include <new>
#include <stdexcept>

#include "ModuleLoader.h"
#include "doctools/ProductPackageOptionDlg.h"
#include "host/plm/services/PackPrompt.h"
#include "host/headless/SessionFiles.h"
#include "host/plm/services/PartCopyCallback.h"
#include "host/win/kernel/WindowsFolder.h"
#include "host/plm/session/Platform.h"
#include "host/win/kernel/PathLayer.h"
#include "host/win/user/ShellFolders.h"
#include "host/report/ReportRule.h"

namespace fs = std::filesystem;

namespace {

std::wstring Wide(const std::string& native) { return KrNativeToWindows(native); }

}  // namespace

void KrOpenClientSession(const KrDataRoot& root, const std::string& sampleFolder, const std::wstring& user) {
    // The data root keeps its own copy of the model, so a client's data stays consistent with it.
    std::string modelFile = (fs::path(root.root) / "model.xml").string();
    if (!fs::exists(modelFile)) fs::copy_file(fs::path(sampleFolder) / "model.xml", modelFile);
    KrOpenSessionFiles(modelFile, root.databaseFile, (fs::path(sampleFolder) / "product.xml").string());
    KrPlatform& platform = KrCurrentPlatform();
    platform.SetCurrentUser(user);
    KrSystemFolders folders;
    folders.application = Wide(root.applicationFolder);
    folders.appConfig = Wide(root.configFolder);
    folders.appUserData = Wide(root.userDataFolder);
    folders.systemUserData = Wide(root.sysDataFolder);
    folders.system = Wide(root.systemFolder);
    folders.systemConfig = Wide(root.systemConfigFolder);
    folders.templateServer = Wide(root.serverFolder);
    platform.SetFolders(std::move(folders));
    // The user's documents folder is a folder of the data root too.
    fs::path documents = fs::path(root.root) / "Documents";
    std::error_code ec;
    fs::create_directories(documents, ec);
    KrSetShellFolder(0x0005 /* CSIDL_PERSONAL */, KrNativeToWindows(documents.string()));
    // The data root's stand-in for the Windows folder: its fonts folder and its registry.
    KrSetWindowsFolder(Wide((fs::path(root.root) / "windows").string()));
}

void KrCloseClientSession() { KrCurrentPlatform().Close(); }

KrModulePartCopy::KrModulePartCopy(const KrModule& module) {
    for (const KrExport& e : module.Exports()) {
        if (e.name != "CToolsExport::PartCopy" ||
            e.signature.find("(tagVARIANT*, tagVARIANT*)") == std::string::npos)
            continue;
        auto* callback = module.Function<HRESULT(VARIANT*, VARIANT*)>(e.signature);
        KrSetPartCopyCallback(
            [callback](VARIANT* pInput, VARIANT* pOutput) { return callback(pInput, pOutput); });
        m_registered = true;
        return;
    }
}

KrModulePartCopy::~KrModulePartCopy() {
    if (m_registered) KrSetPartCopyCallback({});
}

namespace {

using PackageOptionDlgConstructor = void(CProductPackageOptionDlg*, CWnd*);

// The class as the module's header declares it: made in place by its exported constructor, and
// shown, read and destroyed through its virtual functions, as a client linked to the module would.
// The client does not link the module, so its run-time type information is not at hand here: the
// sanitizer's check of dynamic types is left out of this function.
__attribute__((no_sanitize("vptr"))) HRESULT AskWithModuleDialog(PackageOptionDlgConstructor* construct,
                                                                 KrPackageOptions& options) {
    alignas(CProductPackageOptionDlg) unsigned char storage[sizeof(CProductPackageOptionDlg)];
    auto* dlg = reinterpret_cast<CProductPackageOptionDlg*>(storage);
    construct(dlg, nullptr);
    dlg = std::launder(dlg);
    const INT_PTR answer = dlg->DoModal();
    if (answer == IDOK) {
        options.folder.assign(dlg->m_strPath.GetString(), static_cast<size_t>(dlg->m_strPath.GetLength()));
        options.onlyCurrentRevision = dlg->m_bOnlyCurrentRevision != FALSE;
        options.objectState = dlg->m_bPackObjectState != FALSE;
        options.objectManager = dlg->m_bPackObjectManager != FALSE;
    }
    dlg->~CProductPackageOptionDlg();
    if (answer == -1) return E_FAIL;  // the dialog could not be made
    return answer == IDOK ? S_OK : S_FALSE;
}

}  // namespace

KrModulePackageOptions::KrModulePackageOptions(const KrModule& module) {
    const char* const kConstructor = "CProductPackageOptionDlg::CProductPackageOptionDlg(CWnd*)";
    bool exported = false;
    for (const KrExport& e : module.Exports()) exported = exported || e.signature == kConstructor;
    if (!exported) return;
    auto* construct = module.Function<PackageOptionDlgConstructor>(kConstructor);
    KrSetPackageOptionsPrompt(
        [construct](KrPackageOptions& options) { return AskWithModuleDialog(construct, options); });
    m_registered = true;
}

KrModulePackageOptions::~KrModulePackageOptions() {
    if (m_registered) KrSetPackageOptionsPrompt({});
}

KrModuleReportRule::KrModuleReportRule(const KrModule& module) {
    for (const KrExport& e : module.Exports()) {
        if (e.name != "CBomExport::PropagationRuleForReport") continue;
        // A member of a class without data: called as the function it is, with an object of its
        // class that nothing reads.
        using Rule = HRESULT(void*, IKrOtlBehaviorPropagationNode*, IKrOtlBehaviorPropagationNode*, VARIANT*);
        auto* rule = module.Function<Rule>(e.signature);
        KrSetReportPropagationRule(
            [rule](IKrOtlBehaviorPropagationNode* pCur, IKrOtlBehaviorPropagationNode* pNext, VARIANT* pResult) {
                char self = 0;
                return rule(&self, pCur, pNext, pResult);
            });
        m_registered = true;
        return;
    }
}

KrModuleReportRule::~KrModuleReportRule() {
    if (m_registered) KrSetReportPropagationRule({});
}
