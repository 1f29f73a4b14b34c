// KrUiDialog's grid reading and actions: the user looks at the control kit's grids of a dialog,
// ticks check cells and picks options. An action goes through the cell's own entry points
// (OnClickValue, OnSelectOption), so the grid and its parent hear of it as of a real user's.
#include <cwchar>
#include <string>

#include <GridExtras.h>
#include <afxwin.h>

#include "host/mfc/WndInternal.h"
#include "host/headless/UiDriver.h"

namespace {

// Where the user clicks a cell: the grid lays its rows out one below the other under the header.
constexpr int kHeaderHeight = 20;
constexpr int kRowHeight = 18;

bool IsGridWindow(HWND hwnd) {
    wchar_t name[64] = {};
    ::GetClassNameW(hwnd, name, static_cast<int>(std::size(name)));
    return ::wcscasecmp(name, BCGPGRIDCTRL_CLASS) == 0;
}

bool IsDialogWindow(HWND hwnd) {
    wchar_t name[64] = {};
    ::GetClassNameW(hwnd, name, static_cast<int>(std::size(name)));
    return ::wcscmp(name, L"#32770") == 0;
}

// The visible grids in dialog order; the pages of a property sheet count with their grids.
void CollectGrids(HWND parent, std::vector<CBCGPGridCtrl*>& out) {
    for (HWND child = ::GetTopWindow(parent); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (!(::GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE)) continue;
        if (IsDialogWindow(child)) {
            CollectGrids(child, out);
        } else if (IsGridWindow(child)) {
            if (auto* grid = dynamic_cast<CBCGPGridCtrl*>(CWnd::FromHandlePermanent(child)))
                out.push_back(grid);
        }
    }
}

CBCGPGridItem* CellOf(const CBCGPGridCtrl* grid, int row, int column) {
    CBCGPGridRow* r = grid ? grid->GetRow(row) : nullptr;
    return r ? r->GetItem(column) : nullptr;
}

CPoint CellCenter(const CBCGPGridCtrl& grid, int row, int column) {
    int x = 0;
    for (int i = 0; i < column && i < grid.GetColumnCount(); ++i) x += grid.GetColumnWidth(i);
    x += grid.GetColumnWidth(column) / 2;
    int y = (grid.IsHeaderEnabled() ? kHeaderHeight : 0) + row * kRowHeight + kRowHeight / 2;
    return CPoint(x, y);
}

struct Pumped {
    Pumped() { KrMfcPumpMessages(); }
    ~Pumped() { KrMfcPumpMessages(); }
};

std::wstring Where(const wchar_t* action, int row, int column, size_t grid) {
    return std::wstring(action) + L"(" + std::to_wstring(row) + L", " + std::to_wstring(column) +
           (grid ? L", grid " + std::to_wstring(grid) : std::wstring()) + L")";
}

}  // namespace

CBCGPGridCtrl* KrUiDialog::Grid(size_t grid) const {
    if (!::IsWindow(m_hwnd)) return nullptr;
    std::vector<CBCGPGridCtrl*> grids;
    CollectGrids(m_hwnd, grids);
    return grid < grids.size() ? grids[grid] : nullptr;
}

int KrUiDialog::GridRowCount(size_t grid) const {
    CBCGPGridCtrl* g = Grid(grid);
    return g ? g->GetRowCount() : -1;
}

std::vector<std::wstring> KrUiDialog::GridColumns(size_t grid) const {
    std::vector<std::wstring> columns;
    if (CBCGPGridCtrl* g = Grid(grid)) {
        for (int i = 0; i < g->GetColumnCount(); ++i) columns.emplace_back(g->GetColumnName(i).GetString());
    }
    return columns;
}

std::wstring KrUiDialog::GridText(int row, int column, size_t grid) const {
    CBCGPGridItem* cell = CellOf(Grid(grid), row, column);
    return cell ? std::wstring(cell->FormatItem().GetString()) : std::wstring();
}

std::optional<bool> KrUiDialog::GridChecked(int row, int column, size_t grid) const {
    CBCGPGridItem* cell = CellOf(Grid(grid), row, column);
    if (!dynamic_cast<CBCGPGridCheckItem*>(cell)) return std::nullopt;
    const _variant_t& value = cell->GetValue();
    return value.vt == VT_BOOL && value.boolVal != VARIANT_FALSE;
}

std::vector<std::wstring> KrUiDialog::GridOptions(int row, int column, size_t grid) const {
    std::vector<std::wstring> options;
    if (CBCGPGridItem* cell = CellOf(Grid(grid), row, column)) {
        for (int i = 0; i < cell->GetOptionCount(); ++i) options.emplace_back(cell->GetOption(i));
    }
    return options;
}

bool KrUiDialog::GridCellEnabled(int row, int column, size_t grid) const {
    CBCGPGridItem* cell = CellOf(Grid(grid), row, column);
    return cell && cell->IsEnabled();
}

CBCGPGridItem* KrUiDialog::GridCellToUse(const std::wstring& what, int row, int column, size_t grid) {
    auto fail = [this](std::wstring error) -> CBCGPGridItem* {
        Fail(std::move(error));
        return nullptr;
    };
    m_error.clear();
    if (!IsOpen()) return fail(what + L": the dialog is closed");
    CBCGPGridCtrl* g = Grid(grid);
    if (!g) return fail(what + L": no such grid");
    HWND hGrid = g->GetSafeHwnd();
    if (!Usable(hGrid, what)) return nullptr;
    if (!g->GetRow(row)) return fail(what + L": no such row");
    if (!CellOf(g, row, column)) return fail(what + L": no such cell");
    // The click selects the row and focuses the grid; what the focus change does may change the
    // grid, so the cell is looked up again after it.
    g->SetCurSel(g->GetRow(row));
    ::SetFocus(hGrid);
    if (!::IsWindow(hGrid) || Grid(grid) != g) return fail(what + L": the grid is gone");
    CBCGPGridItem* cell = CellOf(g, row, column);
    if (!cell) return fail(what + L": no such cell");
    if (!cell->IsEnabled()) return fail(what + L": the cell is disabled");
    if (!cell->IsAllowEdit()) return fail(what + L": the cell is read-only");
    return cell;
}

bool KrUiDialog::GridCheck(int row, int column, bool checked, size_t grid) {
    Pumped pumped;
    std::wstring what = Where(L"GridCheck", row, column, grid) + (checked ? L" on" : L" off");
    CBCGPGridItem* cell = GridCellToUse(what, row, column, grid);
    if (!cell) return false;
    if (!dynamic_cast<CBCGPGridCheckItem*>(cell)) return Fail(what + L": not a check cell");
    if (GridChecked(row, column, grid) == checked) return true;
    CPoint at = CellCenter(*Grid(grid), row, column);
    // The cell (and its grid) may be gone once the parent heard of the change: not touched again.
    if (!cell->OnClickValue(WM_LBUTTONDOWN, at)) return Fail(what + L": the cell did not take the click");
    KrMfcPumpMessages();
    auto now = GridChecked(row, column, grid);
    if (now && *now != checked) return Fail(what + L": the cell did not take the state");
    return true;
}

bool KrUiDialog::GridChoose(int row, int column, std::wstring_view option, size_t grid) {
    Pumped pumped;
    std::wstring what = Where(L"GridChoose", row, column, grid) + L" \"" + std::wstring(option) + L"\"";
    CBCGPGridItem* cell = GridCellToUse(what, row, column, grid);
    if (!cell) return false;
    if (cell->GetOptionCount() == 0) return Fail(what + L": the cell offers no options");
    int index = -1;
    std::wstring wanted(option);
    for (int i = 0; i < cell->GetOptionCount() && index < 0; ++i) {
        if (wanted == cell->GetOption(i)) index = i;
    }
    for (int i = 0; i < cell->GetOptionCount() && index < 0; ++i) {
        if (::wcscasecmp(wanted.c_str(), cell->GetOption(i)) == 0) index = i;
    }
    if (index < 0) return Fail(what + L": the cell offers no such option");
    if (!cell->OnSelectOption(index)) return Fail(what + L": the cell refused the option");
    return true;
}
