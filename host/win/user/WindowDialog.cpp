// The dialog manager: dialog windows made from resource templates, DefDlgProcW and EndDialog.
#include <algorithm>

#include "host/win/user/Window.h"
#include "host/win/user/WindowHost.h"

namespace {

// Fixed dialog base units: an 8 point dialog font at 96 dpi measures 6 x 13 pixels.
constexpr int kBaseUnitX = 6;
constexpr int kBaseUnitY = 13;

// Per-dialog state found through the window handle. EndDialog records the outcome here and leaves
// the window alive, and creation reads ended so as not to focus or show a dialog that finished
// inside its own WM_INITDIALOG.
struct DialogState : KrWindowState {
    WPARAM defId = 0;  // set by DM_SETDEFID; 0: the first default push button, else IDOK
    bool ended = false;
    INT_PTR result = 0;
};

// Rounds to the nearest whole number, halves away from zero: Scale(5, 6, 4) is 32 / 4 = 8 and
// Scale(-5, 6, 4) is -8. The product is 64-bit, so it cannot overflow.
int Scale(int value, int numerator, int denominator) {
    long long scaled = static_cast<long long>(value) * numerator;
    long long half = denominator / 2;
    return static_cast<int>(scaled >= 0 ? (scaled + half) / denominator : (scaled - half) / denominator);
}

// Searches direct children in list order; a hidden or disabled button still counts. The type mask
// is needed because button types are values, not separate flag bits.
HWND FirstDefaultButton(HWND hDlg) {
    KrWindow* w = KrWindowFind(hDlg);
    if (!w) return nullptr;
    for (HWND child : w->children) {
        KrWindow* c = KrWindowFind(child);
        if (c && KrEqualNoCase(c->className, L"Button") && (c->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            return child;
    }
    return nullptr;
}

// Messages whose result the dialog procedure returns itself rather than through DWLP_MSGRESULT.
bool ReturnsDirectly(UINT msg) {
    switch (msg) {
        case WM_INITDIALOG:
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
        case WM_COMPAREITEM:
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
        case WM_QUERYDRAGICON:
            return true;
        default:
            return false;
    }
}

void FocusControl(HWND control) {
    if (!control) return;
    // SetFocus sends messages whose handlers may destroy the control, hence the IsWindow check
    // that follows.
    SetFocus(control);
    // Entering an edit control from the dialog selects its text.
    if (IsWindow(control) && (SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL))
        SendMessageW(control, EM_SETSEL, 0, -1);
}

bool Ended(HWND hDlg) {
    DialogState* s = KrWindowStateOf<DialogState>(hDlg);
    return s && s->ended;
}

// DLGWINDOWEXTRA reserves the extra bytes for the DWLP_ slots that DefDlgProcW reads and writes.
const KrSystemClass kDialogClass(L"#32770", DefDlgProcW, DLGWINDOWEXTRA, CS_DBLCLKS | CS_SAVEBITS, 0x8002);

}  // namespace

// A horizontal unit is a quarter of the base width, a vertical one an eighth of the base height: x
// = 10 gives 62 / 4 = 15 pixels, y = 14 gives 186 / 8 = 23.
int KrDialogUnitsToPixelsX(int x) { return Scale(x, kBaseUnitX, 4); }
int KrDialogUnitsToPixelsY(int y) { return Scale(y, kBaseUnitY, 8); }

UINT KrDialogTemplateId(HWND hwnd) {
    KrWindow* w = KrWindowFind(hwnd);
    return w ? w->templateId : 0;
}

// Builds the dialog hidden, then its controls, then sends WM_INITDIALOG, sets the focus and shows
// it. Handlers run at each of these stages and may destroy the dialog, so hDlg is tested again
// after them and a null return covers that case too.
HWND KrCreateDialogFromTemplate(const KrResDialog& dialogTemplate, HINSTANCE instance, HWND parent,
                                DLGPROC dialogProc, LPARAM initParam, DWORD styleMask, DWORD styleAdd) {
    // The mask is applied first, so bits in styleAdd are set even where the mask removes them.
    DWORD style = (dialogTemplate.style & styleMask) | styleAdd;
    if ((style & WS_CHILD) && !parent) return nullptr;
    int x = KrDialogUnitsToPixelsX(dialogTemplate.x);
    int y = KrDialogUnitsToPixelsY(dialogTemplate.y);
    if (!(style & WS_CHILD) && parent) {
        // A pop-up dialog is placed relative to its owner's client area.
        POINT origin{0, 0};
        // With the owner's client area at screen x 100, a template x of 10 lands at 115. A child
        // dialog keeps its coordinates, which are already relative to the parent.
        ClientToScreen(parent, &origin);
        x += origin.x;
        y += origin.y;
    }
    HWND hDlg = CreateWindowExW(
        dialogTemplate.exStyle, WC_DIALOG, dialogTemplate.caption ? dialogTemplate.caption : L"",
        style & ~static_cast<DWORD>(WS_VISIBLE), x, y, KrDialogUnitsToPixelsX(dialogTemplate.cx),
        KrDialogUnitsToPixelsY(dialogTemplate.cy), parent, nullptr, instance,
        reinterpret_cast<LPVOID>(initParam));
    if (!hDlg) return nullptr;
    if (KrWindow* w = KrWindowFind(hDlg)) w->templateId = dialogTemplate.id;
    // Set after creation, so the dialog procedure does not see WM_NCCREATE or WM_CREATE; the first
    // messages it can get come while the controls are being made.
    SetWindowLongPtrW(hDlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(dialogProc));

    for (int i = 0; i < dialogTemplate.controlCount; ++i) {
        const KrResControl& c = dialogTemplate.controls[i];
        HWND control =
            CreateWindowExW(c.exStyle, c.className ? c.className : L"Static", c.text ? c.text : L"",
                            c.style | WS_CHILD, KrDialogUnitsToPixelsX(c.x), KrDialogUnitsToPixelsY(c.y),
                            KrDialogUnitsToPixelsX(c.cx), KrDialogUnitsToPixelsY(c.cy), hDlg,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), instance, nullptr);
        if (!IsWindow(hDlg)) return nullptr;
        // DS_NOFAILCREATE lets the dialog go on without a control that failed; otherwise one
        // failure takes down the whole dialog.
        if (!control && !(style & DS_NOFAILCREATE)) {
            DestroyWindow(hDlg);
            return nullptr;
        }
    }

    // Starting from no control yields the first tab stop, or null if the dialog has none.
    HWND first = GetNextDlgTabItem(hDlg, nullptr, FALSE);
    LRESULT setFocus = SendMessageW(hDlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam);
    if (!IsWindow(hDlg)) return nullptr;
    // A nonzero answer asks for the default focus; zero means the procedure placed it itself. The
    // control is checked too, as the procedure may have destroyed it.
    if (setFocus && IsWindow(first) && !Ended(hDlg)) FocusControl(first);
    if (!IsWindow(hDlg)) return nullptr;
    // Without the Ended test this would show a dialog that EndDialog has just hidden.
    if ((style & WS_VISIBLE) && !Ended(hDlg)) ShowWindow(hDlg, SW_SHOWNORMAL);
    return IsWindow(hDlg) ? hDlg : nullptr;
}

extern "C" {

HWND WINAPI CreateDialogParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent,
                               DLGPROC lpDialogFunc, LPARAM dwInitParam) {
    // Templates are looked up by integer id; a string name is reported as not found.
    if (!IS_INTRESOURCE(lpTemplateName)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const KrResDialog* t =
        KrFindDialog(hInstance, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(lpTemplateName)));
    if (!t) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return KrCreateDialogFromTemplate(*t, hInstance, hWndParent, lpDialogFunc, dwInitParam);
}

// The dialog procedure sees each message first, and the defaults below run when it returns zero or
// none is set.
LRESULT WINAPI DefDlgProcW(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(hDlg)) return 0;
    if (auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(hDlg, DWLP_DLGPROC))) {
        // Cleared so that a result left by an earlier message is not returned for this one.
        SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, 0);
        INT_PTR handled = proc(hDlg, Msg, wParam, lParam);
        if (!IsWindow(hDlg)) return handled;
        // WM_CTLCOLOREDIT, for example, returns the brush itself, while a handled WM_COMMAND
        // yields whatever the procedure stored in DWLP_MSGRESULT, or 0 if it stored nothing.
        if (handled) return ReturnsDirectly(Msg) ? handled : GetWindowLongPtrW(hDlg, DWLP_MSGRESULT);
    }
    switch (Msg) {
        case WM_INITDIALOG:
            return 0;
        case WM_CLOSE:
            // Closing a dialog is its Cancel; the dialog decides what Cancel does.
            PostMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(hDlg, IDCANCEL)));
            return 0;
        // The id travels in the low word and DC_HASDEFID in the high word; plain 0 tells
        // IsDialogMessageW to fall back to IDOK.
        case DM_GETDEFID: {
            DialogState* s = KrWindowStateOf<DialogState>(hDlg);
            if (s && s->defId) return MAKELRESULT(s->defId, DC_HASDEFID);
            if (HWND def = FirstDefaultButton(hDlg)) return MAKELRESULT(GetDlgCtrlID(def), DC_HASDEFID);
            return 0;
        }
        case DM_SETDEFID: {
            DialogState* s = KrWindowStateOf<DialogState>(hDlg);
            if (!s) return FALSE;
            WPARAM oldId = s->defId;
            // Until an id has been set, the old default can be found just by its button style.
            if (!oldId) {
                if (HWND def = FirstDefaultButton(hDlg)) oldId = static_cast<WPARAM>(GetDlgCtrlID(def));
            }
            s->defId = wParam;
            // The old button is demoted before the new one is promoted; if both are the same
            // button, the reverse order would leave it without the default style. The style tests
            // keep check boxes and other button types unchanged.
            if (HWND old = oldId ? GetDlgItem(hDlg, static_cast<int>(oldId)) : nullptr;
                old && (GetWindowLongW(old, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
                SendMessageW(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
            if (HWND now = GetDlgItem(hDlg, static_cast<int>(wParam));
                now && (GetWindowLongW(now, GWL_STYLE) & BS_TYPEMASK) == BS_PUSHBUTTON)
                SendMessageW(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
            return TRUE;
        }
        case WM_NEXTDLGCTL:
            // The low word of lParam decides what wParam means: a control handle if nonzero, else
            // a direction, where nonzero means backwards.
            if (LOWORD(lParam)) {
                FocusControl(reinterpret_cast<HWND>(wParam));
            } else {
                FocusControl(GetNextDlgTabItem(hDlg, GetFocus(), wParam != 0));
            }
            return 0;
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
            return 0;
        default:
            return DefWindowProcW(hDlg, Msg, wParam, lParam);
    }
}

BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult) {
    DialogState* s = KrWindowStateOf<DialogState>(hDlg);
    if (!s) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Recorded before hiding, so code that runs during the hide already sees the dialog as ended.
    s->ended = true;
    s->result = nResult;
    ShowWindow(hDlg, SW_HIDE);
    return TRUE;
}

BOOL WINAPI IsDialogMessageW(HWND hDlg, LPMSG lpMsg) {
    // FALSE leaves the message to the caller; after TRUE it has been handled or dispatched here
    // and must not be dispatched again.
    if (!lpMsg || !IsWindow(hDlg) || !KrIsSameOrDescendant(hDlg, lpMsg->hwnd)) return FALSE;
    if (lpMsg->message == WM_KEYDOWN) {
        switch (lpMsg->wParam) {
            case VK_ESCAPE:
                SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(hDlg, IDCANCEL)));
                return TRUE;
            case VK_RETURN: {
                LRESULT def = SendMessageW(hDlg, DM_GETDEFID, 0, 0);
                int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
                HWND button = GetDlgItem(hDlg, id);
                // A disabled default button swallows Enter with a beep. A missing one does not:
                // WM_COMMAND still goes out, with a null control handle.
                if (button && !IsWindowEnabled(button)) {
                    MessageBeep(0);
                    return TRUE;
                }
                SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
                return TRUE;
            }
            case VK_TAB:
                // The top bit of GetKeyState means the key is down; this program's GetKeyState
                // returns 0, so Tab moves forward.
                SendMessageW(hDlg, WM_NEXTDLGCTL, (GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0, 0);
                return TRUE;
            default:
                break;
        }
    }
    DispatchMessageW(lpMsg);
    return TRUE;
}

BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT lpRect) {
    if (!lpRect || !IsWindow(hDlg)) return FALSE;
    // Each edge is converted on its own: (0, 0, 4, 8) becomes (0, 0, 6, 13).
    lpRect->left = KrDialogUnitsToPixelsX(lpRect->left);
    lpRect->right = KrDialogUnitsToPixelsX(lpRect->right);
    lpRect->top = KrDialogUnitsToPixelsY(lpRect->top);
    lpRect->bottom = KrDialogUnitsToPixelsY(lpRect->bottom);
    return TRUE;
}

LONG WINAPI GetDialogBaseUnits(void) { return MAKELONG(kBaseUnitX, kBaseUnitY); }

}  // extern "C"
