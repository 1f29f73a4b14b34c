/*
 * Reads a library's function exports from the bytes of its file, without loading it, so none of
 * its code runs. KrReadExports walks the section headers to the dynamic symbol table, filters the
 * entries and takes each raw name from the linked string table; Demangle and NameOf then derive
 * the signature and the bare name from it. The image string owns the bytes during the call, and
 * the pointers from At lead into it.
 */
#include "ElfExports.h"

#include <cxxabi.h>
#include <elf.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

std::string Demangle(const char* symbol) {
    int status = 0;
    char* text = abi::__cxa_demangle(symbol, nullptr, nullptr, &status);
    // A name with C linkage, such as DllMain, does not demangle and is kept unchanged.
    if (status != 0 || text == nullptr) return symbol;
    std::string out(text);
    std::free(text);
    return out;
}

// "CToolsExport::Close()" -> "CToolsExport::Close"; "a::b(int) const" -> "a::b". Template
// arguments may contain parentheses, so the parameter list is the last top-level "(" group.
std::string NameOf(const std::string& signature) {
    int depth = 0;
    for (size_t i = 0; i < signature.size(); ++i) {
        char c = signature[i];
        // In "A<(B)1>::f(int)" the first parenthesis is met at depth 1 and passed over; the cut
        // comes at the one after f, giving "A<(B)1>::f".
        if (c == '<') ++depth;
        else if (c == '>') --depth;
        else if (c == '(' && depth == 0) return signature.substr(0, i);
    }
    return signature;
}

template <class T>
const T* At(const std::string& image, size_t offset, size_t count = 1) {
    // Dividing the bytes left, rather than multiplying count, avoids overflow. With 100 bytes left
    // and 64-byte section headers, a count of 1 passes and 2 throws.
    if (offset > image.size() || count > (image.size() - offset) / sizeof(T))
        throw std::runtime_error("truncated ELF file");
    return reinterpret_cast<const T*>(image.data() + offset);
}

}  // namespace

std::vector<KrExport> KrReadExports(const std::string& libraryPath) {
    std::ifstream in(libraryPath, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + libraryPath);
    std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    const auto* header = At<Elf64_Ehdr>(image, 0);
    if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_ident[EI_CLASS] != ELFCLASS64)
        throw std::runtime_error(libraryPath + " is not a 64-bit ELF file");
    const auto* sections = At<Elf64_Shdr>(image, header->e_shoff, header->e_shnum);

    std::vector<KrExport> exports;
    for (int i = 0; i < header->e_shnum; ++i) {
        if (sections[i].sh_type != SHT_DYNSYM) continue;
        if (sections[i].sh_link >= header->e_shnum) throw std::runtime_error("bad string table link");
        const Elf64_Shdr& strtab = sections[sections[i].sh_link];
        size_t count = sections[i].sh_size / sizeof(Elf64_Sym);
        const auto* symbols = At<Elf64_Sym>(image, sections[i].sh_offset, count);
        for (size_t s = 0; s < count; ++s) {
            const Elf64_Sym& sym = symbols[s];
            int type = ELF64_ST_TYPE(sym.st_info);
            int bind = ELF64_ST_BIND(sym.st_info);
            // Only code can be called: data (type information, tables, static members) is left out.
            if (sym.st_shndx == SHN_UNDEF || type != STT_FUNC) continue;
            // Weak symbols count as exports because inline functions and template instances are
            // normally emitted that way.
            if (bind != STB_GLOBAL && bind != STB_WEAK) continue;
            if (ELF64_ST_VISIBILITY(sym.st_other) != STV_DEFAULT) continue;
            if (sym.st_name >= strtab.sh_size) continue;
            const char* raw = At<char>(image, strtab.sh_offset + sym.st_name);
            KrExport e;
            e.symbol = raw;
            e.signature = Demangle(raw);
            e.name = NameOf(e.signature);
            exports.push_back(std::move(e));
        }
    }
    return exports;
}
