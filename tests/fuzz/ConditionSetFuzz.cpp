// The reader of saved condition sets (".cbom"): any file either loads or is reported unreadable,
// and what loads is written again and reads back as the same number of conditions.
#include <cstdlib>

#include "FuzzClient.h"
#include "FuzzMain.h"
#include "bomwizard/BOMConditionPage.h"
#include "host/plm/session/Platform.h"

namespace {

// The module attached once, with the client's configuration folder in the run's folder.
const KrTestFolder& Client() {
    return KrFuzzFolder([](const KrTestFolder& folder) {
        KrFuzzAttachModule();
        KrSystemFolders folders;
        folders.appConfig = folder.Windows() + L"\\config";
        KrCurrentPlatform().SetFolders(folders);
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const KrTestFolder& folder = Client();
    folder.Write("config/bufdata/set.cbom", std::string(reinterpret_cast<const char*>(data), size));
    const CString path = (folder.Windows() + L"\\config\\bufdata\\set.cbom").c_str();
    std::list<CComPtr<IKrDalWhereClause>> clauses;
    if (CBOMConditionPage::ReadConditionFile(path, clauses) != S_OK) return 0;
    if (CBOMConditionPage::WriteConditionFile(path, clauses) != S_OK) std::abort();
    std::list<CComPtr<IKrDalWhereClause>> again;
    if (CBOMConditionPage::ReadConditionFile(path, again) != S_OK || again.size() != clauses.size()) std::abort();
    return 0;
}

std::vector<std::string> KrFuzzGeneratedInputs() {
    std::string many = "<query><condition>";
    for (int i = 0; i < 2000; ++i) many += "<condition_item logic_op=\"99999999999\" left_parentheses_num=\"-70000\"/>";
    return {many + "</condition></query>"};
}
