// The platform's additions to the control kit's grid: a grid that shows a tooltip for cells whose
// text it cannot show whole, and a cell whose value is picked from a drop-down list of options.
#pragma once

#include "BCGPGridCtrl.h"

#ifndef GRIDEXTRAS_EXPORT
#define GRIDEXTRAS_EXPORT KR_EXPORT
#endif

// A cell with a drop-down list. bDropDownList TRUE: the user can only pick one of the options;
// FALSE: the user may also type a text of his own. dwData is the cell's data.
class GRIDEXTRAS_EXPORT CBCGPGridComboItem : public CBCGPGridItem {
    DECLARE_DYNCREATE(CBCGPGridComboItem)
public:
    CBCGPGridComboItem();
    CBCGPGridComboItem(const _variant_t& varValue, BOOL bDropDownList, DWORD_PTR dwData = 0);

    BOOL IsDropDownList() const { return m_bDropDownList; }
    BOOL OnSelectOption(int nIndex) override;
    BOOL OnEditText(LPCTSTR lpszText) override;

protected:
    BOOL m_bDropDownList = TRUE;
};

class GRIDEXTRAS_EXPORT CBCGPGridCtrlExTooltip : public CBCGPGridCtrl {
    DECLARE_DYNAMIC(CBCGPGridCtrlExTooltip)
public:
    CBCGPGridCtrlExTooltip();

    // The whole text of a cell that is wider than its column, else empty.
    CString GetItemTooltip(int nRow, int nColumn) const override;
};
