// A fresh temporary folder for one test, removed with everything in it when the test ends.
#pragma once

#include <string>

class KrTestFolder {
public:
    KrTestFolder();
    ~KrTestFolder();
    KrTestFolder(const KrTestFolder&) = delete;
    KrTestFolder& operator=(const KrTestFolder&) = delete;

    const std::string& Native() const { return m_path; }
    // The folder as the module writes paths: with backslashes.
    std::wstring Windows() const;
    std::string PathOf(const std::string& relative) const;

    void Write(const std::string& relative, const std::string& bytes) const;
    std::string Read(const std::string& relative) const;  // empty when missing
    bool Exists(const std::string& relative) const;

private:
    std::string m_path;
};
