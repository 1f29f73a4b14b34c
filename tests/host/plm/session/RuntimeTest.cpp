// The system reference, the client's folders and the platform's message box.
#include <ObjectModelAccess.h>
#include <RuntimeAccess.h>
#include <afxstate.h>
#include <gtest/gtest.h>

#include <cmath>

#include "host/testing/Resources.h"
#include "host/headless/UiDriver.h"
#include "host/headless/Platform.h"
#include "support/World.h"

namespace {

class RuntimeTest : public ::testing::Test {
protected:
    // UI events are collected outside the fixture, and the tests below expect exactly one or none,
    // so each starts with an empty list.
    void SetUp() override { KrClearUiEvents(); }
    KrTestWorld world;
};

TEST_F(RuntimeTest, TheSystemReferenceTellsApplicationUserTimeAndParameters) {
    CPlmSystemRef system;
    CComBSTR name;
    EXPECT_EQ(system.GetApplicationName(name), E_UNEXPECTED) << "before Create";
    ASSERT_EQ(system.Create(), S_OK);
    ASSERT_EQ(system.GetApplicationName(name), S_OK);
    EXPECT_STREQ(name, L"krclient");

    CComPtr<IKrCslPerson> user;
    ASSERT_EQ(system.GetCurUser(&user), S_OK);
    CComBSTR login;
    ASSERT_EQ(CCslPersonRef(user).GetName(login), S_OK);
    EXPECT_STREQ(login, L"designer");
    {
        // With an empty login nobody is logged on. The same system reference then fails, so it
        // looks the user up at each call and does not keep the one found earlier.
        KrCurrentUserScope nobody(L"");
        CComPtr<IKrCslPerson> none;
        EXPECT_EQ(system.GetCurUser(&none), static_cast<HRESULT>(0x83060401u));
        EXPECT_EQ(none, nullptr);
    }

    CComVariant parameter, missing;
    ASSERT_EQ(system.GetQELGlobalParam(L"STRING_COMPARE_BY_NUMBER", parameter), S_OK);
    // The value arrives as a string even though it looks like a number, so a caller has to convert
    // it.
    EXPECT_EQ(parameter.vt, VT_BSTR);
    EXPECT_STREQ(parameter.bstrVal, L"1");
    // An unknown parameter is no failure. Only the empty variant tells it from a known one, so
    // callers must test the type and not just the result.
    ASSERT_EQ(system.GetQELGlobalParam(L"NO_SUCH_PARAMETER", missing), S_OK);
    EXPECT_EQ(missing.vt, VT_EMPTY);

    double before = 0, now = 0;
    SYSTEMTIME st{};
    GetLocalTime(&st);
    SystemTimeToVariantTime(&st, &before);
    ASSERT_EQ(system.GetServerTime(now), S_OK);
    // Variant time counts days, so 1.0 / 24 is one hour. A time in UTC would miss this window
    // wherever the local clock is more than an hour away from it.
    EXPECT_LT(std::fabs(now - before), 1.0 / 24) << "within the hour, in local time";

    KrCurrentPlatform().Close();
    EXPECT_EQ(CPlmSystemRef().Create(), E_UNEXPECTED) << "no platform";
}

TEST_F(RuntimeTest, FoldersAreTheOnesTheClientSet) {
    KrSystemFolders folders;
    // Only this folder is set with a trailing backslash, so that its removal can be seen below.
    folders.appConfig = L"C:\\data\\krclient\\config\\";
    folders.appUserData = L"C:\\data\\krclient\\user";
    folders.systemUserData = L"C:\\data\\system\\user";
    folders.system = L"C:\\data\\system";
    KrCurrentPlatform().SetFolders(folders);

    CString path;
    ASSERT_EQ(CSystemPathHelper::GetApplicationConfigPath(L"", path), S_OK);
    EXPECT_STREQ(path, L"C:\\data\\krclient\\config") << "without the trailing backslash";
    // The application name is matched without regard to case, and the empty name above stands for
    // the running application. Another name is refused further down.
    ASSERT_EQ(CSystemPathHelper::GetApplicationUserDataPath(L"KRCLIENT", path), S_OK);
    EXPECT_STREQ(path, L"C:\\data\\krclient\\user");
    ASSERT_EQ(CSystemPathHelper::GetSystemUserDataPath(path), S_OK);
    EXPECT_STREQ(path, L"C:\\data\\system\\user");
    EXPECT_EQ(CSystemPathHelper::GetApplicationConfigPath(L"otherapp", path), E_INVALIDARG);
    // No folder was set for template servers, and that is reported as a path not found, not as an
    // empty path with success.
    EXPECT_EQ(CSystemPathHelper::GetTemplateServerPath(path), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    CString app;
    ASSERT_EQ(CSystemPathHelper::GetApplicationName(app), S_OK);
    EXPECT_STREQ(app, L"krclient");
    // The folders were set on the current platform, not on this fixture, so they are emptied
    // again.
    KrCurrentPlatform().SetFolders({});
}

TEST_F(RuntimeTest, TheMessageBoxGoesToTheUserWithItsStyle) {
    KrScriptedDriver user;
    // The driver answers OK to a message box whose text contains these words. Problems, read
    // below, stays empty only if the script and the boxes agreed.
    user.AnswerMessageBox(IDOK, L"may not");
    KrUiDriverScope scope(user);
    EXPECT_EQ(QELUIMsgBox(L"User viewer may not Cut the Part P-101 Bracket.", 0x30, 0), IDOK);
    EXPECT_TRUE(user.Problems().empty());
    const auto events = KrUiEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].text, L"User viewer may not Cut the Part P-101 Bracket.");
    EXPECT_EQ(events[0].caption, L"krclient");
    EXPECT_EQ(events[0].style, 0x30u);
}

TEST_F(RuntimeTest, TheStringFormReadsTheCurrentResourceHandle) {
    KrTestResources module;
    module.String(4050, L"Can't paste:The source object is not exist!");
    KrTestResources client;
    // The resource handle is state outside this test, so it is saved here and put back below.
    const HINSTANCE saved = AfxGetResourceHandle();

    AfxSetResourceHandle(client.Instance());
    EXPECT_EQ(QELUIMsgBox(4050, 0x10, 0), 0) << "the client's resources do not have it: nothing is shown";
    EXPECT_TRUE(KrUiEvents().empty());

    AfxSetResourceHandle(module.Instance());
    EXPECT_EQ(QELUIMsgBox(4050, 0x10, 0), IDOK);  // no driver: MB_OK ends with OK
    // Restored before the next ASSERT, which would leave the test at once on failure and keep a
    // handle to resources that are about to go.
    AfxSetResourceHandle(saved);
    const auto events = KrUiEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].text, L"Can't paste:The source object is not exist!");
    EXPECT_EQ(events[0].style, 0x10u);
}

}  // namespace
