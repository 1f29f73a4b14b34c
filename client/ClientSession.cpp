#include "ClientSession.h"

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "ModuleLoader.h"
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
