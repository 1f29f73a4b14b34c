// Modules: an HMODULE is the base address of a loaded binary (what dladdr reports as dli_fbase).
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

#include <winbase.h>

#include "host/win/kernel/PathInternal.h"
#include "host/win/kernel/PathText.h"

namespace {

// Queries about loaded binaries are answered from the dynamic loader's own records.
// GetModuleFileNameW goes from a handle to a path through FileOf, and GetModuleHandleW goes from a
// name to a base address by comparing ModuleKey results during a ForEachObject walk. Both
// directions depend on BaseOf giving the same address as dladdr. No results are cached, so a later
// call sees whatever is loaded then.
struct LoadedObject {
    uintptr_t base;
    std::string file;  // "" for the main program
};

// Adds the load bias to the lowest PT_LOAD address and rounds down to a page. With bias 0, lowest
// address 0x401234 and 4096-byte pages the base is 0x401000. With no PT_LOAD segment the bias
// alone is returned.
uintptr_t BaseOf(const dl_phdr_info* info) {
    uintptr_t lowest = UINTPTR_MAX;
    for (int i = 0; i < info->dlpi_phnum; ++i)
        if (info->dlpi_phdr[i].p_type == PT_LOAD && info->dlpi_phdr[i].p_vaddr < lowest)
            lowest = info->dlpi_phdr[i].p_vaddr;
    uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    return lowest == UINTPTR_MAX ? info->dlpi_addr : (info->dlpi_addr + lowest) & ~(page - 1);
}

template <class F>
void ForEachObject(F&& f) {
    // Without captures the lambda converts to the plain function pointer dl_iterate_phdr takes, so
    // f travels through data. When f returns true the walk stops.
    auto callback = [](dl_phdr_info* info, size_t, void* data) -> int {
        return (*static_cast<F*>(data))(LoadedObject{BaseOf(info), info->dlpi_name ? info->dlpi_name : ""})
                   ? 1
                   : 0;
    };
    dl_iterate_phdr(callback, &f);
}

std::string MainProgram() {
    char buffer[PATH_MAX];
    // readlink writes no terminating 0, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

uintptr_t MainBase() {
    uintptr_t base = 0;
    ForEachObject([&](const LoadedObject& o) {
        base = o.base;
        return true;  // the first object is the program
    });
    return base;
}

std::string FileOf(HMODULE module) {
    if (module == nullptr || reinterpret_cast<uintptr_t>(module) == MainBase()) return MainProgram();
    Dl_info info{};
    // dladdr accepts an address anywhere inside a binary; comparing the base rejects pointers that
    // are not module handles.
    if (dladdr(reinterpret_cast<void*>(module), &info) == 0 ||
        info.dli_fbase != reinterpret_cast<void*>(module))
        return {};
    if (info.dli_fname == nullptr || info.dli_fname[0] == '\0') return MainProgram();
    // realpath allocates its result with malloc, hence free as the deleter. If it fails, the
    // loader's own name is used.
    std::unique_ptr<char, decltype(&free)> real(realpath(info.dli_fname, nullptr), &free);
    return real ? std::string(real.get()) : std::string(info.dli_fname);
}

// "libkrtools.so" and "KrTools.dll" both come down to "KRTOOLS".
std::wstring ModuleKey(std::wstring name, bool elfName) {
    size_t slash = name.find_last_of(L"\\/");
    if (slash != std::wstring::npos) name.erase(0, slash + 1);
    for (wchar_t& c : name) c = KrUpperChar(c);
    for (std::wstring_view ext : {L".DLL", L".EXE", L".SO"})
        if (name.size() > ext.size() && name.ends_with(ext)) name.resize(name.size() - ext.size());
    if (elfName && name.size() > 3 && name.starts_with(L"LIB")) name.erase(0, 3);
    return name;
}

}  // namespace

extern "C" DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
    std::string file = FileOf(hModule);
    if (file.empty()) return KrFail(ERROR_MOD_NOT_FOUND, DWORD{0});
    std::wstring text = KrNativeToWindows(file);
    if (lpFilename == nullptr || nSize == 0) return KrFail(ERROR_INSUFFICIENT_BUFFER, DWORD{0});
    // The terminator needs a place too: a 10-character path needs nSize 11. With nSize 10, 9
    // characters and the 0 are stored and 10 is returned.
    if (text.size() < nSize) {
        text.copy(lpFilename, text.size());
        lpFilename[text.size()] = L'\0';
        SetLastError(ERROR_SUCCESS);
        return static_cast<DWORD>(text.size());
    }
    // Too small: the name is cut to fit with its 0, as Windows does.
    text.copy(lpFilename, nSize - 1);
    lpFilename[nSize - 1] = L'\0';
    return KrFail(ERROR_INSUFFICIENT_BUFFER, nSize);
}

extern "C" HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName) {
    if (lpModuleName == nullptr) return reinterpret_cast<HMODULE>(MainBase());
    std::wstring wanted = ModuleKey(lpModuleName, false);
    uintptr_t found = 0;
    bool first = true;
    ForEachObject([&](const LoadedObject& o) {
        // The loader may give the main program an empty name, so the first object takes its path
        // from MainProgram.
        std::string file = first ? MainProgram() : o.file;
        first = false;
        // Both keys are tried, so "foo.dll" and "libfoo.dll" each find libfoo.so.
        if (!file.empty() && (ModuleKey(KrNameFromNative(file), true) == wanted ||
                              ModuleKey(KrNameFromNative(file), false) == wanted)) {
            found = o.base;
            return true;
        }
        return false;
    });
    if (found == 0) return KrFail(ERROR_MOD_NOT_FOUND, HMODULE{nullptr});
    return reinterpret_cast<HMODULE>(found);
}
