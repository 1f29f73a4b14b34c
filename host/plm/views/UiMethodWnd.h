// A client window whose methods the client's configuration binds: the controller
// (IKrUIController::propagate_next) runs a method on every such window of its collection.
#pragma once

#include <KrPlatform.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class KrMethodWnd {
public:
    // What a bound method does; the window is the one it runs on.
    using Handler = std::function<HRESULT(IKrUIWnd* pSelf)>;

    // Binds the method (names ignore letter case) in place of what was bound to it before; an empty
    // handler unbinds it.
    void Bind(std::wstring_view method, Handler handler);
    bool IsBound(std::wstring_view method) const;
    // The handler's answer; S_FALSE when nothing is bound to the method on this window.
    HRESULT RunMethod(std::wstring_view method);

protected:
    KrMethodWnd() = default;
    virtual ~KrMethodWnd() = default;
    // The window itself, as the handlers get it.
    virtual IKrUIWnd* Self() = 0;

private:
    std::vector<std::pair<std::wstring, Handler>> m_methods;
};

// The method window behind a client window; null for a window without bound methods.
KrMethodWnd* KrMethodWndOf(IUnknown* pWnd);
