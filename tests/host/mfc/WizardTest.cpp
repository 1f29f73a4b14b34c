// A three-page wizard as the module builds them: pages post their wizard buttons when they become
// current, read their controls when they are left, and may keep the user on a page.
#include <gtest/gtest.h>

#include <string>

#include <BCGCBProInc.h>
#include <afxdlgs.h>

#include "host/testing/Resources.h"
#include "host/headless/UiDriver.h"

namespace {

// Runs a wizard of three pages under a scripted user and checks the data it collects and the value
// DoModal returns. Control values move into page members as the user leaves each page, and the
// finish page joins the first page's choice with its own into one number on the sheet. The fixture
// supplies the dialog templates and makes them the current resources for the length of a test. A
// scripted test writes its whole script first, then opens the driver scope, and only then calls
// DoModal, which does not return until the wizard has ended.
constexpr UINT IDD_KIND = 401;
constexpr UINT IDD_NAME = 402;
constexpr UINT IDD_FINISH = 403;
constexpr int IDC_EXCEL = 4011;
constexpr int IDC_XML = 4012;
constexpr int IDC_WPS = 4013;
constexpr int IDC_NAME = 4021;
constexpr int IDC_OPEN = 4031;

// Pages share style and size and differ only in id, caption and controls. The size is in dialog
// units, not pixels.
KrTestDialog Page(UINT id, std::wstring caption, std::vector<KrTestControl> controls) {
    KrTestDialog d;
    d.id = id;
    d.caption = std::move(caption);
    d.style = DS_SETFONT | WS_CHILD | WS_CAPTION | DS_CONTROL;
    d.cx = 285;
    d.cy = 134;
    d.controls = std::move(controls);
    return d;
}

class CWizardSheet;

class CKindPage : public CBCGPPropertyPage {
public:
    CKindPage() : CBCGPPropertyPage(IDD_KIND) {}
    // Zero-based position of the checked radio button: 0 is Excel, 1 XML, 2 WPS. Starting at 0
    // makes Excel checked when the page first appears.
    int m_kind = 0;
    BOOL OnSetActive() override {
        // As the module does it: posted to the sheet, not sent.
        ::PostMessageW(GetParent()->GetSafeHwnd(), PSM_SETWIZBUTTONS, 0, PSWIZB_NEXT);
        return CBCGPPropertyPage::OnSetActive();
    }

protected:
    // Must name the first button of the group, the one with WS_GROUP; the others are found by
    // walking on from it to the next control that has WS_GROUP.
    void DoDataExchange(CDataExchange* pDX) override { DDX_Radio(pDX, IDC_EXCEL, m_kind); }
};

class CNamePage : public CBCGPPropertyPage {
public:
    CNamePage() : CBCGPPropertyPage(IDD_NAME) {}
    CString m_name;
    BOOL OnSetActive() override {
        // Goes through the sheet object, where the other two pages post the message themselves.
        // The cast is unchecked and relies on the page's parent being the property sheet.
        static_cast<CPropertySheet*>(GetParent())->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
        return CBCGPPropertyPage::OnSetActive();
    }
    LRESULT OnWizardNext() override {
        // Without this read m_name would still hold its earlier value, and a name just typed would
        // be judged empty.
        UpdateData(TRUE);
        if (m_name.IsEmpty()) {
            AfxMessageBox(L"A name is needed.");
            return -1;  // stay
        }
        return CBCGPPropertyPage::OnWizardNext();
    }

protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, IDC_NAME, m_name); }
};

class CFinishPage : public CBCGPPropertyPage {
public:
    CFinishPage() : CBCGPPropertyPage(IDD_FINISH) {}
    // Holds the check state, 0 or 1, and serves as the last digit of the sheet's result.
    int m_open = 0;
    int m_finishes = 0;
    BOOL OnSetActive() override {
        ::PostMessageW(GetParent()->GetSafeHwnd(), PSM_SETWIZBUTTONS, 0, PSWIZB_BACK | PSWIZB_FINISH);
        return CBCGPPropertyPage::OnSetActive();
    }
    // Defined after CWizardSheet because it uses the sheet's members, while the sheet needs the
    // complete page classes to hold them by value.
    BOOL OnWizardFinish() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Check(pDX, IDC_OPEN, m_open); }
};

class CWizardSheet : public CBCGPPropertySheet {
    // Gives the class the run-time information that DYNAMIC_DOWNCAST in
    // CFinishPage::OnWizardFinish depends on.
    DECLARE_DYNAMIC(CWizardSheet)
public:
    // Pages appear in the order they are added. They are members of the sheet, so they live as
    // long as it does and can be read after DoModal. The wizard flag has to be set before DoModal,
    // which builds the sheet from m_psh.
    CWizardSheet() : CBCGPPropertySheet(L"") {
        AddPage(&m_kind);
        AddPage(&m_name);
        AddPage(&m_finish);
        m_psh.dwFlags |= PSH_WIZARD;
    }
    CKindPage m_kind;
    CNamePage m_name;
    CFinishPage m_finish;
    int m_result = -1;  // what the finish page hands over
};

IMPLEMENT_DYNAMIC(CWizardSheet, CBCGPPropertySheet)

BOOL CFinishPage::OnWizardFinish() {
    // Counted before anything can fail, so it shows whether Finish reached the page at all; a
    // cancelled wizard leaves it at 0.
    ++m_finishes;
    UpdateData(TRUE);
    // The page reaches the sheet as the object of its parent window.
    auto* sheet = DYNAMIC_DOWNCAST(CWizardSheet, GetParent());
    // FALSE refuses to finish, so the wizard stays open.
    if (!sheet) return FALSE;
    // The kind is the tens digit and the check box the ones digit: WPS (2) with the box checked
    // (1) gives 21, and Excel with it unchecked gives 0. The initial -1 therefore still means that
    // no finish took place.
    sheet->m_result = sheet->m_kind.m_kind * 10 + m_open;
    return CBCGPPropertyPage::OnWizardFinish();
}

class WizardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The order of the controls matters. The group box stands between the radio buttons to
        // show that it takes no index, and the static text with WS_GROUP closes the group after
        // WPS.
        m_resources.Dialog(
            Page(IDD_KIND, L"Report Kind",
                 {{L"BUTTON", L"Excel", IDC_EXCEL, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP},
                  {L"BUTTON", L"Kind", -1, WS_CHILD | WS_VISIBLE | BS_GROUPBOX},
                  {L"BUTTON", L"XML", IDC_XML, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON},
                  {L"BUTTON", L"WPS", IDC_WPS, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON},
                  {L"STATIC", L"next group", -1, WS_CHILD | WS_VISIBLE | WS_GROUP}}));
        m_resources.Dialog(
            Page(IDD_NAME, L"Report Name",
                 {{L"EDIT", L"", IDC_NAME, WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL}}));
        m_resources.Dialog(
            Page(IDD_FINISH, L"Report Output",
                 {{L"BUTTON", L"Open it", IDC_OPEN, WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX}}));
        // The resource handle is global to the module, so the earlier one is kept for TearDown to
        // put back; otherwise later tests would look for their dialogs in this fixture's
        // resources.
        m_saved = AfxGetResourceHandle();
        AfxSetResourceHandle(m_resources.Instance());
        KrClearUiEvents();
    }
    void TearDown() override { AfxSetResourceHandle(m_saved); }

    // A script can fail in two ways: a step reports a problem, or steps are left over because the
    // wizard ended early. Both are checked, and each problem is reported as a failure of its own.
    static void ExpectNoProblems(const KrScriptedDriver& user) {
        for (const auto& p : user.Problems()) ADD_FAILURE() << std::string(p.begin(), p.end());
        EXPECT_EQ(user.Pending(), 0u);
    }

    KrTestResources m_resources;
    HINSTANCE m_saved{};
    KrUILanguageScope m_english{0x0409};
};

TEST_F(WizardTest, NextNextFinish) {
    KrScriptedDriver user;
    user.ExpectDialog(L"Report Kind")
        .Do(L"first page",
            [](KrUiDialog& d) {
                // What the first page posted has arrived: Back is off, Finish is not offered.
                return d.PageTemplateId() == IDD_KIND && !d.Control(ID_WIZBACK)->enabled &&
                       d.Control(ID_WIZNEXT)->enabled && !d.Control(ID_WIZFINISH) &&
                       d.Control(IDC_EXCEL)->check == BST_CHECKED;
            })
        .Check(IDC_WPS)
        .Next()
        .Type(IDC_NAME, L"Bill of materials")
        .Next()
        .Do(L"last page",
            [](KrUiDialog& d) {
                // PSWIZB_FINISH puts Finish in the place of Next, so Next must be gone, and
                // controls of the page just left must no longer be found.
                return d.Caption() == L"Report Output" && d.Control(ID_WIZFINISH) && !d.Control(ID_WIZNEXT) &&
                       !d.Control(IDC_NAME);
            })
        .Check(IDC_OPEN)
        .Finish();
    KrUiDriverScope scope(user);
    CWizardSheet sheet;
    EXPECT_EQ(sheet.DoModal(), ID_WIZFINISH);
    ExpectNoProblems(user);
    EXPECT_EQ(sheet.m_kind.m_kind, 2);  // the group box between the buttons does not count
    EXPECT_EQ(sheet.m_name.m_name, L"Bill of materials");
    EXPECT_EQ(sheet.m_finish.m_open, BST_CHECKED);
    EXPECT_EQ(sheet.m_result, 21);
    auto events = KrUiEvents();
    // The three pages count as one dialog. Its event keeps the caption of the first page, although
    // the wizard ended on "Report Output".
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].caption, L"Report Kind");
    EXPECT_EQ(events[0].result, ID_WIZFINISH);
}

TEST_F(WizardTest, APageKeepsTheUserUntilItIsContent) {
    KrScriptedDriver user;
    user.ExpectDialog(IDD_KIND)
        .Next()
        .Next()  // no name yet
        .Do(L"still on the name page", [](KrUiDialog& d) { return d.PageTemplateId() == IDD_NAME; })
        .Type(IDC_NAME, L"X")
        .Next()
        .Finish();
    // Answers the message box that CNamePage::OnWizardNext shows when Next is pressed with an
    // empty name. It has to be in place before DoModal, because the box opens inside that call.
    user.AnswerMessageBox(IDOK, L"name is needed");
    KrUiDriverScope scope(user);
    CWizardSheet sheet;
    EXPECT_EQ(sheet.DoModal(), ID_WIZFINISH);
    ExpectNoProblems(user);
    // The user left Excel selected and the box unchecked, so 0 * 10 + 0 gives 0, which is still
    // distinct from the -1 of an unfinished wizard.
    EXPECT_EQ(sheet.m_result, 0);
}

// Back does not pass through OnWizardNext, so here the name first reaches m_name by the read that
// happens when the page is deactivated.
TEST_F(WizardTest, BackShowsWhatWasEnteredAndCancelEndsTheWizard) {
    KrScriptedDriver user;
    user.ExpectDialog(IDD_KIND)
        .Check(IDC_XML)
        .Next()
        .Type(IDC_NAME, L"kept")
        .Back()
        .Do(L"first page again",
            [](KrUiDialog& d) {
                return d.PageTemplateId() == IDD_KIND && d.Control(IDC_XML)->check == BST_CHECKED;
            })
        .Next()
        .Do(L"name again", [](KrUiDialog& d) { return d.Text(IDC_NAME) == L"kept"; })
        .PressCancel();
    KrUiDriverScope scope(user);
    CWizardSheet sheet;
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    ExpectNoProblems(user);
    EXPECT_EQ(sheet.m_finish.m_finishes, 0);
    EXPECT_EQ(sheet.m_name.m_name, L"kept");  // read when the page was left
}

TEST_F(WizardTest, WhatThePageDoesNotOfferCannotBePressed) {
    KrScriptedDriver user;
    user.ExpectDialog(IDD_KIND).Do(L"Back on the first page", [](KrUiDialog& d) {
        // The error text is checked straight after Back, before the attempt at Finish can replace
        // it. The step succeeds only if both presses are refused.
        return !d.Back() && d.LastError().find(L"disabled") != std::wstring::npos && !d.Finish();
    });
    KrUiDriverScope scope(user);
    CWizardSheet sheet;
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);  // left open by the user: ended as by Escape
    ExpectNoProblems(user);
}

TEST_F(WizardTest, WithoutAUserOrAPageTemplate) {
    CWizardSheet alone;
    // No driver scope is open here, so nobody can press a button, and DoModal ends as cancelled
    // instead of waiting.
    EXPECT_EQ(alone.DoModal(), IDCANCEL);

    CWizardSheet incomplete;
    // The fixture has no template with id 499. One such page makes the whole sheet fail with -1,
    // even though the three pages before it are complete.
    CPropertyPage missing(499);
    incomplete.AddPage(&missing);
    EXPECT_EQ(incomplete.DoModal(), -1);
    EXPECT_EQ(KrUiEvents().size(), 1u);  // only the sheet that was shown
}

}  // namespace
