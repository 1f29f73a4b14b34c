// A fresh temporary folder for one test, removed with everything in it when the test ends (also
// what a test made read-only).
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

class KrTestFolder {
public:
    KrTestFolder();
    ~KrTestFolder();
    KrTestFolder(const KrTestFolder&) = delete;
    KrTestFolder& operator=(const KrTestFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // The native path of the folder, or of a relative native name in it ("a/b.txt").
    std::string Native(const std::string& relative = "") const;
    std::string PathOf(const std::string& relative) const { return Native(relative); }
    // The same as the module writes paths: with backslashes.
    std::wstring Windows(const std::string& relative = "") const;
    // The folder in the module's form followed by a suffix in that form ("\\a\\b.txt").
    std::wstring Win(std::wstring_view suffix = L"") const { return Windows() + std::wstring(suffix); }

    // Writes the bytes, making the folders on the way.
    void Write(const std::string& relative, const std::string& bytes) const;
    void MakeFolder(const std::string& relative) const;
    std::string Read(const std::string& relative) const;  // empty when missing
    bool Exists(const std::string& relative) const;       // a dangling link exists too
    std::set<std::string> Names(const std::string& relative = "") const;

private:
    std::filesystem::path m_path;
};
