/*
 * Creates a uniquely named folder under the system's temporary path and deletes it in the
 * destructor. The other methods resolve relative names against that one path, so tests do not
 * disturb each other. Windows hands the native path to the path layer for conversion.
 */
#include "TestFolder.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "host/win/kernel/PathLayer.h"

namespace fs = std::filesystem;

KrTestFolder::KrTestFolder() {
    std::string pattern = (fs::temp_directory_path() / "krtest.XXXXXX").string();
    // mkdtemp writes the final name over the X's in the string itself.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

KrTestFolder::~KrTestFolder() {
    // Errors are collected and dropped, as a destructor must not throw. Permissions come back
    // first, because entries cannot be removed from a read-only folder.
    std::error_code ignored;
    for (auto& entry : fs::recursive_directory_iterator(m_path, ignored))
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(m_path, ignored);
}

std::string KrTestFolder::Native(const std::string& relative) const {
    // Appending an empty name would leave a trailing slash.
    return relative.empty() ? m_path.string() : (m_path / relative).string();
}

std::wstring KrTestFolder::Windows(const std::string& relative) const {
    return KrNativeToWindows(Native(relative));
}

void KrTestFolder::Write(const std::string& relative, const std::string& bytes) const {
    fs::path p = m_path / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

void KrTestFolder::MakeFolder(const std::string& relative) const {
    fs::create_directories(m_path / relative);
}

std::string KrTestFolder::Read(const std::string& relative) const {
    std::ifstream in(m_path / relative, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool KrTestFolder::Exists(const std::string& relative) const {
    std::error_code ec;
    return fs::exists(fs::symlink_status(m_path / relative, ec));
}

std::set<std::string> KrTestFolder::Names(const std::string& relative) const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(m_path / relative))
        names.insert(e.path().filename().string());
    return names;
}
