// Loads a module the way the desktop client does: open the library, call its entry function with
// process attach, find exports by their C++ names, and call the entry with detach before closing.
#pragma once

#include <bit>
#include <windef.h>

#include <string>
#include <string_view>
#include <vector>

#include "ElfExports.h"

class KrModule {
public:
    // Throws std::runtime_error when the library cannot be opened, has no entry function, or its
    // entry function refuses the attach.
    explicit KrModule(const std::string& path);
    ~KrModule();
    KrModule(const KrModule&) = delete;
    KrModule& operator=(const KrModule&) = delete;

    HINSTANCE Instance() const { return m_hInstance; }
    const std::string& Path() const { return m_path; }
    const std::vector<KrExport>& Exports() const { return m_exports; }

    // The address of an export named "Class::Member" or by its full signature
    // "Class::Member(Type*)". Throws when missing, or when a bare name is overloaded.
    void* Find(std::string_view name) const;

    // The address of exported data by its linker symbol ("_ZN10CBomExport13m_sReportTypeE"); the
    // export list holds functions only. Throws when missing.
    void* FindData(const char* symbol) const;

    template <class F>
    F* Function(std::string_view name) const {
        return std::bit_cast<F*>(Find(name));
    }

    // Detaches and closes now (the destructor does it otherwise). Returns the entry's answer.
    BOOL Unload();
    // Loads the library again after Unload, as a restarted client does: the module starts afresh
    // (its static objects are made anew). Throws as the constructor does.
    void Reload();
    bool IsLoaded() const { return m_handle != nullptr; }

private:
    void Load();
    typedef BOOL(WINAPI* EntryFn)(HINSTANCE, DWORD, LPVOID);
    std::string m_path;
    void* m_handle = nullptr;
    EntryFn m_entry = nullptr;
    HINSTANCE m_hInstance = nullptr;
    std::vector<KrExport> m_exports;
};
