// Attributes, folders, the file search, copying and moving: kernel32 calls by path.
#include <bit>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <shlwapi.h>
#include <winbase.h>

#include "tests/host/win/kernel/TempFolder.h"

namespace {

// Runs kernel32 calls on real files in a temporary folder and checks both the Windows answer and
// what is then found on disk. Each fixture test gets its own tmp, fills it under native names, and
// passes Windows paths built by W, often in other letter case, so lookup without regard to case is
// exercised along the way. Expected error codes are read straight after the failing call, before
// another call can overwrite them, and SetLastError(0) clears what earlier steps left. The last
// test needs no folder: it asks for the paths and handles of loaded binaries.
class FileSystemTest : public ::testing::Test {
protected:
    // The suffix brings its own separator. The string is returned by value, so a c_str() taken
    // from it directly lasts only to the end of that statement; keep the string in a variable when
    // the path is used again.
    std::wstring W(std::wstring_view suffix) const { return tmp.Win(suffix); }
    TempFolder tmp;
};

// Returns names in the order the search delivers them. A failed start gives an empty list whatever
// the cause, so tests that care about the error call FindFirstFileW themselves. Attributes are
// appended in step with the names, and the vector is not cleared first.
std::vector<std::wstring> Search(const std::wstring& searchPath, std::vector<DWORD>* attributes = nullptr) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data{};
    HANDLE h = FindFirstFileW(searchPath.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return names;
    // FindFirstFileW has already filled data with the first entry, so it is stored before the next
    // one is asked for.
    do {
        names.push_back(data.cFileName);
        if (attributes) attributes->push_back(data.dwFileAttributes);
    } while (FindNextFileW(h, &data));
    // Tells a search that ran to its end from one that broke off; read before FindClose, which may
    // change the last error.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    return names;
}

TEST_F(FileSystemTest, AttributesTellFoldersHiddenAndReadOnlyFiles) {
    tmp.Write("plain.txt", "12345");
    tmp.Write(".hidden", "");
    tmp.MakeFolder("Folder");
    EXPECT_EQ(GetFileAttributesW(W(L"\\PLAIN.TXT").c_str()), DWORD{FILE_ATTRIBUTE_ARCHIVE});
    // Nothing set the hidden bit here: it follows from the leading dot of the stored name.
    EXPECT_EQ(GetFileAttributesW(W(L"\\.HIDDEN").c_str()),
              DWORD{FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN});
    EXPECT_EQ(GetFileAttributesW(W(L"\\folder\\").c_str()), DWORD{FILE_ATTRIBUTE_DIRECTORY});
    EXPECT_EQ(GetFileAttributesW(L"C:\\"), DWORD{FILE_ATTRIBUTE_DIRECTORY});

    SetLastError(0);
    EXPECT_EQ(GetFileAttributesW(W(L"\\none.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // Here the parent folder is missing, not just the last name, which turns "file not found" into
    // "path not found".
    EXPECT_EQ(GetFileAttributesW(W(L"\\none\\x.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(W(L"\\plain.txt").c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
}

TEST_F(FileSystemTest, ReadOnlyProtectsAFileUntilTheAttributeIsCleared) {
    // Windows refuses these even to an administrator; the tests may well run as root.
    tmp.Write("ro.txt", "keep");
    // The source exists, so the refused copy and move below point to the read-only target and not
    // to a missing source.
    tmp.Write("src.txt", "new");
    std::wstring ro = W(L"\\RO.txt");
    ASSERT_TRUE(SetFileAttributesW(ro.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(GetFileAttributesW(ro.c_str()), DWORD{FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE});

    SetLastError(0);
    EXPECT_EQ(CreateFileW(ro.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(DeleteFileW(ro.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(CopyFileW(W(L"\\src.txt").c_str(), ro.c_str(), FALSE));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(MoveFileExW(W(L"\\src.txt").c_str(), ro.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(tmp.Read("ro.txt"), "keep");
    HANDLE reader = CreateFileW(ro.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);  // reading stays allowed
    // The reader was opened with share mode 0, which under Windows rules keeps others from
    // deleting the file, so it is closed before the delete below.
    CloseHandle(reader);

    // FILE_ATTRIBUTE_NORMAL means "no other attributes", so setting it clears the read-only bit.
    // The next check masks that one bit and leaves open which others are reported.
    ASSERT_TRUE(SetFileAttributesW(ro.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesW(ro.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_TRUE(DeleteFileW(ro.c_str()));
    EXPECT_FALSE(tmp.Exists("ro.txt"));
}

TEST_F(FileSystemTest, FoldersAreCreatedAsSpeltAndRemovedOnlyWhenEmpty) {
    tmp.MakeFolder("Existing");
    // The existing parent is found in other letter case, while the new name must reach the disk
    // exactly as spelt.
    EXPECT_TRUE(CreateDirectoryW(W(L"\\existing\\New Sub").c_str(), nullptr));
    EXPECT_EQ(tmp.Names("Existing"), std::set<std::string>{"New Sub"});

    SetLastError(0);
    EXPECT_FALSE(CreateDirectoryW(W(L"\\EXISTING").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(CreateDirectoryW(W(L"\\none\\deeper").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    // "New Sub" is still inside, so the folder has to stay.
    EXPECT_FALSE(RemoveDirectoryW(W(L"\\existing").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    tmp.Write("file.txt", "");
    EXPECT_FALSE(RemoveDirectoryW(W(L"\\file.txt").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
    EXPECT_FALSE(DeleteFileW(W(L"\\existing").c_str()));  // DeleteFile takes no folders
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    // The inner folder goes first, since only then is the outer one empty. file.txt lies beside
    // "Existing", not in it, and does not hold up the second removal.
    EXPECT_TRUE(RemoveDirectoryW(W(L"\\EXISTING\\new sub\\").c_str()));
    EXPECT_TRUE(RemoveDirectoryW(W(L"\\existing").c_str()));
    EXPECT_FALSE(tmp.Exists("Existing"));
}

TEST_F(FileSystemTest, SearchListsDotsSortedEntriesAndAppliesThePattern) {
    tmp.Write("Dir/b.xlsx", "12");
    tmp.Write("Dir/A.xls", "");
    tmp.Write("Dir/c.txt", "");
    tmp.Write("Dir/.hidden", "");
    tmp.MakeFolder("Dir/sub");
    std::vector<DWORD> attributes;
    using V = std::vector<std::wstring>;
    EXPECT_EQ(Search(W(L"\\dir\\*"), &attributes),
              (V{L".", L"..", L".hidden", L"A.xls", L"b.xlsx", L"c.txt", L"sub"}));
    // Matches the names above index by index: the two dot entries are folders, and index 2 is
    // ".hidden" with its extra bit.
    EXPECT_EQ(attributes,
              (std::vector<DWORD>{FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY,
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_ARCHIVE,
                                  FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_DIRECTORY}));
    // "*.*" does not ask for a dot: the count of 7 is the two dot entries, four files and "sub".
    EXPECT_EQ(Search(W(L"/DIR/*.*")).size(), 7u);
    // A three-letter extension also takes longer ones that begin with it, so "b.xlsx" is found
    // too.
    EXPECT_EQ(Search(W(L"\\dir\\*.XLS")), (V{L"A.xls", L"b.xlsx"}));

    // The folder itself, in other letter case: one entry, spelt as stored.
    WIN32_FIND_DATAW data{};
    HANDLE h = FindFirstFileW(W(L"\\DIR\\B.XLSX").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(std::wstring(data.cFileName), L"b.xlsx");
    EXPECT_EQ(data.nFileSizeLow, 2u);
    SetLastError(0);
    EXPECT_FALSE(FindNextFileW(h, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    // The first close ended the handle's life, so a second one must report failure.
    EXPECT_FALSE(FindClose(h));

    EXPECT_EQ(FindFirstFileW(W(L"\\dir\\*.doc").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(FindFirstFileW(W(L"\\nothere\\*").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // After the trailing separator no name is left to search for. The folder exists, hence "file
    // not found" and not "path not found".
    EXPECT_EQ(FindFirstFileW(W(L"\\dir\\").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileSystemTest, MoveReplacesOnlyWhenAskedAndInOneRename) {
    tmp.Write("new.xml", "new");
    tmp.Write("sort.xml", "old");
    std::wstring from = W(L"\\NEW.XML"), to = W(L"\\Sort.Xml");

    SetLastError(0);
    EXPECT_FALSE(MoveFileW(from.c_str(), to.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Without the replace flag, MoveFileExW is as strict as MoveFileW.
    EXPECT_FALSE(MoveFileExW(from.c_str(), to.c_str(), 0));
    EXPECT_EQ(tmp.Read("sort.xml"), "old");

    // A reader of the old file keeps reading the old file: the new one took its name by rename.
    struct stat before {};
    ASSERT_EQ(stat(tmp.Native("new.xml").c_str(), &before), 0);
    // FILE_SHARE_DELETE is what allows the file to be replaced while this handle is open.
    HANDLE reader = CreateFileW(to.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    struct stat after {};
    ASSERT_EQ(stat(tmp.Native("sort.xml").c_str(), &after), 0);
    // The same inode under the new name proves a rename; a copy followed by a delete would have
    // produced another one.
    EXPECT_EQ(after.st_ino, before.st_ino);
    // The replaced entry keeps its stored spelling "sort.xml", although the target was given as
    // "Sort.Xml".
    EXPECT_EQ(tmp.Names(), std::set<std::string>{"sort.xml"});
    char buffer[8] = {};
    DWORD done = 0;
    // The handle stays with the old file, which no longer has a name: three bytes, "old". Opening
    // by name afterwards gives "new".
    ASSERT_TRUE(ReadFile(reader, buffer, sizeof buffer, &done, nullptr));
    EXPECT_EQ(std::string(buffer, done), "old");
    CloseHandle(reader);
    EXPECT_EQ(tmp.Read("sort.xml"), "new");

    // Moving onto the same name in other letter case renames it to that spelling.
    ASSERT_TRUE(MoveFileW(W(L"\\sort.xml").c_str(), W(L"\\Sort.XML").c_str()));
    EXPECT_EQ(tmp.Names(), std::set<std::string>{"Sort.XML"});

    // Folders move too, but never replace.
    tmp.MakeFolder("a/inner");
    tmp.MakeFolder("b");
    // "b" is empty and the replace flag is set, yet a folder is still refused as a target.
    EXPECT_FALSE(MoveFileExW(W(L"\\a").c_str(), W(L"\\b").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(MoveFileW(W(L"\\A").c_str(), W(L"\\b\\moved").c_str()));
    EXPECT_TRUE(tmp.Exists("b/moved/inner"));

    EXPECT_FALSE(MoveFileW(W(L"\\gone.txt").c_str(), W(L"\\x.txt").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileSystemTest, CopyKeepsContentAttributesAndTimeAndHonoursFailIfExists) {
    tmp.Write("tpl.xlsx", "template");
    tmp.Write("out.xlsx", "previous");
    std::wstring src = W(L"\\TPL.xlsx"), dst = W(L"\\OUT.xlsx");
    SetLastError(0);
    EXPECT_FALSE(CopyFileW(src.c_str(), dst.c_str(), TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(tmp.Read("out.xlsx"), "previous");

    // Set before copying, so that the target has an attribute to take over. The target itself is
    // still writable at this point, otherwise the copy would be denied.
    ASSERT_TRUE(SetFileAttributesW(src.c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(CopyFileW(src.c_str(), dst.c_str(), FALSE));
    EXPECT_EQ(tmp.Read("out.xlsx"), "template");
    EXPECT_EQ(tmp.Names(), (std::set<std::string>{"out.xlsx", "tpl.xlsx"}));  // no spare copy left
    EXPECT_NE(GetFileAttributesW(dst.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    WIN32_FILE_ATTRIBUTE_DATA a{}, b{};
    GetFileAttributesExW(src.c_str(), GetFileExInfoStandard, &a);
    GetFileAttributesExW(dst.c_str(), GetFileExInfoStandard, &b);
    // The copy carries the source's write time, not the moment of copying.
    EXPECT_EQ(CompareFileTime(&a.ftLastWriteTime, &b.ftLastWriteTime), 0);

    EXPECT_TRUE(CopyFileW(src.c_str(), W(L"\\Fresh Copy.xlsx").c_str(), TRUE));
    EXPECT_EQ(tmp.Read("Fresh Copy.xlsx"), "template");
    EXPECT_FALSE(CopyFileW(W(L"\\none.xlsx").c_str(), W(L"\\x.xlsx").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(CopyFileW(src.c_str(), W(L"\\nofolder\\x.xlsx").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(FileSystemTest, CurrentFolderFullNamesAndTemporaryFiles) {
    tmp.MakeFolder("Work");
    // The current folder belongs to the whole process, so a change would reach later tests. The
    // guard is a local and is destroyed before the fixture's tmp.
    CurrentFolderGuard guard;
    ASSERT_TRUE(SetCurrentDirectoryW(W(L"\\WORK").c_str()));
    wchar_t buffer[MAX_PATH];
    DWORD n = GetCurrentDirectoryW(MAX_PATH, buffer);
    EXPECT_EQ(std::wstring(buffer, n), W(L"\\Work"));
    // On success the count leaves out the terminator; for a short buffer the answer includes it,
    // hence n + 1.
    EXPECT_EQ(GetCurrentDirectoryW(3, buffer), n + 1);  // too small: the size needed

    HANDLE h = CreateFileW(L"rel.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_TRUE(tmp.Exists("Work/rel.txt"));

    wchar_t* filePart = nullptr;
    // Worked out on the text alone, as neither "a" nor "b" exists: ".." cancels "a", and the rest
    // is joined to the current folder. filePart points into buffer, at the last name.
    n = GetFullPathNameW(L"a\\..\\b\\c.txt", MAX_PATH, buffer, &filePart);
    EXPECT_EQ(std::wstring(buffer, n), W(L"\\Work\\b\\c.txt"));
    ASSERT_NE(filePart, nullptr);
    EXPECT_EQ(std::wstring(filePart), L"c.txt");
    // "." drops out and ".." cancels "y", leaving C:\x\z\. The trailing separator stays, so there
    // is no file part and the earlier pointer must be reset to null.
    n = GetFullPathNameW(L"C:\\x\\.\\y\\..\\z\\", MAX_PATH, buffer, &filePart);
    EXPECT_EQ(std::wstring(buffer, n), L"C:\\x\\z\\");
    EXPECT_EQ(filePart, nullptr);

    SetLastError(0);
    EXPECT_FALSE(SetCurrentDirectoryW(W(L"\\nothere").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    n = GetTempPathW(MAX_PATH, buffer);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(buffer[n - 1], L'\\');
    EXPECT_NE(GetFileAttributesW(buffer) & FILE_ATTRIBUTE_DIRECTORY, 0u);

    wchar_t first[MAX_PATH], second[MAX_PATH];
    // Only three characters of the prefix count, so "kraaa" and "kra" compete for the same names.
    // With 0 as the number, the call picks a free one and creates the file, which forces the
    // second name to differ.
    UINT u1 = GetTempFileNameW(W(L"\\work").c_str(), L"kraaa", 0, first);
    UINT u2 = GetTempFileNameW(W(L"\\work").c_str(), L"kra", 0, second);
    ASSERT_NE(u1, 0u);
    ASSERT_NE(u2, 0u);
    EXPECT_NE(std::wstring(first), std::wstring(second));
    EXPECT_NE(GetFileAttributesW(first), INVALID_FILE_ATTRIBUTES);  // created
    EXPECT_EQ(std::wstring(PathFindFileNameW(first)).substr(0, 3), L"kra");
    EXPECT_EQ(GetTempFileNameW(W(L"\\nothere").c_str(), L"x", 0, first), 0u);
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
}

TEST(ModuleFileName, NamesTheLoadedBinariesInWindowsForm) {
    wchar_t buffer[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    ASSERT_GT(n, 0u);
    // The Windows form must lead back through the path layer to the running executable.
    EXPECT_EQ(KrResolvePath(buffer), std::filesystem::canonical("/proc/self/exe").string());
    EXPECT_EQ(GetModuleHandleW(nullptr), GetModuleHandleW(std::wstring(buffer).c_str()));

    Dl_info info{};
    // dladdr finds the library that contains CreateFileW; its load address serves as the module
    // handle below.
    ASSERT_NE(dladdr(std::bit_cast<void*>(&CreateFileW), &info), 0);
    HMODULE core = static_cast<HMODULE>(info.dli_fbase);
    n = GetModuleFileNameW(core, buffer, MAX_PATH);
    ASSERT_GT(n, 0u);
    EXPECT_TRUE(std::wstring(buffer, n).ends_with(L"\\libkr_core.so"));
    // A DLL-style name in any letter case finds the library without its "lib" prefix and ".so"
    // ending.
    EXPECT_EQ(GetModuleHandleW(L"KR_CORE.DLL"), core);

    wchar_t small[5];
    // The path is cut to four characters plus the terminator at index 4, and the return value is
    // the buffer size, 5.
    EXPECT_EQ(GetModuleFileNameW(core, small, 5), 5u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(small[4], L'\0');

    SetLastError(0);
    // An address 16 bytes into the library is not its base, so it is no module handle even though
    // it lies inside a loaded module.
    EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(static_cast<char*>(info.dli_fbase) + 16), buffer,
                                 MAX_PATH),
              0u);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(GetModuleHandleW(L"nosuchmodule.dll"), nullptr);
}

}  // namespace
