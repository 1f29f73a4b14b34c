// The calls that reach a dialog's controls by id, and the dialog's tab and group order.
#include <algorithm>
#include <cwchar>
#include <limits>
#include <string>

#include "host/win/kernel/Utf.h"
#include "host/win/user/Window.h"

namespace {

// Item calls turn an id into a handle with GetDlgItem and then send a message or use the window
// text calls, while the tab and group calls choose the next control for keyboard movement. Both
// kinds follow the order of the parent's children list, but id lookup stays with direct children
// whereas tab order descends into nested control parents. A stop must be visible and enabled by
// its own style bits. Nothing is remembered between calls, so each one reflects the current window
// tree.
bool IsTabCandidate(const KrWindow& w) { return (w.style & WS_VISIBLE) && !(w.style & WS_DISABLED); }

// The dialog's controls in tab order; child dialogs (property pages) count with their controls.
void CollectControls(HWND parent, std::vector<HWND>& out) {
    KrWindow* p = KrWindowFind(parent);
    if (!p) return;
    for (HWND child : p->children) {
        KrWindow* c = KrWindowFind(child);
        if (!c) continue;
        // Such a container is replaced by its contents. If it is hidden or disabled, its controls
        // are dropped with it, so a hidden page adds no tab stops.
        if ((c->exStyle & WS_EX_CONTROLPARENT) && !(c->style & WS_TABSTOP)) {
            if (IsTabCandidate(*c)) CollectControls(child, out);
            continue;
        }
        // Controls that cannot take the focus are kept as well, because GetNextDlgTabItem needs
        // their position to continue from them.
        out.push_back(child);
    }
}

}  // namespace

extern "C" {

HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
    KrWindow* w = KrWindowFind(hDlg);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    for (HWND child : w->children) {
        KrWindow* c = KrWindowFind(child);
        // The first match wins when ids repeat. Narrowing to int lets an id of -1, stored
        // sign-extended, match -1 again.
        if (c && static_cast<int>(static_cast<INT_PTR>(c->id)) == nIDDlgItem) return child;
    }
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

int WINAPI GetDlgCtrlID(HWND hWnd) {
    KrWindow* w = KrWindowFind(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Just child windows have an id, so a top-level window yields 0 without setting an error.
    return (w->style & WS_CHILD) ? static_cast<int>(static_cast<INT_PTR>(w->id)) : 0;
}

// Works on two lists in the same order: every collected control, and the subset that can be tabbed
// to. A null or unknown hCtl yields the first stop, or the last when going backwards.
HWND WINAPI GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
    std::vector<HWND> controls;
    CollectControls(hDlg, controls);
    std::vector<HWND> stops;
    for (HWND h : controls) {
        KrWindow* c = KrWindowFind(h);
        if (c && IsTabCandidate(*c) && (c->style & WS_TABSTOP)) stops.push_back(h);
    }
    if (stops.empty()) return nullptr;
    auto it = std::find(stops.begin(), stops.end(), hCtl);
    if (it == stops.end()) {
        if (hCtl) {
            // A control that is not a tab stop itself: continue from its place in the dialog.
            auto at = std::find(controls.begin(), controls.end(), hCtl);
            if (at != controls.end()) {
                if (bPrevious) {
                    // The reverse iterator starts just before hCtl. With controls A, B, C and
                    // stops A and C, going back from B gives A and forward gives C; running off
                    // either end wraps around.
                    for (auto r = std::make_reverse_iterator(at); r != controls.rend(); ++r)
                        if (std::find(stops.begin(), stops.end(), *r) != stops.end()) return *r;
                    return stops.back();
                }
                for (auto f = at + 1; f != controls.end(); ++f)
                    if (std::find(stops.begin(), stops.end(), *f) != stops.end()) return *f;
            }
        }
        return bPrevious ? stops.back() : stops.front();
    }
    size_t i = static_cast<size_t>(it - stops.begin());
    size_t n = stops.size();
    // Adding n before subtracting keeps the unsigned index from wrapping below zero: with 3 stops,
    // back from 0 is (0 + 3 - 1) % 3 = 2. A lone stop returns itself.
    return stops[bPrevious ? (i + n - 1) % n : (i + 1) % n];
}

HWND WINAPI GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
    KrWindow* c = KrWindowFind(hCtl);
    KrWindow* parent = c ? KrWindowFind(c->parent) : nullptr;
    // Without a known control and parent there is no group to search, so the tab order decides.
    if (!parent) return GetNextDlgTabItem(hDlg, nullptr, bPrevious);
    const std::vector<HWND>& siblings = parent->children;
    auto at = std::find(siblings.begin(), siblings.end(), hCtl);
    size_t index = static_cast<size_t>(at - siblings.begin());
    // The group runs from the control with WS_GROUP at or before this one to the next WS_GROUP.
    size_t first = index;
    // If no control before this one has WS_GROUP, the group starts at the first sibling.
    while (first > 0) {
        KrWindow* s = KrWindowFind(siblings[first]);
        if (s && (s->style & WS_GROUP)) break;
        --first;
    }
    // Starts after hCtl, so its own WS_GROUP does not end the group at once.
    size_t last = index + 1;
    while (last < siblings.size()) {
        KrWindow* s = KrWindowFind(siblings[last]);
        if (s && (s->style & WS_GROUP)) break;
        ++last;
    }
    size_t n = last - first;
    for (size_t step = 1; step < n; ++step) {
        // Wraps within the group: with first = 2, n = 3 and index = 2, one step back gives 2 + (0
        // + 3 - 1) % 3 = 4. Since step stays below n, hCtl is not revisited, and it is returned
        // when no other member qualifies.
        size_t i = bPrevious ? first + (index - first + n - step) % n : first + (index - first + step) % n;
        KrWindow* s = KrWindowFind(siblings[i]);
        if (s && IsTabCandidate(*s)) return siblings[i];
    }
    return hCtl;
}

LRESULT WINAPI SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam) {
    HWND control = GetDlgItem(hDlg, nIDDlgItem);
    return control ? SendMessageW(control, Msg, wParam, lParam) : 0;
}

BOOL WINAPI SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString) {
    HWND control = GetDlgItem(hDlg, nIDDlgItem);
    return control ? SetWindowTextW(control, lpString) : FALSE;
}

UINT WINAPI GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax) {
    // Emptied before the lookup, so a missing control leaves an empty string rather than old
    // contents.
    if (lpString && cchMax > 0) lpString[0] = L'\0';
    HWND control = GetDlgItem(hDlg, nIDDlgItem);
    return control ? static_cast<UINT>(GetWindowTextW(control, lpString, cchMax)) : 0;
}

BOOL WINAPI SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned) {
    // The same bits print differently: 0xFFFFFFFF is "-1" when signed and "4294967295" when not.
    std::wstring text = bSigned ? std::to_wstring(static_cast<int>(uValue)) : std::to_wstring(uValue);
    return SetDlgItemTextW(hDlg, nIDDlgItem, text.c_str());
}

// As Windows does: leading blanks are skipped and the digits read up to the first other
// character; no digits at all, or a value out of range, is not a number.
UINT WINAPI GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned) {
    // Cleared up front so each early return reports failure; the returned 0 alone could also be a
    // real value.
    if (lpTranslated) *lpTranslated = FALSE;
    HWND control = GetDlgItem(hDlg, nIDDlgItem);
    if (!control) return 0;
    int length = GetWindowTextLengthW(control);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(control, text.data(), length + 1);
    const wchar_t* p = text.c_str();
    while (KrIsSpace(*p)) ++p;
    bool negative = false;
    if (*p == L'-' || *p == L'+') {
        negative = *p == L'-';
        // "-5" is refused in unsigned mode, while "+5" is accepted in both.
        if (negative && !bSigned) return 0;
        ++p;
    }
    if (*p < L'0' || *p > L'9') return 0;
    unsigned long long value = 0;
    for (; *p >= L'0' && *p <= L'9'; ++p) {
        value = value * 10 + static_cast<unsigned>(*p - L'0');
        // Checked after every digit, so value is at most 4294967295 before the next multiplication
        // and cannot overflow 64 bits.
        if (value > std::numeric_limits<UINT>::max()) return 0;
    }
    if (bSigned) {
        long long signedValue = negative ? -static_cast<long long>(value) : static_cast<long long>(value);
        // The limits are uneven: "-2147483648" passes and "2147483648" fails.
        if (signedValue > std::numeric_limits<INT>::max() || signedValue < std::numeric_limits<INT>::min())
            return 0;
        if (lpTranslated) *lpTranslated = TRUE;
        // A negative number comes back as its bit pattern, -1 as 0xFFFFFFFF, for the caller to
        // cast to int.
        return static_cast<UINT>(static_cast<INT>(signedValue));
    }
    if (lpTranslated) *lpTranslated = TRUE;
    return static_cast<UINT>(value);
}

BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
    HWND button = GetDlgItem(hDlg, nIDButton);
    if (!button) return FALSE;
    SendMessageW(button, BM_SETCHECK, uCheck, 0);
    return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton) {
    HWND button = GetDlgItem(hDlg, nIDButton);
    return button ? static_cast<UINT>(SendMessageW(button, BM_GETCHECK, 0, 0)) : 0;
}

BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
    if (!IsWindow(hDlg)) return FALSE;
    // Ids in the range without a control are skipped. If nIDCheckButton lies outside the range,
    // every button found is unchecked.
    for (int id = nIDFirstButton; id <= nIDLastButton; ++id) {
        if (HWND button = GetDlgItem(hDlg, id))
            SendMessageW(button, BM_SETCHECK, id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return TRUE;
}

}  // extern "C"
