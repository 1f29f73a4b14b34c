// Timers. Time does not pass by itself in a headless run: a timer fires when the host lets time
// pass (KrFireTimers), so that what a test sees never depends on how fast the machine is.
#include <algorithm>

#include "host/win/user/Window.h"
#include "host/win/user/WindowHost.h"

namespace {

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT elapse;
    TIMERPROC proc;
};

std::vector<Timer>& Timers() {
    static std::vector<Timer> timers;
    return timers;
}

}  // namespace

void KrKillWindowTimers(HWND hwnd) {
    std::erase_if(Timers(), [&](const Timer& t) { return t.hwnd == hwnd; });
}

int KrFireTimers() {
    std::vector<Timer> due = Timers();  // a handler may set or kill timers
    int fired = 0;
    for (const Timer& t : due) {
        bool stillSet = std::any_of(Timers().begin(), Timers().end(),
                                    [&](const Timer& s) { return s.hwnd == t.hwnd && s.id == t.id; });
        if (!stillSet) continue;
        ++fired;
        if (t.proc) {
            t.proc(t.hwnd, WM_TIMER, t.id, GetTickCount());
        } else if (IsWindow(t.hwnd)) {
            SendMessageW(t.hwnd, WM_TIMER, t.id, 0);
        }
    }
    return fired;
}

extern "C" {

UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
    if (hWnd && !IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    auto& timers = Timers();
    if (!hWnd) {
        // A timer without a window gets an id of its own.
        static UINT_PTR nextId = 0x7F00;
        nIDEvent = nextId++;
    }
    auto it = std::find_if(timers.begin(), timers.end(),
                           [&](const Timer& t) { return t.hwnd == hWnd && t.id == nIDEvent; });
    if (it != timers.end()) {
        it->elapse = uElapse;
        it->proc = lpTimerFunc;
    } else {
        timers.push_back(Timer{hWnd, nIDEvent, uElapse, lpTimerFunc});
    }
    return hWnd ? (nIDEvent ? nIDEvent : 1) : nIDEvent;
}

BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
    auto& timers = Timers();
    auto it = std::find_if(timers.begin(), timers.end(),
                           [&](const Timer& t) { return t.hwnd == hWnd && t.id == uIDEvent; });
    if (it == timers.end()) return FALSE;
    timers.erase(it);
    return TRUE;
}

}  // extern "C"
