// The parts the standard controls share, and the common-controls initialisation calls.
#include "host/win/controls/ControlCommon.h"

#include <algorithm>

#include <commctrl.h>

// Notifications are sent, not posted, so the parent has handled the code before the control goes
// on; without a parent nothing is sent. KrItemList keeps its entries in one vector, where Insert
// and Erase rely on an index the caller has checked, while Find accepts one outside the list.
void KrNotifyParent(HWND control, WORD code) {
    KrWindow* w = KrWindowFind(control);
    if (!w || !w->parent) return;
    SendMessageW(w->parent, WM_COMMAND, MAKEWPARAM(LOWORD(w->id), code), reinterpret_cast<LPARAM>(control));
}

DWORD KrControlStyle(HWND control) {
    KrWindow* w = KrWindowFind(control);
    return w ? w->style : 0;
}

int KrItemList::SortedPosition(std::wstring_view text) const {
    // Binary search, so the entries must already be in this order.
    auto it = std::upper_bound(
        m_items.begin(), m_items.end(), text,
        [](std::wstring_view t, const KrListItem& item) { return KrCompareNoCase(t, item.text) < 0; });
    return static_cast<int>(it - m_items.begin());
}

void KrItemList::Insert(int index, std::wstring text) {
    KrListItem item;
    item.text = std::move(text);
    m_items.insert(m_items.begin() + index, std::move(item));
}

void KrItemList::Erase(int index) { m_items.erase(m_items.begin() + index); }

int KrItemList::Find(INT_PTR start, std::wstring_view text, bool exact) const {
    int n = Count();
    if (n == 0) return -1;
    // Starting past `start` and taking n steps modulo n tests `start` itself last: with n = 4 and
    // start 2 the order is 3, 0, 1, 2.
    int first = (start < 0 || start >= n) ? 0 : static_cast<int>(start) + 1;
    for (int k = 0; k < n; ++k) {
        int i = (first + k) % n;
        const std::wstring& t = m_items[static_cast<size_t>(i)].text;
        if (exact ? KrEqualNoCase(t, text) : KrStartsWithNoCase(t, text)) return i;
    }
    return -1;
}

extern "C" {
// The standard and common control classes are always registered here.
BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce) { return TRUE; }
void WINAPI InitCommonControls(void) {}
}
