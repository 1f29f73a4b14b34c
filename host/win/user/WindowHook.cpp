// SetWindowsHookExW for WH_CBT: the hook MFC uses to attach its window objects to windows before
// their first message.
#include <algorithm>

#include "host/win/user/Window.h"

namespace {

// Keeps the installed CBT hook procedures in one process-wide list, newest first, and runs them as
// a chain. KrCallCbtHooks starts the newest one; an older one runs only if the newer passes its
// own handle to CallNextHookEx.
struct Hook {
    HHOOK handle;
    HOOKPROC proc;
};

struct HookChain {
    std::vector<Hook> hooks;  // the most recently installed first
    uintptr_t next = 0x4B0010;
};

HookChain& Chain() {
    static HookChain chain;
    return chain;
}

LRESULT CallFrom(size_t index, int code, WPARAM wParam, LPARAM lParam) {
    auto& hooks = Chain().hooks;
    // Past the oldest hook the answer is 0, which for a CBT hook allows the operation.
    if (index >= hooks.size()) return 0;
    // Copied out before the call, because the procedure may install or remove hooks and so change
    // the vector.
    HOOKPROC proc = hooks[index].proc;
    return proc(code, wParam, lParam);
}

}  // namespace

LRESULT KrCallCbtHooks(int code, WPARAM wParam, LPARAM lParam) { return CallFrom(0, code, wParam, lParam); }

extern "C" {

HHOOK WINAPI SetWindowsHookExW(int idHook, HOOKPROC lpfn, HINSTANCE hmod, DWORD dwThreadId) {
    if (idHook != WH_CBT) {
        SetLastError(ERROR_HOOK_TYPE_NOT_ALLOWED);
        return nullptr;
    }
    if (!lpfn) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto& chain = Chain();
    HHOOK handle = reinterpret_cast<HHOOK>(chain.next);
    // Each hook gets a handle of its own, even if the same procedure is installed twice.
    chain.next += 4;
    chain.hooks.insert(chain.hooks.begin(), Hook{handle, lpfn});
    return handle;
}

BOOL WINAPI UnhookWindowsHookEx(HHOOK hhk) {
    auto& hooks = Chain().hooks;
    auto it = std::find_if(hooks.begin(), hooks.end(), [&](const Hook& h) { return h.handle == hhk; });
    if (it == hooks.end()) {
        SetLastError(ERROR_INVALID_HOOK_HANDLE);
        return FALSE;
    }
    hooks.erase(it);
    return TRUE;
}

LRESULT WINAPI CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam) {
    auto& hooks = Chain().hooks;
    auto it = std::find_if(hooks.begin(), hooks.end(), [&](const Hook& h) { return h.handle == hhk; });
    if (it == hooks.end()) return 0;
    // With {B, A} installed, B's handle is at index 0, so A at index 1 runs next.
    return CallFrom(static_cast<size_t>(it - hooks.begin()) + 1, nCode, wParam, lParam);
}

}  // extern "C"
