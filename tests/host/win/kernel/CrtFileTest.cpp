// The C run time's wide-path file calls.
#include <gtest/gtest.h>

#include <cerrno>
#include <cwchar>

#include <winbase.h>

#include "tests/host/win/kernel/TempFolder.h"

namespace {

// Checks the wide-path C file functions in a temporary folder: line-end translation, append and
// update modes, Unicode streams, error codes, and the calls that test, rename and remove. Open()
// also verifies that the error code and the stream pointer agree. File contents are prepared and
// inspected through TempFolder, outside the stream under test, so that translation and byte order
// marks become visible. Many paths are spelled in another case than the file on disk, because
// lookups have to ignore case.
class CrtFileTest : public ::testing::Test {
protected:
    FILE* Open(std::wstring_view suffix, const wchar_t* mode, errno_t* error = nullptr) {
        FILE* f = reinterpret_cast<FILE*>(0x1);  // must be reset on failure
        errno_t e = _wfopen_s(&f, tmp.Win(suffix).c_str(), mode);
        if (error) *error = e;
        // Success must come with a stream and failure with null; the odd starting value exposes a
        // pointer that was left untouched.
        EXPECT_EQ(e == 0, f != nullptr);
        return f;
    }
    std::string ReadAll(std::wstring_view suffix, const wchar_t* mode) {
        FILE* f = Open(suffix, mode);
        if (!f) return "<cannot open>";
        std::string out;
        char buffer[7];  // small, so that CR LF pairs fall across reads
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
        fclose(f);
        return out;
    }
    TempFolder tmp;
};

TEST_F(CrtFileTest, ReadingTextTranslatesLineEndsAndStopsAtCtrlZ) {
    std::string raw = "a\r\nbb\r\r\nccc\rd\r\n\r\n";
    // The literal is split because a hex escape takes in all hex digits that follow, and "after"
    // begins with two of them.
    raw +=
        "tail\x1A"
        "after";
    tmp.Write("mixed.txt", raw);
    // Only a CR directly before LF is dropped: CR CR LF becomes CR LF, and the lone CR stays. In
    // text mode the 0x1A ends the file, while rb returns all bytes.
    EXPECT_EQ(ReadAll(L"\\MIXED.txt", L"r"), "a\nbb\r\nccc\rd\n\ntail");
    EXPECT_EQ(ReadAll(L"\\mixed.txt", L"rt"), "a\nbb\r\nccc\rd\n\ntail");
    EXPECT_EQ(ReadAll(L"\\mixed.txt", L"rb"), raw);

    // Reading all of it the usual way: the size from the end, then one read.
    FILE* f = Open(L"\\mixed.txt", L"rt");
    ASSERT_NE(f, nullptr);
    fseek(f, 0, SEEK_END);
    // The position at the end has to be the translated length, since the single read below must
    // fill a buffer of exactly this size.
    long size = ftell(f);
    fseek(f, 0, SEEK_SET);
    std::string all(static_cast<size_t>(size), '\0');
    EXPECT_EQ(fread(all.data(), 1, all.size(), f), all.size());
    EXPECT_EQ(all, "a\nbb\r\nccc\rd\n\ntail");
    fclose(f);
}

TEST_F(CrtFileTest, WritingAndAppendingReachTheFile) {
    FILE* f = Open(L"\\Notes.txt", L"w");
    ASSERT_NE(f, nullptr);
    fwprintf(f, L"%ls\n%ls\n", L"one", L"two");
    fclose(f);
    f = Open(L"\\NOTES.TXT", L"a+");
    ASSERT_NE(f, nullptr);
    fputs("three\n", f);
    fclose(f);
    // The second open used another spelling and still reached the same file. LF is written as it
    // is, without a CR.
    EXPECT_EQ(tmp.Read("Notes.txt"), "one\ntwo\nthree\n");
    EXPECT_EQ(tmp.Names(), std::set<std::string>{"Notes.txt"});

    // This mode keeps the contents and starts at the beginning, so three bytes replace three and
    // the rest stays.
    f = Open(L"\\notes.txt", L"r+b");
    ASSERT_NE(f, nullptr);
    fputs("ONE", f);
    fclose(f);
    EXPECT_EQ(tmp.Read("Notes.txt"), "ONE\ntwo\nthree\n");
}

TEST_F(CrtFileTest, UnicodeStreamsWriteAndSkipTheByteOrderMark) {
    FILE* f = Open(L"\\u.txt", L"w, ccs=UTF-8");
    ASSERT_NE(f, nullptr);
    fputws(L"Größe 尺寸\n", f);
    fclose(f);
    EXPECT_EQ(tmp.Read("u.txt"),
              "\xEF\xBB\xBF"
              "Gr\xC3\xB6\xC3\x9F"
              "e \xE5\xB0\xBA\xE5\xAF\xB8\n");

    // The modes differ in spacing and in the encoding they name, but the mark in the file decides,
    // so UNICODE reads this UTF-8 file as well.
    wchar_t text[32] = {};
    for (const wchar_t* mode : {L"r,ccs=UTF-8", L"rt, ccs=UNICODE", L"r+,ccs=UTF-8"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(mode)));
        f = Open(L"\\U.TXT", mode);
        ASSERT_NE(f, nullptr);
        ASSERT_NE(fgetws(text, 32, f), nullptr);
        EXPECT_EQ(std::wstring(text), L"Größe 尺寸\n");
        fclose(f);
    }

    // A UTF-16LE file is read by its mark, CR LF included.
    tmp.Write("le.txt", std::string("\xFF\xFE"
                                    "h\0i\0\r\0\n\0=\0\x3D\xD8\x00\xDE",
                                    16));
    // The mode names UTF-8, yet the FF FE at the start of the file wins.
    f = Open(L"\\le.txt", L"r, ccs=UTF-8");
    ASSERT_NE(f, nullptr);
    ASSERT_NE(fgetws(text, 32, f), nullptr);
    EXPECT_EQ(std::wstring(text), L"hi\n");
    ASSERT_NE(fgetws(text, 32, f), nullptr);
    // The last four bytes are the surrogates D83D and DE00: 0x10000 + (0x3D << 10) + 0x200 is
    // 0x1F600. The line has no line end, so the end of the file closes it.
    EXPECT_EQ(std::wstring(text), L"=\U0001F600");
    fclose(f);

    errno_t error = 0;
    // Creating a UTF-16LE file is refused, although reading one works.
    EXPECT_EQ(Open(L"\\new16.txt", L"w,ccs=UTF-16LE", &error), nullptr);
    EXPECT_EQ(error, EINVAL);
}

TEST_F(CrtFileTest, FailuresGiveErrnoAndNoStream) {
    tmp.Write("ro.txt", "keep");
    tmp.Write("exists.txt", "");
    tmp.MakeFolder("dir");
    ASSERT_TRUE(SetFileAttributesW(tmp.Win(L"\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    // Covers missing paths, a read-only file, a folder, an existing file opened with x, and modes
    // with an unknown letter, combination or encoding.
    const struct {
        const wchar_t* path;
        const wchar_t* mode;
        errno_t error;
    } cases[] = {
        {L"\\missing.txt", L"r", ENOENT},
        {L"\\nofolder\\x.txt", L"w", ENOENT},
        {L"\\ro.txt", L"w", EACCES},
        {L"\\ro.txt", L"r+", EACCES},
        {L"\\dir", L"r", EACCES},
        {L"\\exists.txt", L"wx", EEXIST},
        {L"\\exists.txt", L"q", EINVAL},
        {L"\\exists.txt", L"rw", EINVAL},
        {L"\\exists.txt", L"r,ccs=KOI8", EINVAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.path)) + " " +
                     testing::PrintToString(std::wstring(c.mode)));
        errno_t error = 0;
        EXPECT_EQ(Open(c.path, c.mode, &error), nullptr);
        EXPECT_EQ(error, c.error);
    }
    // The refused w must not have emptied the file.
    EXPECT_EQ(tmp.Read("ro.txt"), "keep");
    FILE* f = nullptr;
    EXPECT_EQ(_wfopen_s(&f, nullptr, L"r"), EINVAL);
    EXPECT_EQ(_wfopen_s(nullptr, tmp.Win(L"\\exists.txt").c_str(), L"r"), EINVAL);
    // _wfopen gives its reason only through errno, so an old value is cleared first.
    errno = 0;
    EXPECT_EQ(_wfopen(tmp.Win(L"\\missing.txt").c_str(), L"rb"), nullptr);
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(CrtFileTest, AccessRemoveRenameAndFolders) {
    tmp.Write("a.txt", "a");
    tmp.Write("b.txt", "b");
    // Mode 0 asks whether the file exists, 2 whether it can be written, 4 whether it can be read,
    // and 6 asks for both.
    EXPECT_EQ(_waccess(tmp.Win(L"\\A.TXT").c_str(), 0), 0);
    EXPECT_EQ(_waccess(tmp.Win(L"\\A.TXT").c_str(), 6), 0);
    EXPECT_EQ(_waccess_s(tmp.Win(L"\\none.txt").c_str(), 0), ENOENT);
    ASSERT_TRUE(SetFileAttributesW(tmp.Win(L"\\b.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(_waccess_s(tmp.Win(L"\\b.txt").c_str(), 2), EACCES);
    EXPECT_EQ(_waccess_s(tmp.Win(L"\\b.txt").c_str(), 4), 0);

    // The read-only attribute blocks removal of the file itself, as on Windows.
    EXPECT_EQ(_wremove(tmp.Win(L"\\B.txt").c_str()), -1);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(_wrename(tmp.Win(L"\\a.txt").c_str(), tmp.Win(L"\\b.txt").c_str()), -1);
    EXPECT_EQ(errno, EACCES);  // the new name exists
    EXPECT_EQ(_wrename(tmp.Win(L"\\a.txt").c_str(), tmp.Win(L"\\C.txt").c_str()), 0);
    EXPECT_EQ(tmp.Read("C.txt"), "a");
    EXPECT_EQ(_wremove(tmp.Win(L"\\c.TXT").c_str()), 0);
    EXPECT_EQ(_wremove(tmp.Win(L"\\c.TXT").c_str()), -1);
    EXPECT_EQ(errno, ENOENT);

    EXPECT_EQ(_wmkdir(tmp.Win(L"\\NewDir").c_str()), 0);
    // The same name in another case counts as the existing folder.
    EXPECT_EQ(_wmkdir(tmp.Win(L"\\newdir").c_str()), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(_wrmdir(tmp.Win(L"\\NEWDIR").c_str()), 0);
    // The file a.txt was renamed and then removed, which leaves the read-only b.txt.
    EXPECT_EQ(tmp.Names(), std::set<std::string>{"b.txt"});
}

}  // namespace
