// Sent and posted messages. A sent message is a call of the window procedure; a posted one waits
// in the queue of the UI thread until something pumps it.
#include <deque>
#include <map>

#include "host/win/kernel/Utf.h"
#include "host/win/user/Window.h"
#include "host/win/user/WindowHost.h"

namespace {

// Keeps one queue of posted messages and hands them to window procedures. PostMessageW appends to
// the queue; KrPumpMessages empties it from the front, while PeekMessageW searches it with a
// filter. Both ways lead to DispatchMessageW, called by the pump or by the peeking caller, and
// from there to SendMessageW or a timer procedure. Broadcast posts are also recorded in a separate
// list that the host can read and clear.
constexpr int kMaxDeliveriesPerPump = 100000;

std::deque<MSG>& Queue() {
    static std::deque<MSG> queue;
    return queue;
}

bool Matches(const MSG& m, HWND filter, UINT first, UINT last) {
    // The handle -1 selects only messages posted without a window; null selects all; another
    // handle selects its window and that window's descendants.
    if (filter == reinterpret_cast<HWND>(-1)) {
        if (m.hwnd) return false;
    } else if (filter && !KrIsSameOrDescendant(filter, m.hwnd)) {
        return false;
    }
    // Two zeros mean no range; otherwise both ends are included.
    if (first == 0 && last == 0) return true;
    return m.message >= first && m.message <= last;
}

void Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    MSG m{};
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetTickCount();
    Queue().push_back(m);
}

}  // namespace

int KrPumpMessages() {
    int delivered = 0;
    auto& queue = Queue();
    while (!queue.empty() && delivered < kMaxDeliveriesPerPump) {
        // Taken off the queue before it is delivered, because the handler may post messages or
        // pump the queue itself.
        MSG m = queue.front();
        queue.pop_front();
        // Dropped messages count towards the limit and the result too.
        ++delivered;
        // Thread messages have no window to go to, and a window may be gone by now.
        if (m.hwnd && IsWindow(m.hwnd)) DispatchMessageW(&m);
    }
    return delivered;
}

extern "C" {

LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (hWnd == HWND_BROADCAST) {
        for (HWND top : KrTopLevelWindows()) {
            // A window handling the broadcast may destroy others, so each one is checked just
            // before its turn.
            if (IsWindow(top)) SendMessageW(top, Msg, wParam, lParam);
        }
        return 0;
    }
    KrWindow* w = KrWindowFind(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The procedure may replace itself or destroy the window while it runs, so nothing is read
    // from `w` after the call.
    WNDPROC proc = w->proc;
    return proc(hWnd, Msg, wParam, lParam);
}

BOOL WINAPI InSendMessage(void) { return FALSE; }

BOOL WINAPI PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (hWnd == HWND_BROADCAST) {
        KrRecordBroadcast(Msg, wParam, lParam);
        for (HWND top : KrTopLevelWindows()) Post(top, Msg, wParam, lParam);
        return TRUE;
    }
    if (hWnd && !IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    Post(hWnd, Msg, wParam, lParam);
    return TRUE;
}

void WINAPI PostQuitMessage(int nExitCode) { Post(nullptr, WM_QUIT, static_cast<WPARAM>(nExitCode), 0); }

BOOL WINAPI PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
    auto& queue = Queue();
    for (auto it = queue.begin(); it != queue.end();) {
        // Messages for destroyed windows are discarded on the way, whether or not they match the
        // filter.
        if (it->hwnd && !IsWindow(it->hwnd)) {
            it = queue.erase(it);
            continue;
        }
        if (Matches(*it, hWnd, wMsgFilterMin, wMsgFilterMax)) {
            if (lpMsg) *lpMsg = *it;
            // Without PM_REMOVE the message stays queued, and the same peek finds it again.
            if (wRemoveMsg & PM_REMOVE) queue.erase(it);
            return TRUE;
        }
        ++it;
    }
    return FALSE;
}

BOOL WINAPI TranslateMessage(const MSG* lpMsg) { return FALSE; }

LRESULT WINAPI DispatchMessageW(const MSG* lpMsg) {
    if (!lpMsg) return 0;
    // A WM_TIMER whose lParam is set carries a timer procedure, which is called in place of the
    // window's own.
    if (lpMsg->message == WM_TIMER && lpMsg->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(lpMsg->lParam);
        proc(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, GetTickCount());
        return 0;
    }
    return SendMessageW(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

// Nothing can arrive from outside a headless program; waiting would never end.
BOOL WINAPI WaitMessage(void) { return TRUE; }

UINT WINAPI RegisterWindowMessageW(LPCWSTR lpString) {
    static std::map<std::wstring, UINT> messages;
    if (!lpString || !*lpString) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::wstring key;
    // The name is folded to lower case, so "MyMsg" and "MYMSG" share one number.
    for (const wchar_t* p = lpString; *p; ++p) key += KrToLower(*p);
    // A known name keeps its number. For a new one the map has already grown: the first gets
    // 0xC001 + 1 - 1 = 0xC001, the second 0xC002.
    auto [it, added] = messages.emplace(key, 0);
    // 0xC000 itself stays free: MFC's message maps use it to mark registered-message entries.
    if (added) it->second = 0xC001 + static_cast<UINT>(messages.size()) - 1;
    return it->second;
}

}  // extern "C"

namespace {

std::vector<KrBroadcast>& Broadcasts() {
    static std::vector<KrBroadcast> broadcasts;
    return broadcasts;
}

}  // namespace

void KrRecordBroadcast(UINT message, WPARAM wParam, LPARAM lParam) {
    Broadcasts().push_back(KrBroadcast{message, wParam, lParam});
}
// Returns a copy, which a later KrClearBroadcasts does not touch.
std::vector<KrBroadcast> KrBroadcasts() { return Broadcasts(); }
void KrClearBroadcasts() { Broadcasts().clear(); }
