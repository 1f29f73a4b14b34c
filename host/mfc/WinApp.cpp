// The application object, AfxMessageBox and the texts of the framework in the UI language.
#include <unistd.h>

#include <climits>
#include <string>

#include <afxwin.h>

#include "host/mfc/WndInternal.h"
#include "host/win/resources/ResourceTable.h"
#include "host/win/kernel/Utf.h"

// Holds the application object and the framework functions that look it up. Constructing a CWinApp
// records it in the module state, and AfxGetApp, AfxGetThread and AfxGetMainWnd all read it from
// there, giving NULL when there is none. Message boxes start in AfxMessageBox, pass through the
// application's DoMessageBox if one exists, and end in ShowMessageBox, which picks owner, caption
// and icon. The text functions choose a string by UI language or fill placeholders in a resource
// string.
IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

namespace {

// The program's file name without folder and extension: the application's name when it gives none.
CString ProgramName() {
    char path[PATH_MAX];
    // readlink adds no terminator, so the returned length alone marks the end of the path.
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0) return CString(L"");
    std::string name(path, static_cast<size_t>(n));
    // Without a slash, find_last_of gives npos, and adding 1 wraps to 0, which keeps the whole
    // name.
    name = name.substr(name.find_last_of('/') + 1);
    // Only the last extension goes, so "tool.v2.bin" becomes "tool.v2"; a leading dot is kept, so
    // ".tool" stays whole.
    if (auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    return CString(KrFromUtf8(name).c_str());
}

// MFC gives a box without an icon the one that suits its buttons.
UINT WithDefaultIcon(UINT nType) {
    if (nType & MB_ICONMASK) return nType;
    // nType also carries flags such as the default button, so the button set is masked out first.
    // MB_YESNO (0x04) comes back as 0x24.
    switch (nType & MB_TYPEMASK) {
        case MB_OK:
        case MB_OKCANCEL:
            return nType | MB_ICONEXCLAMATION;
        case MB_YESNO:
        case MB_YESNOCANCEL:
            return nType | MB_ICONQUESTION;
        default:
            return nType;
    }
}

HWND MessageBoxOwner() {
    HWND active = ::GetActiveWindow();
    // A disabled window is usually blocked by a modal one, so the main window is tried instead;
    // NULL leaves the box without an owner.
    if (active && ::IsWindowEnabled(active)) return active;
    CWnd* main = AfxGetMainWnd();
    return main ? main->GetSafeHwnd() : NULL;
}

int ShowMessageBox(LPCTSTR lpszPrompt, UINT nType, LPCTSTR caption) {
    return ::MessageBoxW(MessageBoxOwner(), lpszPrompt ? lpszPrompt : L"", caption ? caption : L"",
                         WithDefaultIcon(nType));
}

}  // namespace

const wchar_t* KrUiText(const wchar_t* english, const wchar_t* simplified, const wchar_t* traditional) {
    LANGID lang = KrGetUILanguage();
    if (PRIMARYLANGID(lang) != LANG_CHINESE) return english;
    switch (SUBLANGID(lang)) {
        case SUBLANG_CHINESE_TRADITIONAL:
        case SUBLANG_CHINESE_HONGKONG:
        case SUBLANG_CHINESE_MACAU:
            return traditional;
        // Any other Chinese sublanguage, the neutral one included, gets the simplified text.
        default:
            return simplified;
    }
}

CWinThread::CWinThread()
    : m_pMainWnd(NULL), m_pActiveWnd(NULL), m_bAutoDelete(FALSE), m_hThread(NULL), m_nThreadID(0) {}
CWinThread::~CWinThread() = default;
BOOL CWinThread::InitInstance() { return TRUE; }
int CWinThread::ExitInstance() { return 0; }
// The host has no message loop of its own: a run is the client's scenario.
int CWinThread::Run() {
    KrMfcPumpMessages();
    return ExitInstance();
}
BOOL CWinThread::OnIdle(LONG lCount) {
    // Temporary CWnd objects made by FromHandle end here, so such a pointer must not be kept
    // across idle time.
    CWnd::DeleteTempMap();
    return FALSE;
}
BOOL CWinThread::PreTranslateMessage(MSG* pMsg) {
    return CWnd::WalkPreTranslateTree(m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : NULL, pMsg);
}
BOOL CWinThread::PumpMessage() {
    MSG msg;
    // Peeking does not wait: FALSE means either an empty queue or WM_QUIT, which has then been
    // removed.
    if (!::PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) return FALSE;
    if (msg.message == WM_QUIT) return FALSE;
    // A message that PreTranslateMessage reports as handled must not reach the window procedure
    // too.
    if (!PreTranslateMessage(&msg)) ::DispatchMessageW(&msg);
    return TRUE;
}
CWnd* CWinThread::GetMainWnd() { return m_pMainWnd; }

CWinApp::CWinApp(LPCTSTR lpszAppName)
    : m_pszAppName(NULL),
      m_hInstance(AfxGetInstanceHandle()),
      m_lpCmdLine(NULL),
      m_nCmdShow(SW_SHOWNORMAL),
      m_pszExeName(NULL),
      m_pszHelpFilePath(NULL),
      m_pszProfileName(NULL),
      m_pszRegistryKey(NULL),
      m_strAppName(lpszAppName ? CString(lpszAppName) : ProgramName()) {
    // Points into m_strAppName's buffer, as does the module state's copy below, so changing that
    // string later would leave both stale.
    m_pszAppName = m_strAppName;
    AFX_MODULE_STATE* state = AfxGetModuleState();
    state->m_pCurrentWinApp = this;
    state->m_lpszCurrentAppName = m_pszAppName;
}

CWinApp::~CWinApp() {
    AFX_MODULE_STATE* state = AfxGetModuleState();
    // A later application object may have replaced this one, and its registration must survive.
    if (state->m_pCurrentWinApp == this) {
        state->m_pCurrentWinApp = NULL;
        state->m_lpszCurrentAppName = NULL;
    }
}

int CWinApp::DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt) {
    return ShowMessageBox(lpszPrompt, nType, m_pszAppName);
}

BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return 0; }

void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey) {
    m_strRegistryKey = lpszRegistryKey ? lpszRegistryKey : L"";
    // Taken again after each assignment, since the string may have moved to a new buffer.
    m_pszRegistryKey = m_strRegistryKey;
}

CWinApp* AFXAPI AfxGetApp() { return AfxGetModuleState()->m_pCurrentWinApp; }
CWinThread* AFXAPI AfxGetThread() { return AfxGetApp(); }

CWnd* AFXAPI AfxGetMainWnd() {
    CWinThread* thread = AfxGetThread();
    return thread ? thread->GetMainWnd() : NULL;
}

int AFXAPI AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT nIDHelp) {
    // Going through the application lets a derived class override how its boxes are shown.
    if (CWinApp* app = AfxGetApp()) return app->DoMessageBox(lpszText, nType, nIDHelp);
    return ShowMessageBox(lpszText, nType, AfxGetAppName());
}

// A prompt that is not in the resources shows as an empty box, as in MFC's release builds.
int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
    CString prompt;
    prompt.LoadString(nIDPrompt);
    // The default help id of -1 means that the prompt's own id serves as the help context.
    if (nIDHelp == static_cast<UINT>(-1)) nIDHelp = nIDPrompt;
    return AfxMessageBox(prompt, nType, nIDHelp);
}

void AFXAPI AfxFormatString1(CString& rString, UINT nIDS, LPCTSTR lpsz1) {
    // With NULL as the second text, a "%2" in the resource string is removed.
    AfxFormatString2(rString, nIDS, lpsz1, NULL);
}

void AFXAPI AfxFormatString2(CString& rString, UINT nIDS, LPCTSTR lpsz1, LPCTSTR lpsz2) {
    CString format;
    format.LoadString(nIDS);
    std::wstring text(static_cast<LPCTSTR>(format));
    std::wstring out;
    // Only the format is scanned, so a "%1" inside an inserted text stays as it is. "%1 of %2"
    // with "3" and "10" gives "3 of 10"; any other percent sign is copied, even a last one.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'%' && i + 1 < text.size() && (text[i + 1] == L'1' || text[i + 1] == L'2')) {
            LPCTSTR arg = text[i + 1] == L'1' ? lpsz1 : lpsz2;
            if (arg) out += arg;
            ++i;
        } else {
            out += text[i];
        }
    }
    // Assigned last, so lpsz1 or lpsz2 may point into rString's old text.
    rString = out.c_str();
}

CWaitCursor::CWaitCursor() {}
CWaitCursor::~CWaitCursor() {}
void CWaitCursor::Restore() {}
