// The path layer: how Windows paths of the module become native paths.
#include <gtest/gtest.h>

#include <winbase.h>

#include "host/win/kernel/PathLayer.h"
#include "tests/host/win/kernel/TempFolder.h"

namespace {

class PathLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        tmp.Write("Data/Sub/File.XML", "x");
        tmp.MakeFolder("Data/sub2");
        tmp.Write("Dup/name.txt", "1");
        tmp.Write("Dup/NAME.txt", "2");
        tmp.Write("Dup/Name.TXT", "3");
        tmp.Write("Übung/Папка/datei.txt", "4");
    }
    TempFolder tmp;
};

struct ResolveCase {
    const wchar_t* path;  // appended to the folder's Windows form
    const char* native;   // appended to the folder's native path
};

TEST_F(PathLayerTest, ResolvesExistingComponentsWithoutRegardToCaseAndNewOnesAsSpelt) {
    const ResolveCase cases[] = {
        {L"\\data\\SUB\\file.xml", "/Data/Sub/File.XML"},   // case at every depth
        {L"/DATA/sub/FILE.xml", "/Data/Sub/File.XML"},      // '/' separators
        {L"\\Data/Sub\\\\File.XML", "/Data/Sub/File.XML"},  // mixed and doubled
        {L"\\data\\sub\\New Folder\\New.Txt", "/Data/Sub/New Folder/New.Txt"},
        {L"\\data\\Missing\\SUB", "/Data/Missing/SUB"},            // nothing after a new one is looked up
        {L"\\data\\sub\\..\\SUB2\\.\\x.txt", "/Data/sub2/x.txt"},  // "." and ".." on the text
        {L"\\data\\nothere\\..\\sub2", "/Data/sub2"},              // ".." over a name that does not exist
        {L"\\data\\sub\\", "/Data/Sub/"},                          // a trailing separator stays: folder only
        {L"\\data\\sub\\file.xml. . ", "/Data/Sub/File.XML"},      // trailing dots and spaces dropped
        {L"\\data.\\sub\\file.xml", "/Data/Sub/File.XML"},         // one trailing dot of a folder dropped
        {L"\\dup\\name.txt", "/Dup/name.txt"},                     // exact spelling wins
        {L"\\dup\\NAME.TXT", "/Dup/NAME.txt"},                     // else the first in byte order
        {L"\\übung\\ПАПКА\\DATEI.TXT", "/Übung/Папка/datei.txt"},  // letters beyond ASCII
    };
    for (const ResolveCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "path " << testing::PrintToString(std::wstring(c.path)));
        EXPECT_EQ(KrResolvePath(tmp.Win(c.path)), tmp.Native() + c.native);
    }
}

TEST_F(PathLayerTest, DriveLettersStandForTheRootAndRelativePathsStartAtTheCurrentFolder) {
    std::wstring noLeadingSlash = tmp.Win().substr(1);
    EXPECT_EQ(KrResolvePath(L"C:\\" + noLeadingSlash + L"\\DATA"), tmp.Native("Data"));
    EXPECT_EQ(KrResolvePath(L"z:/" + noLeadingSlash + L"/data"), tmp.Native("Data"));
    EXPECT_EQ(KrResolvePath(L"\\\\?\\D:\\" + noLeadingSlash + L"\\data"), tmp.Native("Data"));
    EXPECT_EQ(KrResolvePath(L"C:\\"), "/");
    EXPECT_EQ(KrResolvePath(L"C:\\..\\..\\" + noLeadingSlash), tmp.Native());  // ".." stops at the root

    CurrentFolderGuard guard;
    ASSERT_EQ(chdir(tmp.Native("Data").c_str()), 0);
    EXPECT_EQ(KrResolvePath(L"sub\\file.xml"), tmp.Native("Data/Sub/File.XML"));
    EXPECT_EQ(KrResolvePath(L"C:sub"), tmp.Native("Data/Sub"));  // drive-relative: the current folder
    EXPECT_EQ(KrResolvePath(L"..\\dup"), tmp.Native("Dup"));
    EXPECT_EQ(KrResolvePath(L"."), tmp.Native("Data"));
}

TEST(PathLayerRefusal, NothingIsRelativeToACurrentFolderThatIsGone) {
    TempFolder tmp;
    tmp.MakeFolder("gone");
    CurrentFolderGuard guard;
    ASSERT_EQ(chdir(tmp.Native("gone").c_str()), 0);
    std::filesystem::remove(tmp.Native("gone"));
    // Not the root, not anywhere: the path is refused and nothing is created.
    EXPECT_EQ(KrResolvePath(L"new.txt"), "");
    EXPECT_EQ(CreateFileW(L"new.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_NE(KrResolvePath(tmp.Win(L"\\x")), "");  // absolute paths still work
}

TEST(PathLayerRefusal, RefusesWhatCannotNameALocalFile) {
    const std::pair<const wchar_t*, DWORD> cases[] = {
        {L"\\\\server\\share\\file.txt", ERROR_BAD_NETPATH},
        {L"//server/share", ERROR_BAD_NETPATH},
        {L"\\\\?\\UNC\\server\\share", ERROR_BAD_NETPATH},
        {L"\\\\.\\COM1", ERROR_INVALID_NAME},
        {L"\\tmp\\a*b.txt", ERROR_INVALID_NAME},
        {L"\\tmp\\what?.txt", ERROR_INVALID_NAME},
        {L"\\tmp\\a|b", ERROR_INVALID_NAME},
        {L"\\tmp\\<x>", ERROR_INVALID_NAME},
        {L"\\tmp\\file.txt:stream", ERROR_INVALID_NAME},
        {L"\\tmp\\...", ERROR_INVALID_NAME},  // nothing left of the name
        {L"", ERROR_PATH_NOT_FOUND},
    };
    for (const auto& [path, error] : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(path)));
        KrResolvedPath r = KrResolve(path);
        EXPECT_TRUE(r.native.empty());
        EXPECT_EQ(r.error, error);
        // File calls refuse them the same way.
        SetLastError(0);
        EXPECT_EQ(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetLastError(), error);
    }
}

TEST_F(PathLayerTest, PathsHandedBackAreReadBackToTheSameEntry) {
    // A native name that is not valid UTF-8 survives the way through the module.
    std::string odd =
        "bad\xff\xfe"
        "name.txt";
    tmp.Write(odd, "odd");
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(tmp.Win(L"\\bad*").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    FindClose(find);
    std::wstring back = tmp.Win(L"\\") + data.cFileName;
    EXPECT_EQ(KrResolvePath(back), tmp.Native(odd));
    EXPECT_TRUE(DeleteFileW(back.c_str()));
    EXPECT_FALSE(tmp.Exists(odd));

    std::wstring windowsForm = KrNativeToWindows(tmp.Native("Data/Sub/File.XML"));
    EXPECT_EQ(windowsForm.find(L'/'), std::wstring::npos);
    EXPECT_EQ(KrResolvePath(windowsForm), tmp.Native("Data/Sub/File.XML"));
}

TEST_F(PathLayerTest, ListingAppliesThePatternAndOrdersLikeWindows) {
    tmp.Write("List/b.xlsx", "");
    tmp.Write("List/A.xls", "");
    tmp.Write("List/c.txt", "");
    tmp.Write("List/.hidden", "");
    tmp.MakeFolder("List/sub");
    auto names = [&](std::wstring_view pattern) {
        std::vector<KrDirEntry> entries;
        DWORD error = 0;
        EXPECT_TRUE(KrListDirectory(tmp.Win(L"\\LIST"), pattern, entries, &error));
        std::vector<std::wstring> out;
        for (const KrDirEntry& e : entries) out.push_back(e.name);
        return out;
    };
    using V = std::vector<std::wstring>;
    EXPECT_EQ(names(L"*"), (V{L".", L"..", L".hidden", L"A.xls", L"b.xlsx", L"c.txt", L"sub"}));
    EXPECT_EQ(names(L"*.XLS"), (V{L"A.xls", L"b.xlsx"}));
    EXPECT_EQ(names(L"*.xlsx"), (V{L"b.xlsx"}));
    EXPECT_EQ(names(L"C.TXT"), (V{L"c.txt"}));
    EXPECT_EQ(names(L"*.doc"), V{});

    std::vector<KrDirEntry> entries;
    DWORD error = 0;
    EXPECT_FALSE(KrListDirectory(tmp.Win(L"\\nothere"), L"*", entries, &error));
    EXPECT_EQ(error, ERROR_PATH_NOT_FOUND);
}

}  // namespace
