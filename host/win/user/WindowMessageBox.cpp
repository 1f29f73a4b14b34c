// MessageBoxW: the box is the user's to answer, through the host's message box handler.
#include "host/win/user/Window.h"
#include "host/win/user/WindowHost.h"

namespace {

// Holds the one message box handler of the process and answers boxes through it. MessageBoxW fills
// in missing strings and calls the handler, or takes the Escape answer if none is set. The two
// functions on box types only look at the type bits and can be used without a box.
KrMessageBoxHandler& Handler() {
    static KrMessageBoxHandler handler = nullptr;
    return handler;
}

}  // namespace

void KrSetMessageBoxHandler(KrMessageBoxHandler handler) { Handler() = handler; }

int KrMessageBoxEscapeResult(UINT type) {
    // The mask removes icon and default-button bits, so MB_YESNO | MB_ICONQUESTION is treated as
    // MB_YESNO.
    switch (type & MB_TYPEMASK) {
        case MB_OK:
            return IDOK;
        case MB_YESNO:
            return IDNO;
        case MB_ABORTRETRYIGNORE:
            return IDABORT;
        default:  // MB_OKCANCEL, MB_YESNOCANCEL, MB_RETRYCANCEL, MB_CANCELTRYCONTINUE
            return IDCANCEL;
    }
}

bool KrMessageBoxHasButton(UINT type, int answer) {
    switch (type & MB_TYPEMASK) {
        case MB_OK:
            return answer == IDOK;
        case MB_OKCANCEL:
            return answer == IDOK || answer == IDCANCEL;
        case MB_ABORTRETRYIGNORE:
            return answer == IDABORT || answer == IDRETRY || answer == IDIGNORE;
        case MB_YESNOCANCEL:
            return answer == IDYES || answer == IDNO || answer == IDCANCEL;
        case MB_YESNO:
            return answer == IDYES || answer == IDNO;
        case MB_RETRYCANCEL:
            return answer == IDRETRY || answer == IDCANCEL;
        case MB_CANCELTRYCONTINUE:
            return answer == IDCANCEL || answer == IDTRYAGAIN || answer == IDCONTINUE;
        // An unknown type has no buttons here, though KrMessageBoxEscapeResult answers it with
        // IDCANCEL.
        default:
            return false;
    }
}

extern "C" {

int WINAPI MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
    // Windows' own caption for a box that names none.
    LPCWSTR caption = lpCaption ? lpCaption : L"Error";
    LPCWSTR text = lpText ? lpText : L"";
    // The handler gets non-null strings, and its answer is returned without a check against the
    // box's buttons.
    if (KrMessageBoxHandler handler = Handler()) return handler(hWnd, text, caption, uType);
    return KrMessageBoxEscapeResult(uType);
}

int WINAPI MessageBoxExW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType, WORD wLanguageId) {
    return MessageBoxW(hWnd, lpText, lpCaption, uType);
}

}  // extern "C"
