// The sort store's reader: any "sort.xml" either loads or is reported unreadable, and what loads
// saves again.
#include <cstdlib>

#include "FuzzClient.h"
#include "FuzzMain.h"
#include "host/plm/meta/ParamValues.h"
#include "host/plm/session/Platform.h"
#include "treesort/SorterManager.h"

namespace {

// The module attached once, with the client's configuration folder in the run's folder.
const KrTestFolder& Client() {
    return KrFuzzFolder([](const KrTestFolder& folder) {
        KrFuzzAttachModule();
        KrSystemFolders folders;
        folders.appConfig = folder.Windows() + L"\\config";
        folders.systemUserData = folder.Windows() + L"\\sysdata";
        KrCurrentPlatform().SetFolders(folders);
        KrCurrentParamValues().Reset();
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const KrTestFolder& folder = Client();
    folder.Write("config/bufdata/sort.xml", std::string(reinterpret_cast<const char*>(data), size));
    CSorterManager manager;
    const long hr = manager.Load();
    if (hr == S_OK && manager.Save() != S_OK) std::abort();
    if (hr == S_OK && manager.Load() != S_OK) std::abort();
    return 0;
}

std::vector<std::string> KrFuzzGeneratedInputs() {
    std::string deep = "<ALLSORT>";
    for (int i = 0; i < 30000; ++i) deep += "<TREESORT name=\"T\">";
    for (int i = 0; i < 30000; ++i) deep += "</TREESORT>";
    return {deep + "</ALLSORT>"};
}
