// The list view control and CListCtrl: messages, check boxes and their notifications, sorting, and
// a user ticking and selecting rows through the UI driver.
#include <string>
#include <vector>

#include <afxcmn.h>
#include <gtest/gtest.h>

#include "host/testing/Resources.h"
#include "host/headless/UiDriver.h"

namespace {

// Exercises a report-style list view through CListCtrl and raw mouse messages, first under a bare
// parent window and then in a modal dialog worked by a scripted user. The fixture fills three rows
// and points g_changes at its own vector, where the parent's window procedure records
// notifications for the test to read. Recording starts after the rows are in and stops before the
// windows go away. The sort test supplies its own compare callbacks. The dialog test reads what
// PartsDialog saved on OK, because the list itself is no longer reachable by then.
struct Change {
    UINT code;
    int item;
    UINT oldState;
    UINT newState;
};

// A global, because the window procedure has no way to the fixture; null means that nothing is
// recorded.
std::vector<Change>* g_changes = nullptr;  // the notifications the test window heard

LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NOTIFY && g_changes) {
        // NM_CLICK and NM_DBLCLK come with NMITEMACTIVATE, whose first members are laid out like
        // those of NMLISTVIEW, so one cast serves clicks and item changes alike.
        auto* nm = reinterpret_cast<NMLISTVIEW*>(lParam);
        g_changes->push_back({nm->hdr.code, nm->iItem, nm->uOldState, nm->uNewState});
    }
    // Notifications get the default answer 0, which lets an LVN_ITEMCHANGING go ahead.
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class ListView : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = L"KrListViewTestParent";
        // The class stays registered after the first test, so later calls fail with no effect; the
        // window is created from the existing class.
        RegisterClassW(&wc);
        m_parent = CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPEDWINDOW, 0, 0, 300, 300, nullptr,
                                   nullptr, nullptr, nullptr);
        HWND list = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 200, 200,
                                    m_parent, reinterpret_cast<HMENU>(7), nullptr, nullptr);
        ASSERT_NE(list, nullptr);
        // The wrapper only borrows the window. TearDown has to detach it, or its destructor would
        // act on a handle that is already destroyed.
        m_list.Attach(list);
        m_list.InsertColumn(0, L"Name", LVCFMT_LEFT, 80);
        m_list.InsertColumn(1, L"Qty", LVCFMT_RIGHT, 40);
        for (int i = 0; i < 3; ++i) {
            std::wstring name = L"row" + std::to_wstring(i);
            m_list.InsertItem(i, name.c_str());
            // Row i gets the quantity i * 10 and the data 100 + i, so row 2 shows 20 and carries
            // 102.
            m_list.SetItemText(i, 1, std::to_wstring(i * 10).c_str());
            m_list.SetItemData(i, static_cast<DWORD_PTR>(100 + i));
        }
        // Set last, so that filling the list leaves no entries in m_changes.
        g_changes = &m_changes;
    }
    void TearDown() override {
        // Cleared first, since destroying the windows may still send notifications.
        g_changes = nullptr;
        m_list.Detach();
        DestroyWindow(m_parent);
    }
    HWND m_parent = nullptr;
    CListCtrl m_list;
    std::vector<Change> m_changes;
};

TEST_F(ListView, ItemsColumnsAndFinding) {
    EXPECT_EQ(m_list.GetItemCount(), 3);
    EXPECT_EQ(std::wstring(m_list.GetItemText(2, 1).GetString()), L"20");
    // A column that does not exist reads as empty text.
    EXPECT_EQ(std::wstring(m_list.GetItemText(1, 5).GetString()), L"");
    EXPECT_EQ(m_list.GetItemData(1), 101u);

    // A long text comes back whole through the wrapper, cut to fit through a small buffer.
    std::wstring longText(300, L'x');
    m_list.SetItemText(0, 0, longText.c_str());
    EXPECT_EQ(std::wstring(m_list.GetItemText(0, 0).GetString()), longText);
    wchar_t small[4];
    // The count leaves out the terminator: a buffer of 4 holds 3 characters and the null.
    EXPECT_EQ(m_list.GetItemText(0, 0, small, 4), 3);
    EXPECT_EQ(std::wstring(small), L"xxx");

    // Inserting before row 1 moves rows down; an index past the end appends.
    EXPECT_EQ(m_list.InsertItem(1, L"new"), 1);
    // Four rows exist at this point, so index 99 becomes 4.
    EXPECT_EQ(m_list.InsertItem(99, L"last"), 4);
    EXPECT_EQ(std::wstring(m_list.GetItemText(2, 0).GetString()), L"row1");

    struct Find {
        UINT flags;
        LPCWSTR text;
        LPARAM data;
        int start;
        int found;
    };
    // The rows are now the long text, new, row1, row2 and last, so data 102 and ROW2 are both
    // found at 3. A plain string search wants the whole text but ignores case; the partial flag
    // accepts a beginning. The search starts after the given index, so from 1 it passes over "new"
    // at 1 unless it may wrap.
    for (const Find& f : std::vector<Find>{{LVFI_PARAM, nullptr, 102, -1, 3},
                                           {LVFI_PARAM, nullptr, 999, -1, -1},
                                           {LVFI_STRING, L"ROW2", 0, -1, 3},
                                           {LVFI_STRING, L"row", 0, -1, -1},
                                           {LVFI_PARTIAL, L"la", 0, -1, 4},
                                           {LVFI_STRING, L"new", 0, 1, -1},
                                           {LVFI_STRING | LVFI_WRAP, L"new", 0, 1, 1}}) {
        LVFINDINFOW info{};
        info.flags = f.flags;
        info.psz = f.text;
        info.lParam = f.data;
        EXPECT_EQ(m_list.FindItem(&info, f.start), f.found) << f.flags << " " << (f.text ? f.text : L"");
    }

    // Columns: deleting the first moves the sub-item texts with it.
    LVCOLUMNW col{};
    wchar_t heading[16];
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    // The heading is copied into this buffer, so the pointer and its capacity must be set before
    // the call.
    col.pszText = heading;
    col.cchTextMax = 16;
    ASSERT_TRUE(m_list.GetColumn(1, &col));
    EXPECT_EQ(std::wstring(heading), L"Qty");
    EXPECT_EQ(col.cx, 40);
    EXPECT_TRUE(m_list.SetColumnWidth(1, 55));
    EXPECT_EQ(m_list.GetColumnWidth(1), 55);
    EXPECT_TRUE(m_list.DeleteColumn(0));
    EXPECT_FALSE(m_list.DeleteColumn(5));
    // Row 3 is row2, whose quantity 20 has moved from column 1 to column 0.
    EXPECT_EQ(std::wstring(m_list.GetItemText(3, 0).GetString()), L"20");

    EXPECT_TRUE(m_list.DeleteItem(0));
    EXPECT_FALSE(m_list.DeleteItem(10));
    EXPECT_EQ(m_list.GetItemCount(), 4);
    EXPECT_TRUE(m_list.DeleteAllItems());
    EXPECT_EQ(m_list.GetItemCount(), 0);
    // As a start, -1 means before the first row; as an answer, it means that there is none.
    EXPECT_EQ(m_list.GetNextItem(-1, LVNI_ALL), -1);
}

TEST_F(ListView, SelectionCheckBoxesAndTheirNotifications) {
    m_list.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    EXPECT_EQ(m_list.GetExtendedStyle(), static_cast<DWORD>(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT));
    EXPECT_FALSE(m_list.GetCheck(0));

    // Drops whatever was recorded while the check boxes were switched on.
    m_changes.clear();
    EXPECT_TRUE(m_list.SetCheck(1));
    EXPECT_TRUE(m_list.GetCheck(1));
    EXPECT_TRUE(m_list.SetCheck(1));  // no change: no notification
    std::vector<Change> changed;
    // Keeps completed changes only; an LVN_ITEMCHANGING sent beforehand must not be counted as a
    // second one.
    for (const Change& c : m_changes)
        if (c.code == LVN_ITEMCHANGED) changed.push_back(c);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].item, 1);
    // The tick is kept as a state image index in bits 12 to 15: 1 is an empty box and 2 a ticked
    // one, so the state goes from 0x1000 to 0x2000.
    EXPECT_EQ(changed[0].oldState, static_cast<UINT>(INDEXTOSTATEIMAGEMASK(1)));
    EXPECT_EQ(changed[0].newState, static_cast<UINT>(INDEXTOSTATEIMAGEMASK(2)));

    m_list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_list.SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(m_list.GetSelectedCount(), 2u);
    EXPECT_EQ(m_list.GetItemState(0, LVIS_FOCUSED), 0u);  // one focused row only
    std::vector<int> selected;
    for (POSITION pos = m_list.GetFirstSelectedItemPosition(); pos;)
        selected.push_back(m_list.GetNextSelectedItem(pos));
    EXPECT_EQ(selected, (std::vector<int>{0, 2}));
    // The search begins after the given row, so row 0 is skipped although it is selected too.
    EXPECT_EQ(m_list.GetNextItem(0, LVNI_SELECTED), 2);
    EXPECT_EQ(m_list.GetNextItem(0, LVNI_ALL), 1);

    // A user's click on a row: that row alone is selected, then NM_CLICK.
    m_changes.clear();
    // The test counts on rows 16 pixels high starting at y 0: y 24 is the middle of row 1, and x
    // 40 lies to the right of the check box.
    SendMessageW(m_list.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, 16 + 8));
    EXPECT_EQ(m_list.GetSelectedCount(), 1u);
    EXPECT_EQ(m_list.GetNextItem(-1, LVNI_SELECTED), 1);
    ASSERT_FALSE(m_changes.empty());
    // The selection changes are recorded before the click, so the click has to be the last entry.
    EXPECT_EQ(m_changes.back().code, static_cast<UINT>(NM_CLICK));
    EXPECT_EQ(m_changes.back().item, 1);
    // On its box: the box toggles.
    SendMessageW(m_list.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 8));
    // Row 0 had not been ticked so far, so one toggle ticks it.
    EXPECT_TRUE(m_list.GetCheck(0));
    SendMessageW(m_list.m_hWnd, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(40, 8));
    EXPECT_EQ(m_changes.back().code, static_cast<UINT>(NM_DBLCLK));
}

// The third argument points to the caller's call counter. The answers run 0, 1, -1 and then
// repeat.
int CALLBACK Inconsistent(LPARAM a, LPARAM b, LPARAM call) {
    // Answers by a counter, not by the items: no order could satisfy it.
    return (++*reinterpret_cast<int*>(call) % 3) - 1;
}

// Receives the item data, not row indexes. For 100 and 139 it answers 1, which puts 100 after 139.
// Comparing instead of subtracting avoids a difference that does not fit an int.
int CALLBACK Descending(LPARAM a, LPARAM b, LPARAM) { return a < b ? 1 : a > b ? -1 : 0; }

TEST_F(ListView, SortKeepsEveryRowWhateverTheCompareAnswers) {
    // Data 100..139 in a shuffled order (7 and 40 have no common factor); row6 holds 102.
    for (int i = 0; i < 40; ++i) {
        // The fixture has already made rows 0 to 2, so 37 are added here, while all 40 get new
        // data.
        if (i >= 3) m_list.InsertItem(i, (L"row" + std::to_wstring(i)).c_str());
        m_list.SetItemData(i, static_cast<DWORD_PTR>(100 + (i * 7) % 40));
    }
    int calls = 0;
    EXPECT_TRUE(m_list.SortItems(Inconsistent, reinterpret_cast<DWORD_PTR>(&calls)));
    EXPECT_GT(calls, 0);
    std::vector<bool> seen(40);
    // Marks each data value that is still present. The row count alone would not show one row lost
    // and another doubled.
    for (int i = 0; i < m_list.GetItemCount(); ++i) seen[m_list.GetItemData(i) - 100] = true;
    EXPECT_EQ(m_list.GetItemCount(), 40);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 40);

    EXPECT_TRUE(m_list.SortItems(Descending, 0));
    // Strictly greater, because the 40 data values are all different.
    for (int i = 1; i < 40; ++i) EXPECT_GT(m_list.GetItemData(i - 1), m_list.GetItemData(i));
    // The texts moved with their data.
    LVFINDINFOW info{};
    info.flags = LVFI_PARAM;
    info.lParam = 102;
    EXPECT_EQ(std::wstring(m_list.GetItemText(m_list.FindItem(&info), 0).GetString()), L"row6");
}

constexpr UINT kDialogId = 4100;
constexpr int kListId = 1010;

// Copies ticks and selection out while the list still exists, so they can be read after DoModal
// returns. Both ways out detach the wrapper before the base class ends the dialog.
class PartsDialog : public CDialog {
public:
    PartsDialog() : CDialog(kDialogId) {}
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // The control was created from the dialog template; the member is merely attached to its
        // window.
        m_list.Attach(GetDlgItem(kListId)->m_hWnd);
        m_list.SetExtendedStyle(LVS_EX_CHECKBOXES);
        m_list.InsertColumn(0, L"Part");
        // Using the current count as the index appends, so the rows keep the written order.
        for (LPCWSTR name : {L"bolt", L"nut", L"washer"}) m_list.InsertItem(m_list.GetItemCount(), name);
        return TRUE;
    }
    void OnOK() override {
        for (int i = 0; i < m_list.GetItemCount(); ++i) m_checked.push_back(m_list.GetCheck(i) != FALSE);
        m_selected = m_list.GetNextItem(-1, LVNI_SELECTED);
        m_list.Detach();
        CDialog::OnOK();
    }
    void OnCancel() override {
        m_list.Detach();
        CDialog::OnCancel();
    }
    CListCtrl m_list;
    std::vector<bool> m_checked;
    int m_selected = -1;
};

TEST(ListViewDriver, UserTicksAndSelectsRowsInADialog) {
    KrTestResources res;
    res.Dialog(
        {.id = kDialogId,
         .caption = L"Parts",
         .controls = {{L"SysListView32", L"", kListId, WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT},
                      {L"BUTTON", L"OK", IDOK}}});
    // MFC looks up the dialog template through this shared handle, so the old value is kept and
    // put back after the dialog closes.
    HINSTANCE saved = AfxGetResourceHandle();
    AfxSetResourceHandle(res.Instance());

    std::vector<std::wstring> shown;
    KrScriptedDriver user;
    // These steps are only queued here; they are played while DoModal runs below.
    user.ExpectDialog(L"Parts")
        .Do(L"look",
            [&](KrUiDialog& dlg) {
                shown = dlg.Control(kListId)->entries;
                return true;
            })
        .Do(L"tick nut", [](KrUiDialog& dlg) { return dlg.CheckRow(kListId, 1); })
        .Do(L"tick nut again", [](KrUiDialog& dlg) { return dlg.CheckRow(kListId, 1); })
        .Do(L"select washer", [](KrUiDialog& dlg) { return dlg.SelectRow(kListId, 2); })
        .Do(L"no row 9", [](KrUiDialog& dlg) { return !dlg.CheckRow(kListId, 9) && !dlg.SelectRow(IDOK, 0); })
        .PressOK();
    PartsDialog dlg;
    {
        // Ends with the block, before the driver's problems are read.
        KrUiDriverScope scope(user);
        EXPECT_EQ(dlg.DoModal(), IDOK);
    }
    AfxSetResourceHandle(saved);
    // Also covers the step for row 9, which succeeds only if both calls are refused: a row past
    // the end, and a row in a button.
    EXPECT_TRUE(user.Problems().empty());
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"bolt", L"nut", L"washer"}));
    // The nut row was ticked twice and is still ticked, so CheckRow sets the box and does not
    // toggle it.
    EXPECT_EQ(dlg.m_checked, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(dlg.m_selected, 2);
}

}  // namespace
