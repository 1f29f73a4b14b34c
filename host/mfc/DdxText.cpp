// DDX_Text: a member shown as the text of a control, read back and checked as a number.
#include <cfloat>
#include <cmath>
#include <cwchar>
#include <limits>
#include <optional>
#include <string>

#include <afxwin.h>

#include "host/mfc/DdxInternal.h"

namespace {

// Converts between the text of a control and a string or number member. When saving a number, the
// text goes through a parser that returns an empty optional for bad input; KrDdxFail then throws,
// so the member keeps its old value. The limits of the member's type go into the integer parsers,
// so a number out of range gets the same prompt as text that is no number. When showing, the value
// is formatted and written only if the control's text differs.
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// The result is a view into the caller's text, which has to outlive it. Text made only of blanks
// becomes empty.
std::wstring_view Trimmed(std::wstring_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Blanks around one whole number and nothing else, as MFC reads a number from a field.
std::optional<long long> ParseSigned(std::wstring_view text, long long min, long long max) {
    text = Trimmed(text);
    bool negative = false;
    // Takes at most one sign; in "--5" or "- 5" the next character then fails the digit test.
    if (!text.empty() && (text.front() == L'-' || text.front() == L'+')) {
        negative = text.front() == L'-';
        text.remove_prefix(1);
    }
    // Refuses an empty field and a lone sign, which the loop would otherwise pass as 0.
    if (text.empty()) return std::nullopt;
    unsigned long long magnitude = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return std::nullopt;
        // Stops before the next step could wrap, whatever digit follows. A number refused here is
        // already beyond the range of long long.
        if (magnitude > (std::numeric_limits<unsigned long long>::max() - 9) / 10) return std::nullopt;
        magnitude = magnitude * 10 + static_cast<unsigned>(c - L'0');
    }
    if (negative) {
        // Computes the size of min without negating min itself, which would overflow for the
        // smallest long long. For short, -(-32768 + 1) + 1 is 32768, so "-32768" passes and
        // "-32769" fails.
        if (magnitude > static_cast<unsigned long long>(-(min + 1)) + 1) return std::nullopt;
        // The magnitude of the smallest value does not fit the signed type, so 1 is taken off
        // before the negation and again after it: 32768 gives -32767 - 1. Zero is kept apart
        // because magnitude - 1 would wrap.
        long long value = magnitude == 0 ? 0 : -static_cast<long long>(magnitude - 1) - 1;
        return value;
    }
    if (magnitude > static_cast<unsigned long long>(max)) return std::nullopt;
    return static_cast<long long>(magnitude);
}

// A minus sign is not skipped, so it fails the digit test, even in "-0".
std::optional<unsigned long long> ParseUnsigned(std::wstring_view text, unsigned long long max) {
    text = Trimmed(text);
    if (!text.empty() && text.front() == L'+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    unsigned long long value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return std::nullopt;
        // Tests before multiplying, so value never passes max. For a BYTE with value 25, digit 5
        // passes (250 / 10 is 25) and digit 6 fails (249 / 10 is 24).
        if (value > (max - static_cast<unsigned>(c - L'0')) / 10) return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - L'0');
    }
    return value;
}

std::optional<double> ParseReal(std::wstring_view text) {
    // Copied because wcstod needs a terminating null, which a view does not promise.
    std::wstring t(Trimmed(text));
    if (t.empty()) return std::nullopt;
    wchar_t* end = nullptr;
    double value = std::wcstod(t.c_str(), &end);
    // The whole text has to be used up, so "1.5x" fails while "1e3" gives 1000. The finite test
    // refuses "inf", "nan" and numbers too large for a double.
    if (end != t.c_str() + t.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// The precision counts significant digits, and trailing zeros are dropped: with 6 digits, 1234567
// is shown as 1.23457e+06.
std::wstring FormatReal(double value, int digits) {
    wchar_t buffer[64];
    std::swprintf(buffer, std::size(buffer), L"%.*g", digits, value);
    return buffer;
}

template <class T>
void ExchangeSigned(CDataExchange* pDX, int nIDC, T& value) {
    HWND hWnd = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        auto parsed =
            ParseSigned(KrWindowText(hWnd), std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
        if (!parsed) KrDdxFail(pDX, KrDdxPrompt::ParseInt);
        // Cannot lose anything, as the parser was given the limits of T.
        value = static_cast<T>(*parsed);
    } else {
        KrSetWindowTextIfChanged(hWnd, std::to_wstring(value).c_str());
    }
}

// The prompt is a parameter because BYTE names its own range, 0 to 255, in the message.
template <class T>
void ExchangeUnsigned(CDataExchange* pDX, int nIDC, T& value, KrDdxPrompt prompt) {
    HWND hWnd = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        auto parsed = ParseUnsigned(KrWindowText(hWnd), std::numeric_limits<T>::max());
        if (!parsed) KrDdxFail(pDX, prompt);
        value = static_cast<T>(*parsed);
    } else {
        KrSetWindowTextIfChanged(hWnd, std::to_wstring(value).c_str());
    }
}

template <class T>
void ExchangeReal(CDataExchange* pDX, int nIDC, T& value, int digits) {
    HWND hWnd = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        auto parsed = ParseReal(KrWindowText(hWnd));
        // Matters for float: "1e39" is a finite double but larger than the largest float.
        if (!parsed || std::fabs(*parsed) > static_cast<double>(std::numeric_limits<T>::max()))
            KrDdxFail(pDX, KrDdxPrompt::ParseReal);
        value = static_cast<T>(*parsed);
    } else {
        KrSetWindowTextIfChanged(hWnd, FormatReal(value, digits).c_str());
    }
}

}  // namespace

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
    HWND hWnd = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        std::wstring text = KrWindowText(hWnd);
        value = CString(text.c_str(), static_cast<int>(text.size()));
    } else {
        KrSetWindowTextIfChanged(hWnd, value);
    }
}

// nMaxLen counts the terminating null: a buffer of 16 receives at most 15 characters, and the edit
// is limited to 15.
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, LPTSTR value, int nMaxLen) {
    HWND hWnd = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        ::GetWindowTextW(hWnd, value, nMaxLen);
    } else {
        ::SendMessageW(hWnd, EM_LIMITTEXT, static_cast<WPARAM>(nMaxLen > 0 ? nMaxLen - 1 : 0), 0);
        KrSetWindowTextIfChanged(hWnd, value);
    }
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& value) { ExchangeSigned(pDX, nIDC, value); }
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, short& value) { ExchangeSigned(pDX, nIDC, value); }
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, LONGLONG& value) { ExchangeSigned(pDX, nIDC, value); }
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, long long& value) { ExchangeSigned(pDX, nIDC, value); }
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) {
    ExchangeUnsigned(pDX, nIDC, value, KrDdxPrompt::ParseUInt);
}
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value) {
    ExchangeUnsigned(pDX, nIDC, value, KrDdxPrompt::ParseByte);
}
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, ULONGLONG& value) {
    ExchangeUnsigned(pDX, nIDC, value, KrDdxPrompt::ParseUInt);
}
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, unsigned long long& value) {
    ExchangeUnsigned(pDX, nIDC, value, KrDdxPrompt::ParseUInt);
}
// Shown with the digits a float surely keeps, so 0.1f appears as 0.1 and not with the noise of its
// binary form.
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, float& value) { ExchangeReal(pDX, nIDC, value, FLT_DIG); }
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, double& value) { ExchangeReal(pDX, nIDC, value, DBL_DIG); }
