// The "ListBox" class, with single or multiple selection (LBS_MULTIPLESEL, LBS_EXTENDEDSEL). As with
// combo boxes, setting the selection by message does not notify the parent; the parent hears of the
// user's choices (LBN_SELCHANGE) only with LBS_NOTIFY.
#include <algorithm>

#include "host/win/controls/ControlCommon.h"
#include "host/win/user/WindowHost.h"

namespace {

// ListBoxProc serves two kinds of list from one state, and IsMulti decides for each message which
// kind applies. A single-selection list keeps one index in selection; a multiple-selection list
// keeps a flag in every entry and uses caret as its current entry. The flags travel with their
// entries when the list changes, whereas selection and caret are indices that insertion and
// deletion have to shift. Notifications go through Notify after the state is up to date, since the
// parent's handler runs at once.
struct ListState : KrWindowState {
    KrItemList items;
    INT_PTR selection = -1;  // single selection
    // The current entry, -1 for none. In a multiple-selection list LB_GETCURSEL reports this one.
    INT_PTR caret = -1;
    INT_PTR anchor = -1;
    INT_PTR topIndex = 0;
    LRESULT itemHeight = 16;
    LRESULT horizontalExtent = 0;
    LCID locale = 0x0409;
};

bool IsMulti(HWND hwnd) { return (KrControlStyle(hwnd) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

// A list without LBS_NOTIFY is silent about focus changes as well as choices.
void Notify(HWND hwnd, WORD code) {
    if (KrControlStyle(hwnd) & LBS_NOTIFY) KrNotifyParent(hwnd, code);
}

// Keeps both indices on the same entries: with both at 2, an insertion at 2 moves them to 3 and
// one at 3 leaves them. A value of -1 is below any index and stays.
void Inserted(ListState& s, int index) {
    if (s.selection >= index) ++s.selection;
    if (s.caret >= index) ++s.caret;
}

void SelectRange(ListState& s, INT_PTR first, INT_PTR last, bool select) {
    // The ends may come in either order and may lie outside the list: 6 and 2 in a list of 4
    // entries changes 2 and 3. In an empty list nothing is touched, even for the range 0 to -1.
    if (first > last) std::swap(first, last);
    for (INT_PTR i = std::max<INT_PTR>(first, 0); i <= last && i < s.items.Count(); ++i)
        s.items.At(i).selected = select;
}

LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    ListState* s = KrWindowStateOf<ListState>(hwnd);
    if (!s) return DefWindowProcW(hwnd, msg, wParam, lParam);
    auto index = static_cast<INT_PTR>(wParam);
    bool multi = IsMulti(hwnd);
    switch (msg) {
        case LB_ADDSTRING: {
            std::wstring text = KrTextParam(lParam);
            // SortedPosition reads the text, so it must run before the move on the next line.
            int at = (KrControlStyle(hwnd) & LBS_SORT) ? s->items.SortedPosition(text) : s->items.Count();
            s->items.Insert(at, std::move(text));
            Inserted(*s, at);
            return at;
        }
        case LB_INSERTSTRING:
            // -1 appends. A given position is used as it is, even with LBS_SORT.
            if (index == -1) index = s->items.Count();
            if (index < 0 || index > s->items.Count()) return LB_ERR;
            s->items.Insert(static_cast<int>(index), KrTextParam(lParam));
            Inserted(*s, static_cast<int>(index));
            return index;
        case LB_DELETESTRING:
            if (!s->items.Valid(index)) return LB_ERR;
            s->items.Erase(static_cast<int>(index));
            // Both indices count from before the removal: with selection 4, deleting entry 1 makes
            // it 3. Deleting the selected entry selects no neighbour.
            if (index == s->selection) {
                s->selection = -1;
            } else if (index < s->selection) {
                --s->selection;
            }
            // Pulls the caret back when it would point past the end: at 2 of three entries, a
            // deletion puts it at 1. Deleting the only entry gives -1.
            if (s->caret >= s->items.Count()) s->caret = s->items.Count() - 1;
            return s->items.Count();
        case LB_RESETCONTENT:
            s->items.Clear();
            s->selection = s->caret = s->anchor = -1;
            s->topIndex = 0;
            return 0;
        case LB_GETCOUNT:
            return s->items.Count();
        case LB_SETCURSEL:
            if (multi) return LB_ERR;
            // Clearing the selection succeeds but still answers LB_ERR, as Windows does, so the
            // result does not tell it from a bad index.
            if (index == -1) {
                s->selection = -1;
                return LB_ERR;
            }
            // A bad index leaves the selection as it was, whereas CB_SETCURSEL of a combo box
            // clears it.
            if (!s->items.Valid(index)) return LB_ERR;
            s->selection = s->caret = index;
            return index;
        case LB_GETCURSEL:
            // The caret's entry is reported whether or not it is selected.
            if (multi) return s->caret >= 0 ? s->caret : LB_ERR;
            return s->selection >= 0 ? s->selection : LB_ERR;
        case LB_SETSEL:
            if (!multi) return LB_ERR;
            if (lParam == -1) {
                // -1 addresses all entries at once and leaves caret and anchor where they are.
                SelectRange(*s, 0, s->items.Count() - 1, wParam != 0);
                return 0;
            }
            if (!s->items.Valid(lParam)) return LB_ERR;
            s->items.At(lParam).selected = wParam != 0;
            s->caret = s->anchor = lParam;
            return 0;
        case LB_GETSEL:
            if (!s->items.Valid(index)) return LB_ERR;
            // A single selection never sets the flag in the entry, so the index is compared
            // instead.
            return multi ? (s->items.At(index).selected ? 1 : 0) : (index == s->selection ? 1 : 0);
        case LB_GETSELCOUNT: {
            if (!multi) return LB_ERR;
            int n = 0;
            for (int i = 0; i < s->items.Count(); ++i) n += s->items.At(i).selected ? 1 : 0;
            return n;
        }
        case LB_GETSELITEMS: {
            if (!multi) return LB_ERR;
            auto* out = reinterpret_cast<int*>(lParam);
            int n = 0;
            // wParam is the capacity of the caller's array: with three entries selected and room
            // for 2, the first two are written and 2 is returned.
            for (int i = 0; i < s->items.Count() && static_cast<WPARAM>(n) < wParam; ++i) {
                if (s->items.At(i).selected) {
                    if (out) out[n] = i;
                    ++n;
                }
            }
            return n;
        }
        case LB_SELITEMRANGE:
            if (!multi) return LB_ERR;
            // Both ends are packed into lParam, so this message reaches indices up to 65535 only;
            // LB_SELITEMRANGEEX takes full-width ones.
            SelectRange(*s, LOWORD(lParam), HIWORD(lParam), wParam != 0);
            return 0;
        case LB_SELITEMRANGEEX:
            if (!multi) return LB_ERR;
            // The order of the ends chooses the action: 2 and 5 selects entries 2 to 5, while 5
            // and 2 deselects the same entries.
            if (index <= lParam) {
                SelectRange(*s, index, lParam, true);
            } else {
                SelectRange(*s, lParam, index, false);
            }
            return 0;
        case LB_GETTEXT: {
            if (!s->items.Valid(index)) return LB_ERR;
            const std::wstring& text = s->items.At(index).text;
            if (auto* out = reinterpret_cast<LPWSTR>(lParam)) {
                // No buffer size is passed. The caller needs room for the length LB_GETTEXTLEN
                // gives plus the terminator.
                std::copy(text.begin(), text.end(), out);
                out[text.size()] = L'\0';
            }
            return static_cast<LRESULT>(text.size());
        }
        case LB_GETTEXTLEN:
            return s->items.Valid(index) ? static_cast<LRESULT>(s->items.At(index).text.size()) : LB_ERR;
        case LB_FINDSTRING:
        case LB_FINDSTRINGEXACT: {
            int found = s->items.Find(index, KrTextParam(lParam), msg == LB_FINDSTRINGEXACT);
            return found >= 0 ? found : LB_ERR;
        }
        case LB_SELECTSTRING: {
            int found = s->items.Find(index, KrTextParam(lParam), false);
            if (found < 0) return LB_ERR;
            // With multiple selection the found entry joins those already selected; with single
            // selection it replaces the old one.
            if (multi) {
                s->items.At(found).selected = true;
                s->caret = found;
            } else {
                s->selection = s->caret = found;
            }
            return found;
        }
        case LB_SETITEMDATA:
            if (!s->items.Valid(index)) return LB_ERR;
            s->items.At(index).data = lParam;
            return LB_OKAY;
        case LB_GETITEMDATA:
            return s->items.Valid(index) ? s->items.At(index).data : LB_ERR;
        case LB_GETTOPINDEX:
            return s->topIndex;
        case LB_SETTOPINDEX:
            // 0 is accepted even for an empty list, where no index is valid.
            if (!s->items.Valid(index) && index != 0) return LB_ERR;
            s->topIndex = index;
            return 0;
        case LB_SETCARETINDEX:
            if (!s->items.Valid(index)) return LB_ERR;
            s->caret = index;
            return 0;
        case LB_GETCARETINDEX:
            // Having no caret is reported as entry 0, so callers cannot tell the two apart.
            return s->caret >= 0 ? s->caret : 0;
        case LB_SETANCHORINDEX:
            if (!s->items.Valid(index)) return LB_ERR;
            s->anchor = index;
            return 0;
        case LB_GETANCHORINDEX:
            return s->anchor;
        case LB_SETITEMHEIGHT:
            s->itemHeight = LOWORD(lParam);
            return 0;
        case LB_GETITEMHEIGHT:
            return s->itemHeight;
        case LB_SETHORIZONTALEXTENT:
            s->horizontalExtent = static_cast<LRESULT>(wParam);
            return 0;
        case LB_GETHORIZONTALEXTENT:
            return s->horizontalExtent;
        case LB_SETLOCALE: {
            LCID old = s->locale;
            s->locale = static_cast<LCID>(wParam);
            return old;
        }
        case LB_GETLOCALE:
            return s->locale;
        case LB_GETITEMRECT: {
            if (!s->items.Valid(index) || !lParam) return LB_ERR;
            RECT client{};
            GetClientRect(hwnd, &client);
            // Counts from the top entry: with entry 2 on top and a height of 16, entry 5 starts at
            // 48. Entries above the top get negative positions, such as -16 for entry 1.
            LONG top = static_cast<LONG>((index - s->topIndex) * s->itemHeight);
            *reinterpret_cast<LPRECT>(lParam) =
                RECT{0, top, client.right, top + static_cast<LONG>(s->itemHeight)};
            return 0;
        }
        case LB_SETTABSTOPS:
        case LB_SETCOLUMNWIDTH:
            return TRUE;
        case LB_INITSTORAGE:
            // The total the list would hold: 10 entries and a request for 50 more give 60. No
            // storage is set aside here.
            return s->items.Count() + index;
        case LB_SETCOUNT:
        case LB_DIR:
        case LB_ADDFILE:
            return LB_ERR;
        case WM_CHAR: {
            // The user's key jumps to the next entry that starts with it.
            if (wParam < L' ' || multi) return 0;
            // Searching from behind the selection makes a repeated key step through the matching
            // entries and wrap around.
            int found = s->items.Find(s->selection, std::wstring(1, static_cast<WCHAR>(wParam)), false);
            if (found < 0) return KR_CHAR_REFUSED;
            // The search can come back to the selected entry when nothing else matches; that is no
            // new choice, so no LBN_SELCHANGE is sent.
            if (found != s->selection) {
                s->selection = s->caret = found;
                Notify(hwnd, LBN_SELCHANGE);
            }
            return 0;
        }
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFOCUS:
            Notify(hwnd, LBN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            Notify(hwnd, LBN_KILLFOCUS);
            return 0;
        default:
            return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

const KrSystemClass kListBoxClass(L"ListBox", ListBoxProc, 0, CS_DBLCLKS | CS_PARENTDC);

}  // namespace
