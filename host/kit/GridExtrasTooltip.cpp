// The grid with tooltips for cells whose text does not fit their column.
#include <GridExtras.h>

IMPLEMENT_DYNAMIC(CBCGPGridCtrlExTooltip, CBCGPGridCtrl)

namespace {

// Nothing is drawn here, so a text's width is estimated: every character as wide as the average
// character of the dialog font (the window system's base unit, 6 pixels), plus the cell's margin
// on both sides.
constexpr int kAverageCharWidth = 6;
constexpr int kCellMargin = 3;

}  // namespace

CBCGPGridCtrlExTooltip::CBCGPGridCtrlExTooltip() = default;

CString CBCGPGridCtrlExTooltip::GetItemTooltip(int nRow, int nColumn) const {
    CBCGPGridRow* row = GetRow(nRow);
    CBCGPGridItem* item = row ? row->GetItem(nColumn) : nullptr;
    if (!item || nColumn >= GetColumnCount()) return CString();
    CString text = item->FormatItem();
    long long width = static_cast<long long>(text.GetLength()) * kAverageCharWidth + 2 * kCellMargin;
    return width > GetColumnWidth(nColumn) ? text : CString();
}
