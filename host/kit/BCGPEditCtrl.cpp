// The control kit's text editor: a "BCGPEditCtrl" window whose text is the object's buffer, in
// lines separated by LF. WM_SETTEXT replaces the buffer (CR LF pairs become LF); typed characters
// replace the selection (Enter a line end, Backspace what is selected or the character before the
// caret). The window's text always equals the buffer.
#include <algorithm>
#include <string>

#include <BCGPEditCtrl.h>

#include "host/win/user/Window.h"

// The object holds the text, the caret and the selection, and the window is only told the result.
// WindowProc takes the input: it changes m_strBuffer, sets m_nSelStart and m_nSelEnd, then hands
// the whole buffer to the default procedure and lets UpdateScrollBars measure it again. Both
// offsets count characters of the buffer; WindowProc keeps start <= end <= length, and equal
// offsets mean a bare caret. ExportBuffer stands apart: it converts a string the caller passes in
// and reads only the tab size from the object.
IMPLEMENT_DYNAMIC(CBCGPEditCtrl, CWnd)

namespace {

constexpr int kCharWidth = 7;
constexpr int kLineHeight = 16;

const KrSystemClass kEditCtrlClass(L"BCGPEditCtrl", DefWindowProcW, 0, CS_DBLCLKS);

std::wstring WithoutCarriageReturns(LPCWSTR psz) {
    std::wstring text;
    for (const wchar_t* p = psz ? psz : L""; *p; ++p) {
        // Only a CR directly before an LF is dropped, so "a\r\nb\rc" becomes "a\nb\rc". Looking at
        // p[1] stays inside the string, as the terminator follows the last character.
        if (*p == L'\r' && p[1] == L'\n') continue;
        text.push_back(*p);
    }
    return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CBCGPEditCtrl, CWnd)
ON_WM_CREATE()
END_MESSAGE_MAP()

CBCGPEditCtrl::CBCGPEditCtrl()
    : m_bKeepTabs(FALSE),
      m_nLeftMarginWidth(16),
      m_nTabSize(4),
      m_bReadOnly(FALSE),
      m_nSelStart(0),
      m_nSelEnd(0) {}

// Destroying the window here, and not in the base destructor, lets its last messages still find
// this class's WindowProc and buffer.
CBCGPEditCtrl::~CBCGPEditCtrl() { DestroyWindow(); }

BOOL CBCGPEditCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                           CCreateContext* pContext) {
    return CWnd::Create(L"BCGPEditCtrl", NULL, dwStyle, rect, pParentWnd, nID, pContext);
}

int CBCGPEditCtrl::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
    m_strBuffer.Empty();
    m_nSelStart = m_nSelEnd = 0;
    return 0;
}

HGLOBAL CBCGPEditCtrl::ExportBuffer(const CString& strBuffer, int nBuffLen, BOOL bReplaceTabs,
                                    BOOL bReplaceEOL, BOOL) {
    // A length beyond the string, or a negative one, is cut to what is there. With both flags set
    // and a tab size of 4, "a\tb\n" becomes "a", four spaces, "b", CR LF: 8 characters in a block
    // of 9, the last for the terminator. A tab gives the same number of spaces whatever its
    // column.
    int nLen = std::clamp(nBuffLen, 0, strBuffer.GetLength());
    std::wstring text;
    text.reserve(static_cast<size_t>(nLen) + 16);
    for (int i = 0; i < nLen; ++i) {
        wchar_t ch = strBuffer[i];
        if (ch == L'\t' && bReplaceTabs) {
            text.append(static_cast<size_t>(std::max(m_nTabSize, 1)), L' ');
        } else if (ch == L'\n' && bReplaceEOL) {
            text += L"\r\n";
        } else {
            text.push_back(ch);
        }
    }
    HGLOBAL hBlock = ::GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(WCHAR));
    if (!hBlock) return NULL;
    auto* p = static_cast<WCHAR*>(::GlobalLock(hBlock));
    std::copy(text.begin(), text.end(), p);
    p[text.size()] = L'\0';
    ::GlobalUnlock(hBlock);
    // The caller owns the block and has to free it.
    return hBlock;
}

void CBCGPEditCtrl::UpdateScrollBars() {
    if (!m_hWnd) return;
    int nLines = 1, nLongest = 0, nCurrent = 0;
    for (int i = 0; i < m_strBuffer.GetLength(); ++i) {
        if (m_strBuffer[i] == L'\n') {
            ++nLines;
            nCurrent = 0;
        } else {
            nLongest = std::max(nLongest, ++nCurrent);
        }
    }
    CRect rc;
    GetClientRect(&rc);
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE;
    // The range counts lines from 0. A client height of 100 gives a page of 100 / 16 = 6 lines, so
    // the vertical bar appears from the seventh line on.
    si.nMax = nLines - 1;
    si.nPage = static_cast<UINT>(std::max(1, static_cast<int>(rc.Height()) / kLineHeight));
    ::SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
    ::ShowScrollBar(m_hWnd, SB_VERT, nLines > static_cast<int>(si.nPage));
    ::ShowScrollBar(m_hWnd, SB_HORZ, m_nLeftMarginWidth + nLongest * kCharWidth > rc.Width());
}

LRESULT CBCGPEditCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    auto showBuffer = [&] {
        // This goes straight to the default procedure: sending WM_SETTEXT would come back to the
        // case below and put the caret at 0.
        CWnd::DefWindowProc(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(m_strBuffer.GetString()));
        UpdateScrollBars();
    };
    switch (message) {
        case WM_SETTEXT:
            m_strBuffer = WithoutCarriageReturns(reinterpret_cast<LPCWSTR>(lParam)).c_str();
            m_nSelStart = m_nSelEnd = 0;
            showBuffer();
            return TRUE;
        case WM_GETDLGCODE:
            return DLGC_WANTALLKEYS | DLGC_WANTCHARS | DLGC_WANTARROWS;
        case EM_SETSEL: {
            int nLen = m_strBuffer.GetLength();
            int nStart = static_cast<int>(static_cast<INT_PTR>(wParam));
            int nEnd = static_cast<int>(lParam);
            // A negative start drops the selection and leaves the caret at its end. A negative end
            // means the end of the text: 0 and -1 select everything, and 7 and 3 are stored as 3
            // and 7.
            if (nStart < 0) {
                nStart = nEnd = m_nSelEnd;
            }
            if (nEnd < 0 || nEnd > nLen) nEnd = nLen;
            m_nSelStart = std::clamp(std::min(nStart, nEnd), 0, nLen);
            m_nSelEnd = std::clamp(std::max(nStart, nEnd), 0, nLen);
            return 0;
        }
        case EM_GETSEL:
            if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(m_nSelStart);
            if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(m_nSelEnd);
            return MAKELONG(m_nSelStart, m_nSelEnd);
        case WM_CHAR: {
            if (m_bReadOnly) return 0;
            wchar_t ch = static_cast<wchar_t>(wParam);
            std::wstring text = m_strBuffer.GetString();
            size_t start = static_cast<size_t>(m_nSelStart), end = static_cast<size_t>(m_nSelEnd);
            if (ch == VK_BACK) {
                if (start == end && start > 0) --start;
                text.erase(start, end - start);
            } else if (ch == L'\r' || ch == L'\n' || ch == L'\t' || ch >= 0x20) {
                // Typing X over characters 1 to 3 of "abcd" gives "aXd" with the caret at 2. With
                // nothing selected the count is 0, so this inserts.
                text.replace(start, end - start, 1, ch == L'\r' ? L'\n' : ch);
                ++start;
            } else {
                return 0;
            }
            m_strBuffer = text.c_str();
            m_nSelStart = m_nSelEnd = static_cast<int>(start);
            showBuffer();
            return 0;
        }
        default:
            return CWnd::WindowProc(message, wParam, lParam);
    }
}
