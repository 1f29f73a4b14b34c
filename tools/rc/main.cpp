// krrc: compiles resource scripts (.rc) into one C++ source holding their table.
//
//   krrc --name krtools --out gen.cpp [--include DIR]... [--platform DIR] [--define NAME[=VALUE]]...
//        [--depfile FILE] script.rc...
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "Emitter.h"
#include "Parser.h"
#include "Preprocessor.h"

namespace fs = std::filesystem;

namespace {

// Once Parse returns, name, out and inputs are filled; an empty depfile means that none is
// written.
struct Options {
    std::string name;
    fs::path out;
    fs::path depfile;
    std::vector<fs::path> inputs;
    krrc::PreprocessorOptions preprocessor;
};

const char kUsage[] =
    "usage: krrc --name NAME --out FILE.cpp [--include DIR]... [--platform DIR] [--define NAME[=VALUE]]...\n"
    "            [--depfile FILE] SCRIPT.rc...\n";

// Repeating a single-valued option keeps the last value, while includes, defines and scripts add
// up in command-line order.
Options Parse(int argc, char** argv) {
    Options o;
#ifdef KRRC_PLATFORM_DIR
    // Set before the arguments are read, so that --platform can replace it.
    o.preprocessor.platformDir = KRRC_PLATFORM_DIR;
#endif
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Advances the loop's own i, so the value is not examined as an argument itself and may
        // begin with '-'.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw krrc::Error(a + " needs a value\n" + kUsage);
            return argv[++i];
        };
        if (a == "--name")
            o.name = value();
        else if (a == "--out")
            o.out = value();
        else if (a == "--depfile")
            o.depfile = value();
        else if (a == "--include" || a == "-I")
            o.preprocessor.includeDirs.push_back(value());
        else if (a == "--platform")
            o.preprocessor.platformDir = value();
        else if (a == "--define" || a == "-D")
            o.preprocessor.defines.push_back(value());
        else if (a == "--help") {
            // Leaves at once, so --help works without the required arguments.
            std::cout << kUsage;
            std::exit(0);
        } else if (!a.empty() && a[0] == '-')
            throw krrc::Error("unknown option " + a + "\n" + kUsage);
        else
            o.inputs.push_back(a);
    }
    if (o.name.empty() || o.out.empty() || o.inputs.empty())
        throw krrc::Error(std::string("missing arguments\n") + kUsage);
    // The cast matters because std::isalnum is undefined for negative char values.
    for (char c : o.name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.')
            throw krrc::Error("--name may hold letters, digits, '_', '-' and '.' only");
    return o;
}

// Written beside the target and renamed over it, so that a failed run leaves no half file.
void WriteFile(const fs::path& path, const std::string& text) {
    // Appending to the full path keeps the temporary file in the target's folder, so the rename
    // need not cross file systems.
    fs::path temp = path;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        // Flushing here brings out buffered write errors, and a failed open too, before the old
        // target is replaced. The enclosing scope then closes the stream ahead of the rename.
        if (!out.flush()) throw krrc::Error("cannot write " + temp.string());
    }
    fs::rename(temp, path);
}

std::string DepfileEscape(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (c == ' ' || c == '#') out += '\\';
        if (c == '$') out += '$';
        out += c;
    }
    return out;
}

}  // namespace

// Runs each script through its own Preprocessor, so macros do not carry over to the next, while
// every Parser adds to the one model. Output is written only after all scripts have parsed, so an
// error in the last one leaves the existing table untouched.
int main(int argc, char** argv) {
    try {
        Options o = Parse(argc, argv);
        krrc::Model model;
        // A set, so a header shared by several scripts is listed once, and in a stable order.
        std::set<fs::path> read;
        std::vector<std::string> inputNames;
        for (const fs::path& input : o.inputs) {
            if (!fs::is_regular_file(input)) throw krrc::Error("cannot find the script " + input.string());
            krrc::Preprocessor preprocessor(o.preprocessor);
            const std::vector<krrc::Token> tokens = preprocessor.Run(input);
            // The script's own folder is searched before the include folders; a bare file name has
            // an empty parent, hence ".".
            std::vector<fs::path> folders{input.parent_path().empty() ? fs::path(".") : input.parent_path()};
            folders.insert(folders.end(), o.preprocessor.includeDirs.begin(),
                           o.preprocessor.includeDirs.end());
            krrc::Parser parser(tokens, model, folders);
            parser.Run();
            read.insert(preprocessor.FilesRead().begin(), preprocessor.FilesRead().end());
            read.insert(parser.FilesRead().begin(), parser.FilesRead().end());
            inputNames.push_back(input.filename().string());
        }
        WriteFile(o.out, krrc::EmitTable(model, o.name, inputNames));
        // Follows the table, so a dependency list is not written for output that failed. The rule
        // has absolute paths, one per continued line.
        if (!o.depfile.empty()) {
            std::string deps = DepfileEscape(fs::absolute(o.out).string()) + ":";
            for (const fs::path& p : read) deps += " \\\n  " + DepfileEscape(fs::absolute(p).string());
            WriteFile(o.depfile, deps + "\n");
        }
        return 0;
    } catch (const std::exception& e) {
        // Standard exceptions, including those fs::rename throws, end here as a message and exit
        // code 1.
        std::cerr << e.what() << "\n";
        return 1;
    }
}
