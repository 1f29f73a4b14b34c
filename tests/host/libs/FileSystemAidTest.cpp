// FileSystemAid: which names and paths are refused or cleaned, folder creation, path tests and the
// folder dialog as the user answers it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <FileSystemAid.h>

#include "host/libs/DirDialogTemplate.h"
#include "host/headless/UiDriver.h"
#include "support/TestFolder.h"

namespace {

// Runs tables of names and paths through the string helpers, tries the folder helpers on real
// files in a test folder, and answers the folder dialog with a scripted user. Cleaned names are
// fed back to the validity check, so the two must agree. The file tests create entries under one
// spelling and ask for them in another case, as Windows would allow. Str copies by length, so a
// null character inside a result would show up in a comparison instead of ending it.
std::wstring Str(const CString& s) { return std::wstring(s.GetString(), static_cast<size_t>(s.GetLength())); }

TEST(FileSystemAidTest, PlainNamesThatWouldLeaveTheirFolderOrThatWindowsRefuses) {
    // Covers separators, drive prefixes, reserved and control characters, a dot or space at the
    // end, and device names. A device name counts in any case, with an extension, and with a space
    // before that extension.
    const std::vector<const wchar_t*> refused = {
        L"",      L".",     L"..",  L"a\\b",    L"a/b",  L"..\\x",     L"C:x",   L"C:",
        L"a:b",   L"a<b",   L"a>b", L"a\"b",    L"a|b",  L"a?",        L"*.xml", L"tab\tname",
        L"name.", L"name ", L"CON", L"con.txt", L"Lpt1", L"COM9 .log", L"nul",   nullptr,
    };
    for (const wchar_t* name : refused)
        EXPECT_FALSE(CFilePathHelper::IsFileNameValid(name)) << (name ? name : L"(null)");
    // 255 characters is the longest name accepted; 256 is refused below. The string must outlive
    // the vector, which holds only a pointer to its text.
    const std::wstring longest(255, L'x');
    // CONFIG and COM10 merely begin like device names, and dots or spaces are refused only at the
    // end.
    const std::vector<const wchar_t*> accepted = {L"bom.xls", L"物料 清单.xml", L".cfg",  L"a..b",
                                                  L"CONFIG",  L"COM10",         L" lead", longest.c_str()};
    for (const wchar_t* name : accepted) EXPECT_TRUE(CFilePathHelper::IsFileNameValid(name)) << name;
    EXPECT_FALSE(CFilePathHelper::IsFileNameValid(std::wstring(256, L'x').c_str()));
}

TEST(FileSystemAidTest, NamesCleanedToValidOnes) {
    struct Case {
        const wchar_t* wanted;
        const wchar_t* cleaned;
    };
    // Forbidden characters are dropped, not replaced, a device name gets an underscore in front,
    // and a name with nothing left becomes a lone underscore. Leading spaces go too, although the
    // validity check would accept them.
    const std::vector<Case> cases = {
        {L"Sheet 1", L"Sheet 1"},
        {L"A/B\\C", L"ABC"},
        {L"..\\..\\etc", L"etc"},
        {L"C:\\data", L"Cdata"},
        {L"a<b>c:d\"e|f?g*h", L"abcdefgh"},
        {L"  name. . ", L"name"},
        {L"CON", L"_CON"},
        {L"nul.txt", L"_nul.txt"},
        {L"...", L"_"},
        {L"", L"_"},
        {nullptr, L"_"},
        {L"零件\x01清单", L"零件清单"},
    };
    for (const Case& c : cases) {
        CString cleaned = CFilePathHelper::TrimFileNameToValid(c.wanted);
        EXPECT_EQ(c.cleaned, Str(cleaned)) << (c.wanted ? c.wanted : L"(null)");
        EXPECT_TRUE(CFilePathHelper::IsFileNameValid(cleaned));
    }
    // The cut to 255 characters comes before the other repairs, which then mend what it leaves.
    const std::vector<std::pair<std::wstring, std::wstring>> longCases = {
        {std::wstring(254, L'x') + L" .y", std::wstring(254, L'x')},
        {std::wstring(300, L'.') + L"x", L"_"},
        {L"NUL" + std::wstring(260, L' ') + L"x", L"_NUL"},
        {L"lpt1." + std::wstring(260, L'y'), L"_lpt1." + std::wstring(249, L'y')},
    };
    // 254 x's plus " .y" are cut to 255, leaving a space at the end that is then trimmed. In the
    // last case the cut leaves "lpt1." and 250 y's; the underscore makes that 256, so one more y
    // goes: 1 + 5 + 249 = 255.
    for (const auto& [wanted, cleaned] : longCases) {
        CString result = CFilePathHelper::TrimFileNameToValid(wanted.c_str());
        EXPECT_EQ(cleaned, Str(result)) << wanted.size();
        EXPECT_TRUE(CFilePathHelper::IsFileNameValid(result)) << wanted.size();
    }
}

TEST(FileSystemAidTest, PathsCheckedAndCleaned) {
    struct Case {
        const wchar_t* path;
        BOOL valid;
        const wchar_t* cleaned;
    };
    // Cleaning a path only removes characters. A device name as a folder, a drive without a
    // backslash and a server path contain none to remove, so they come back unchanged and still
    // invalid. The colon after the drive letter stays, a later one goes.
    const std::vector<Case> cases = {
        {L"C:\\R\\bom.xls", TRUE, L"C:\\R\\bom.xls"},
        {L"\\data\\..\\out\\x.xml", TRUE, L"\\data\\..\\out\\x.xml"},
        {L"out/x.xml", TRUE, L"out/x.xml"},
        {L"C:\\R\\", TRUE, L"C:\\R\\"},
        {L"C:\\R\\b?m.xls", FALSE, L"C:\\R\\bm.xls"},
        {L"C:\\R\\CON\\x", FALSE, L"C:\\R\\CON\\x"},
        {L"C:\\a:b", FALSE, L"C:\\ab"},
        {L"C:bom.xls", FALSE, L"C:bom.xls"},
        {L"\\\\server\\share\\x", FALSE, L"\\\\server\\share\\x"},
        {L"", FALSE, L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.valid, CFilePathHelper::IsFilePathValid(c.path)) << c.path;
        EXPECT_EQ(c.cleaned, Str(CFilePathHelper::RemoveInvalidCharInFilename(c.path))) << c.path;
    }
    // Each character is allowed here; the length alone, 303 with a single name of 300, makes it
    // invalid.
    EXPECT_FALSE(CFilePathHelper::IsFilePathValid((L"C:\\" + std::wstring(300, L'a')).c_str()));
}

TEST(FileSystemAidTest, SplitFileNameGivesTitleAndExtension) {
    struct Case {
        const wchar_t* path;
        const wchar_t* name;
        const wchar_t* ext;
    };
    // The folder part ends at the last slash, backslash or colon, and the extension starts after
    // the last dot of what remains. So the dot in "a.b\c" does not count, and ".cfg" is all
    // extension.
    const std::vector<Case> cases = {
        {L"C:\\R\\bom.xls", L"bom", L"xls"},
        {L"Bom.tar.gz", L"Bom.tar", L"gz"},
        {L"C:\\R\\bom", L"bom", L""},
        {L"a.b\\c", L"c", L""},
        {L".cfg", L"", L"cfg"},
        {L"C:\\R\\", L"", L""},
        {L"C:x.txt", L"x", L"txt"},
        {L"d/e.XML", L"e", L"XML"},
        {nullptr, L"", L""},
    };
    for (const Case& c : cases) {
        // Both outputs start with old text, so a case that expects an empty result also proves
        // that they are overwritten, even for a null path.
        CString name = L"old", ext = L"old";
        CFilePathHelper::SplitFileName(c.path, name, ext);
        EXPECT_EQ(c.name, Str(name)) << (c.path ? c.path : L"(null)");
        EXPECT_EQ(c.ext, Str(ext)) << (c.path ? c.path : L"(null)");
    }
}

TEST(FileSystemAidTest, CreateFolderMakesWhatIsMissing) {
    KrTestFolder folder;
    const std::wstring root = folder.Windows();
    folder.Write("Data/file.txt", "x");

    // The folder of a file path, every level, found without regard to case where it exists.
    EXPECT_TRUE(CFileHelper::CreateFolder((root + L"\\DATA\\Bom\\2024\\bom.xls").c_str(), 1, 1));
    // Checked under "Data": the request said "DATA", so the existing folder was used and no second
    // one was made beside it.
    EXPECT_TRUE(std::filesystem::is_directory(folder.PathOf("Data/Bom/2024")));
    // The first flag says that the path ends in a file name, so that last part is not made into a
    // folder.
    EXPECT_FALSE(folder.Exists("Data/Bom/2024/bom.xls"));
    EXPECT_TRUE(CFileHelper::CreateFolder((root + L"\\data\\bom").c_str(), 0, 1));  // exists already

    // Only the last level when asked so.
    EXPECT_FALSE(CFileHelper::CreateFolder((root + L"\\x\\y").c_str(), 0, 0));
    EXPECT_FALSE(folder.Exists("x"));
    // The backslash at the end does not count as another level.
    EXPECT_TRUE(CFileHelper::CreateFolder((root + L"\\x\\").c_str(), 0, 0));
    EXPECT_TRUE(std::filesystem::is_directory(folder.PathOf("x")));

    // A file in the way, or a name Windows refuses.
    EXPECT_FALSE(CFileHelper::CreateFolder((root + L"\\Data\\file.txt\\sub").c_str(), 0, 1));
    // Something with this name exists, but it is a file, so this is not the success that an
    // existing folder gives.
    EXPECT_FALSE(CFileHelper::CreateFolder((root + L"\\Data\\file.txt").c_str(), 0, 1));
    EXPECT_FALSE(CFileHelper::CreateFolder((root + L"\\a?b\\c.xml").c_str(), 1, 1));

    // The result is 1 for a folder, 2 for a file and 0 for neither. A file path with a backslash
    // at the end is neither.
    EXPECT_EQ(1, CFileHelper::IsDirectoryOrFile((root + L"\\data").c_str()));
    EXPECT_EQ(2, CFileHelper::IsDirectoryOrFile((root + L"\\data\\FILE.TXT").c_str()));
    EXPECT_EQ(0, CFileHelper::IsDirectoryOrFile((root + L"\\data\\file.txt\\").c_str()));
    EXPECT_EQ(0, CFileHelper::IsDirectoryOrFile((root + L"\\none").c_str()));
    EXPECT_TRUE(CFilePathHelper::FilePathExists((root + L"\\Data\\File.txt").c_str()));
    EXPECT_FALSE(CFilePathHelper::FilePathExists(L""));
}

TEST(FileSystemAidTest, FilePathIsSameFollowsTheFileSystem) {
    KrTestFolder folder;
    const std::wstring root = folder.Windows();
    // Both folders hold the same file with the same content, so only their location can tell them
    // apart.
    folder.Write("SysData/a.txt", "x");
    folder.Write("AppData/a.txt", "x");
    EXPECT_TRUE(
        CFilePathHelper::FilePathIsSame((root + L"\\SysData").c_str(), (root + L"\\sysdata\\").c_str()));
    EXPECT_TRUE(CFilePathHelper::FilePathIsSame((root + L"\\SysData").c_str(),
                                                (root + L"\\AppData\\..\\SYSDATA").c_str()));
    EXPECT_FALSE(
        CFilePathHelper::FilePathIsSame((root + L"\\SysData").c_str(), (root + L"\\AppData").c_str()));
    // Neither path exists, and they are still compared without regard to case.
    EXPECT_TRUE(
        CFilePathHelper::FilePathIsSame((root + L"\\New\\One").c_str(), (root + L"\\new\\ONE").c_str()));
    EXPECT_FALSE(CFilePathHelper::FilePathIsSame((root + L"\\New").c_str(), (root + L"\\SysData").c_str()));
}

TEST(FileSystemAidTest, TheUserPicksAnExistingFolder) {
    KrTestFolder folder;
    folder.Write("Packages/Old/keep.txt", "x");
    const std::wstring root = folder.Windows();

    CDirDialog dlg;
    dlg.m_strInitDir = (root + L"\\Packages").c_str();
    // Typed names are taken relative to the folder the dialog opened on, so "Missing" means
    // Packages\Missing.
    KrScriptedDriver user;
    user.ExpectDialog(L"Browse For Folder")
        .Do(L"sees the folder it opens on",
            [&](KrUiDialog& d) { return d.Text(kKrFolderEditId) == root + L"\\Packages"; })
        .Type(kKrFolderEditId, L"Missing")
        .PressOK()  // refused: the dialog stays
        .Type(kKrFolderEditId, L"old\\")
        .PressOK();
    // Answers the message that the first OK brings up. It is registered after the dialog's steps
    // although it is needed between them.
    user.AnswerMessageBox(IDOK, L"does not exist");
    {
        KrUiDriverScope scope(user);
        EXPECT_EQ(1, dlg.DoBrowse());
    }
    EXPECT_TRUE(user.Problems().empty())
        << (user.Problems().empty() ? "" : std::string(user.Problems()[0].begin(), user.Problems()[0].end()));
    // The result keeps the case the user typed, not the "Old" on disk, and loses the backslash at
    // the end.
    EXPECT_EQ(root + L"\\Packages\\old", Str(dlg.GetPathname()));

    // Cancelled, and without a user at all: 0, the last choice stays.
    KrScriptedDriver cancels;
    // Types another folder before cancelling, so a dialog that stored its text too early would
    // change the path checked at the end.
    cancels.ExpectDialog(L"Browse For Folder").Type(kKrFolderEditId, root.c_str()).PressCancel();
    {
        KrUiDriverScope scope(cancels);
        EXPECT_EQ(0, dlg.DoBrowse());
    }
    // The scope has closed, so no driver answers and the call returns as if cancelled.
    EXPECT_EQ(0, dlg.DoBrowse());
    EXPECT_EQ(root + L"\\Packages\\old", Str(dlg.GetPathname()));
}

}  // namespace
