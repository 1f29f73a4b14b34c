// CreateFileW and the calls on file handles.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <winbase.h>

#include "tests/host/win/kernel/TempFolder.h"

namespace {

// Checks the handle-based file calls in a temporary folder: opening and creating, pointer moves,
// access rights, sharing, appending, delete-on-close and file times. Open() shares for reading and
// writing, so that several handles can live side by side; tests that need other sharing or flags
// call CreateFileW themselves. Outcomes are checked through return values and GetLastError(), and
// often by looking into the folder as well. The last error has to be read right after the call it
// belongs to, before another call can replace it.
class FileHandleTest : public ::testing::Test {
protected:
    HANDLE Open(std::wstring_view suffix, DWORD access, DWORD disposition) {
        return CreateFileW(tmp.Win(suffix).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    TempFolder tmp;
};

// One combination of disposition and starting state, with the expected result. The last error is
// checked for successful opens too.
struct DispositionCase {
    DWORD disposition;
    bool existsBefore;
    bool opens;
    DWORD lastError;
    const char* contentAfter;  // nullptr: no file afterwards
};

TEST_F(FileHandleTest, DispositionsCreateTruncateOrRefuseAsOnWindows) {
    const DispositionCase cases[] = {
        {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
        {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
    };
    for (const DispositionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "disposition " << c.disposition << " exists " << c.existsBefore);
        // Empties the folder, so that no case sees the file of the one before.
        for (const std::string& name : tmp.Names()) std::filesystem::remove(tmp.Native(name));
        if (c.existsBefore) tmp.Write("f.txt", "old");
        // A marker value: where ERROR_SUCCESS is expected, the open itself must have reset the
        // last error.
        SetLastError(12345);
        HANDLE h = Open(L"\\F.TXT", GENERIC_READ | GENERIC_WRITE, c.disposition);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
        // Success can still carry a code: CREATE_ALWAYS and OPEN_ALWAYS report
        // ERROR_ALREADY_EXISTS when the file was there.
        EXPECT_EQ(GetLastError(), c.lastError);
        if (h != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(h));
        }
        // An existing file keeps its spelling; a new one gets the caller's.
        std::string name = c.existsBefore ? "f.txt" : "F.TXT";
        EXPECT_EQ(tmp.Names(), c.contentAfter ? std::set<std::string>{name} : std::set<std::string>{});
        if (c.contentAfter) {
            EXPECT_EQ(tmp.Read(name), c.contentAfter);
        }
    }
}

TEST_F(FileHandleTest, MissingFileAndMissingFolderAreToldApart) {
    SetLastError(0);
    EXPECT_EQ(Open(L"\\nothere.txt", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    // The folder exists and just the last name is missing. When an earlier part of the path is
    // missing or is a plain file, as below, the code is ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Open(L"\\nofolder\\x.txt", GENERIC_WRITE, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    tmp.Write("plain.txt", "");
    EXPECT_EQ(Open(L"\\plain.txt\\x.txt", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // A folder is no file, and a trailing separator demands a folder.
    tmp.MakeFolder("dir");
    EXPECT_EQ(Open(L"\\dir", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Open(L"\\plain.txt\\", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    // Asks for some error only and leaves the exact code open.
    EXPECT_NE(GetLastError(), ERROR_SUCCESS);
}

TEST_F(FileHandleTest, ReadsWritesAndMovesThePointer) {
    HANDLE h = Open(L"\\data.bin", GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(h, "hello world", 11, &done, nullptr));
    EXPECT_EQ(done, 11u);
    EXPECT_EQ(GetFileSize(h, nullptr), 11u);

    // Offset 6 skips "hello " and leaves five bytes, so the read returns less than the buffer
    // could take and still succeeds.
    EXPECT_EQ(SetFilePointer(h, 6, nullptr, FILE_BEGIN), 6u);
    char buffer[32] = {};
    ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &done, nullptr));
    EXPECT_EQ(std::string(buffer, done), "world");
    ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &done, nullptr));  // end of file: success, nothing read
    EXPECT_EQ(done, 0u);

    LARGE_INTEGER move{}, position{};
    // Five back from the end of 11 bytes is position 6.
    move.QuadPart = -5;
    ASSERT_TRUE(SetFilePointerEx(h, move, &position, FILE_END));
    EXPECT_EQ(position.QuadPart, 6);
    // Cuts the file at the current pointer, so "hello " remains.
    ASSERT_TRUE(SetEndOfFile(h));
    LARGE_INTEGER size{};
    ASSERT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size.QuadPart, 6);

    SetLastError(0);
    // From position 6, a move by -7 would end at -1. The return value alone can also be the low
    // half of a valid position, so the last error is checked as well.
    EXPECT_EQ(SetFilePointer(h, -7, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);

    // The offset in the OVERLAPPED decides where this read starts, not the file pointer: four
    // bytes from offset 1 of "hello " are "ello".
    OVERLAPPED at{};
    at.Offset = 1;
    ASSERT_TRUE(ReadFile(h, buffer, 4, &done, &at));
    EXPECT_EQ(std::string(buffer, done), "ello");
    ASSERT_TRUE(FlushFileBuffers(h));
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(tmp.Read("data.bin"), "hello ");

    SetLastError(0);
    EXPECT_FALSE(CloseHandle(h));  // closed handles stay closed
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(ReadFile(h, buffer, 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // A value that was not handed out as a handle must give a plain failure too.
    EXPECT_FALSE(ReadFile(reinterpret_cast<HANDLE>(0x1234567), buffer, 1, &done, nullptr));
}

TEST_F(FileHandleTest, AccessIsCheckedPerHandle) {
    tmp.Write("f.txt", "abc");
    // Both handles are open on one file at the same time, which the sharing flags in Open()
    // permit.
    HANDLE reader = Open(L"\\f.txt", GENERIC_READ, OPEN_EXISTING);
    HANDLE writer = Open(L"\\f.txt", GENERIC_WRITE, OPEN_EXISTING);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    char c;
    SetLastError(0);
    // Rights belong to the handle: the file itself is writable, as the second handle shows, but
    // this one was opened for reading.
    EXPECT_FALSE(WriteFile(reader, "x", 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(ReadFile(writer, &c, 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(FindClose(reader));  // a file handle is no search handle
    EXPECT_TRUE(CloseHandle(reader));
    EXPECT_TRUE(CloseHandle(writer));
    EXPECT_EQ(tmp.Read("f.txt"), "abc");
}

TEST_F(FileHandleTest, AFileHeldWithoutSharingCannotBeReplacedOrDeleted) {
    // As a workbook open in the spreadsheet program: read, shared for reading only.
    tmp.Write("out.xlsx", "open elsewhere");
    tmp.Write("new.xlsx", "new");
    std::wstring out = tmp.Win(L"\\OUT.xlsx");
    // While this handle is open, sharing for reading alone rules out opens for writing or
    // deleting, and replacing the file needs one of these.
    HANDLE holder =
        CreateFileW(out.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);

    SetLastError(0);
    EXPECT_FALSE(DeleteFileW(out.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(MoveFileExW(tmp.Win(L"\\new.xlsx").c_str(), out.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(CopyFileW(tmp.Win(L"\\new.xlsx").c_str(), out.c_str(), FALSE));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // The generous sharing in Open() does not help, because the holder's share mode has to permit
    // the access too. The refusal must come before CREATE_ALWAYS empties the file.
    EXPECT_EQ(Open(L"\\out.xlsx", GENERIC_WRITE, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    FILE* f = nullptr;
    // The C run time reports the same conflict as EACCES.
    EXPECT_EQ(_wfopen_s(&f, out.c_str(), L"wb"), EACCES);
    EXPECT_EQ(tmp.Read("out.xlsx"), "open elsewhere");  // nothing was truncated

    // This open must itself share reading, because the holder already has read access.
    HANDLE reader =
        CreateFileW(out.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);  // more readers are fine
    CloseHandle(reader);
    CloseHandle(holder);
    // The replacement that failed above works once the handles are closed, so sharing was the only
    // obstacle.
    EXPECT_TRUE(MoveFileExW(tmp.Win(L"\\new.xlsx").c_str(), out.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_TRUE(DeleteFileW(out.c_str()));
}

TEST_F(FileHandleTest, AppendDataWritesAtTheEndAndDeleteOnCloseRemoves) {
    tmp.Write("log.txt", "one\n");
    HANDLE h = Open(L"\\log.txt", FILE_APPEND_DATA, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Must have no effect: with append access and no general write access, writes go to the end
    // wherever the pointer stands.
    SetFilePointer(h, 0, nullptr, FILE_BEGIN);
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(h, "two\n", 4, &done, nullptr));
    CloseHandle(h);
    EXPECT_EQ(tmp.Read("log.txt"), "one\ntwo\n");

    // The file is visible in the folder while the handle is open and goes away when this one
    // handle is closed.
    HANDLE temp = CreateFileW(tmp.Win(L"\\scratch.tmp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(temp, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(tmp.Exists("scratch.tmp"));
    CloseHandle(temp);
    EXPECT_FALSE(tmp.Exists("scratch.tmp"));
}

TEST_F(FileHandleTest, FileTimesAreReadAndSet) {
    HANDLE h = Open(L"\\t.txt", GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The third field is the day of the week, which the conversion ignores. The 250 milliseconds
    // show whether fractions of a second survive.
    SYSTEMTIME st{2020, 5, 0, 17, 8, 30, 15, 250};
    FILETIME wanted{};
    ASSERT_TRUE(SystemTimeToFileTime(&st, &wanted));
    // The null pointers leave the creation and last access times as they are.
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &wanted));
    FILETIME written{};
    ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &written));
    EXPECT_EQ(CompareFileTime(&written, &wanted), 0);
    CloseHandle(h);

    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(tmp.Win(L"\\T.TXT").c_str(), GetFileExInfoStandard, &data));
    // Read again by path after closing, which shows that the time was stored with the file and not
    // just kept with the handle.
    EXPECT_EQ(CompareFileTime(&data.ftLastWriteTime, &wanted), 0);
}

}  // namespace
