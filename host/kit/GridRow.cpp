// A row of the grid: it owns its cells, one per column.
#include <memory>

#include <BCGPGridCtrl.h>

IMPLEMENT_DYNAMIC(CBCGPGridRow, CObject)

CBCGPGridRow::CBCGPGridRow(int nColumnsNum, DWORD_PTR dwData, int) : m_dwData(dwData) {
    for (int i = 0; i < nColumnsNum; ++i) {
        auto item = std::make_unique<CBCGPGridItem>();
        item->m_pRow = this;
        item->m_nColumn = i;
        m_items.push_back(item.get());
        item.release();
    }
}

CBCGPGridRow::~CBCGPGridRow() {
    for (CBCGPGridItem* item : m_items) delete item;
}

CBCGPGridItem* CBCGPGridRow::GetItem(int nColumn) const {
    if (nColumn < 0 || nColumn >= GetItemCount()) return nullptr;
    return m_items[static_cast<size_t>(nColumn)];
}

BOOL CBCGPGridRow::ReplaceItem(int nColumn, CBCGPGridItem* pItem, BOOL, BOOL) {
    if (!pItem) return FALSE;
    // A cell that is in a row already belongs to that row: taking it would delete it twice.
    if (pItem->m_pRow) return pItem->m_pRow == this && GetItem(nColumn) == pItem;
    if (nColumn < 0 || nColumn >= GetItemCount()) {
        delete pItem;  // the caller handed it over; nobody else would free it
        return FALSE;
    }
    CBCGPGridItem*& slot = m_items[static_cast<size_t>(nColumn)];
    CBCGPGridItem* old = slot;
    slot = pItem;
    pItem->m_pRow = this;
    pItem->m_nColumn = nColumn;
    delete old;
    return TRUE;
}
