/*
 * Keeps a window's bound methods as a list of name and handler pairs and runs the handler whose
 * name matches.
 */
#include "host/plm/views/UiMethodWnd.h"

#include <algorithm>

#include "host/plm/store/StoreText.h"

void KrMethodWnd::Bind(std::wstring_view method, Handler handler) {
    auto same = [&](const auto& entry) { return kr::store::SameName(entry.first, method); };
    // Removing the old entry first keeps at most one handler per name, and is all that unbinding
    // does.
    std::erase_if(m_methods, same);
    if (handler) m_methods.emplace_back(std::wstring(method), std::move(handler));
}

bool KrMethodWnd::IsBound(std::wstring_view method) const {
    return std::any_of(m_methods.begin(), m_methods.end(),
                       [&](const auto& entry) { return kr::store::SameName(entry.first, method); });
}

HRESULT KrMethodWnd::RunMethod(std::wstring_view method) {
    for (const auto& [name, handler] : m_methods) {
        if (!kr::store::SameName(name, method)) continue;
        // A copy: the handler may bind the window's methods anew while it runs.
        Handler run = handler;
        return run(Self());
    }
    return S_FALSE;
}

// A cross-cast from the COM interface to an unrelated base, which works only for objects that
// derive from both.
KrMethodWnd* KrMethodWndOf(IUnknown* pWnd) { return pWnd ? dynamic_cast<KrMethodWnd*>(pWnd) : nullptr; }
