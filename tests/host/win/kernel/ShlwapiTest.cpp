// shlwapi's path string helpers, in the caller's MAX_PATH buffer.
#include <gtest/gtest.h>

#include <cwchar>
#include <functional>

#include <shlwapi.h>
#include <winbase.h>

#include "tests/host/win/kernel/TempFolder.h"

namespace {

// Path helpers are checked from tables of inputs and expected results. For the calls that edit in
// place, RunEdits copies each case's text into a MAX_PATH buffer, applies the call and compares
// both the returned flag and the text left behind. The other tests cover joining, the pointers
// returned into a path, classification by form alone, and the lookups that need real files in a
// temporary folder.
struct EditCase {
    const wchar_t* before;
    const wchar_t* after;
    BOOL result;
};

// edit has one shape for all helpers; lambdas supply extra arguments and turn pointer or void
// results into a BOOL. A new buffer per case keeps one edit from affecting the next.
void RunEdits(const char* what, std::function<BOOL(LPWSTR)> edit, std::initializer_list<EditCase> cases) {
    for (const EditCase& c : cases) {
        SCOPED_TRACE(std::string(what) + " " + testing::PrintToString(std::wstring(c.before)));
        wchar_t buffer[MAX_PATH];
        std::wcscpy(buffer, c.before);
        EXPECT_EQ(edit(buffer), c.result);
        EXPECT_EQ(std::wstring(buffer), c.after);
    }
}

TEST(Shlwapi, EditsPathsInPlace) {
    RunEdits("RemoveFileSpec", PathRemoveFileSpecW,
             {{L"C:\\a\\b.txt", L"C:\\a", TRUE},
              {L"C:\\a", L"C:\\", TRUE},
              {L"C:\\", L"C:\\", FALSE},
              {L"\\work\\x.xml", L"\\work", TRUE},
              {L"\\work", L"\\", TRUE},
              {L"\\", L"\\", FALSE},
              {L"dir/file.txt", L"dir", TRUE},
              {L"file.txt", L"", TRUE},
              {L"C:\\a\\", L"C:\\a", TRUE}});
    // The leading backslash of the appended part does not restart at the root: C:\data stays in
    // front, and sub\.. cancels out. Forward slashes come back as backslashes.
    RunEdits("Append", [](LPWSTR p) { return PathAppendW(p, L"\\sub\\..\\bufdata\\sort.xml"); },
             {{L"C:\\data", L"C:\\data\\bufdata\\sort.xml", TRUE},
              {L"\\work\\", L"\\work\\bufdata\\sort.xml", TRUE},
              {L"/work/data", L"\\work\\data\\bufdata\\sort.xml", TRUE}});
    // The dot in the folder name t.d starts no extension, so .xsl is added there instead of
    // replacing anything.
    RunEdits("RenameExtension", [](LPWSTR p) { return PathRenameExtensionW(p, L".xsl"); },
             {{L"C:\\t\\report.xlsx", L"C:\\t\\report.xsl", TRUE},
              {L"C:\\t.d\\report", L"C:\\t.d\\report.xsl", TRUE}});
    RunEdits("AddBackslash", [](LPWSTR p) { return PathAddBackslashW(p) ? TRUE : FALSE; },
             {{L"C:\\a", L"C:\\a\\", TRUE},
              {L"C:\\a\\", L"C:\\a\\", TRUE},
              {L"/a/", L"/a/", TRUE},
              {L"", L"", TRUE}});
    // Roots keep their slash, yet the call still returns a pointer, so TRUE does not mean that
    // something was removed.
    RunEdits(
        "RemoveBackslash", [](LPWSTR p) { return PathRemoveBackslashW(p) ? TRUE : FALSE; },
        {{L"C:\\a\\", L"C:\\a", TRUE}, {L"C:\\", L"C:\\", TRUE}, {L"\\", L"\\", TRUE}, {L"a/", L"a", TRUE}});
    // The helper returns nothing; the comma expression supplies the TRUE, so the text is the real
    // check. Just the last extension goes: c.tar.gz becomes c.tar.
    RunEdits("RemoveExtension", [](LPWSTR p) { return PathRemoveExtensionW(p), TRUE; },
             {{L"C:\\a.b\\c.tar.gz", L"C:\\a.b\\c.tar", TRUE}, {L"C:\\a.b\\c", L"C:\\a.b\\c", TRUE}});
    RunEdits(
        "StripPath", [](LPWSTR p) { return PathStripPathW(p), TRUE; },
        {{L"C:\\a\\b.txt", L"b.txt", TRUE}, {L"b.txt", L"b.txt", TRUE}, {L"C:\\a\\dir\\", L"dir\\", TRUE}});
}

TEST(Shlwapi, CombinesAndCanonicalises) {
    const struct {
        const wchar_t* dir;
        const wchar_t* file;
        const wchar_t* combined;
    } cases[] = {
        {L"C:\\data", L"x.xml", L"C:\\data\\x.xml"},
        {L"C:\\data\\", L"..\\x.xml", L"C:\\x.xml"},
        {L"C:\\data", L"\\x.xml", L"C:\\x.xml"},  // root of the folder's drive
        {L"\\work\\data", L"\\x.xml", L"\\x.xml"},
        {L"C:\\data", L"D:\\other", L"D:\\other"},
        {L"C:\\a\\.\\b\\..\\..\\..", L"", L"C:\\"},  // never above the root
        {L"", L"rel\\x", L"rel\\x"},
    };
    for (const auto& c : cases) {
        wchar_t buffer[MAX_PATH];
        // Success is reported by returning the caller's own buffer. The assertion stops the test
        // before an unfilled buffer is read.
        ASSERT_EQ(PathCombineW(buffer, c.dir, c.file), buffer);
        EXPECT_EQ(std::wstring(buffer), c.combined);
    }
    // A result beyond MAX_PATH is refused, not cut.
    wchar_t buffer[MAX_PATH];
    // MAX_PATH characters leave no room for a terminator even before the folder is put in front.
    std::wstring longName(MAX_PATH, L'x');
    EXPECT_EQ(PathCombineW(buffer, L"C:\\data", longName.c_str()), nullptr);
    // The two calls fail differently: a failed combine empties the buffer, a failed append leaves
    // the old path in it.
    EXPECT_EQ(buffer[0], L'\0');
    std::wcscpy(buffer, L"C:\\data");
    EXPECT_FALSE(PathAppendW(buffer, longName.c_str()));
    EXPECT_EQ(std::wstring(buffer), L"C:\\data");
}

TEST(Shlwapi, FindsNamesAndExtensionsAndClassifiesPaths) {
    const wchar_t* path = L"C:\\dir.v2\\report.final.xlsx";
    EXPECT_EQ(std::wstring(PathFindFileNameW(path)), L"report.final.xlsx");
    EXPECT_EQ(std::wstring(PathFindExtensionW(path)), L".xlsx");
    // Without an extension the result points at the terminator and is not null, so a string can be
    // built from it.
    EXPECT_EQ(std::wstring(PathFindExtensionW(L"C:\\dir.v2\\README")), L"");
    EXPECT_EQ(std::wstring(PathFindFileNameW(L"/work/a/b")), L"b");
    EXPECT_EQ(std::wstring(PathFindFileNameW(L"C:\\a\\dir\\")), L"dir\\");

    EXPECT_TRUE(PathIsRelativeW(L"data\\x.xml"));
    EXPECT_TRUE(PathIsRelativeW(L""));
    EXPECT_FALSE(PathIsRelativeW(L"\\work\\x.xml"));
    EXPECT_FALSE(PathIsRelativeW(L"C:\\x.xml"));
    EXPECT_FALSE(PathIsRelativeW(L"/work"));
    EXPECT_TRUE(PathIsRootW(L"C:\\"));
    EXPECT_TRUE(PathIsRootW(L"\\"));
    EXPECT_FALSE(PathIsRootW(L"C:\\a"));
}

TEST(Shlwapi, ExistenceAsksTheFileSystem) {
    TempFolder tmp;
    tmp.Write("Folder/File.txt", "");
    EXPECT_TRUE(PathFileExistsW(tmp.Win(L"\\FOLDER\\file.TXT").c_str()));
    EXPECT_FALSE(PathFileExistsW(tmp.Win(L"\\folder\\other.txt").c_str()));
    // A folder is reported by its attribute bit, not by TRUE, so callers must test for nonzero.
    EXPECT_EQ(PathIsDirectoryW(tmp.Win(L"\\folder").c_str()), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(PathIsDirectoryW(tmp.Win(L"\\folder\\file.txt").c_str()), FALSE);
}

}  // namespace
