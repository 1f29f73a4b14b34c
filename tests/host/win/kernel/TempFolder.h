// A fresh folder under /tmp for one test, removed with everything in it afterwards. Setting up and
// checking goes through std::filesystem, apart from the calls under test.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "host/win/kernel/PathLayer.h"

class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/krpaths.XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made) m_native = made;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_native, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Native path of a relative native name ("a/b.txt").
    std::string Native(const std::string& relative = "") const {
        return relative.empty() ? m_native : m_native + "/" + relative;
    }
    // The folder in the Windows form the module sees, followed by suffix ("\\a\\b.txt").
    std::wstring Win(std::wstring_view suffix = L"") const {
        return KrNativeToWindows(m_native) + std::wstring(suffix);
    }

    void Write(const std::string& relative, const std::string& content) const {
        std::filesystem::create_directories(std::filesystem::path(Native(relative)).parent_path());
        std::ofstream(Native(relative), std::ios::binary) << content;
    }
    void MakeFolder(const std::string& relative) const {
        std::filesystem::create_directories(Native(relative));
    }
    std::string Read(const std::string& relative) const {
        std::ifstream in(Native(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool Exists(const std::string& relative) const {
        std::error_code ec;
        return std::filesystem::exists(std::filesystem::symlink_status(Native(relative), ec));
    }
    std::set<std::string> Names(const std::string& relative = "") const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(Native(relative)))
            names.insert(e.path().filename().string());
        return names;
    }

private:
    std::string m_native;
};

// Restores the process's current folder.
class CurrentFolderGuard {
public:
    CurrentFolderGuard() : m_saved(std::filesystem::current_path()) {}
    ~CurrentFolderGuard() {
        std::error_code ec;
        std::filesystem::current_path(m_saved, ec);
    }

private:
    std::filesystem::path m_saved;
};
