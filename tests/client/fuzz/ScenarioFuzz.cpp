// Fuzz target for scenario files: each input is run as a scenario by the client's own code on a
// data root of its own, with the module loaded. A scenario may fail (that is an error message);
// it must never crash the client or let an exception escape.
//
// With libFuzzer (clang -fsanitize=fuzzer -DKR_LIBFUZZER) the fuzzer drives LLVMFuzzerTestOneInput.
// Otherwise the seed runner (FuzzMain.cpp) feeds it every file given, or every file of the folders
// given, once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzMain.h"
#include "client/ClientSession.h"
#include "client/DataRoot.h"
#include "client/ModuleLoader.h"
#include "client/Scenario.h"
#include "host/plm/session/Platform.h"
#include "host/headless/LogCapture.h"
#include "host/headless/Views.h"
#include "host/win/kernel/Utf.h"

namespace fs = std::filesystem;

namespace {

// One client for the whole run: a fresh data root from the sample, the module loaded, the session
// and the main window open. Every input starts with the first client's folders and user.
struct Client {
    Client() {
        std::string pattern = (fs::temp_directory_path() / "krclient-fuzz.XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a data root");
        folder = pattern;
        root = KrOpenDataRoot((fs::path(folder) / "root").string(), KR_SAMPLE_DIR);
        KrSetLogFolder(root.logFolder);
        module = std::make_unique<KrModule>(KR_MODULE_FILE);
        KrOpenClientSession(root, KR_SAMPLE_DIR, L"admin");
        if (FAILED(KrOpenMainWindow())) throw std::runtime_error("the main window cannot be opened");
        folders = KrCurrentPlatform().Folders();
    }
    ~Client() {
        KrCloseMainWindow();
        KrCloseClientSession();
        if (module->IsLoaded()) module->Function<void()>("CToolsExport::Close")();
        module.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    void Reset() {
        KrCurrentPlatform().SetFolders(folders);
        KrCurrentPlatform().SetCurrentUser(L"admin");
        KrSetLogFolder(root.logFolder);
        KrClearLogLines();
    }

    std::string folder;
    KrDataRoot root;
    std::unique_ptr<KrModule> module;
    KrSystemFolders folders;
};

Client* g_client = nullptr;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (g_client == nullptr) g_client = new Client;  // kept until exit, as libFuzzer never says when it ends
    g_client->Reset();
    std::ostringstream seen;
    try {
        KrRunScenarioText("input.json", std::string(reinterpret_cast<const char*>(data), size), KR_SAMPLE_DIR,
                          *g_client->module, seen);
    } catch (const KrScenarioError& e) {
        // A scenario that cannot be run says where: the message starts with the file's name.
        if (std::string(e.what()).rfind("input.json:", 0) != 0) std::abort();
    }
    return 0;
}

void KrFuzzSeedRunEnded() {
    delete g_client;
    g_client = nullptr;
}
