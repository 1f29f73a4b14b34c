// krclient: loads the tools module the way the desktop client does and runs it on a data root.
//
//   krclient [--data DIR] [--sample DIR] [--module FILE] [--lang 0x0409] demo
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "DataRoot.h"
#include "ModuleLoader.h"
#include "host/testing/LogCapture.h"
#include "host/testing/Mfc.h"
#include "host/win/ResourceTable.h"

namespace fs = std::filesystem;

namespace {

struct Options {
    std::string data;
    std::string sample;
    std::string module;
    std::string command = "demo";
    LANGID lang = 0;
};

std::string ExeFolder() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : self.parent_path().string();
}

[[noreturn]] void Usage(const std::string& problem) {
    std::cerr << "krclient: " << problem << "\n"
              << "usage: krclient [--data DIR] [--sample DIR] [--module FILE] [--lang LANGID] demo\n";
    std::exit(2);
}

Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) Usage(a + " needs a value");
            return argv[++i];
        };
        if (a == "--data") o.data = value();
        else if (a == "--sample") o.sample = value();
        else if (a == "--module") o.module = value();
        else if (a == "--lang") o.lang = static_cast<LANGID>(std::stoul(value(), nullptr, 0));
        else if (!a.empty() && a[0] == '-') Usage("unknown option " + a);
        else o.command = a;
    }
    if (o.data.empty()) o.data = KrDefaultDataRoot();
    if (o.sample.empty()) o.sample = KR_SAMPLE_DIR;
    if (o.module.empty()) o.module = (fs::path(ExeFolder()) / "libkrtools.so").string();
    return o;
}

int RunDemo(const Options& o) {
    bool created = false;
    KrDataRoot root = KrOpenDataRoot(o.data, o.sample, &created);
    std::cout << "data root: " << root.root << (created ? " (created from " + o.sample + ")" : "") << "\n";
    KrSetLogFolder(root.logFolder);

    size_t chainBefore = KrExtensionChain().size();
    KrModule module(o.module);
    std::cout << "module: " << module.Path() << "\n";
    std::cout << "attached: entry function returned TRUE; MFC extension libraries "
              << chainBefore << " -> " << KrExtensionChain().size() << "\n";
    std::cout << "exports: " << module.Exports().size() << " (CToolsExport::Close found)\n";
    module.Function<void()>("CToolsExport::Close")();

    BOOL detached = module.Unload();
    std::cout << "detached: entry function returned " << (detached ? "TRUE" : "FALSE")
              << "; MFC extension libraries " << KrExtensionChain().size() << "\n";
    fs::path log = fs::path(root.logFolder) / "krtools.log";
    std::cout << "log: " << log.string() << (fs::exists(log) ? "" : " (not written)") << ", "
              << KrLogLines().size() << " lines this session\n";
    for (const KrLogLine& line : KrLogLines()) std::wcout << L"  " << line.text;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o = Parse(argc, argv);
    try {
        if (o.lang) KrSetUILanguage(o.lang);
        if (o.command == "demo") return RunDemo(o);
        Usage("unknown command " + o.command);
    } catch (const std::exception& e) {
        std::cerr << "krclient: " << e.what() << "\n";
        return 1;
    }
}
