// Modal dialogs run by the user (the UI driver): data exchange and validation, the end of the
// dialog without a user, the template of the current resources, and message boxes.
#include <gtest/gtest.h>

#include <string>

#include <BCGCBProInc.h>
#include <afxwin.h>

#include "host/testing/Resources.h"
#include "host/headless/UiDriver.h"

namespace {

constexpr UINT IDD_SETTINGS = 200;
constexpr int IDC_NAME = 1001;
constexpr int IDC_COLOR = 1002;
constexpr int IDC_BOLD = 1003;
constexpr int IDC_COUNT = 1004;
constexpr int IDC_APPLY = 1005;
constexpr int IDC_ASK = 1006;

// The caption can be varied so that a test can tell two templates with the same id apart. Apply
// starts disabled; the dialog enables it later. The colour box is not sorted, so its entries keep
// the order in which they are added.
KrTestDialog SettingsTemplate(std::wstring caption = L"Settings") {
    KrTestDialog d;
    d.id = IDD_SETTINGS;
    d.caption = std::move(caption);
    d.controls = {
        {L"EDIT", L"", IDC_NAME, WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL},
        {L"COMBOBOX", L"", IDC_COLOR, WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST},
        {L"BUTTON", L"&Bold", IDC_BOLD, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX},
        {L"EDIT", L"", IDC_COUNT, WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_NUMBER},
        {L"BUTTON", L"Apply", IDC_APPLY, WS_CHILD | WS_VISIBLE | WS_DISABLED | BS_PUSHBUTTON},
        {L"BUTTON", L"Ask", IDC_ASK, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON},
        {L"BUTTON", L"OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
        {L"BUTTON", L"Cancel", IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON},
    };
    return d;
}

// The member defaults are what the dialog shows first: Ann, Green, unchecked, 5. OK copies the
// controls back into them; Cancel leaves them alone.
class CSettingsDlg : public CDialog {
public:
    CSettingsDlg() : CDialog(IDD_SETTINGS) {}
    CString m_name = L"Ann";
    CString m_color = L"Green";
    int m_bold = BST_UNCHECKED;
    int m_count = 5;
    CString m_answer;
    int m_applied = 0;

protected:
    // Each check directly follows the transfer of its own field, since it tests the value just
    // read and a failure puts the focus on that field. A failure ends the exchange, so the fields
    // after it are not read. While showing values, DDV_MaxChars limits the edit to 10 characters
    // instead of checking.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, IDC_NAME, m_name);
        DDV_MaxChars(pDX, m_name, 10);
        DDX_CBString(pDX, IDC_COLOR, m_color);
        DDX_Check(pDX, IDC_BOLD, m_bold);
        DDX_Text(pDX, IDC_COUNT, m_count);
        DDV_MinMaxInt(pDX, m_count, 1, 100);
    }
    BOOL OnInitDialog() override {
        // The entries go in before the base class runs, because its exchange selects "Green" and
        // must find it in the list.
        for (const wchar_t* color : {L"Red", L"Green", L"Blue"})
            SendDlgItemMessage(IDC_COLOR, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(color));
        CDialog::OnInitDialog();
        // Apply becomes usable once the dialog is up: the user can press it only after this arrives.
        PostMessage(WM_APP);
        return TRUE;
    }
    // The message is posted, not sent, so this runs from the dialog's message loop after
    // OnInitDialog has returned. A click on Apply works only if the host delivers posted messages
    // before it lets the user act.
    afx_msg LRESULT OnReady(WPARAM, LPARAM) {
        GetDlgItem(IDC_APPLY)->EnableWindow(TRUE);
        return 0;
    }
    afx_msg void OnApply() { ++m_applied; }
    // Opens a second modal window from inside a click handler, so the dialog waits here until the
    // box is answered. Any answer other than Yes counts as "no".
    afx_msg void OnAsk() { m_answer = AfxMessageBox(L"Really?", MB_YESNO) == IDYES ? L"yes" : L"no"; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSettingsDlg, CDialog)
ON_MESSAGE(WM_APP, &CSettingsDlg::OnReady)
ON_BN_CLICKED(IDC_APPLY, &CSettingsDlg::OnApply)
ON_BN_CLICKED(IDC_ASK, &CSettingsDlg::OnAsk)
END_MESSAGE_MAP()

// The dialog's resources are current while it runs, as the module's modal entry makes them.
class DialogTest : public ::testing::Test {
protected:
    // The template is added before the resource handle is switched, and the old handle is kept for
    // TearDown, since it is global and would otherwise point at resources that die with this
    // fixture.
    void SetUp() override {
        m_resources.Dialog(SettingsTemplate());
        m_saved = AfxGetResourceHandle();
        AfxSetResourceHandle(m_resources.Instance());
        KrClearUiEvents();
    }
    void TearDown() override { AfxSetResourceHandle(m_saved); }

    KrTestResources m_resources;
    HINSTANCE m_saved{};
    KrUILanguageScope m_english{0x0409};
};

TEST_F(DialogTest, TheUserFillsInTheDialog) {
    KrScriptedDriver user;
    // These calls only record a script; the steps are carried out while DoModal runs.
    user.ExpectDialog(IDD_SETTINGS)
        .Type(IDC_NAME, L"Bob")
        .Choose(IDC_COLOR, L"Blue")
        .Check(IDC_BOLD)
        .Type(IDC_COUNT, L"42")
        .Click(IDC_APPLY)
        .PressOK();
    KrUiDriverScope scope(user);
    CSettingsDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(user.Problems().empty())
        << (user.Problems().empty() ? "" : std::string(user.Problems()[0].begin(), user.Problems()[0].end()));
    // No expected dialog is left over, so the script was really used.
    EXPECT_EQ(user.Pending(), 0u);
    EXPECT_EQ(dlg.m_name, L"Bob");
    EXPECT_EQ(dlg.m_color, L"Blue");
    EXPECT_EQ(dlg.m_bold, BST_CHECKED);
    EXPECT_EQ(dlg.m_count, 42);
    EXPECT_EQ(dlg.m_applied, 1);
    // The window is destroyed and detached when DoModal returns, while the object and its members
    // can still be read.
    EXPECT_EQ(dlg.m_hWnd, static_cast<HWND>(NULL));

    auto events = KrUiEvents();
    // A single event means that no prompt came up on the way.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, KrUiEvent::Kind::Dialog);
    EXPECT_EQ(events[0].caption, L"Settings");
    EXPECT_EQ(events[0].templateId, IDD_SETTINGS);
    EXPECT_EQ(events[0].result, IDOK);
}

TEST_F(DialogTest, TheMembersAreShownAndComeBackUnchanged) {
    KrScriptedDriver user;
    // The dialog can be expected by its caption as well as by its template id.
    user.ExpectDialog(L"Settings")
        .Do(L"look",
            [](KrUiDialog& d) {
                // Green is the second entry added, hence selection 1. The check on the pointer
                // guards the access to the selection.
                auto color = d.Control(IDC_COLOR);
                return d.Text(IDC_NAME) == L"Ann" && color && color->selection == 1 &&
                       d.Text(IDC_COUNT) == L"5" && d.Control(IDC_BOLD)->check == BST_UNCHECKED;
            })
        .PressOK();
    KrUiDriverScope scope(user);
    CSettingsDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(user.Problems().empty());
    EXPECT_EQ(dlg.m_name, L"Ann");
    EXPECT_EQ(dlg.m_color, L"Green");
    EXPECT_EQ(dlg.m_count, 5);
}

TEST_F(DialogTest, AFailedValidationKeepsTheDialogOpen) {
    // 500 is a valid integer outside 1..100 and fails the range check. The empty text and the
    // eleven digits already fail while being read, as an int ends at 2147483647, so they get the
    // other prompt.
    const struct {
        int control;
        const wchar_t* typed;
        const wchar_t* prompt;
    } cases[] = {
        {IDC_COUNT, L"500", L"Please enter an integer between 1 and 100."},
        {IDC_COUNT, L"", L"Please enter an integer."},
        {IDC_COUNT, L"99999999999", L"Please enter an integer."},  // more than an int holds
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed, c.typed + wcslen(c.typed)));
        KrClearUiEvents();
        KrScriptedDriver user;
        user.ExpectDialog(IDD_SETTINGS)
            .Type(c.control, c.typed)
            .PressOK()
            .Do(L"still open on the wrong field",
                [&](KrUiDialog& d) {
                    // After a refusal the focus is on the field at fault with its whole text
                    // selected, 0 to 3 for "500", so typing 50 replaces it. For the empty text
                    // both ends are 0.
                    DWORD start = 0, end = 0;
                    HWND field = GetDlgItem(d.Handle(), c.control);
                    SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                                 reinterpret_cast<LPARAM>(&end));
                    return d.IsOpen() && GetFocus() == field && start == 0 && end == wcslen(c.typed);
                })
            .Type(c.control, L"50")
            .PressOK();
        // The prompt appears in the middle of the first OK, so its answer has to be arranged
        // before DoModal starts.
        user.AnswerMessageBox(IDOK, c.prompt);
        KrUiDriverScope scope(user);
        CSettingsDlg dlg;
        EXPECT_EQ(dlg.DoModal(), IDOK);
        for (const auto& p : user.Problems()) ADD_FAILURE() << std::string(p.begin(), p.end());
        auto events = KrUiEvents();
        // The dialog comes first although the prompt was closed earlier: events are listed in the
        // order shown.
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[1].kind, KrUiEvent::Kind::MessageBox);
        EXPECT_EQ(events[1].text, c.prompt);
        EXPECT_EQ(events[1].caption, L"KrTest");
        EXPECT_EQ(events[1].style, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
        EXPECT_EQ(dlg.m_count, 50);
    }
}

TEST_F(DialogTest, WithoutAUserTheDialogEndsAsByEscape) {
    // There is no driver at all here, and further down one that does nothing. Neither case may
    // hang, and both end with IDCANCEL. Cancel does not read the controls, so the name stays Ann.
    CSettingsDlg alone;
    EXPECT_EQ(alone.DoModal(), IDCANCEL);
    EXPECT_EQ(alone.m_name, L"Ann");

    KrUiDriver idle;  // looks and does nothing
    KrUiDriverScope scope(idle);
    CSettingsDlg left;
    EXPECT_EQ(left.DoModal(), IDCANCEL);

    auto events = KrUiEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].result, IDCANCEL);
    EXPECT_EQ(events[1].result, IDCANCEL);
}

// EndDialog is called by the base handler, which is not reached here, so pressing Cancel has no
// effect.
class CStubbornDlg : public CSettingsDlg {
protected:
    void OnCancel() override {}  // refuses to close on Cancel and Escape
};

TEST_F(DialogTest, ADialogThatWillNotCloseIsEnded) {
    KrScriptedDriver user;
    // The script runs out with the dialog still open. The host then ends it with IDCANCEL, for
    // otherwise DoModal would not return.
    user.ExpectDialog(IDD_SETTINGS).PressCancel().Do(L"still open", [](KrUiDialog& d) { return d.IsOpen(); });
    KrUiDriverScope scope(user);
    CStubbornDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.Problems().empty());
}

TEST_F(DialogTest, WhatTheUserCannotDoIsReported) {
    // Each run uses up one expectation, in order, and each fails for its own reason. A failed step
    // stops its script: in the third run OK is not pressed any more, so that dialog also ends with
    // IDCANCEL.
    KrScriptedDriver user;
    user.ExpectDialog(IDD_SETTINGS).Check(IDC_COUNT);
    user.ExpectDialog(IDD_SETTINGS).Choose(IDC_COLOR, L"Purple");
    // DDV_MaxChars limits the edit: the eleventh character cannot be typed.
    user.ExpectDialog(IDD_SETTINGS).Type(IDC_NAME, L"ABCDEFGHIJK").PressOK();
    user.ExpectDialog(L"Options");
    KrUiDriverScope scope(user);
    for (int run = 0; run < 4; ++run) {
        CSettingsDlg dlg;
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    }
    ASSERT_EQ(user.Problems().size(), 4u);
    EXPECT_NE(user.Problems()[0].find(L"not a check box"), std::wstring::npos);
    EXPECT_NE(user.Problems()[1].find(L"no such entry"), std::wstring::npos);
    EXPECT_NE(user.Problems()[2].find(L"refused"), std::wstring::npos);
    EXPECT_NE(user.Problems()[3].find(L"expected dialog \"Options\", got dialog \"Settings\""),
              std::wstring::npos);
    // A dialog that does not match leaves the expectation waiting instead of consuming it.
    EXPECT_EQ(user.Pending(), 1u);  // the dialog it waited for never came
}

TEST_F(DialogTest, TheTemplateComesFromTheResourcesCurrentAtDoModal) {
    KrTestResources other;
    other.Dialog(SettingsTemplate(L"Other settings"));
    KrUiDriver idle;
    KrUiDriverScope scope(idle);
    // The same object runs three times. The template is looked up at each DoModal and not kept
    // from the constructor or an earlier run, so the captions follow the handle.
    CSettingsDlg dlg;
    dlg.DoModal();
    AfxSetResourceHandle(other.Instance());
    dlg.DoModal();
    AfxSetResourceHandle(m_resources.Instance());
    dlg.DoModal();
    auto events = KrUiEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].caption, L"Settings");
    EXPECT_EQ(events[1].caption, L"Other settings");
    EXPECT_EQ(events[2].caption, L"Settings");
}

TEST_F(DialogTest, AMissingTemplateGivesMinusOne) {
    KrTestResources empty;
    AfxSetResourceHandle(empty.Instance());
    // The template is missing from the current resources. The result is -1, distinct from a
    // cancelled dialog, and no event is logged because nothing was shown.
    CDialog dlg(4711);
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_TRUE(KrUiEvents().empty());
}

TEST_F(DialogTest, MessageBoxesOpenedFromTheDialogAreAnsweredInTurn) {
    KrScriptedDriver user;
    // The click on Ask does not finish until the message box is answered, so OK is pressed only
    // afterwards.
    user.ExpectDialog(IDD_SETTINGS).Click(IDC_ASK).PressOK();
    user.AnswerMessageBox(IDYES, L"Really");
    KrUiDriverScope scope(user);
    CSettingsDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_answer, L"yes");
    auto events = KrUiEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, KrUiEvent::Kind::Dialog);  // in the order they were shown
    // The dialog asked for MB_YESNO alone; AfxMessageBox adds the question icon when the caller
    // names none.
    EXPECT_EQ(events[1].style, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(events[1].result, IDYES);
}

class CKitDlg : public CBCGPDialog {
public:
    CKitDlg() : CBCGPDialog(IDD_SETTINGS) {}
    BOOL OnInitDialog() override {
        CBCGPDialog::OnInitDialog();
        EnableVisualManagerStyle(TRUE, TRUE);
        // The text is set after the base class has done its exchange. This class exchanges no
        // members itself, so nothing overwrites it.
        SetDlgItemText(IDC_NAME, L"kit");
        return TRUE;
    }
};

TEST_F(DialogTest, TheKitsDialogIsAnMfcDialog) {
    KrScriptedDriver user;
    user.ExpectDialog(IDD_SETTINGS)
        .Do(L"name", [](KrUiDialog& d) { return d.Text(IDC_NAME) == L"kit"; })
        .PressOK();
    KrUiDriverScope scope(user);
    CKitDlg dlg;
    // The qualified call names the kit's own DoModal and bypasses virtual dispatch.
    EXPECT_EQ(dlg.CBCGPDialog::DoModal(), IDOK);
    EXPECT_TRUE(dlg.IsVisualManagerStyle());
    EXPECT_TRUE(user.Problems().empty());
}

TEST(MessageBoxTest, EscapeAnswersAndTheUsersAnswers) {
    // Without a driver the box is answered as by Escape: Cancel where there is such a button, OK
    // where it is the only one. MB_YESNO and MB_ABORTRETRYIGNORE have no Cancel and fall back to
    // No and Abort. In the last row the driver asks for Yes on a box with only OK and gets IDOK.
    const struct {
        UINT type;
        int driverAnswer;  // 0: no driver
        int result;
    } cases[] = {
        {MB_OK, 0, IDOK},
        {MB_OKCANCEL, 0, IDCANCEL},
        {MB_YESNO, 0, IDNO},  // Escape cannot close it; taken as No
        {MB_YESNOCANCEL, 0, IDCANCEL},
        {MB_RETRYCANCEL, 0, IDCANCEL},
        {MB_ABORTRETRYIGNORE, 0, IDABORT},
        {MB_YESNO, IDYES, IDYES},
        {MB_OK, IDYES, IDOK},  // a button the box does not have cannot be pressed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.driverAnswer));
        KrClearUiEvents();
        KrScriptedDriver user;
        user.AnswerMessageBox(c.driverAnswer);
        // The driver is installed only for rows with an answer. Declared after the driver, the
        // scope is destroyed first and never refers to one that is gone.
        std::optional<KrUiDriverScope> scope;
        if (c.driverAnswer) scope.emplace(user);
        EXPECT_EQ(MessageBoxW(NULL, L"text", L"caption", c.type | MB_ICONWARNING), c.result);
        auto events = KrUiEvents();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].text, L"text");
        EXPECT_EQ(events[0].caption, L"caption");
        EXPECT_EQ(events[0].style, c.type | MB_ICONWARNING);
        EXPECT_EQ(events[0].result, c.result);
    }
}

TEST(MessageBoxTest, PromptsComeFromTheCurrentResources) {
    KrTestResources res;
    // One id holds a text for each language; the language in force when the box opens chooses
    // between them.
    res.String(500, L"Saved.").String(500, L"已保存。", 0x0804);
    HINSTANCE saved = AfxGetResourceHandle();
    AfxSetResourceHandle(res.Instance());
    KrClearUiEvents();
    {
        KrUILanguageScope chinese(0x0804);
        AfxMessageBox(500, MB_ICONINFORMATION);
    }
    // The language scope has ended, so the same id now gives the other text.
    AfxMessageBox(500);
    // Restored before the checks, so a failing ASSERT cannot leave the handle pointing at
    // resources local to this test.
    AfxSetResourceHandle(saved);
    auto events = KrUiEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].text, L"已保存。");
    EXPECT_EQ(events[0].style, static_cast<UINT>(MB_ICONINFORMATION));
    EXPECT_EQ(events[1].text, L"Saved.");
    EXPECT_EQ(events[1].style, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));  // MFC's icon for a bare box
}

}  // namespace
