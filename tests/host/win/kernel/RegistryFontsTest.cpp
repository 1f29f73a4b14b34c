// The stand-in Windows folder: the registry kept in its hive file, the fonts folder, and fonts
// loaded only when their header is a font's.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <fstream>
#include <string>

#include "TempFolder.h"
#include "host/win/kernel/WindowsFolder.h"

namespace {

// Registry and font calls run against a temporary folder that stands for the Windows folder. The
// fixture hands that folder to a setting outside the test object before each test and empties the
// setting afterwards. One test writes a value through a registry handle, looks for the hive file
// and reads the value back under differently cased names. The other writes small files into the
// fonts folder and tries to load and unload them.
const wchar_t kFontsKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

class WindowsFolder : public ::testing::Test {
protected:
    void SetUp() override { KrSetWindowsFolder(m_folder.Windows("windows")); }
    // Runs before m_folder is destroyed, so the setting does not outlive the folder it names.
    void TearDown() override { KrSetWindowsFolder(L""); }
    void WriteFile(const std::string& rel, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(m_folder.Native(rel)).parent_path());
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before a font call opens it.
        std::ofstream(m_folder.Native(rel), std::ios::binary) << bytes;
    }
    TempFolder m_folder;
};

TEST_F(WindowsFolder, RegistryValuesLiveInTheHiveFile) {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kFontsKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    const wchar_t data[] = L"a.ttf";
    ASSERT_EQ(
        RegSetValueExW(key, L"a (TrueType)", 0, REG_SZ, reinterpret_cast<const BYTE*>(data), sizeof data),
        ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);  // closed handles are refused
    EXPECT_EQ(RegSetValueExW(key, L"x", 0, REG_SZ, nullptr, 0), ERROR_INVALID_HANDLE);
    ASSERT_TRUE(std::filesystem::exists(m_folder.Native("windows/registry.hive")));

    // Another client on the same data root reads it (keys without regard to case).
    HKEY again = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"software\\microsoft\\windows nt\\currentversion\\fonts", 0,
                            KEY_READ, &again),
              ERROR_SUCCESS);
    wchar_t read[16] = {};
    // size goes in as the buffer's capacity in bytes and comes back as the value's own size: five
    // characters and the terminator.
    DWORD size = sizeof read, type = 0;
    EXPECT_EQ(RegQueryValueExW(again, L"A (TRUETYPE)", nullptr, &type, reinterpret_cast<BYTE*>(read), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(read), L"a.ttf");
    EXPECT_EQ(size, sizeof data);
    RegCloseKey(again);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\NoSuchKey", 0, KEY_READ, &again),
              ERROR_FILE_NOT_FOUND);

    // The key that opened above must fail to open once no folder is set.
    KrSetWindowsFolder(L"");
    EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kFontsKey, 0, KEY_READ, &again), ERROR_SUCCESS);
}

TEST_F(WindowsFolder, FontsLoadOnlyWithAFontHeader) {
    wchar_t fonts[MAX_PATH] = {};
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, fonts, CSIDL_FONTS, FALSE));
    EXPECT_EQ(std::wstring(fonts), m_folder.Windows("windows/Fonts"));
    struct Case {
        const char* name;
        std::string bytes;
        int loaded;
    };
    // The explicit lengths keep the zero bytes, at which a plain literal would end. short.ttf has
    // the same first four bytes as true.ttf and is still refused, so a right start alone is not
    // enough.
    const Case cases[] = {{"true.ttf", std::string("\0\1\0\0\0\x0c\0\0\0\0\0\0", 12), 1},
                          {"open.otf", std::string("OTTO\0\x09\0\0\0\0\0\0", 12), 1},
                          {"text.ttf", "just some text here", 0},
                          {"short.ttf", std::string("\0\1\0\0", 4), 0}};
    for (const Case& c : cases) {
        WriteFile(std::string("windows/Fonts/") + c.name, c.bytes);
        const std::wstring path = m_folder.Windows(std::string("windows/Fonts/") + c.name);
        EXPECT_EQ(AddFontResourceW(path.c_str()), c.loaded) << c.name;
        // A refused file was not added, so removing it must fail as well.
        EXPECT_EQ(RemoveFontResourceW(path.c_str()), c.loaded ? TRUE : FALSE) << c.name;
    }
    EXPECT_EQ(AddFontResourceW(m_folder.Windows("windows/Fonts/none.ttf").c_str()), 0);
}

}  // namespace
