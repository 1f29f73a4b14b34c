/*
 * Takes a module through the life cycle of a Windows DLL on top of dlopen. The export list is read
 * from the file once, at construction, while the handle, entry function and base address belong to
 * the current load. Find matches a C++ name in that list and resolves its mangled symbol through
 * the open handle. Addresses handed out hold only until Unload, so they must be looked up again
 * after Reload.
 */
#include "ModuleLoader.h"

#include <bit>
#include <dlfcn.h>

#include <stdexcept>

KrModule::KrModule(const std::string& path) : m_path(path) {
    m_exports = KrReadExports(path);
    Load();
}

void KrModule::Reload() {
    Unload();
    Load();
}

void KrModule::Load() {
    const std::string& path = m_path;
    // RTLD_NOW makes an unresolved symbol fail here rather than at a later call.
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) throw std::runtime_error(std::string("cannot load module: ") + dlerror());
    m_entry = std::bit_cast<EntryFn>(dlsym(m_handle, "DllMain"));
    if (m_entry == nullptr) {
        // A throw out of the constructor skips the destructor, so Load closes the handle itself.
        // The null handle also makes Unload do nothing after a failed Reload.
        dlclose(m_handle);
        m_handle = nullptr;
        throw std::runtime_error(path + " has no entry function DllMain");
    }
    Dl_info info{};
    if (dladdr(std::bit_cast<void*>(m_entry), &info) == 0) {
        dlclose(m_handle);
        m_handle = nullptr;
        throw std::runtime_error("cannot find the base address of " + path);
    }
    m_hInstance = reinterpret_cast<HINSTANCE>(info.dli_fbase);
    if (!m_entry(m_hInstance, DLL_PROCESS_ATTACH, nullptr)) {
        // As the Windows loader does: a refused attach fails the load, with no detach call.
        dlclose(m_handle);
        m_handle = nullptr;
        throw std::runtime_error(path + " refused to load (its entry function returned FALSE)");
    }
}

KrModule::~KrModule() { Unload(); }

BOOL KrModule::Unload() {
    if (m_handle == nullptr) return TRUE;
    // Detach has to run before dlclose, which may unmap the entry function. A FALSE answer is
    // returned but does not stop the close.
    BOOL ok = m_entry(m_hInstance, DLL_PROCESS_DETACH, nullptr);
    dlclose(m_handle);
    m_handle = nullptr;
    return ok;
}

void* KrModule::FindData(const char* symbol) const {
    if (m_handle == nullptr) throw std::runtime_error("module is not loaded");
    void* address = dlsym(m_handle, symbol);
    if (address == nullptr) throw std::runtime_error(std::string("the module exports no data ") + symbol);
    return address;
}

void* KrModule::Find(std::string_view name) const {
    if (m_handle == nullptr) throw std::runtime_error("module is not loaded");
    const KrExport* found = nullptr;
    int matches = 0;
    for (const KrExport& e : m_exports) {
        // A full signature settles the search at once, whatever bare names were counted before.
        // With f() and f(int) exported, "f" counts 2 and throws, while "f(int)" is found.
        if (e.signature == name) {
            found = &e;
            matches = 1;
            break;
        }
        if (e.name == name) {
            found = &e;
            ++matches;
        }
    }
    if (found == nullptr) throw std::runtime_error("the module exports no " + std::string(name));
    if (matches > 1)
        throw std::runtime_error(std::string(name) + " is overloaded; name it with its parameters");
    void* address = dlsym(m_handle, found->symbol.c_str());
    if (address == nullptr) throw std::runtime_error("cannot resolve " + found->signature);
    return address;
}
