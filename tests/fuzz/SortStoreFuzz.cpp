// The sort store's reader: any "sort.xml" either loads or is reported unreadable, and what loads
// saves again.
#include <bit>
#include <cstdlib>

#include "FuzzMain.h"
#include "frame/KrToolsDll.h"
#include "host/plm/meta/ParamValues.h"
#include "host/plm/session/Platform.h"
#include "host/win/resources/ResourceTable.h"
#include "support/TestFolder.h"
#include "treesort/SorterManager.h"

namespace {

// The module attached once, with the client's configuration folder in a temporary folder.
const KrTestFolder& Client() {
    static KrTestFolder folder;
    static const bool attached = [] {
        HINSTANCE module = KrInstanceOfAddress(std::bit_cast<const void*>(&DllMain));
        if (!DllMain(module, DLL_PROCESS_ATTACH, nullptr)) std::abort();
        KrSystemFolders folders;
        folders.appConfig = folder.Windows() + L"\\config";
        folders.systemUserData = folder.Windows() + L"\\sysdata";
        KrCurrentPlatform().SetFolders(folders);
        KrCurrentParamValues().Reset();
        return true;
    }();
    (void)attached;
    return folder;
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
