// The grid: a child window of the class "BCGPGridCtrl" whose columns, rows and cells live in the
// C++ objects, as in the kit. The window itself only takes part in the window tree (parent, id,
// visibility, enabling, focus); the user reaches the cells through their entry points.
#include <memory>

#include <BCGPGridCtrl.h>

IMPLEMENT_DYNAMIC(CBCGPGridCtrl, CWnd)

namespace {

void RegisterGridClass() {
    WNDCLASSW existing{};
    if (::GetClassInfoW(NULL, BCGPGRIDCTRL_CLASS, &existing)) return;
    WNDCLASSW wc{};
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.lpszClassName = BCGPGRIDCTRL_CLASS;
    ::RegisterClassW(&wc);
}

}  // namespace

CBCGPGridCtrl::CBCGPGridCtrl() = default;

CBCGPGridCtrl::~CBCGPGridCtrl() {
    // The window goes first, so that nothing it sends meets rows that are gone.
    if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
    RemoveAll();
}

BOOL CBCGPGridCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    RegisterGridClass();
    return CWnd::Create(BCGPGRIDCTRL_CLASS, NULL, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

void CBCGPGridCtrl::EnableHeader(BOOL bEnable, DWORD dwFlags) {
    m_bHeader = bEnable;
    m_dwHeaderFlags = dwFlags;
}

int CBCGPGridCtrl::InsertColumn(int nPos, LPCTSTR lpszColumn, int nWidth, int iImage,
                                BOOL bHideNameWithImage) {
    if (nPos < 0 || nPos > GetColumnCount()) nPos = GetColumnCount();
    m_columns.insert(m_columns.begin() + nPos,
                     Column{CString(lpszColumn ? lpszColumn : L""), nWidth, iImage, bHideNameWithImage});
    // Rows that are there already get a plain cell in the new column.
    for (CBCGPGridRow* row : m_rows) {
        if (nPos > row->GetItemCount()) continue;
        auto item = std::make_unique<CBCGPGridItem>();
        item->m_pRow = row;
        row->m_items.insert(row->m_items.begin() + nPos, item.release());
        for (int i = nPos; i < row->GetItemCount(); ++i) row->m_items[static_cast<size_t>(i)]->m_nColumn = i;
    }
    return nPos;
}

CString CBCGPGridCtrl::GetColumnName(int nColumn) const {
    if (nColumn < 0 || nColumn >= GetColumnCount()) return CString();
    return m_columns[static_cast<size_t>(nColumn)].name;
}

int CBCGPGridCtrl::GetColumnWidth(int nColumn) const {
    if (nColumn < 0 || nColumn >= GetColumnCount()) return 0;
    return m_columns[static_cast<size_t>(nColumn)].width;
}

BOOL CBCGPGridCtrl::DeleteAllColumns() {
    m_columns.clear();
    return TRUE;
}

CBCGPGridRow* CBCGPGridCtrl::CreateRow(int nColumns) {
    auto* row = new CBCGPGridRow(nColumns < 0 ? 0 : nColumns);
    row->m_pWndList = this;
    return row;
}

int CBCGPGridCtrl::AddRow(CBCGPGridRow* pRow, BOOL) {
    if (!pRow || (pRow->m_pWndList && pRow->m_pWndList != this)) return -1;
    for (CBCGPGridRow* row : m_rows) {
        if (row == pRow) return -1;
    }
    while (pRow->GetItemCount() < GetColumnCount()) {
        auto item = std::make_unique<CBCGPGridItem>();
        item->m_pRow = pRow;
        item->m_nColumn = pRow->GetItemCount();
        pRow->m_items.push_back(item.get());
        item.release();
    }
    m_rows.push_back(pRow);
    pRow->m_pWndList = this;
    pRow->m_nIdRow = static_cast<int>(m_rows.size()) - 1;
    return pRow->m_nIdRow;
}

int CBCGPGridCtrl::GetRowCount(BOOL) const { return static_cast<int>(m_rows.size()); }

CBCGPGridRow* CBCGPGridCtrl::GetRow(int nPos) const {
    if (nPos < 0 || nPos >= GetRowCount()) return nullptr;
    return m_rows[static_cast<size_t>(nPos)];
}

BOOL CBCGPGridCtrl::RemoveRow(int nPos, BOOL) {
    CBCGPGridRow* row = GetRow(nPos);
    if (!row) return FALSE;
    m_rows.erase(m_rows.begin() + nPos);
    for (int i = nPos; i < GetRowCount(); ++i) m_rows[static_cast<size_t>(i)]->m_nIdRow = i;
    if (m_pSelRow == row) m_pSelRow = nullptr;
    delete row;
    return TRUE;
}

void CBCGPGridCtrl::RemoveAll() {
    std::vector<CBCGPGridRow*> rows;
    rows.swap(m_rows);
    m_pSelRow = nullptr;
    for (CBCGPGridRow* row : rows) delete row;
}

CString CBCGPGridCtrl::GetItemTooltip(int, int) const { return CString(); }

void CBCGPGridCtrl::OnItemChanged(CBCGPGridItem*, int, int) {}

void CBCGPGridItem::NotifyChanged() {
    CBCGPGridCtrl* grid = GetOwnerList();
    if (!grid || !m_pRow) return;
    HWND hGrid = grid->GetSafeHwnd();
    grid->OnItemChanged(this, m_pRow->GetRowId(), m_nColumn);
    // The grid may be gone by now (its window is what tells): it is looked at only through it.
    if (!hGrid || !::IsWindow(hGrid)) return;
    HWND parent = ::GetParent(hGrid);
    if (!parent) return;
    ::SendMessageW(parent, BCGM_GRID_ITEM_CHANGED,
                   static_cast<WPARAM>(static_cast<UINT>(::GetDlgCtrlID(hGrid))),
                   reinterpret_cast<LPARAM>(this));
}
