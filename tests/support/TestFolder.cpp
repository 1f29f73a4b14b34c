#include "TestFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

KrTestFolder::KrTestFolder() {
    std::string pattern = (fs::temp_directory_path() / "krtest.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

KrTestFolder::~KrTestFolder() {
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

std::wstring KrTestFolder::Windows() const {
    std::wstring w(m_path.begin(), m_path.end());  // temp paths are ASCII
    for (auto& c : w)
        if (c == L'/') c = L'\\';
    return w;
}

std::string KrTestFolder::PathOf(const std::string& relative) const { return (fs::path(m_path) / relative).string(); }

void KrTestFolder::Write(const std::string& relative, const std::string& bytes) const {
    fs::path p = fs::path(m_path) / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

std::string KrTestFolder::Read(const std::string& relative) const {
    std::ifstream in(fs::path(m_path) / relative, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool KrTestFolder::Exists(const std::string& relative) const { return fs::exists(fs::path(m_path) / relative); }
