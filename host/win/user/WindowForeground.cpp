#include "host/win/user/Foreground.h"

#include <unistd.h>

#include "host/win/user/Window.h"

namespace {

std::vector<KrForegroundCall>& Calls() {
    static std::vector<KrForegroundCall> calls;
    return calls;
}

}  // namespace

std::vector<KrForegroundCall> KrForegroundCalls() { return Calls(); }
void KrClearForegroundCalls() { Calls().clear(); }
void KrRecordForegroundCall(std::wstring call, HWND window) { Calls().push_back({std::move(call), window}); }

extern "C" {

// The windows are the UI thread's; the thread that asks is that thread.
DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
    if (KrWindowFind(hWnd) == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (lpdwProcessId != nullptr) *lpdwProcessId = static_cast<DWORD>(::getpid());
    return GetCurrentThreadId();
}

BOOL WINAPI AttachThreadInput(DWORD idAttach, DWORD idAttachTo, BOOL fAttach) {
    KrRecordForegroundCall(fAttach ? L"AttachThreadInput(TRUE)" : L"AttachThreadInput(FALSE)", nullptr);
    // A thread cannot be attached to itself (or to no thread).
    if (idAttach == 0 || idAttachTo == 0 || idAttach == idAttachTo) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

}  // extern "C"
