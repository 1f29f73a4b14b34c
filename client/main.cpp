// krclient: loads the tools module the way the desktop client does and runs it on a data root.
//
//   krclient [--data DIR] [--sample DIR] [--module FILE] [--lang 0x0409] [--user NAME] demo
//   krclient [options] run SCENARIO.json...
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "ClientSession.h"
#include "DataRoot.h"
#include "ModuleLoader.h"
#include "Scenario.h"
#include "host/headless/Views.h"
#include "host/win/kernel/Utf.h"
#include "host/headless/LogCapture.h"
#include "host/mfc/Mfc.h"
#include "host/win/resources/ResourceTable.h"

namespace fs = std::filesystem;

namespace {

// An empty data, sample or module means the option was not given, and Parse fills it in after its
// loop. A lang of 0 also means not given, and main then sets no UI language.
struct Options {
    std::string data;
    std::string sample;
    std::string module;
    std::string command = "demo";
    std::vector<std::string> scenarios;
    std::string user = "admin";
    LANGID lang = 0;
};

// Resolves the /proc/self/exe link, so the default module is looked for beside the binary and not
// in the working directory. If the link cannot be read, "." stands in.
std::string ExeFolder() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : self.parent_path().string();
}

// Exits with 2, which keeps a bad command line apart from the 1 of a failed scenario. std::exit
// does not unwind the caller's locals, so it is called only before Run has opened anything.
[[noreturn]] void Usage(const std::string& problem) {
    std::cerr << "krclient: " << problem << "\n"
              << "usage: krclient [--data DIR] [--sample DIR] [--module FILE] [--lang LANGID] [--user NAME] demo\n"
              << "       krclient [options] run SCENARIO.json...\n";
    std::exit(2);
}

Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Captures i by reference and moves it on, so the loop does not read the value again as an
        // argument. With "--data d demo", i goes from 1 to 2 here and the loop goes on with "demo"
        // at 3.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) Usage(a + " needs a value");
            return argv[++i];
        };
        // A command word counts only until the first scenario is collected: in "run a.json demo"
        // the last word is kept as a file name. A file without a command word leaves the command
        // at "demo". Base 0 lets --lang take 0x0409 or 1033 for the same value.
        if (a == "--data") o.data = value();
        else if (a == "--sample") o.sample = value();
        else if (a == "--module") o.module = value();
        else if (a == "--lang") o.lang = static_cast<LANGID>(std::stoul(value(), nullptr, 0));
        else if (a == "--user") o.user = value();
        else if (!a.empty() && a[0] == '-') Usage("unknown option " + a);
        else if (o.scenarios.empty() && (a == "demo" || a == "run"))
            o.command = a;
        else o.scenarios.push_back(a);
    }
    // Defaults wait until the loop is done, so options may come in any order.
    if (o.data.empty()) o.data = KrDefaultDataRoot();
    if (o.sample.empty()) o.sample = KR_SAMPLE_DIR;
    if (o.module.empty()) o.module = (fs::path(ExeFolder()) / "libkrtools.so").string();
    return o;
}

// Loads the module on the data root, runs the scenarios, and reports the load, the unload and the log.
int Run(const Options& o, const std::vector<std::string>& scenarios) {
    bool created = false;
    KrDataRoot root = KrOpenDataRoot(o.data, o.sample, &created);
    std::cout << "data root: " << root.root << (created ? " (created from " + o.sample + ")" : "") << "\n";
    // Set before the module is loaded, so that the folder is in place for whatever is logged
    // during the attach.
    KrSetLogFolder(root.logFolder);

    // Counted before the load, because the line printed after it shows the change: a chain that
    // grows from 2 to 3 prints "2 -> 3".
    size_t chainBefore = KrExtensionChain().size();
    KrModule module(o.module);
    std::cout << "module: " << module.Path() << "\n";
    std::cout << "attached: entry function returned TRUE; MFC extension libraries " << chainBefore << " -> "
              << KrExtensionChain().size() << "\n";

    int status = 0;
    // With no scenarios, as when the sample has no scenarios folder, the module is still loaded,
    // closed and unloaded, but no session or window is opened.
    if (!scenarios.empty()) {
        KrOpenClientSession(root, o.sample, KrFromUtf8(o.user));
        HRESULT hr = KrOpenMainWindow();
        if (FAILED(hr)) throw std::runtime_error("the main window cannot be opened");
        for (const std::string& file : scenarios) {
            try {
                // The first scenario error ends the loop, since later scenarios may build on what
                // this one left. It breaks rather than returns, so the window, the session and the
                // module are still closed in order and the exit code becomes 1.
                KrRunScenario(file, o.sample, module, std::cout);
            } catch (const KrScenarioError& e) {
                std::cerr << "krclient: " << e.what() << "\n";
                status = 1;
                break;
            }
        }
        // Closed in the reverse order of opening, and while the module is still loaded.
        KrCloseMainWindow();
        KrCloseClientSession();
    }
    // Must come before Unload, because the function called lies in the module's own code.
    module.Function<void()>("CToolsExport::Close")();

    // Unloaded explicitly and not left to the end of the scope, so that the result and the
    // shortened chain can be reported.
    BOOL detached = module.Unload();
    std::cout << "detached: entry function returned " << (detached ? "TRUE" : "FALSE")
              << "; MFC extension libraries " << KrExtensionChain().size() << "\n";
    fs::path log = fs::path(root.logFolder) / "krtools.log";
    std::cout << "log: " << log.string() << (fs::exists(log) ? "" : " (not written)") << ", "
              << KrLogLines().size() << " lines this session\n";
    return status;
}

// A missing folder gives an empty list, and subfolders are not searched. Directory iteration has
// no fixed order, so the paths are sorted to make each demo run alike. The order is that of text:
// "10.json" comes before "2.json".
std::vector<std::string> DemoScenarios(const std::string& sample) {
    std::vector<std::string> files;
    fs::path folder = fs::path(sample) / "scenarios";
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".json") files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    Options o = Parse(argc, argv);
    try {
        // Chosen before Run, so the language is already set when the module loads.
        if (o.lang) KrSetUILanguage(o.lang);
        if (o.command == "demo") return Run(o, DemoScenarios(o.sample));
        // Only "run" gets this far; "demo" has returned with the files of the sample folder.
        if (o.scenarios.empty()) Usage("run needs scenario files");
        return Run(o, o.scenarios);
    } catch (const std::exception& e) {
        std::cerr << "krclient: " << e.what() << "\n";
        return 1;
    }
}
