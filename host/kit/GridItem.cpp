// The grid's cells: a plain cell (a value, optionally a list of options to pick from) and the check
// cell. The user reaches a cell through its entry points (OnClickValue, OnSelectOption, OnEditText);
// a disabled or read-only cell ignores them.
#include <BCGPGridCtrl.h>

IMPLEMENT_DYNCREATE(CBCGPGridItem, CObject)
IMPLEMENT_DYNCREATE(CBCGPGridCheckItem, CBCGPGridItem)

namespace {

bool IsUntyped(VARTYPE vt) { return vt == VT_EMPTY || vt == VT_NULL || vt == VT_BSTR; }

}  // namespace

CBCGPGridItem::CBCGPGridItem() = default;

CBCGPGridItem::CBCGPGridItem(const _variant_t& varValue, DWORD_PTR dwData)
    : m_varValue(varValue), m_dwData(dwData) {}

CBCGPGridItem::~CBCGPGridItem() = default;

void CBCGPGridItem::SetValue(const _variant_t& varValue, BOOL) { m_varValue = varValue; }

CString CBCGPGridItem::FormatItem() {
    switch (m_varValue.vt) {
        case VT_EMPTY:
        case VT_NULL:
            return CString();
        case VT_BSTR:
            return CString(m_varValue.bstrVal ? m_varValue.bstrVal : L"");
        default:
            try {
                _bstr_t text(m_varValue);
                return CString(static_cast<const wchar_t*>(text) ? static_cast<const wchar_t*>(text) : L"");
            } catch (const _com_error&) {
                return CString();  // a value without a text form (an object) shows nothing
            }
    }
}

BOOL CBCGPGridItem::AddOption(LPCTSTR lpszOption, BOOL bInsertUnique, DWORD_PTR dwData) {
    if (!lpszOption) return FALSE;
    if (bInsertUnique) {
        for (const Option& option : m_options) {
            if (option.text == lpszOption) return FALSE;
        }
    }
    m_options.push_back(Option{CString(lpszOption), dwData});
    return TRUE;
}

void CBCGPGridItem::RemoveAllOptions() { m_options.clear(); }

LPCTSTR CBCGPGridItem::GetOption(int nIndex) const {
    if (nIndex < 0 || nIndex >= GetOptionCount()) return nullptr;
    return m_options[static_cast<size_t>(nIndex)].text.GetString();
}

DWORD_PTR CBCGPGridItem::GetOptionData(int nIndex) const {
    if (nIndex < 0 || nIndex >= GetOptionCount()) return 0;
    return m_options[static_cast<size_t>(nIndex)].data;
}

CBCGPGridCtrl* CBCGPGridItem::GetOwnerList() const { return m_pRow ? m_pRow->GetOwnerList() : nullptr; }

BOOL CBCGPGridItem::ApplyUserValue(const _variant_t& varValue) {
    if (!m_bEnabled || !m_bAllowEdit) return FALSE;
    _variant_t value(varValue);
    // A typed cell (a number, a date...) keeps its type: what cannot become one is refused.
    if (!IsUntyped(m_varValue.vt) && value.vt != m_varValue.vt) {
        try {
            value.ChangeType(m_varValue.vt);
        } catch (const _com_error&) {
            return FALSE;
        }
    }
    if (value == m_varValue) return TRUE;
    SetValue(value, TRUE);
    NotifyChanged();  // last: the parent may delete this cell meanwhile
    return TRUE;
}

BOOL CBCGPGridItem::OnClickValue(UINT, CPoint) { return FALSE; }

BOOL CBCGPGridItem::OnSelectOption(int nIndex) {
    LPCTSTR option = GetOption(nIndex);
    if (!option) return FALSE;
    return ApplyUserValue(_variant_t(option));
}

BOOL CBCGPGridItem::OnEditText(LPCTSTR lpszText) {
    return ApplyUserValue(_variant_t(lpszText ? lpszText : L""));
}

CBCGPGridCheckItem::CBCGPGridCheckItem() : CBCGPGridItem(_variant_t(false)) {}

CBCGPGridCheckItem::CBCGPGridCheckItem(bool bValue, DWORD_PTR dwData)
    : CBCGPGridItem(_variant_t(bValue), dwData) {}

void CBCGPGridCheckItem::SetValue(const _variant_t& varValue, BOOL bRedraw) {
    try {
        CBCGPGridItem::SetValue(_variant_t(static_cast<bool>(varValue)), bRedraw);
    } catch (const _com_error&) {
        // Not a truth value: the box keeps its state.
    }
}

CString CBCGPGridCheckItem::FormatItem() { return CString(); }

BOOL CBCGPGridCheckItem::OnClickValue(UINT, CPoint) {
    bool checked = m_varValue.vt == VT_BOOL && m_varValue.boolVal != VARIANT_FALSE;
    return ApplyUserValue(_variant_t(!checked));
}

BOOL CBCGPGridCheckItem::OnSelectOption(int) { return FALSE; }

BOOL CBCGPGridCheckItem::OnEditText(LPCTSTR) { return FALSE; }
