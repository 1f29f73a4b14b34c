// The tree view control and CTreeCtrl: item handles that die with their items, in-place label
// editing ended with a text or cancelled (also opened again from its own end notification), hit
// tests; and popup menus whose greyed items cannot be taken.
#include <string>
#include <vector>

#include <afxcmn.h>
#include <gtest/gtest.h>

#include "host/win/user/WindowHost.h"

namespace {

// Exercises the tree view through CTreeCtrl and popup menus through a replaceable handler. The
// parent's window procedure records selection changes and ended label edits in g_heard, and can
// open a new edit from inside the end notification as often as g_reopen says. The fixture puts two
// trees under one parent, so that handles of one can be tried on the other, and resets both
// globals before it destroys the windows. The menu test does without the fixture; g_take holds the
// command its handler reports as chosen.
struct Heard {
    UINT code;
    HTREEITEM item;
    std::wstring text;  // the edited text; "(cancelled)" without one
};

// Null while the trees are built and torn down, so the notifications of those phases are not kept.
std::vector<Heard>* g_heard = nullptr;
int g_reopen = 0;  // how many times the end of an edit opens a new edit of the same item

LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NOTIFY && g_heard) {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        if (hdr->code == TVN_SELCHANGEDW) {
            g_heard->push_back({hdr->code, reinterpret_cast<NMTREEVIEWW*>(lParam)->itemNew.hItem, L""});
        } else if (hdr->code == TVN_ENDLABELEDITW) {
            auto* info = reinterpret_cast<NMTVDISPINFOW*>(lParam);
            // A cancelled edit arrives with a null text pointer, which must not reach
            // std::wstring.
            g_heard->push_back(
                {hdr->code, info->item.hItem, info->item.pszText ? info->item.pszText : L"(cancelled)"});
            if (g_reopen > 0) {
                // Counted down before the message goes out, because SendMessage runs at once and
                // can lead back into this procedure, which must not find the old count.
                --g_reopen;
                ::SendMessageW(hdr->hwndFrom, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(info->item.hItem));
                // FALSE refuses the typed text, so the item keeps its old label.
                return FALSE;
            }
            return TRUE;  // keep the new text
        }
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class TreeView : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = L"KrTreeViewTestParent";
        RegisterClassW(&wc);
        m_parent = CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPEDWINDOW, 0, 0, 300, 300, nullptr,
                                   nullptr, nullptr, nullptr);
        for (CTreeCtrl* tree : {&m_tree, &m_other}) {
            HWND h = CreateWindowExW(0, WC_TREEVIEWW, L"", WS_CHILD | WS_VISIBLE | TVS_EDITLABELS, 0, 0, 200,
                                     200, m_parent, reinterpret_cast<HMENU>(9), nullptr, nullptr);
            ASSERT_NE(h, nullptr);
            tree->Attach(h);
        }
        m_root = m_tree.InsertItem(L"Root", 2, 1);
        m_a = m_tree.InsertItem(L"A", 2, 1, m_root);
        m_b = m_tree.InsertItem(L"B", 0, 0, m_root);
        g_heard = &m_heard;
    }
    void TearDown() override {
        g_heard = nullptr;
        g_reopen = 0;
        m_tree.Detach();
        m_other.Detach();
        DestroyWindow(m_parent);
    }
    // The label editor is a child window of the tree; the result is null while no edit is open.
    HWND EditBox() const { return ::GetWindow(m_tree.GetSafeHwnd(), GW_CHILD); }

    HWND m_parent = nullptr;
    CTreeCtrl m_tree, m_other;
    HTREEITEM m_root{}, m_a{}, m_b{};
    std::vector<Heard> m_heard;
};

TEST_F(TreeView, HandlesOfDeletedItemsAndOfOtherTreesAreRefused) {
    HTREEITEM child = m_tree.InsertItem(L"A1", m_a);
    // A1 lies below A, so deleting A has to take the child and the selection along.
    ASSERT_TRUE(m_tree.SelectItem(child));
    ASSERT_TRUE(m_tree.DeleteItem(m_a));
    EXPECT_EQ(m_tree.GetSelectedItem(), nullptr);  // the selection went with the item
    for (HTREEITEM gone : {m_a, child}) {
        EXPECT_EQ(m_tree.GetItemText(gone), L"");
        EXPECT_FALSE(m_tree.SetItemData(gone, 5));
        EXPECT_FALSE(m_tree.DeleteItem(gone));
        EXPECT_FALSE(m_tree.SelectItem(gone));
        EXPECT_EQ(m_tree.GetParentItem(gone), nullptr);
        // A dead parent must make the insertion fail, not put the item at the top level.
        EXPECT_EQ(m_tree.InsertItem(L"x", gone), nullptr);
    }
    // Handles are not reused, and another tree does not know this one's.
    HTREEITEM fresh = m_tree.InsertItem(L"C", m_root);
    EXPECT_NE(fresh, m_a);
    EXPECT_FALSE(m_other.SetItemText(fresh, L"mine"));
    EXPECT_EQ(m_other.GetItemText(m_b), L"");
    EXPECT_EQ(m_tree.GetItemText(fresh), L"C");
    // A is gone and C was added at the end, so C follows B.
    EXPECT_EQ(m_tree.GetNextSiblingItem(m_b), fresh);
}

TEST_F(TreeView, AnEditEndsWithItsTextOrCancelledAndCanBeOpenedAgainFromItsEnd) {
    ASSERT_NE(m_tree.EditLabel(m_a), nullptr);
    ASSERT_EQ(m_heard.size(), 1u);  // editing selects the item
    EXPECT_EQ(m_heard[0].code, static_cast<UINT>(TVN_SELCHANGEDW));
    ::SetWindowTextW(EditBox(), L"A2");
    // Allows one reopening; the next end uses it up, and the later edits close normally.
    g_reopen = 1;
    EXPECT_TRUE(m_tree.EndEditLabelNow(FALSE));
    // The end handler opened a new edit: it is open, with the label, which stayed.
    ASSERT_NE(EditBox(), nullptr);
    // The handler heard A2 but answered FALSE, so the label is still A.
    EXPECT_EQ(m_tree.GetItemText(m_a), L"A");
    // The argument says whether to cancel: TRUE drops the text, FALSE offers it to the parent.
    EXPECT_TRUE(m_tree.EndEditLabelNow(TRUE));
    EXPECT_EQ(EditBox(), nullptr);
    EXPECT_FALSE(m_tree.EndEditLabelNow(FALSE));  // nothing is being edited
    m_tree.EditLabel(m_a);
    ::SetWindowTextW(EditBox(), L"A3");
    m_tree.EndEditLabelNow(FALSE);
    EXPECT_EQ(m_tree.GetItemText(m_a), L"A3");
    std::vector<std::wstring> texts;
    for (const Heard& h : m_heard)
        if (h.code == static_cast<UINT>(TVN_ENDLABELEDITW)) texts.push_back(h.text);
    // Three edits were closed and three ends heard; the call with no edit open added none.
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"A2", L"(cancelled)", L"A3"}));
    // Deleting the item closes its edit.
    m_tree.EditLabel(m_b);
    m_tree.DeleteItem(m_b);
    EXPECT_EQ(EditBox(), nullptr);
}

TEST_F(TreeView, HitTestsFindTheVisibleRows) {
    struct Case {
        int y;
        bool expanded;
        HTREEITEM want;
    };
    // The rows count as 16 pixels high, so y 8, 24, 40 and 56 are the middles of rows 0 to 3.
    // Collapsed, only Root shows and y 24 finds nothing; expanded, A and B fill rows 1 and 2, and
    // row 3 is empty.
    for (const Case& c : {Case{8, false, m_root}, Case{24, false, nullptr}, Case{24, true, m_a},
                          Case{40, true, m_b}, Case{56, true, nullptr}}) {
        // Each case sets the state it needs and does not rely on the one before.
        m_tree.Expand(m_root, c.expanded ? TVE_EXPAND : TVE_COLLAPSE);
        UINT flags = 0;
        EXPECT_EQ(m_tree.HitTest(CPoint(60, c.y), &flags), c.want) << c.y;
        EXPECT_EQ(flags, static_cast<UINT>(c.want ? TVHT_ONITEMLABEL : TVHT_NOWHERE)) << c.y;
    }
}

UINT g_take = 0;
// Reads a global, so each case can change the answer without installing another handler.
UINT TakeCommand(HMENU, HWND, int, int) { return g_take; }

TEST(PopupMenu, OnlyEnabledCommandsCanBeTaken) {
    KrSetPopupMenuHandler(&TakeCommand);
    HMENU menu = ::CreatePopupMenu();
    ::AppendMenuW(menu, MF_STRING, 10, L"Open");
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, MF_STRING, 11, L"Delete");
    ::EnableMenuItem(menu, 2, MF_BYPOSITION | MF_GRAYED);
    // Position 2 counts the separator, so Delete was greyed by position; here it is read back by
    // its command id.
    EXPECT_EQ(::GetMenuState(menu, 11, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
    HWND owner =
        CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    struct Case {
        UINT take;
        BOOL result;
    };
    // Command 10 alone comes back. 11 is greyed, 12 is not in the menu and 0 means no choice, so
    // these three give 0.
    for (const Case& c : {Case{10, 10}, Case{11, 0}, Case{12, 0}, Case{0, 0}}) {
        g_take = c.take;
        // With TPM_RETURNCMD the result is the chosen command id, not a success flag.
        EXPECT_EQ(::TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, owner, nullptr), c.result) << c.take;
    }
    // Removed so that the handler does not stay in force for later tests.
    KrSetPopupMenuHandler(nullptr);
    EXPECT_TRUE(::DestroyMenu(menu));
    EXPECT_FALSE(::IsMenu(menu));
    DestroyWindow(owner);
}

}  // namespace
