// The map from windows to their CWnd objects: permanent objects (attached or subclassed) and the
// temporary ones FromHandle makes for other windows.
#include <cstdint>
#include <memory>
#include <unordered_map>

#include <afxwin.h>

#include "host/mfc/WndInternal.h"

namespace {

struct HandleMaps {
    std::unordered_map<HWND, CWnd*> permanent;
    std::unordered_map<HWND, std::unique_ptr<CWnd>> temporary;
};

// Kept for the whole run: CWnd objects with static storage are destroyed after function statics.
HandleMaps& Maps() {
    static auto* maps = new HandleMaps;
    return *maps;
}

// MFC code calls GetSafeHwnd through pointers that may be NULL. The compiler may assume `this`
// is never NULL and drop a plain test, so the address is looked at where it cannot see it.
bool IsNullObject(const void* self) {
    auto address = reinterpret_cast<uintptr_t>(self);
    asm("" : "+r"(address));
    return address == 0;
}

}  // namespace

KrMfcThreadState& KrMfcState() {
    static KrMfcThreadState state;
    return state;
}

CWnd::operator HWND() const { return IsNullObject(this) ? NULL : m_hWnd; }
HWND CWnd::GetSafeHwnd() const { return IsNullObject(this) ? NULL : m_hWnd; }

CWnd* PASCAL CWnd::FromHandlePermanent(HWND hWnd) {
    if (!hWnd) return NULL;
    auto& permanent = Maps().permanent;
    auto it = permanent.find(hWnd);
    return it == permanent.end() ? NULL : it->second;
}

CWnd* PASCAL CWnd::FromHandle(HWND hWnd) {
    if (!hWnd) return NULL;
    if (CWnd* pWnd = FromHandlePermanent(hWnd)) return pWnd;
    auto& temporary = Maps().temporary;
    auto it = temporary.find(hWnd);
    if (it != temporary.end()) return it->second.get();
    auto pWnd = std::make_unique<CWnd>();
    pWnd->m_hWnd = hWnd;
    return temporary.emplace(hWnd, std::move(pWnd)).first->second.get();
}

void PASCAL CWnd::DeleteTempMap() {
    auto& temporary = Maps().temporary;
    for (auto it = temporary.begin(); it != temporary.end();) {
        if (::IsWindow(it->first)) {
            ++it;
            continue;
        }
        it->second->m_hWnd = NULL;  // a temporary object never destroys its window
        it = temporary.erase(it);
    }
}

BOOL CWnd::Attach(HWND hWndNew) {
    if (!hWndNew || !::IsWindow(hWndNew)) return FALSE;
    auto& maps = Maps();
    if (maps.permanent.count(hWndNew)) return FALSE;  // it has an object already
    // A temporary object of the window stays valid (FromHandle gives the permanent one from now
    // on) until the window is gone, for whoever still holds it.
    m_hWnd = hWndNew;
    maps.permanent.emplace(hWndNew, this);
    return TRUE;
}

HWND CWnd::Detach() {
    HWND hWnd = m_hWnd;
    if (hWnd) {
        auto& permanent = Maps().permanent;
        auto it = permanent.find(hWnd);
        if (it != permanent.end() && it->second == this) permanent.erase(it);
    }
    m_hWnd = NULL;
    return hWnd;
}
