// The exchanges with buttons, combo boxes and list boxes, and DDX_Control.
#include <afxwin.h>

#include "host/mfc/DdxInternal.h"

// Moves values between a dialog's members and its buttons, combo boxes and list boxes, and binds
// CWnd objects to controls. PrepareCtrl finds the control by id and throws when it is absent, so
// the code after it can count on a window. m_bSaveAndValidate then gives the direction: set, the
// control is read into the member; clear, the member is shown. The combo and list box functions
// come in two forms, one matching the start of an entry and one the whole entry.
void AFXAPI DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = static_cast<int>(::SendMessageW(hWnd, BM_GETCHECK, 0, 0));
    } else {
        if (value < 0 || value > 2) value = 0;  // not a check state: shown unchecked, as MFC does
        ::SendMessageW(hWnd, BM_SETCHECK, static_cast<WPARAM>(value), 0);
    }
}

// nIDC names the first button of the group, and value is a zero-based position among its radio
// buttons. With three buttons and the second checked, saving gives 1; showing -1 unchecks them
// all.
void AFXAPI DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    // Means "none checked" if the walk finds nothing, and tells the test below that no button has
    // been taken yet.
    if (pDX->m_bSaveAndValidate) value = -1;
    // The group runs to the next control with WS_GROUP; only radio buttons are counted.
    int index = 0;
    // The test comes after the step because the first control usually carries WS_GROUP itself and
    // would end the walk at once.
    do {
        if (::SendMessageW(hWnd, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) {
            if (pDX->m_bSaveAndValidate) {
                if (value == -1 && ::SendMessageW(hWnd, BM_GETCHECK, 0, 0) != BST_UNCHECKED) value = index;
            } else {
                ::SendMessageW(hWnd, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
            }
            // Counted only for radio buttons: with a label between two of them, they still get 0
            // and 1.
            ++index;
        }
        hWnd = ::GetWindow(hWnd, GW_HWNDNEXT);
    } while (hWnd && !(::GetWindowLongW(hWnd, GWL_STYLE) & WS_GROUP));
}

// Binds only once: later exchanges return before PrepareCtrl, so they also leave the last control
// as it was.
void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    if (rControl.m_hWnd) return;
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (!rControl.SubclassWindow(hWnd)) AfxThrowNotSupportedException();
}

// No selection is read as CB_ERR (-1), and showing -1 clears the selection.
void AFXAPI DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        index = static_cast<int>(::SendMessageW(hWnd, CB_GETCURSEL, 0, 0));
    } else {
        ::SendMessageW(hWnd, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
}

// Saving takes the window text, not the selected entry, so text typed by the user is kept.
void AFXAPI DDX_CBString(CDataExchange* pDX, int nIDC, CString& value) {
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        std::wstring text = KrWindowText(hWnd);
        value = CString(text.c_str(), static_cast<int>(text.size()));
        return;
    }
    // The first entry that starts with the text, else the text itself (a drop-down list keeps
    // its selection then).
    if (::SendMessageW(hWnd, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                       reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(value))) == CB_ERR)
        KrSetWindowTextIfChanged(hWnd, value);
}

void AFXAPI DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value) {
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        std::wstring text = KrWindowText(hWnd);
        value = CString(text.c_str(), static_cast<int>(text.size()));
        return;
    }
    // Starting at -1 searches from the first entry. The search only returns an index, so selecting
    // it takes a second message.
    LRESULT found = ::SendMessageW(hWnd, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                   reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(value)));
    if (found == CB_ERR) {
        KrSetWindowTextIfChanged(hWnd, value);
    } else {
        ::SendMessageW(hWnd, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
    }
}

void AFXAPI DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index) {
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        index = static_cast<int>(::SendMessageW(hWnd, LB_GETCURSEL, 0, 0));
    } else {
        ::SendMessageW(hWnd, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
}

namespace {

// Shared by both list box string exchanges; without a selection the member becomes empty.
void SaveListSelection(HWND hWnd, CString& value) {
    LRESULT index = ::SendMessageW(hWnd, LB_GETCURSEL, 0, 0);
    if (index == LB_ERR) {
        value.Empty();
        return;
    }
    LRESULT length = ::SendMessageW(hWnd, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    // LB_GETTEXTLEN leaves out the terminating null that LB_GETTEXT writes: 5 characters need room
    // for 6.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    ::SendMessageW(hWnd, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    value = CString(text.c_str(), static_cast<int>(length));
}

}  // namespace

// A list box has no text of its own to fall back on, so a value that matches no entry leaves the
// selection unchanged.
void AFXAPI DDX_LBString(CDataExchange* pDX, int nIDC, CString& value) {
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        SaveListSelection(hWnd, value);
    } else {
        ::SendMessageW(hWnd, LB_SELECTSTRING, static_cast<WPARAM>(-1),
                       reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(value)));
    }
}

void AFXAPI DDX_LBStringExact(CDataExchange* pDX, int nIDC, CString& value) {
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        SaveListSelection(hWnd, value);
        return;
    }
    LRESULT found = ::SendMessageW(hWnd, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                   reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(value)));
    if (found != LB_ERR) ::SendMessageW(hWnd, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
}
