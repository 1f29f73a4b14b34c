// ShellExecuteW, recorded (see ShellExecute.h).
#include "host/win/user/ShellExecute.h"

#include <shellapi.h>

#include <mutex>

namespace {

// Answers ShellExecuteW from a file check alone and appends each request, failed ones included, to
// a mutex-guarded list that KrShellExecuteCalls copies out and KrClearShellExecuteCalls empties.
struct ShellLog {
    std::mutex mutex;
    std::vector<KrShellExecuteCall> calls;
};

ShellLog& Log() {
    static ShellLog log;
    return log;
}

std::wstring Text(LPCWSTR p) { return p ? std::wstring(p) : std::wstring(); }

}  // namespace

std::vector<KrShellExecuteCall> KrShellExecuteCalls() {
    std::lock_guard lock(Log().mutex);
    return Log().calls;
}

void KrClearShellExecuteCalls() {
    std::lock_guard lock(Log().mutex);
    Log().calls.clear();
}

extern "C" {

HINSTANCE WINAPI ShellExecuteW(HWND, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters, LPCWSTR lpDirectory,
                               INT nShowCmd) {
    KrShellExecuteCall call{Text(lpOperation), Text(lpFile), Text(lpParameters), Text(lpDirectory), nShowCmd, 0};
    // Only lpFile decides the result; a folder has attributes too, so it also counts as there.
    const bool there = lpFile != nullptr && *lpFile != 0 && GetFileAttributesW(lpFile) != INVALID_FILE_ATTRIBUTES;
    call.result = there ? 42 : 2;  // ERROR_FILE_NOT_FOUND
    {
        // The lock covers just the append, so the file check above runs without holding it.
        std::lock_guard lock(Log().mutex);
        Log().calls.push_back(call);
    }
    return reinterpret_cast<HINSTANCE>(call.result);
}

}  // extern "C"
