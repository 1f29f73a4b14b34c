// The "Button" class: push buttons, check boxes, radio buttons and group boxes.
#include "host/win/controls/ControlCommon.h"

namespace {

// State of one button window. The type is not stored here but read from the window style each
// time, so BM_SETSTYLE takes effect at once.
struct ButtonState : KrWindowState {
    LRESULT check = BST_UNCHECKED;
    bool pushed = false;
    bool focused = false;
    LPARAM image = 0;
};

UINT TypeOf(HWND hwnd) { return KrControlStyle(hwnd) & BS_TYPEMASK; }

bool IsRadio(UINT type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }

// For types outside this list BM_GETCHECK answers BST_UNCHECKED and BM_SETCHECK is ignored.
bool HasCheck(UINT type) {
    switch (type) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE:
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            return true;
        default:
            return false;
    }
}

LRESULT MaxCheck(UINT type) {
    return (type == BS_3STATE || type == BS_AUTO3STATE) ? BST_INDETERMINATE : BST_CHECKED;
}

// An automatic radio button clears the automatic radio buttons of its group (WS_GROUP to WS_GROUP).
void UncheckGroupOf(HWND button) {
    KrWindow* w = KrWindowFind(button);
    KrWindow* parent = w ? KrWindowFind(w->parent) : nullptr;
    if (!parent) return;
    // A copy, because the messages sent below run window procedures that may change the parent's
    // list during the loop.
    std::vector<HWND> siblings = parent->children;
    size_t index = 0;
    while (index < siblings.size() && siblings[index] != button) ++index;
    // Walks back to the nearest sibling with WS_GROUP, which may be the button itself, or to the
    // first child. With A (WS_GROUP), B, C, D (WS_GROUP) and a click on C, index is 2 and first
    // becomes 0; A and B are then cleared, C is skipped and D ends the loop.
    size_t first = index;
    while (first > 0 && !(KrControlStyle(siblings[first]) & WS_GROUP)) --first;
    for (size_t i = first; i < siblings.size(); ++i) {
        if (i > first && (KrControlStyle(siblings[i]) & WS_GROUP)) break;
        if (siblings[i] == button) continue;
        // Looked up afresh for each sibling, as an earlier message may have destroyed it.
        KrWindow* s = KrWindowFind(siblings[i]);
        if (s && KrEqualNoCase(s->className, L"Button") && (s->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
            SendMessageW(siblings[i], BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

// What a click does to the button before the parent hears of it.
void Click(HWND hwnd) {
    ButtonState* s = KrWindowStateOf<ButtonState>(hwnd);
    switch (TypeOf(hwnd)) {
        case BS_AUTOCHECKBOX:
            s->check = s->check ? BST_UNCHECKED : BST_CHECKED;
            break;
        case BS_AUTO3STATE:
            // Cycles unchecked (0), checked (1), indeterminate (2) and back to 0.
            s->check = (s->check + 1) % 3;
            break;
        case BS_AUTORADIOBUTTON:
            s->check = BST_CHECKED;
            UncheckGroupOf(hwnd);
            break;
        // The non-automatic types keep their check as it is; changing it is left to the parent
        // when it gets BN_CLICKED.
        default:
            break;
    }
    // Sent last, so the parent reads the new check. Its handler may destroy the button, so s must
    // not be used after this.
    KrNotifyParent(hwnd, BN_CLICKED);
}

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    ButtonState* s = KrWindowStateOf<ButtonState>(hwnd);
    if (!s) return DefWindowProcW(hwnd, msg, wParam, lParam);
    UINT type = TypeOf(hwnd);
    switch (msg) {
        case BM_GETCHECK:
            return HasCheck(type) ? s->check : BST_UNCHECKED;
        case BM_SETCHECK:
            // Values above the type's maximum are lowered to it: 2 (indeterminate) becomes 1 on a
            // plain check box but stays 2 on a three-state one.
            if (HasCheck(type)) s->check = std::min<LRESULT>(static_cast<LRESULT>(wParam), MaxCheck(type));
            return 0;
        case BM_GETSTATE:
            // The check value takes the low two bits and the flags sit above it: checked, pushed
            // and focused together give 1 | 4 | 8 = 13.
            return (HasCheck(type) ? s->check : 0) | (s->pushed ? BST_PUSHED : 0) |
                   (s->focused ? BST_FOCUS : 0);
        case BM_SETSTATE:
            s->pushed = wParam != 0;
            return 0;
        case BM_SETSTYLE: {
            // Swaps only the type bits, so WS_GROUP, BS_NOTIFY and the other styles survive.
            DWORD style = (KrControlStyle(hwnd) & ~static_cast<DWORD>(BS_TYPEMASK)) | (wParam & BS_TYPEMASK);
            if (KrWindow* w = KrWindowFind(hwnd)) w->style = style;
            return 0;
        }
        case BM_CLICK:
            // A click on a disabled button, or on a group box, does nothing.
            if (!IsWindowEnabled(hwnd) || type == BS_GROUPBOX) return 0;
            SetFocus(hwnd);
            // Focus handlers run inside SetFocus and may destroy the button, in which case there
            // is no state left for Click to work on.
            if (IsWindow(hwnd)) Click(hwnd);
            return 0;
        case BM_SETIMAGE: {
            // Hands the previous image back to the caller; the button frees neither of them.
            LPARAM old = s->image;
            s->image = lParam;
            return old;
        }
        case BM_GETIMAGE:
            return s->image;
        case WM_GETDLGCODE:
            switch (type) {
                case BS_PUSHBUTTON:
                case BS_PUSHBOX:
                case BS_SPLITBUTTON:
                case BS_COMMANDLINK:
                    return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
                case BS_DEFPUSHBUTTON:
                case BS_DEFSPLITBUTTON:
                case BS_DEFCOMMANDLINK:
                    return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
                case BS_RADIOBUTTON:
                case BS_AUTORADIOBUTTON:
                    return DLGC_BUTTON | DLGC_RADIOBUTTON;
                case BS_GROUPBOX:
                    return DLGC_STATIC;
                default:
                    return DLGC_BUTTON;
            }
        case WM_SETFOCUS:
            s->focused = true;
            if (KrControlStyle(hwnd) & BS_NOTIFY) KrNotifyParent(hwnd, BN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            s->focused = false;
            // Losing the focus cancels a press, so a later WM_LBUTTONUP does not count as a click.
            s->pushed = false;
            if (KrControlStyle(hwnd) & BS_NOTIFY) KrNotifyParent(hwnd, BN_KILLFOCUS);
            return 0;
        case WM_LBUTTONDOWN:
            if (type == BS_GROUPBOX) return 0;
            s->pushed = true;
            SetFocus(hwnd);
            return 0;
        case WM_LBUTTONUP:
            if (s->pushed) {
                // Cleared before Click, so that the parent's handler finds the button released and
                // nothing touches s after a handler that may destroy it.
                s->pushed = false;
                Click(hwnd);
            }
            return 0;
        case WM_LBUTTONDBLCLK:
            // Radio and owner-drawn buttons report double clicks even without BS_NOTIFY; the other
            // types need that style.
            if (IsRadio(type) || type == BS_OWNERDRAW || (KrControlStyle(hwnd) & BS_NOTIFY))
                KrNotifyParent(hwnd, BN_DOUBLECLICKED);
            return 0;
        default:
            return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

const KrSystemClass kButtonClass(L"Button", ButtonProc, 0, CS_DBLCLKS | CS_PARENTDC);

}  // namespace
