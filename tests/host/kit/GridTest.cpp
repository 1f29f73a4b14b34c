// The control kit's grid: a dialog fills one in OnInitDialog with check, plain and drop-down cells,
// the user (the UI driver) reads, ticks and chooses, and the dialog's OK reads the values back.
// Also what the grid owns and deletes, what cells refuse, and the tooltip of cut texts.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <BCGCBProInc.h>
#include <GridExtras.h>

#include "GridTestIds.h"
#include "host/headless/UiDriver.h"
#include "host/win/resources/ResourceTable.h"

namespace {

// Exercises the grid inside a modal dialog and on its own. In the dialog tests the fixture's
// records become rows, a scripted user acts while DoModal runs, accepted changes are heard by the
// grid's override and by the parent's message handler, and OK copies cell values into the records.
// Rows keep raw pointers to those records, so the vector must not be resized while a dialog still
// uses them. The ownership, cell and tooltip tests call the classes directly, without a dialog.
struct Part {
    bool use = false;
    std::wstring name;
    std::wstring kind;
    bool locked = false;  // its check cell is disabled
};

// One change message as the parent got it. The defaulted comparison lets a test compare whole
// vectors, so the number and order of messages are checked too.
struct Heard {
    UINT id;
    int row;
    int column;
    bool operator==(const Heard&) const = default;
};

// Its override does not call the base: the parent must hear of changes all the same.
class CPartGrid : public CBCGPGridCtrlExTooltip {
public:
    // Positions in call order. Cell pointers would dangle once the parent rebuilds the grid.
    std::vector<std::pair<int, int>> m_changed;

protected:
    void OnItemChanged(CBCGPGridItem*, int nRow, int nColumn) override {
        m_changed.emplace_back(nRow, nColumn);
    }
};

class CPartsDlg : public CBCGPDialog {
public:
    explicit CPartsDlg(std::vector<Part>& parts) : CBCGPDialog(IDD_GRID_TEST), m_parts(parts) {}

    // The caller's own records, not a copy: Fill hands their addresses to the rows and Store
    // writes through them.
    std::vector<Part>& m_parts;
    CPartGrid m_grid;
    std::vector<Heard> m_heard;
    bool m_rebuildOnChange = false;  // the parent stores the change and fills the grid anew

protected:
    // The placeholder's rectangle comes in screen coordinates and is converted because a child
    // window is placed relative to its parent's client area.
    BOOL OnInitDialog() override {
        CBCGPDialog::OnInitDialog();
        CRect rect;
        GetDlgItem(IDC_GRID_PLACE)->GetWindowRect(&rect);
        ScreenToClient(&rect);
        // The id given here comes back as the wParam of the change message, which is why the tests
        // expect (UINT)-1.
        m_grid.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect, this, (UINT)-1);
        m_grid.EnableHeader(TRUE, 0);
        int column = 0;
        for (auto [title, width] : {std::pair{L"Use", 40}, {L"Name", 60}, {L"Kind", 80}})
            m_grid.InsertColumn(column++, title, width, -1, TRUE);
        // Fill sizes its rows by the column count, so the columns must be in place first.
        Fill();
        return TRUE;
    }

    // Appends one row per record and does not clear the grid, so a caller that refills must empty
    // it first. Cells are set up before AddRow, and none of these settings reach the parent as a
    // change.
    void Fill() {
        // The loop variable has to be a reference: its address is stored in the row below, and a
        // copy's address would be dead after the iteration.
        for (Part& part : m_parts) {
            CBCGPGridRow* row = m_grid.CreateRow(m_grid.GetColumnCount());
            row->ReplaceItem(0, new CBCGPGridCheckItem(part.use, 0), TRUE, FALSE);
            // Comes after ReplaceItem, since disabling acts on the cell now in the row; done
            // earlier it would be lost with the replaced cell.
            if (part.locked) row->GetItem(0)->Enable(FALSE);
            row->GetItem(1)->SetValue(_variant_t(part.name.c_str()), TRUE);
            // The 1 makes this a drop-down list, which accepts only texts that were offered to it.
            row->ReplaceItem(2, new CBCGPGridComboItem(_variant_t(L""), 1, 0), TRUE, FALSE);
            // AddOption's TRUE asks for unique texts, so the second Part is refused and the
            // indexes are Part 0, Assembly 1, Document 2.
            for (const wchar_t* kind : {L"Part", L"Assembly", L"Part", L"Document"})
                row->GetItem(2)->AddOption(kind, TRUE, 0);
            row->GetItem(2)->SetValue(_variant_t(part.kind.c_str()), TRUE);
            // Ties the row to its record, so Store needs no row number to find it.
            row->SetData(reinterpret_cast<DWORD_PTR>(&part));
            m_grid.AddRow(row, TRUE);
        }
    }

    // Writes back only the check and drop-down columns; the name is left alone. The row's data
    // must still point to a living Part.
    static void Store(CBCGPGridRow* row) {
        auto* part = reinterpret_cast<Part*>(row->GetData());
        part->use = static_cast<bool>(row->GetItem(0)->GetValue());
        // The temporary _bstr_t lives until the end of the statement, long enough for the wstring
        // to copy its text.
        part->kind = static_cast<const wchar_t*>(_bstr_t(row->GetItem(2)->GetValue()));
    }

    afx_msg LRESULT OnGridItemChanged(WPARAM wParam, LPARAM lParam) {
        auto* item = reinterpret_cast<CBCGPGridItem*>(lParam);
        // Row and column are read now, because the rebuild below deletes the item and its row.
        m_heard.push_back({static_cast<UINT>(wParam), item->GetParentRow()->GetRowId(), item->GetColumnId()});
        if (m_rebuildOnChange) {
            // Must precede RemoveAll: the new value exists only in the cell until it is stored,
            // and Fill reads the records. Swapped, the change would be lost with the row.
            Store(item->GetParentRow());
            m_grid.RemoveAll();  // deletes the cell that told us
            Fill();
        }
        return 0;
    }

    // Stores every row, disabled cells included, before the base class ends the dialog. Cancel
    // does not come through here, so the records then keep what they had.
    void OnOK() override {
        for (int i = 0; i < m_grid.GetRowCount(); ++i) Store(m_grid.GetRow(i));
        CBCGPDialog::OnOK();
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPartsDlg, CBCGPDialog)
ON_MESSAGE(BCGM_GRID_ITEM_CHANGED, &CPartsDlg::OnGridItemChanged)
END_MESSAGE_MAP()

std::string Narrow(const std::vector<std::wstring>& problems) {
    // Cuts each wide character down to one char. ASCII text survives this, which is enough for a
    // failure message.
    std::string out;
    for (const auto& p : problems) out += std::string(p.begin(), p.end()) + "\n";
    return out;
}

class GridDialog : public ::testing::Test {
protected:
    // DoModal finds the dialog template through MFC's current resource handle. That handle is
    // shared with other tests, so the old one is kept here and put back in TearDown.
    void SetUp() override {
        m_saved = AfxGetResourceHandle();
        AfxSetResourceHandle(KrMainProgramInstance());
    }
    void TearDown() override { AfxSetResourceHandle(m_saved); }

    // Row 2 is both ticked and locked, so a tick that wrongly got through the disabled cell would
    // show as a change to false.
    std::vector<Part> m_parts{{true, L"Bolt", L"Part", false},
                              {false, L"Frame", L"Assembly", false},
                              {true, L"Manual", L"Document", true}};
    HINSTANCE m_saved{};
};

TEST_F(GridDialog, TheUserSeesTicksAndChoosesAndOkReadsTheValuesBack) {
    // The script is written in full before the dialog exists; its steps run later, inside DoModal.
    KrScriptedDriver user;
    std::vector<std::wstring> seen;
    user.ExpectDialog(IDD_GRID_TEST)
        .Do(L"look",
            [&](KrUiDialog& d) {
                EXPECT_EQ(d.GridRowCount(), 3);
                // Asks for a second grid (index 1) in a dialog that has one, which gives -1 rather
                // than 0 rows.
                EXPECT_EQ(d.GridRowCount(1), -1);
                EXPECT_EQ(d.GridColumns(), (std::vector<std::wstring>{L"Use", L"Name", L"Kind"}));
                EXPECT_EQ(d.GridText(1, 1), L"Frame");
                EXPECT_EQ(d.GridText(1, 2), L"Assembly");
                // A check cell has no text of its own; its state is read with GridChecked.
                EXPECT_EQ(d.GridText(0, 0), L"");
                EXPECT_EQ(d.GridChecked(0, 0), std::optional<bool>(true));
                EXPECT_EQ(d.GridChecked(1, 0), std::optional<bool>(false));
                // No value at all, as opposed to false, both for a cell that is not a check cell
                // and for a row that does not exist.
                EXPECT_EQ(d.GridChecked(0, 1), std::nullopt);
                EXPECT_EQ(d.GridChecked(7, 0), std::nullopt);
                // The duplicate the dialog offered is listed once.
                EXPECT_EQ(d.GridOptions(0, 2),
                          (std::vector<std::wstring>{L"Part", L"Assembly", L"Document"}));
                EXPECT_TRUE(d.GridCellEnabled(1, 0));
                EXPECT_FALSE(d.GridCellEnabled(2, 0));
                return true;
            })
        .GridCheck(0, 0, false)
        .GridCheck(1, 0)
        .GridCheck(1, 0)  // shows the state already: no click
        .GridChoose(1, 2, L"Document")
        .GridChoose(0, 2, L"assembly")
        .Do(L"look again",
            [&](KrUiDialog& d) {
                EXPECT_EQ(d.GridChecked(0, 0), std::optional<bool>(false));
                EXPECT_EQ(d.GridText(1, 2), L"Document");
                return true;
            })
        .PressOK();
    KrUiDriverScope scope(user);
    CPartsDlg dlg(m_parts);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(user.Problems().empty()) << Narrow(user.Problems());

    // Row 0 went from ticked to unticked. Its kind was asked for as "assembly" but is stored as
    // "Assembly", the spelling of the offered option.
    EXPECT_FALSE(m_parts[0].use);
    EXPECT_EQ(m_parts[0].kind, L"Assembly");
    EXPECT_TRUE(m_parts[1].use);
    EXPECT_EQ(m_parts[1].kind, L"Document");
    // The locked row makes the same round trip through cells and back, and comes out unchanged.
    EXPECT_TRUE(m_parts[2].use);
    EXPECT_EQ(m_parts[2].kind, L"Document");
    // Each change once, to the grid and to its parent (with the grid's id).
    EXPECT_EQ(dlg.m_heard,
              (std::vector<Heard>{{(UINT)-1, 0, 0}, {(UINT)-1, 1, 0}, {(UINT)-1, 1, 2}, {(UINT)-1, 0, 2}}));
    // Five check and choose steps give four entries, as the repeated tick of row 1 changes
    // nothing. The grid object can still be asked here because it outlives its window.
    EXPECT_EQ(dlg.m_grid.m_changed, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {1, 2}, {0, 2}}));
}

TEST_F(GridDialog, WhatTheUserCannotDoFailsAndChangesNothing) {
    struct Case {
        const wchar_t* what;
        std::function<bool(KrUiDialog&)> act;
        const wchar_t* error;
    };
    // The dialog has three rows and three columns, so index 3 is the first one past the end in
    // either direction.
    const std::vector<Case> cases = {
        {L"disabled check cell", [](KrUiDialog& d) { return d.GridCheck(2, 0, false); }, L"disabled"},
        {L"plain cell ticked", [](KrUiDialog& d) { return d.GridCheck(0, 1); }, L"not a check cell"},
        {L"row past the end", [](KrUiDialog& d) { return d.GridCheck(3, 0); }, L"no such row"},
        {L"column past the end", [](KrUiDialog& d) { return d.GridChoose(0, 3, L"Part"); }, L"no such cell"},
        {L"second grid", [](KrUiDialog& d) { return d.GridCheck(0, 0, false, 1); }, L"no such grid"},
        {L"option not offered", [](KrUiDialog& d) { return d.GridChoose(0, 2, L"Drawing"); },
         L"no such option"},
        {L"check cell chosen", [](KrUiDialog& d) { return d.GridChoose(0, 0, L"Part"); }, L"no options"},
    };
    KrScriptedDriver user;
    auto& script = user.ExpectDialog(IDD_GRID_TEST);
    for (const Case& c : cases) {
        // The step holds a reference to the case and runs only in DoModal, after this loop is
        // over. That works because the cases vector lives until the end of the test.
        script.Do(c.what, [&c](KrUiDialog& d) {
            EXPECT_FALSE(c.act(d)) << std::wstring(c.what);
            // Looks for the phrase anywhere in the error, so the driver may word the rest freely.
            EXPECT_NE(d.LastError().find(c.error), std::wstring::npos) << std::wstring(d.LastError());
            return true;
        });
    }
    script.PressOK();
    KrUiDriverScope scope(user);
    CPartsDlg dlg(m_parts);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(user.Problems().empty()) << Narrow(user.Problems());
    // All refused attempts ran in the same dialog, so one change slipping through from any of them
    // would show here or in the records below.
    EXPECT_TRUE(dlg.m_heard.empty());
    EXPECT_TRUE(m_parts[0].use);
    EXPECT_EQ(m_parts[0].kind, L"Part");
    EXPECT_TRUE(m_parts[2].use);
}

// The parent deletes the cell that tells it of the change: neither the cell nor the user touch
// it afterwards (AddressSanitizer watches), and the new rows show the stored change.
TEST_F(GridDialog, AParentThatRebuildsTheGridOnAChange) {
    KrScriptedDriver user;
    user.ExpectDialog(IDD_GRID_TEST)
        .GridCheck(1, 0)
        .GridChoose(0, 2, L"Document")
        .Do(L"look",
            [](KrUiDialog& d) {
                EXPECT_EQ(d.GridRowCount(), 3);
                EXPECT_EQ(d.GridChecked(1, 0), std::optional<bool>(true));
                EXPECT_EQ(d.GridText(0, 2), L"Document");
                return true;
            })
        .PressCancel();
    KrUiDriverScope scope(user);
    CPartsDlg dlg(m_parts);
    // Has to be set before DoModal, as the changes happen while that call runs.
    dlg.m_rebuildOnChange = true;
    // Cancel skips OnOK, so the changed records below can only come from Store in the message
    // handler.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.Problems().empty()) << Narrow(user.Problems());
    // Two user changes give two messages. The two rebuilds set up six new rows in between without
    // sending any; if they did, the handler would call itself again.
    EXPECT_EQ(dlg.m_heard.size(), 2u);
    EXPECT_TRUE(m_parts[1].use);
    EXPECT_EQ(m_parts[0].kind, L"Document");
}

// A cell that counts its instances, to see which the grid deletes.
class CCountedItem : public CBCGPGridItem {
public:
    // Shared by all instances and by both ownership tests, so each test sets it to zero before it
    // makes a cell.
    static inline int s_alive = 0;
    CCountedItem() { ++s_alive; }
    ~CCountedItem() override { --s_alive; }
};

TEST(GridOwnership, ReplacedCellsAndRowsAreDeletedOnce) {
    CCountedItem::s_alive = 0;
    {
        CBCGPGridCtrl grid;
        grid.InsertColumn(0, L"A", 50);
        grid.InsertColumn(1, L"B", 50);
        CBCGPGridRow* row = grid.CreateRow(grid.GetColumnCount());
        EXPECT_TRUE(row->ReplaceItem(0, new CCountedItem, TRUE, FALSE));
        // The count goes from 1 to 2 when the new cell is made and back to 1 when the row deletes
        // the one it replaces.
        EXPECT_TRUE(row->ReplaceItem(0, new CCountedItem, TRUE, FALSE));
        EXPECT_EQ(CCountedItem::s_alive, 1);
        EXPECT_FALSE(row->ReplaceItem(2, new CCountedItem, TRUE, FALSE));  // no such column: freed
        EXPECT_EQ(CCountedItem::s_alive, 1);
        // A cell of a row stays that row's.
        CBCGPGridItem* taken = row->GetItem(0);
        CBCGPGridRow* other = grid.CreateRow(2);
        // Were this accepted, two rows would each delete the same cell.
        EXPECT_FALSE(other->ReplaceItem(1, taken, TRUE, FALSE));
        EXPECT_EQ(row->GetItem(0), taken);
        EXPECT_EQ(grid.AddRow(row, TRUE), 0);
        // AddRow returns the row's index, or -1 for a row the grid already holds; a second entry
        // would mean a second deletion.
        EXPECT_EQ(grid.AddRow(row, TRUE), -1);
        EXPECT_EQ(grid.AddRow(other, TRUE), 1);
        EXPECT_EQ(grid.GetRow(1), other);
        // Deletes the row together with its cell, so row and taken must not be used from here on.
        EXPECT_TRUE(grid.RemoveRow(0));
        EXPECT_EQ(CCountedItem::s_alive, 0);
        EXPECT_EQ(grid.GetRow(0), other);
        // A row's id follows its position: the row that was 1 moves up to 0.
        EXPECT_EQ(other->GetRowId(), 0);
        // Leaves one counted cell alive, for the grid's destructor to delete at the end of the
        // block.
        other->ReplaceItem(1, new CCountedItem, TRUE, FALSE);
    }
    EXPECT_EQ(CCountedItem::s_alive, 0);
}

TEST(GridOwnership, RowsOutliveTheWindowUntilTheGridGoes) {
    CCountedItem::s_alive = 0;
    HWND parent = ::CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 200, 200, NULL, NULL, NULL, NULL);
    ASSERT_NE(parent, nullptr);
    {
        CBCGPGridCtrl grid;
        ASSERT_TRUE(grid.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), CWnd::FromHandle(parent), 5));
        grid.InsertColumn(0, L"A", 50);
        CBCGPGridRow* row = grid.CreateRow(1);
        row->ReplaceItem(0, new CCountedItem, TRUE, FALSE);
        grid.AddRow(row, TRUE);
        // Kept aside because the grid forgets its handle when the window is destroyed with its
        // parent.
        HWND hGrid = grid.GetSafeHwnd();
        ::DestroyWindow(parent);
        EXPECT_FALSE(::IsWindow(hGrid));
        EXPECT_EQ(grid.GetSafeHwnd(), static_cast<HWND>(NULL));
        // Rows belong to the C++ object, not to the window, so they are still there until the
        // block ends.
        EXPECT_EQ(grid.GetRowCount(), 1);
        EXPECT_EQ(CCountedItem::s_alive, 1);
    }
    EXPECT_EQ(CCountedItem::s_alive, 0);
}

TEST(GridCells, OptionsAreUniqueByExactText) {
    CBCGPGridComboItem cell(_variant_t(L""), TRUE, 0);
    EXPECT_TRUE(cell.AddOption(L"Part", TRUE, 1));
    EXPECT_FALSE(cell.AddOption(L"Part", TRUE, 2));
    EXPECT_TRUE(cell.AddOption(L"part", TRUE, 3));
    EXPECT_TRUE(cell.AddOption(L"Part", FALSE, 4));
    EXPECT_FALSE(cell.AddOption(nullptr, TRUE, 5));
    ASSERT_EQ(cell.GetOptionCount(), 3);
    // The options are now Part (1), part (3) and Part (4). Case makes the second one different,
    // and FALSE let the third in without the check for duplicates.
    EXPECT_EQ(cell.GetOptionData(1), 3u);
    EXPECT_EQ(cell.GetOptionData(2), 4u);
    EXPECT_EQ(cell.GetOption(3), nullptr);
}

// What each kind of cell does with what the user gives it, and the value it keeps.
TEST(GridCells, EntryPointsTakeOrRefuse) {
    auto text = [](CBCGPGridItem& cell) { return std::wstring(cell.FormatItem().GetString()); };
    auto withOptions = [](CBCGPGridItem* cell) {
        cell->AddOption(L"Red");
        cell->AddOption(L"Blue");
        return cell;
    };
    {
        CBCGPGridComboItem list(_variant_t(L"Red"), TRUE);
        withOptions(&list);
        EXPECT_FALSE(list.OnEditText(L"Green"));  // a drop-down list takes only its options
        // Matching is exact here, unlike the driver's GridChoose, which found "Assembly" for
        // "assembly".
        EXPECT_FALSE(list.OnEditText(L"blue"));
        EXPECT_TRUE(list.OnEditText(L"Blue"));
        EXPECT_EQ(text(list), L"Blue");
        // Red is 0 and Blue is 1, so 2 is just past the end.
        EXPECT_FALSE(list.OnSelectOption(2));
        EXPECT_TRUE(list.OnSelectOption(0));
        // The cell keeps the chosen option's text as its value, not its index.
        EXPECT_EQ(list.GetValue().vt, VT_BSTR);
        EXPECT_EQ(text(list), L"Red");
        list.Enable(FALSE);
        EXPECT_FALSE(list.OnSelectOption(1));
        EXPECT_EQ(text(list), L"Red");
    }
    {
        // FALSE makes the list a mere suggestion: a typed text need not be among the options.
        CBCGPGridComboItem combo(_variant_t(L"Red"), FALSE);
        withOptions(&combo);
        EXPECT_TRUE(combo.OnEditText(L"Green"));
        EXPECT_EQ(text(combo), L"Green");
        combo.AllowEdit(FALSE);
        // With editing off, even a text that is one of the options is refused.
        EXPECT_FALSE(combo.OnEditText(L"Red"));
    }
    {
        CBCGPGridCheckItem check(false);
        // A click flips the state, here from false to true.
        EXPECT_TRUE(check.OnClickValue(WM_LBUTTONDOWN, CPoint(5, 5)));
        EXPECT_EQ(check.GetValue().vt, VT_BOOL);
        EXPECT_TRUE(static_cast<bool>(check.GetValue()));
        EXPECT_FALSE(check.OnEditText(L"false"));
        check.SetValue(_variant_t(0));  // stays a VT_BOOL
        EXPECT_EQ(check.GetValue().vt, VT_BOOL);
        EXPECT_FALSE(static_cast<bool>(check.GetValue()));
        check.Enable(FALSE);
        EXPECT_FALSE(check.OnClickValue(WM_LBUTTONDOWN, CPoint(5, 5)));
        EXPECT_FALSE(static_cast<bool>(check.GetValue()));
    }
    {
        CBCGPGridItem number(_variant_t(12));
        EXPECT_FALSE(number.OnEditText(L"twelve"));  // a number cell keeps a number
        EXPECT_TRUE(number.OnEditText(L"13"));
        // The typed text was converted to a number; the cell did not turn into a string cell.
        EXPECT_EQ(number.GetValue().vt, VT_I4);
        EXPECT_EQ(text(number), L"13");
    }
}

TEST(GridTooltip, TheWholeTextOfACellWiderThanItsColumn) {
    CBCGPGridCtrlExTooltip grid;
    grid.InsertColumn(0, L"Name", 60);
    grid.InsertColumn(1, L"Use", 20);
    struct Case {
        const wchar_t* text;
        bool tip;
    };
    // Six pixels a character and three on each side: nine characters fit 60 pixels, ten do not.
    const std::vector<Case> cases = {{L"", false}, {L"123456789", false}, {L"1234567890", true}};
    for (const Case& c : cases) {
        CBCGPGridRow* row = grid.CreateRow(2);
        row->GetItem(0)->SetValue(_variant_t(c.text));
        row->ReplaceItem(1, new CBCGPGridCheckItem(true), TRUE, FALSE);
        grid.AddRow(row);
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        int r = static_cast<int>(i);
        // Ten characters need 10 * 6 + 2 * 3 = 66 pixels and give the whole text; nine need
        // exactly 60 and give none.
        EXPECT_EQ(std::wstring(grid.GetItemTooltip(r, 0).GetString()), cases[i].tip ? cases[i].text : L"")
            << std::wstring(cases[i].text);
        EXPECT_EQ(std::wstring(grid.GetItemTooltip(r, 1).GetString()), L"");  // a check box has no text
    }
    EXPECT_EQ(std::wstring(grid.GetItemTooltip(9, 0).GetString()), L"");
    // The plain grid shows no tooltips.
    CBCGPGridCtrl plain;
    // By the measure above the eleven characters would need 72 pixels, far more than 10, so the
    // empty result is due to the grid's class.
    plain.InsertColumn(0, L"Name", 10);
    CBCGPGridRow* row = plain.CreateRow(1);
    row->GetItem(0)->SetValue(_variant_t(L"a long text"));
    plain.AddRow(row);
    EXPECT_EQ(std::wstring(plain.GetItemTooltip(0, 0).GetString()), L"");
}

}  // namespace
