// DDV: checks of the values just read from the controls (only when reading them).
#include <cfloat>
#include <cwchar>
#include <string>

#include <afxwin.h>

#include "host/mfc/DdxInternal.h"

namespace {

// Checks values that a DDX function has just read, and reports a bad one through KrDdxFail, which
// shows the limits and throws. Fail returns the focus to the last control prepared, so a check has
// to come right after the exchange of its own control. The range checks do nothing when values are
// being shown, while DDV_MaxChars then limits what can be typed.
template <class T>
void CheckRange(CDataExchange* pDX, T value, T minVal, T maxVal) {
    if (!pDX->m_bSaveAndValidate) return;
    // Both limits are allowed values: for 1 to 10, 1 and 10 pass while 0 and 11 fail.
    if (value < minVal || value > maxVal)
        KrDdxFail(pDX, KrDdxPrompt::IntRange, std::to_wstring(minVal), std::to_wstring(maxVal));
}

std::wstring FormatReal(double value, int digits) {
    wchar_t buffer[64];
    std::swprintf(buffer, std::size(buffer), L"%.*g", digits, value);
    return buffer;
}

// digits only shapes the limits in the message; the comparison uses the full values.
void CheckRealRange(CDataExchange* pDX, double value, double minVal, double maxVal, int digits) {
    if (!pDX->m_bSaveAndValidate) return;
    if (value < minVal || value > maxVal)
        KrDdxFail(pDX, KrDdxPrompt::RealRange, FormatReal(minVal, digits), FormatReal(maxVal, digits));
}

}  // namespace

void AFXAPI DDV_MaxChars(CDataExchange* pDX, CString const& value, int nChars) {
    if (pDX->m_bSaveAndValidate) {
        // Exactly nChars characters still pass.
        if (value.GetLength() > nChars) KrDdxFail(pDX, KrDdxPrompt::StringSize, std::to_wstring(nChars));
        return;
    }
    // Shown in an edit: the user cannot type more than that.
    if (pDX->m_idLastControl != 0 && pDX->m_bEditLastControl) {
        // The edit is not passed in but taken from the exchange, so DDX_Text for it has to run
        // just before.
        HWND hWnd = NULL;
        pDX->m_pDlgWnd->GetDlgItem(static_cast<int>(pDX->m_idLastControl), &hWnd);
        if (hWnd) ::SendMessageW(hWnd, EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0);
    }
}

void AFXAPI DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
    CheckRange(pDX, value, minVal, maxVal);
}
void AFXAPI DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal) {
    CheckRange(pDX, value, minVal, maxVal);
}
void AFXAPI DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal) {
    CheckRange(pDX, value, minVal, maxVal);
}
void AFXAPI DDV_MinMaxULong(CDataExchange* pDX, unsigned long value, unsigned long minVal,
                            unsigned long maxVal) {
    CheckRange(pDX, value, minVal, maxVal);
}
// Compared as int, which holds any short, so the limits keep their values in the check and in the
// message.
void AFXAPI DDV_MinMaxShort(CDataExchange* pDX, short value, short minVal, short maxVal) {
    CheckRange<int>(pDX, value, minVal, maxVal);
}
void AFXAPI DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE minVal, BYTE maxVal) {
    CheckRange<int>(pDX, value, minVal, maxVal);
}
void AFXAPI DDV_MinMaxLongLong(CDataExchange* pDX, LONGLONG value, LONGLONG minVal, LONGLONG maxVal) {
    CheckRange(pDX, value, minVal, maxVal);
}
// Widening float to double is exact, so a value equal to a limit still compares equal to it.
void AFXAPI DDV_MinMaxFloat(CDataExchange* pDX, float const& value, float minVal, float maxVal) {
    CheckRealRange(pDX, value, minVal, maxVal, FLT_DIG);
}
void AFXAPI DDV_MinMaxDouble(CDataExchange* pDX, double const& value, double minVal, double maxVal) {
    CheckRealRange(pDX, value, minVal, maxVal, DBL_DIG);
}
