// CFileFind as the template upload walks a local folder: every entry with its path and attributes
// (a name that starts with "." is hidden), the last entry still readable after FindNextFile says
// there is no further one.
#include <gtest/gtest.h>

#include <afxfilefind.h>

#include <string>
#include <vector>

#include "support/TestFolder.h"

namespace {

struct Seen {
    std::wstring name, path;
    bool dots, folder, hidden;
    ULONGLONG length;
};

std::vector<Seen> Walk(const std::wstring& pattern, std::vector<BOOL>* results = nullptr) {
    std::vector<Seen> seen;
    CFileFind finder;
    BOOL bWorking = finder.FindFile(pattern.c_str());
    while (bWorking) {
        bWorking = finder.FindNextFile();
        if (results) results->push_back(bWorking);
        seen.push_back({std::wstring(finder.GetFileName()), std::wstring(finder.GetFilePath()),
                        finder.IsDots() != 0, finder.IsDirectory() != 0, finder.IsHidden() != 0,
                        finder.GetLength()});
    }
    return seen;
}

TEST(FileFindTest, WalksEveryEntryWithItsPathAndAttributes) {
    KrTestFolder folder;
    folder.Write("b.txt", "12345");
    folder.Write(".hidden", "h");
    folder.Write("Sub/inner.txt", "i");
    std::wstring root = folder.Windows();

    std::vector<BOOL> results;
    std::vector<Seen> seen = Walk(root + L"\\*.*", &results);
    ASSERT_EQ(seen.size(), 5u);
    const wchar_t* names[] = {L".", L"..", L".hidden", L"b.txt", L"Sub"};
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].name, names[i]);
        EXPECT_EQ(seen[i].path, root + L"\\" + names[i]);
        EXPECT_EQ(seen[i].dots, i < 2) << i;
        EXPECT_EQ(results[i] != FALSE, i + 1 < seen.size()) << "FindNextFile at " << i;
    }
    EXPECT_TRUE(seen[2].hidden);
    EXPECT_FALSE(seen[2].folder);
    EXPECT_FALSE(seen[3].hidden);
    EXPECT_EQ(seen[3].length, 5u);
    EXPECT_TRUE(seen[4].folder);  // the last entry, read after FindNextFile gave FALSE

    // A pattern narrows the walk; the folder part may be spelt in any case and with '/'.
    seen = Walk(root + L"/sub\\*.TXT");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].name, L"inner.txt");
}

TEST(FileFindTest, NothingToFindEndsAtOnce) {
    KrTestFolder folder;
    folder.Write("a.txt", "a");
    struct Case {
        std::wstring pattern;
        DWORD error;
    } cases[] = {{folder.Windows() + L"\\*.xml", ERROR_FILE_NOT_FOUND},
                 {folder.Windows() + L"\\missing\\*.*", ERROR_PATH_NOT_FOUND}};
    for (const Case& c : cases) {
        CFileFind finder;
        EXPECT_FALSE(finder.FindFile(c.pattern.c_str()));
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_FALSE(finder.FindNextFile());
        EXPECT_TRUE(finder.GetFileName().IsEmpty());
    }
}

}  // namespace
