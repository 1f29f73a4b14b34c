// The comparison's list control on its own: marks and text colours by row number, and the reports
// of its vertical scrolling to the parent (message 20001), which come after a scroll bar moved the
// list by the lines it moved and before a wheel moves it, three lines a notch whatever happens.
#include "templates/ListCtrlBcgEx.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int>* g_reports = nullptr;

LRESULT CALLBACK ReportingParent(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_LIST_SCROLLED && g_reports)
        g_reports->push_back(static_cast<int>(static_cast<INT_PTR>(wParam)));
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class ListCtrlBcgExTest : public ::testing::Test {
protected:
    void SetUp() override {
        static const ATOM registered = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = ReportingParent;
            wc.lpszClassName = L"KrScrollReportParent";
            return RegisterClassW(&wc);
        }();
        ASSERT_NE(registered, 0);
        m_parent = CreateWindowExW(0, L"KrScrollReportParent", L"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300,
                                   nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(m_parent);
        // 10 rows fit.
        ASSERT_TRUE(m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 200, 170),
                                  CWnd::FromHandle(m_parent), 100));
        m_list.InsertColumn(0, L"Name", LVCFMT_LEFT, 150);
        for (int i = 0; i < 30; ++i) m_list.InsertItem(i, (L"row " + std::to_wstring(i)).c_str());
        g_reports = &m_reports;
    }
    void TearDown() override {
        g_reports = nullptr;
        m_list.DestroyWindow();
        DestroyWindow(m_parent);
    }
    int Top() const { return m_list.GetTopIndex(); }

    HWND m_parent{};
    CListCtrlBcgEx m_list;
    std::vector<int> m_reports;
};

TEST_F(ListCtrlBcgExTest, MarksAndColoursBelongToRowNumbers) {
    m_list.m_lstMarkRow.AddTail(2);
    m_list.m_lstMarkRow.AddTail(2);
    m_list.m_mapRowTextColor.SetAt(3, RGB(255, 0, 0));
    m_list.m_mapRowTextColor.SetAt(3, RGB(0, 0, 255));  // a second colour replaces the first
    m_list.m_lstMarkRow.AddTail(40);                    // beyond the rows
    struct Cell {
        int row, column;
        COLORREF back, text;
    } cells[] = {
        {2, 0, 0x00C0C0C4, 0x000000}, {2, 3, 0x00C0C0C4, 0x000000}, {3, 0, 0xFFFFFF, 0xFF0000},
        {3, 1, 0xFFFFFF, 0xFF0000},   {4, 0, 0xFFFFFF, 0x000000},
    };
    for (const Cell& c : cells) {
        EXPECT_EQ(m_list.OnGetCellBkColor(c.row, c.column), c.back) << c.row << "," << c.column;
        EXPECT_EQ(m_list.OnGetCellTextColor(c.row, c.column), c.text) << c.row << "," << c.column;
    }
    m_list.ClearMarkAndColor();
    EXPECT_EQ(m_list.m_lstMarkRow.GetCount(), 0);
    EXPECT_EQ(m_list.OnGetCellBkColor(2, 0), 0xFFFFFFu);
    EXPECT_EQ(m_list.OnGetCellTextColor(3, 0), 0x000000u);
}

TEST_F(ListCtrlBcgExTest, ScrollBarReportsTheLinesItMovedAndWheelReportsThreeLinesFirst) {
    struct Step {
        UINT msg;
        WPARAM wParam;
        int top;
        std::vector<int> reports;
    } steps[] = {
        {WM_VSCROLL, SB_LINEDOWN, 1, {1}},
        {WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 5), 5, {4}},
        {WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 5), 5, {}},  // the position stays: nothing
        {WM_VSCROLL, SB_ENDSCROLL, 5, {}},
        {WM_VSCROLL, SB_PAGEDOWN, 15, {10}},
        {WM_VSCROLL, SB_BOTTOM, 20, {5}},
        {WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 20, {3}},  // at the bottom: told anyway
        {WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-360)), 20, {3}},  // three lines, whatever the delta
        {WM_MOUSEWHEEL, MAKEWPARAM(0, 0), 20, {-3}},
        {WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 17, {-3}},
        {WM_VSCROLL, SB_TOP, 0, {-17}},
        {WM_VSCROLL, SB_LINEUP, 0, {}},
    };
    for (const Step& s : steps) {
        m_reports.clear();
        ::SendMessageW(m_list.m_hWnd, s.msg, s.wParam, 0);
        EXPECT_EQ(Top(), s.top) << s.msg << " " << s.wParam;
        EXPECT_EQ(m_reports, s.reports) << s.msg << " " << s.wParam;
    }
}

}  // namespace
