// CDataExchange and UpdateData: one exchange between a dialog's members and its controls.
#include <afxwin.h>

#include "host/mfc/DdxInternal.h"
#include "host/mfc/WndInternal.h"

namespace {

// The help ids MFC gives these prompts.
UINT HelpId(KrDdxPrompt prompt) {
    switch (prompt) {
        case KrDdxPrompt::ParseInt:
            return 0xF110;
        case KrDdxPrompt::ParseReal:
            return 0xF111;
        case KrDdxPrompt::IntRange:
            return 0xF112;
        case KrDdxPrompt::RealRange:
            return 0xF113;
        case KrDdxPrompt::StringSize:
            return 0xF114;
        case KrDdxPrompt::ParseByte:
            return 0xF116;
        case KrDdxPrompt::ParseUInt:
            return 0xF117;
    }
    // Reached only for a value that is none of the enumerators, since the switch has a case for
    // each.
    return 0;
}

// The range prompts hold %1 and %2, the size prompt only %1 and the parse prompts neither, so the
// caller's arguments have to fit the prompt.
const wchar_t* PromptText(KrDdxPrompt prompt) {
    switch (prompt) {
        case KrDdxPrompt::ParseInt:
            return KrUiText(L"Please enter an integer.", L"请输入一个整数。", L"請輸入一個整數。");
        case KrDdxPrompt::ParseUInt:
            return KrUiText(L"Please enter a positive integer.", L"请输入一个正整数。",
                            L"請輸入一個正整數。");
        case KrDdxPrompt::ParseByte:
            return KrUiText(L"Please enter an integer between 0 and 255.",
                            L"请输入介于 0 和 255 之间的整数。", L"請輸入介於 0 和 255 之間的整數。");
        case KrDdxPrompt::ParseReal:
            return KrUiText(L"Please enter a number.", L"请输入一个数字。", L"請輸入一個數字。");
        case KrDdxPrompt::IntRange:
            return KrUiText(L"Please enter an integer between %1 and %2.",
                            L"请输入介于 %1 和 %2 之间的整数。", L"請輸入介於 %1 和 %2 之間的整數。");
        case KrDdxPrompt::RealRange:
            return KrUiText(L"Please enter a number between %1 and %2.", L"请输入介于 %1 和 %2 之间的数字。",
                            L"請輸入介於 %1 和 %2 之間的數字。");
        case KrDdxPrompt::StringSize:
            return KrUiText(L"Please enter no more than %1 characters.", L"请输入不超过 %1 个字符。",
                            L"請輸入不超過 %1 個字元。");
    }
    return L"";
}

}  // namespace

// Does not return, because Fail ends by throwing. The DDX_Text helpers depend on that: they use
// the parsed value right after this call without another test. The message is shown before Fail
// moves the focus.
void KrDdxFail(CDataExchange* pDX, KrDdxPrompt prompt, const std::wstring& arg1, const std::wstring& arg2) {
    std::wstring format = PromptText(prompt);
    std::wstring text;
    // One pass over the prompt: inserted arguments are not scanned again, so a % inside one stays
    // as it is. With "1" and "10", "%1 and %2" becomes "1 and 10".
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == L'%' && i + 1 < format.size() && (format[i + 1] == L'1' || format[i + 1] == L'2')) {
            text += format[i + 1] == L'1' ? arg1 : arg2;
            // Steps onto the digit; the loop's own increment then passes it.
            ++i;
        } else {
            text += format[i];
        }
    }
    AfxMessageBox(text.c_str(), MB_ICONEXCLAMATION, HelpId(prompt));
    pDX->Fail();
}

// A null text counts as empty, so a control that is already empty is left alone.
void KrSetWindowTextIfChanged(HWND hWnd, LPCTSTR text) {
    if (KrWindowText(hWnd) != (text ? text : L"")) ::SetWindowTextW(hWnd, text);
}

std::wstring KrWindowText(HWND hWnd) {
    int length = ::GetWindowTextLengthW(hWnd);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    int copied = ::GetWindowTextW(hWnd, text.data(), length + 1);
    // Cuts the terminating null, and also any surplus, since the reported length may be larger
    // than the text really copied.
    text.resize(static_cast<size_t>(copied));
    return text;
}

// A last control id of 0 means that no control has been prepared yet; Fail and DDV_MaxChars test
// for it.
CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate),
      m_pDlgWnd(pDlgWnd),
      m_idLastControl(0),
      m_bEditLastControl(FALSE) {}

HWND CDataExchange::PrepareCtrl(int nIDC) {
    HWND hWndCtrl = NULL;
    m_pDlgWnd->GetDlgItem(nIDC, &hWndCtrl);
    // A data exchange with a control the dialog does not have is a programming error, reported as
    // MFC reports it (the exchange fails with CNotSupportedException).
    if (!hWndCtrl) AfxThrowNotSupportedException();
    // Recorded only after the lookup succeeded, so that Fail and the DDV checks refer to a control
    // that was found.
    m_idLastControl = static_cast<UINT>(nIDC);
    m_bEditLastControl = FALSE;
    return hWndCtrl;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
    HWND hWndCtrl = PrepareCtrl(nIDC);
    // Has to follow PrepareCtrl, which clears the flag.
    m_bEditLastControl = TRUE;
    return hWndCtrl;
}

// Throws in both directions, but moves the focus only when reading the controls. UpdateData
// catches the CUserException and returns FALSE.
void CDataExchange::Fail() {
    if (m_bSaveAndValidate && m_idLastControl != 0) {
        // Back to the field that is wrong, its text selected for the user to type over.
        HWND hWndLast = NULL;
        m_pDlgWnd->GetDlgItem(static_cast<int>(m_idLastControl), &hWndLast);
        if (hWndLast) {
            ::SetFocus(hWndLast);
            // EM_SETSEL is an edit control message, so it is sent only if the control was prepared
            // as an edit.
            if (m_bEditLastControl) ::SendMessageW(hWndLast, EM_SETSEL, 0, -1);
        }
    }
    AfxThrowUserException();
}

void CWnd::DoDataExchange(CDataExchange*) {}

// TRUE reads the controls into the members, FALSE shows the members. The result is TRUE only if
// DoDataExchange returns without an exception; members read before a failure keep their new
// values.
BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
    if (!::IsWindow(m_hWnd)) return FALSE;
    CDataExchange dx(this, bSaveAndValidate);
    // The exchange's own changes to the controls do not reach the dialog's handlers.
    KrMfcThreadState& state = KrMfcState();
    // The earlier value is put back on each way out, so an exchange nested in another one leaves
    // the outer lockout in force.
    HWND savedLockout = state.lockoutNotifyWindow;
    state.lockoutNotifyWindow = m_hWnd;
    BOOL ok = FALSE;
    // CUserException is caught before its base class CException; the other way round, the user
    // would get a second report for the same failure.
    try {
        DoDataExchange(&dx);
        ok = TRUE;
    } catch (CUserException* e) {
        e->Delete();  // the user has been told
    } catch (CException* e) {
        // Restored before ReportError, whose message box lets messages run while it is open.
        state.lockoutNotifyWindow = savedLockout;
        e->ReportError(MB_ICONEXCLAMATION);
        e->Delete();
        return FALSE;
    } catch (...) {
        state.lockoutNotifyWindow = savedLockout;
        throw;
    }
    state.lockoutNotifyWindow = savedLockout;
    return ok;
}
