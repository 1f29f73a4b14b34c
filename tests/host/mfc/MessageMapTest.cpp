// Message maps: commands, control notifications, WM_NOTIFY, window messages and their handlers,
// the base class's map behind the derived one, reflection, update handlers, and exceptions.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <afxwin.h>

#include "host/headless/UiDriver.h"
#include "host/win/user/WindowHost.h"

namespace {

// Sends commands, notifications, messages and timer ticks to a probe window and checks which
// handlers ran, in what order and with what result. The probe is a derived class over a base
// class, each with its own message map, and their handlers record calls in one shared log that the
// tests compare with an expected list. The fixture builds the window and its controls and then
// empties the log, so a test sees only what it caused itself. The last tests check how window
// objects are paired with handles and what the run-time class information answers.
constexpr int ID_A = 1001;
constexpr int ID_B = 1002;
constexpr int ID_LIST = 1003;
// The two ends of a command range. Ids between them, such as 1012, are handled without a constant
// or map entry of their own.
constexpr int ID_R1 = 1011;
constexpr int ID_R3 = 1013;
constexpr int ID_EDIT = 1020;
constexpr int ID_THROW = 1030;
constexpr int ID_REFLECT = 1040;

// The system chooses this number at run time, so the map takes it through ON_REGISTERED_MESSAGE
// and not as a constant in ON_MESSAGE.
const UINT kRegistered = RegisterWindowMessageW(L"KrMessageMapTest");

std::vector<std::string> g_log;

class CBaseProbe : public CWnd {
public:
    afx_msg void OnA() { g_log.push_back("base A"); }
    afx_msg void OnB() { g_log.push_back("base B"); }
    // The 77 stored through pResult becomes the return value of SendMessage for WM_NOTIFY; the
    // handler itself returns nothing.
    afx_msg void OnListClick(NMHDR* pNMHDR, LRESULT* pResult) {
        g_log.push_back("notify " + std::to_string(pNMHDR->idFrom));
        *pResult = 77;
    }
    // Adding both parameters shows that both arrive: 2 and 3 give 5, while the log entry holds
    // only wParam.
    afx_msg LRESULT OnApp(WPARAM wParam, LPARAM lParam) {
        g_log.push_back("app " + std::to_string(wParam));
        return static_cast<LRESULT>(wParam + lParam);
    }
    afx_msg void OnSize(UINT nType, int cx, int cy) {
        g_log.push_back("size " + std::to_string(cx) + "x" + std::to_string(cy));
        CWnd::OnSize(nType, cx, cy);
    }
    DECLARE_MESSAGE_MAP()
};

// A window of the derived class gets here when its own map has no matching entry. That is how ID_A
// still reaches OnA in the base.
BEGIN_MESSAGE_MAP(CBaseProbe, CWnd)
ON_COMMAND(ID_A, &CBaseProbe::OnA)
ON_BN_CLICKED(ID_B, &CBaseProbe::OnB)
ON_NOTIFY(NM_CLICK, ID_LIST, &CBaseProbe::OnListClick)
ON_MESSAGE(WM_APP + 1, &CBaseProbe::OnApp)
ON_WM_SIZE()
END_MESSAGE_MAP()

class CDerivedProbe : public CBaseProbe {
public:
    // TRUE by default, because OnUpdateA decides whether the ID_A command runs at all, not just
    // how its button looks.
    BOOL m_enableA = TRUE;
    // Not virtual: it hides the base method, and it wins only because the derived map is searched
    // first and has its own entry for ID_B.
    afx_msg void OnB() { g_log.push_back("derived B"); }
    afx_msg void OnRange(UINT nID) { g_log.push_back("range " + std::to_string(nID)); }
    // Asked in two situations: before an ID_A command is carried out, and when
    // UpdateDialogControls refreshes the button with that id.
    afx_msg void OnUpdateA(CCmdUI* pCmdUI) { pCmdUI->Enable(m_enableA); }
    afx_msg LRESULT OnRegistered(WPARAM wParam, LPARAM) {
        g_log.push_back("registered");
        return 5;
    }
    afx_msg void OnEditChange() { g_log.push_back("edit changed"); }
    afx_msg void OnThrow() { throw std::runtime_error("handler failed"); }
    afx_msg void OnTimer(UINT_PTR nIDEvent) { g_log.push_back("timer " + std::to_string(nIDEvent)); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDerivedProbe, CBaseProbe)
ON_BN_CLICKED(ID_B, &CDerivedProbe::OnB)
ON_COMMAND_RANGE(ID_R1, ID_R3, &CDerivedProbe::OnRange)
ON_UPDATE_COMMAND_UI(ID_A, &CDerivedProbe::OnUpdateA)
ON_REGISTERED_MESSAGE(kRegistered, &CDerivedProbe::OnRegistered)
ON_EN_CHANGE(ID_EDIT, &CDerivedProbe::OnEditChange)
ON_BN_CLICKED(ID_THROW, &CDerivedProbe::OnThrow)
ON_WM_TIMER()
END_MESSAGE_MAP()

// A button that handles its own click (reflected back to it from its parent).
class CSelfClickingButton : public CButton {
public:
    afx_msg void OnReflectedClick() { g_log.push_back("reflected"); }
    DECLARE_MESSAGE_MAP()
};

// The parent receives the click first and offers it back to the control. That needs a
// CSelfClickingButton object attached to the handle, which the test arranges with SubclassDlgItem.
BEGIN_MESSAGE_MAP(CSelfClickingButton, CButton)
ON_CONTROL_REFLECT(BN_CLICKED, &CSelfClickingButton::OnReflectedClick)
END_MESSAGE_MAP()

class MessageMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        KrClearUiEvents();
        // A popup without a border has a client area as large as the window, so a move to 120 by
        // 80 is logged by OnSize as exactly 120x80.
        ASSERT_TRUE(m_wnd.CreateEx(0, NULL, L"probe", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, NULL, NULL));
        for (int id : {ID_A, ID_B, ID_THROW, ID_REFLECT}) Child(L"Button", id, BS_PUSHBUTTON);
        Child(L"Edit", ID_EDIT, 0);
        Child(L"SysListView32", ID_LIST, 0);
        // Creating and showing the window can already run OnSize, which logs, so the log is
        // emptied again as the last step.
        g_log.clear();
    }

    // For a child window the menu argument carries the control id, which GetDlgItem and the
    // WM_COMMAND notifications use later. The control is destroyed together with m_wnd.
    HWND Child(const wchar_t* cls, int id, DWORD style) {
        return CreateWindowExW(0, cls, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 50, 20, m_wnd.m_hWnd,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }

    CDerivedProbe m_wnd;
};

TEST_F(MessageMapTest, CommandsReachTheMostDerivedHandler) {
    m_wnd.SendMessage(WM_COMMAND, MAKEWPARAM(ID_A, 0), 0);      // a menu command
    ::SendMessageW(::GetDlgItem(m_wnd, ID_B), BM_CLICK, 0, 0);  // a button click
    m_wnd.SendMessage(WM_COMMAND, MAKEWPARAM(1012, 0), 0);      // within the range
    // 1014 is one past ID_R3 and in neither map, so it must leave no entry between "range 1012"
    // and "edit changed".
    m_wnd.SendMessage(WM_COMMAND, MAKEWPARAM(1014, 0), 0);      // outside it: nobody
    ::SetWindowTextW(::GetDlgItem(m_wnd, ID_EDIT), L"x");       // EN_CHANGE
    EXPECT_EQ(g_log, (std::vector<std::string>{"base A", "derived B", "range 1012", "edit changed"}));
}

TEST_F(MessageMapTest, NotificationsAndMessagesReturnTheirHandlersResults) {
    // The structure can live on the stack because SendMessage returns only after the handler has
    // finished with it.
    NMHDR hdr{::GetDlgItem(m_wnd, ID_LIST), ID_LIST, NM_CLICK};
    EXPECT_EQ(m_wnd.SendMessage(WM_NOTIFY, ID_LIST, reinterpret_cast<LPARAM>(&hdr)), 77);
    EXPECT_EQ(m_wnd.SendMessage(WM_APP + 1, 2, 3), 5);
    // OnApp also returned 5 just before, so it is the "registered" entry in the log that proves
    // which handler answered.
    EXPECT_EQ(m_wnd.SendMessage(kRegistered, 0, 0), 5);
    m_wnd.MoveWindow(0, 0, 120, 80);
    EXPECT_EQ(g_log, (std::vector<std::string>{"notify 1003", "app 2", "registered", "size 120x80"}));
}

TEST_F(MessageMapTest, TimersFireWhenTheHostLetsTimePass) {
    m_wnd.SetTimer(7, 1000, nullptr);
    m_wnd.SetTimer(8, 1000, nullptr);
    EXPECT_TRUE(g_log.empty());  // time does not pass by itself
    // The first firing reaches both timers, in the order they were set; once 7 is killed the
    // second reaches only 8, which gives three entries.
    KrFireTimers();
    m_wnd.KillTimer(7);
    KrFireTimers();
    EXPECT_EQ(g_log, (std::vector<std::string>{"timer 7", "timer 8", "timer 8"}));
}

TEST_F(MessageMapTest, DisabledCommandsAreNotCarriedOut) {
    m_wnd.m_enableA = FALSE;
    m_wnd.SendMessage(WM_COMMAND, MAKEWPARAM(ID_A, 0), 0);
    EXPECT_TRUE(g_log.empty());
    // The same update handler disables the button of the command; a button nobody handles is
    // disabled only when asked to.
    HWND unhandled = Child(L"Button", 1050, BS_PUSHBUTTON);
    // The second argument says whether to disable controls that have no command handler. With
    // FALSE only the update handler for ID_A has a say; with TRUE button 1050 goes too, while ID_B
    // stays enabled because OnB handles it.
    m_wnd.UpdateDialogControls(&m_wnd, FALSE);
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(m_wnd, ID_A)));
    EXPECT_TRUE(::IsWindowEnabled(unhandled));
    m_wnd.UpdateDialogControls(&m_wnd, TRUE);
    EXPECT_FALSE(::IsWindowEnabled(unhandled));
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(m_wnd, ID_B)));
}

TEST_F(MessageMapTest, AControlCanHandleItsOwnNotification) {
    CSelfClickingButton button;
    ASSERT_TRUE(button.SubclassDlgItem(ID_REFLECT, &m_wnd));
    EXPECT_EQ(CWnd::FromHandlePermanent(button.m_hWnd), &button);
    ::SendMessageW(button, BM_CLICK, 0, 0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"reflected"}));
    // The subclassed control still behaves as a button.
    button.SetCheck(BST_CHECKED);
    EXPECT_EQ(button.GetState() & BST_FOCUS, static_cast<UINT>(BST_FOCUS));
}

TEST_F(MessageMapTest, AnExceptionInAHandlerIsReportedNotPassedOn) {
    ::SendMessageW(::GetDlgItem(m_wnd, ID_THROW), BM_CLICK, 0, 0);
    auto events = KrUiEvents();
    ASSERT_EQ(events.size(), 1u);
    // The exception ends as one recorded message for the user that contains its text, and
    // SendMessage returns normally to the test.
    EXPECT_NE(events[0].text.find(L"handler failed"), std::wstring::npos);
    EXPECT_TRUE(::IsWindow(m_wnd));
}

TEST_F(MessageMapTest, WindowObjectsFollowTheirWindows) {
    HWND button = ::GetDlgItem(m_wnd, ID_A);
    // The button was created without a CWnd object, so FromHandle supplies a temporary one. It is
    // found again by handle, but it is not in the permanent map and must not be kept for long.
    CWnd* temporary = CWnd::FromHandle(button);
    EXPECT_EQ(CWnd::FromHandle(button), temporary);
    EXPECT_EQ(CWnd::FromHandlePermanent(button), nullptr);
    EXPECT_EQ(m_wnd.GetDlgItem(ID_A), temporary);
    EXPECT_EQ(temporary->GetParent(), &m_wnd);
    EXPECT_EQ(CWnd::FromHandle(NULL), nullptr);

    // Saved first, because DestroyWindow resets m_hWnd and the old handle is still needed to check
    // that the map has forgotten it.
    HWND hwnd = m_wnd.m_hWnd;
    EXPECT_TRUE(m_wnd.DestroyWindow());
    EXPECT_EQ(m_wnd.m_hWnd, static_cast<HWND>(NULL));
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
    EXPECT_FALSE(::IsWindow(button));
}

TEST(RuntimeClassTest, KnowsClassesAndTheirBases) {
    CDialog dialog;
    EXPECT_TRUE(dialog.IsKindOf(RUNTIME_CLASS(CWnd)));
    EXPECT_FALSE(dialog.IsKindOf(RUNTIME_CLASS(CButton)));
    // The cast looks at the real class of the object, not at the pointer's type: CDialog matches,
    // and an unrelated class such as CEdit gives null.
    EXPECT_EQ(DYNAMIC_DOWNCAST(CDialog, static_cast<CWnd*>(&dialog)), &dialog);
    EXPECT_EQ(DYNAMIC_DOWNCAST(CEdit, static_cast<CWnd*>(&dialog)), nullptr);
    EXPECT_EQ(CRuntimeClass::FromName("CDialog"), RUNTIME_CLASS(CDialog));
    EXPECT_EQ(CRuntimeClass::FromName(L"CEdit"), RUNTIME_CLASS(CEdit));
    // CWnd is dynamically creatable, CDialog is not.
    CObject* created = RUNTIME_CLASS(CWnd)->CreateObject();
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(created->IsKindOf(RUNTIME_CLASS(CWnd)));
    // CreateObject allocates with new, so the caller owns the object.
    delete created;
    EXPECT_EQ(RUNTIME_CLASS(CDialog)->CreateObject(), nullptr);
}

}  // namespace
