// The drop-down cell: its value is one of its options, or (when it is no drop-down list) also a
// text the user typed. Options are compared exactly, as the kit compares them.
#include <GridExtras.h>

IMPLEMENT_DYNCREATE(CBCGPGridComboItem, CBCGPGridItem)

CBCGPGridComboItem::CBCGPGridComboItem() = default;

CBCGPGridComboItem::CBCGPGridComboItem(const _variant_t& varValue, BOOL bDropDownList, DWORD_PTR dwData)
    : CBCGPGridItem(varValue, dwData), m_bDropDownList(bDropDownList) {}

BOOL CBCGPGridComboItem::OnSelectOption(int nIndex) {
    LPCTSTR option = GetOption(nIndex);
    if (!option) return FALSE;
    return ApplyUserValue(_variant_t(option));
}

BOOL CBCGPGridComboItem::OnEditText(LPCTSTR lpszText) {
    CString text(lpszText ? lpszText : L"");
    if (m_bDropDownList) {
        bool offered = false;
        for (const Option& option : m_options) offered = offered || option.text == text;
        if (!offered) return FALSE;
    }
    return ApplyUserValue(_variant_t(text.GetString()));
}
