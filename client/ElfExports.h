// The exports of a shared library, read from its dynamic symbol table and named as C++ names.
#pragma once

#include <string>
#include <vector>

struct KrExport {
    std::string symbol;     // the mangled name dlsym takes
    std::string signature;  // demangled: "CToolsExport::Close()"
    std::string name;       // the qualified name without parameters: "CToolsExport::Close"
};

// Every defined, visible function of the library file (data symbols are not listed). Throws std::runtime_error when
// the file is not a readable ELF shared library.
std::vector<KrExport> KrReadExports(const std::string& libraryPath);
