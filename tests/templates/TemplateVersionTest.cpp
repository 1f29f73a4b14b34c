// Versions of template units: the order of version texts, the raise in the store and the local
// copy, the decision to update, reading local version files, and what a unit update fetches.
#include "templates/DalTemplateQuarnMgr.h"

#include <memory>

#include "StoreSpy.h"
#include "TemplateFixture.h"

namespace {

using TemplateVersionTest = TemplateTest;

// The parts between the dots are compared as numbers, left to right, so 1.03.1000 is newer than
// 1.03.999 although plain text order would say the opposite. The table also fixes the edges: a
// missing part counts as zero (2.0 equals 2), an empty version is older than 1.03.001, outer
// blanks are ignored, a letter after equal digits decides (002b over 002a), and a long run of
// leading zeros does not change the value.
TEST(TemplateVersionOrder, VersionsCompareByTheirNumericParts) {
    struct Case {
        const wchar_t* first;
        const wchar_t* second;
        int expected;
    } cases[] = {
        {L"1.03.010", L"1.03.009", 1},
        {L"1.03.1000", L"1.03.999", 1},
        {L"1.03.999", L"1.03.1000", -1},
        {L"1.03.002", L"1.03.002", 0},
        {L"2.001", L"1.03.999", 1},
        {L"1.03.001", L"", 1},
        {L"", L"", 0},
        {L"2.0", L"2", 0},
        {L"1.10", L"1.9", 1},
        {L"1.03.002b", L"1.03.002a", 1},
        {L" 1.03.002 ", L"1.03.002", 0},
        {L"1.03.00000000000000000000000000000001000", L"1.03.999", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CDalTemplateQuarnMgr::CompareVersion(c.first, c.second), c.expected)
            << c.first << " " << c.second;
        // Swapping the arguments must flip the sign exactly: 1 becomes -1 and 0 stays 0. The
        // result therefore has to be one of -1, 0 and 1, not just some positive or negative
        // number.
        EXPECT_EQ(CDalTemplateQuarnMgr::CompareVersion(c.second, c.first), -c.expected)
            << c.second << " " << c.first;
    }
}

// The last part goes up by one and is padded to at least three digits: 009 gives 010, 2.0 gives
// 2.001, and 999 grows to 1000 instead of wrapping. A lone number gets a new part (7 gives 7.001),
// while an empty text, 0 or a word starts at 1.03.001. The part of twenty nines is larger than a
// 64-bit integer can hold, so the raise cannot go through such a type.
TEST(TemplateVersionOrder, TheNextVersionRaisesTheLastPart) {
    struct Case {
        const wchar_t* old;
        const wchar_t* next;
    } cases[] = {
        {L"", L"1.03.001"},           {L"7", L"7.001"},
        {L"11", L"11.001"},           {L"0", L"1.03.001"},
        {L"draft", L"1.03.001"},      {L"1.03.001", L"1.03.002"},
        {L"1.03.009", L"1.03.010"},   {L"1.03.099", L"1.03.100"},
        {L"1.03.998", L"1.03.999"},   {L"1.03.999", L"1.03.1000"},
        {L"1.03.1000", L"1.03.1001"}, {L"2.0", L"2.001"},
        {L"1.03.x", L"1.03.001"},     {L"1.03.99999999999999999999", L"1.03.100000000000000000000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::wstring(CDalTemplateQuarnMgr::NextVersion(c.old)), c.next) << c.old;
        // A raise never makes a version older, whatever form it had.
        EXPECT_EQ(CDalTemplateQuarnMgr::CompareVersion(c.next, c.old), 1) << c.old;
    }
    // Raised versions keep rising in the order the update relies on.
    CString strVersion = L"1.03.997";
    // Five raises from 1.03.997 pass 998, 999, 1000, 1001 and 1002, so the third one crosses from
    // three digits to four, where a text comparison would turn the order round.
    for (int i = 0; i < 5; ++i) {
        CString strNext = CDalTemplateQuarnMgr::NextVersion(strVersion);
        EXPECT_EQ(CDalTemplateQuarnMgr::CompareVersion(strNext, strVersion), 1) << (LPCWSTR)strNext;
        strVersion = strNext;
    }
}

// Each case runs one raise against a fresh store unit and a fresh local folder, then expects the
// same version on both sides. The new number comes from the store's version, since no local copy
// exists beforehand.
TEST_F(TemplateVersionTest, ARaiseWritesTheNextVersionToTheStoreAndThenToTheLocalCopy) {
    struct Case {
        const char* store;  // nullptr: the unit has no version file yet
        const char* expected;
    } cases[] = {{nullptr, "1.03.001"},
                 {"1.03.009", "1.03.010"},
                 {"1.03.999", "1.03.1000"},
                 {"2.0", "2.001"},
                 {"7", "7.001"}};
    for (const Case& c : cases) {
        std::filesystem::remove_all(m_root.PathOf("app"));
        std::filesystem::create_directories(m_root.PathOf("app"));  // no "update" folder yet
        // The unit folder is emptied but made again, so the nullptr case means a unit that exists
        // without a version file, and no version from the previous case can be picked up.
        std::filesystem::remove_all(m_root.PathOf("server/template/^u"));
        std::filesystem::create_directories(m_root.PathOf("server/template/^u"));
        if (c.store) Write("server/template/^u/TemplateVersion.xml", VersionXml(c.store));
        CDalTemplateQuarnMgr mgr(CComBSTR(W("app").c_str()), CComBSTR(L"template\\^u\\"));
        ASSERT_EQ(mgr.IncreateVersion(), S_OK) << (c.store ? c.store : "none");
        EXPECT_EQ(VersionIn("server/template/^u/TemplateVersion.xml"), c.expected);
        EXPECT_EQ(VersionIn("app/update/templateversion.xml"), c.expected);
        EXPECT_EQ(Tree("app/update").size(), 1u);  // no temporary file left
    }
    // This looks at the local copy left by the last case. The root element and the name attribute
    // matter because the copy is read back later as a version file.
    EXPECT_NE(Read("app/update/templateversion.xml").find("<SERVER_SETTING>"), std::string::npos);
    EXPECT_NE(Read("app/update/templateversion.xml").find("name=\"template\""), std::string::npos);
}

TEST_F(TemplateVersionTest, ARaiseOfAVersionWithoutPartsMakesItNewerAndSaysHow) {
    Write("server/template/^u/TemplateVersion.xml", VersionXml("11"));
    CDalTemplateQuarnMgr mgr(CComBSTR(W("app").c_str()), CComBSTR(L"template\\^u\\"));
    ASSERT_EQ(mgr.IncreateVersion(), S_OK);
    EXPECT_EQ(VersionIn("server/template/^u/TemplateVersion.xml"), "11.001");
    EXPECT_EQ(VersionIn("app/update/templateversion.xml"), "11.001");
    EXPECT_TRUE(Logged(L"IncreateVersion version<11> has no parts, raised to<11.001>"));
    // A client that holds "11" sees the raised unit as newer.
    Write("sys/update/templateversion.xml", VersionXml("11"));
    // This manager has another local folder but the same store unit, so it stands for a second
    // client that still holds the version from before the raise.
    CDalTemplateQuarnMgr client(CComBSTR(W("sys").c_str()), CComBSTR(L"template\\^u\\"));
    BOOL bNeed = FALSE;
    ASSERT_EQ(client.IsNeedUpdate(&bNeed), S_OK);
    EXPECT_TRUE(bNeed);
}

// Three raises fail at different stages: reading the store's version, putting the new file, and
// making the local folder. After each one the store must hold what it held before, because a
// version raised on one side alone would upset later update decisions.
TEST_F(TemplateVersionTest, AFailedRaiseLeavesBothVersionsAsTheyWere) {
    Write("app/update/templateversion.xml", VersionXml("1.03.005"));
    // The text breaks off inside the element. Its version attribute is complete, yet 1.03.040 must
    // not be taken from it.
    const std::string corrupt = "<SERVER_SETTING><liveupdate version=\"1.03.040\"";
    Write("server/template/^u/TemplateVersion.xml", corrupt);
    CDalTemplateQuarnMgr mgr(CComBSTR(W("app").c_str()), CComBSTR(L"template\\^u\\"));
    // An unreadable store version is not replaced by a first version.
    EXPECT_EQ(mgr.IncreateVersion(), HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT));
    EXPECT_EQ(Read("server/template/^u/TemplateVersion.xml"), corrupt);
    EXPECT_EQ(VersionIn("app/update/templateversion.xml"), "1.03.005");
    EXPECT_TRUE(Logged(
        L"---- CDalTemplateQuarnMgr::IncreateVersion failed at m_quarn_template->get_xml_attribute<0x8007"));

    // The store refuses the new file: the local copy does not claim the version the store lacks.
    Write("server/template/^u/TemplateVersion.xml", VersionXml("1.03.005"));
    {
        KrStoreSpy spy;
        // The rule receives the text of each store call, and rfind with position 0 is a prefix
        // test. Calls starting with put_file( get E_ACCESSDENIED and the others S_OK, so the raise
        // gets past reading the version and fails at the write.
        spy.fail = [](const std::wstring& call) {
            return call.rfind(L"put_file(", 0) == 0 ? E_ACCESSDENIED : S_OK;
        };
        CDalTemplateQuarnMgr spied(CComBSTR(W("app").c_str()), CComBSTR(L"template\\^u\\"));
        EXPECT_EQ(spied.IncreateVersion(), E_ACCESSDENIED);
    }
    EXPECT_EQ(VersionIn("server/template/^u/TemplateVersion.xml"), "1.03.005");
    EXPECT_EQ(VersionIn("app/update/templateversion.xml"), "1.03.005");
    // One file left means that templateversion.xml.new, the source of the refused put, was removed
    // after the failure.
    EXPECT_EQ(Tree("app/update").size(), 1u);
    EXPECT_TRUE(Logged(L"IncreateVersion failed at m_quarn_template->put_file<hr=0x80070005 source=" +
                       W("app") + L"\\update\\templateversion.xml.new target=template\\^u\\>"));

    // A local copy that cannot be written is told to the user; the store keeps its version.
    std::filesystem::remove_all(m_root.PathOf("sys"));
    Write("sys/update", "a file where the folder belongs");
    CDalTemplateQuarnMgr blocked(CComBSTR(W("sys").c_str()), CComBSTR(L"template\\^u\\"));
    // The local folder has to be ready before the store is written. With the opposite order the
    // store would already hold 1.03.006 when this error comes back, and the check of its version
    // below would fail.
    EXPECT_EQ(blocked.IncreateVersion(), E_PLM_FOLDER_NOT_MADE);
    ASSERT_EQ(MessageBoxes(), 1u);
    // The mask keeps the icon bits of the style, so the comparison does not depend on which
    // buttons the box has.
    EXPECT_EQ(KrUiEvents()[0].style & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
    EXPECT_EQ(VersionIn("server/template/^u/TemplateVersion.xml"), "1.03.005");
}

// The decision is strictly "store newer than local": equal or older store versions need no update,
// and a unit without a version file needs none whatever the client holds. A missing or unreadable
// local copy counts as no version, so any version in the store's cases is newer.
TEST_F(TemplateVersionTest, AnUpdateIsNeededWhenTheStoresVersionIsNewerThanTheLocalCopy) {
    struct Case {
        const char* store;  // nullptr: no version file in the unit
        std::string local;  // empty: no local copy
        BOOL need;
    } cases[] = {
        {nullptr, "", FALSE},
        {nullptr, VersionXml("1.03.001"), FALSE},
        {"1.03.002", "", TRUE},
        {"1.03.002", VersionXml("1.03.002"), FALSE},
        {"1.03.002", VersionXml("1.03.003"), FALSE},
        {"1.03.1000", VersionXml("1.03.999"), TRUE},
        {"1.03.004",
         "<SERVER_SETTING><liveupdate name=\"template\" version=\"1.03.004\"/>"
         "<liveupdate name=\"template\" version=\"1.03.003\"/></SERVER_SETTING>",
         TRUE},  // the last element counts
        {"1.03.003", "<SERVER_SETTING><liveupdate NAME=\"template\" VERSION=\"1.03.003\"/></SERVER_SETTING>",
         FALSE},
        {"1.03.002", "<SERVER_SETTING><liveupdate version=", TRUE},  // unreadable: no version
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(m_root.PathOf("server/template/^u"));
        std::filesystem::create_directories(m_root.PathOf("server/template/^u"));
        // Without this, a case with no local copy would read the one written by the case before
        // it.
        std::filesystem::remove_all(m_root.PathOf("app/update"));
        if (c.store) Write("server/template/^u/TemplateVersion.xml", VersionXml(c.store));
        if (!c.local.empty()) Write("app/update/templateversion.xml", c.local);
        // The unit path differs from the folder on disk in case and lacks the closing backslash
        // used in other tests; both forms must reach the same unit.
        CDalTemplateQuarnMgr mgr(CComBSTR(W("app").c_str()), CComBSTR(L"Template\\^U"));
        // The flag starts as the opposite of the expected answer, so a call that returns S_OK
        // without setting it fails the next check.
        BOOL bNeed = !c.need;
        EXPECT_EQ(mgr.IsNeedUpdate(&bNeed), S_OK) << c.local;
        EXPECT_EQ(bNeed, c.need) << (c.store ? c.store : "none") << " / " << c.local;
    }
    // The broken local copy was logged, not shown, and left no record for a later error report.
    EXPECT_TRUE(Logged(L"---- CDalTemplateQuarnMgr::IsNeedUpdate failed at ReadVersionFrom<" + W("app") +
                       L"\\update\\templateversion.xml 0x83040850>"));
    EXPECT_EQ(MessageBoxes(), 0u);
    EXPECT_TRUE(KrCollectedErrors().empty());
}

TEST_F(TemplateVersionTest, ReadingAnUnreadableLocalVersionFileReportsItAndLeavesARecord) {
    Write("app/v.xml", "<SERVER_SETTING><liveupdate");
    // The old text shows that a failed read clears the result, so a caller cannot mistake an
    // earlier version for the one in the file.
    CComBSTR version(L"old");
    CComBSTR path(W("app/v.xml").c_str());
    // std::addressof is needed because CComBSTR overloads the & operator to give the address of
    // its inner BSTR, not of the object itself.
    EXPECT_EQ(CDalTemplateQuarnMgr::ReadVersionFrom(path, std::addressof(version)), E_PLM_FILE_UNREADABLE);
    EXPECT_EQ(version.Length(), 0u);
    ASSERT_EQ(MessageBoxes(), 1u);
    EXPECT_EQ(KrUiEvents()[0].style & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
    auto records = KrCollectedErrors();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].code, E_PLM_FILE_UNREADABLE);
    EXPECT_EQ(records[0].source.rfind(L"DalTemplateQuarnMgr:", 0), 0u);
    EXPECT_EQ(records[0].parameters, std::vector<std::wstring>{W("app/v.xml")});

    // A missing file, unlike a broken one, is no error: the call succeeds with an empty version.
    // This is the normal state of a client before its first update.
    EXPECT_EQ(
        CDalTemplateQuarnMgr::ReadVersionFrom(CComBSTR(W("app/none.xml").c_str()), std::addressof(version)),
        S_OK);
    EXPECT_EQ(version.Length(), 0u);
}

// Files directly in the unit, such as readme.txt, are left out, and folders starting with a caret
// are skipped at the top (^archive) and deeper down (^deep). The caret of the unit's own folder
// does not count.
TEST_F(TemplateVersionTest, AUnitUpdateFetchesItsFoldersWithoutCaretFoldersAndThenItsVersionFile) {
    Write("server/template/^u/TemplateVersion.xml", VersionXml("1.03.002"));
    Write("server/template/^u/readme.txt", "not fetched");
    Write("server/template/^u/forms/f.xml", "<f/>");
    Write("server/template/^u/forms/sub/g.xml", "<g/>");
    Write("server/template/^u/forms/^deep/h.xml", "<h/>");
    Write("server/template/^u/^archive/a.xml", "<a/>");
    Write("server/template/^u/Empty/.keep", "");
    // The spy has no failure rule here and serves to record the calls, so it must exist before
    // UpdateAll runs.
    KrStoreSpy spy;
    CDalTemplateQuarnMgr mgr(CComBSTR(W("sys").c_str()), CComBSTR(L"template\\^u"));
    ASSERT_EQ(mgr.UpdateAll(), S_OK);
    // Comparing the whole tree also catches files that should not have arrived.
    EXPECT_EQ(Tree("sys"),
              (std::map<std::string, std::string>{{"Empty/.keep", ""},
                                                  {"forms/f.xml", "<f/>"},
                                                  {"forms/sub/g.xml", "<g/>"},
                                                  {"update/templateversion.xml", VersionXml("1.03.002")}}));
    // The order matters because the local version file marks the update as done: if it came first
    // and a later fetch failed, IsNeedUpdate would find equal versions and the missing files would
    // not be fetched again.
    auto gets = spy.CallsOf(L"get_file");
    ASSERT_FALSE(gets.empty());
    EXPECT_NE(gets.back().find(L"update\\templateversion.xml"), std::wstring::npos);  // last of all
}

}  // namespace
