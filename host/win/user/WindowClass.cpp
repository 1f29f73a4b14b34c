// Window classes: the ones programs register and the standard ones the controls register.
#include <list>

#include "host/win/user/Window.h"

namespace {

// Keeps two lists of window classes, the programs' own and the standard ones, and answers lookups
// by name or atom. KrSystemClass objects fill the system list; RegisterClassW and RegisterClassExW
// both end in Register, which fills the other. KrFindWindowClass searches both, and GetClassInfoW
// reaches it through GetClassInfoExW. The table has no lock, so its callers must keep to one
// thread.
struct ClassTable {
    // std::list: KrWindowClass pointers handed out stay valid while other classes come and go.
    std::list<KrWindowClass> registered;
    std::list<KrWindowClass> system;
    ATOM nextAtom = 0xC000;
};

ClassTable& Classes() {
    // Made on the first call, because the static KrSystemClass objects of other files may run
    // before this file's own statics would be set up.
    static ClassTable table;
    return table;
}

bool NameMatches(const KrWindowClass& c, LPCWSTR name) {
    // An atom travels in the low 16 bits of the pointer, so this test must come before name is
    // read as a string.
    if (IS_INTRESOURCE(name)) return c.atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
    return KrEqualNoCase(c.name, name);
}

ATOM Register(const WNDCLASSEXW& wc) {
    // The IS_INTRESOURCE test stands before the one for an empty name, since an atom must not be
    // dereferenced.
    if (!wc.lpszClassName || !wc.lpfnWndProc || IS_INTRESOURCE(wc.lpszClassName) || !*wc.lpszClassName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto& t = Classes();
    for (const auto& c : t.registered) {
        // A name is taken only within its own instance: two instances may each register "View",
        // but one instance cannot add "VIEW" after it.
        if (c.instance == wc.hInstance && NameMatches(c, wc.lpszClassName)) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    }
    KrWindowClass c;
    c.name = wc.lpszClassName;
    c.proc = wc.lpfnWndProc;
    c.style = wc.style;
    c.classExtra = wc.cbClsExtra;
    c.windowExtra = wc.cbWndExtra;
    c.instance = wc.hInstance;
    c.icon = wc.hIcon;
    c.cursor = wc.hCursor;
    c.background = wc.hbrBackground;
    c.atom = t.nextAtom++;
    t.registered.push_back(std::move(c));
    return t.registered.back().atom;
}

void Describe(const KrWindowClass& c, WNDCLASSEXW& out) {
    out.style = c.style;
    out.lpfnWndProc = c.proc;
    out.cbClsExtra = c.classExtra;
    out.cbWndExtra = c.windowExtra;
    out.hInstance = c.instance;
    out.hIcon = c.icon;
    out.hCursor = c.cursor;
    out.hbrBackground = c.background;
    out.lpszMenuName = nullptr;
    // Points into the class record, so the name is valid only until the class is unregistered.
    out.lpszClassName = c.name.c_str();
    out.hIconSm = nullptr;
}

}  // namespace

KrSystemClass::KrSystemClass(const wchar_t* name, WNDPROC proc, int windowExtra, UINT style, ATOM atom) {
    KrWindowClass c;
    c.name = name;
    c.proc = proc;
    c.windowExtra = windowExtra;
    c.style = style | CS_GLOBALCLASS;
    c.atom = atom;
    c.system = true;
    Classes().system.push_back(std::move(c));
}

const KrWindowClass* KrFindWindowClass(LPCWSTR name, HINSTANCE instance) {
    // NameMatches would take null for atom 0, which standard classes registered without an atom
    // also carry.
    if (!name) return nullptr;
    auto& t = Classes();
    for (const auto& c : t.registered) {
        if (c.instance == instance && NameMatches(c, name)) return &c;
    }
    // The second pass ignores the instance, so one module finds another's class; among equal names
    // the earliest registered wins. Standard classes come last, so a program's class of the same
    // name hides them.
    for (const auto& c : t.registered) {
        if (NameMatches(c, name)) return &c;
    }
    for (const auto& c : t.system) {
        if (NameMatches(c, name)) return &c;
    }
    return nullptr;
}

extern "C" {

ATOM WINAPI RegisterClassW(const WNDCLASSW* lpWndClass) {
    if (!lpWndClass) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = lpWndClass->style;
    wc.lpfnWndProc = lpWndClass->lpfnWndProc;
    wc.cbClsExtra = lpWndClass->cbClsExtra;
    wc.cbWndExtra = lpWndClass->cbWndExtra;
    wc.hInstance = lpWndClass->hInstance;
    wc.hIcon = lpWndClass->hIcon;
    wc.hCursor = lpWndClass->hCursor;
    wc.hbrBackground = lpWndClass->hbrBackground;
    wc.lpszMenuName = lpWndClass->lpszMenuName;
    wc.lpszClassName = lpWndClass->lpszClassName;
    return Register(wc);
}

ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* lpWndClass) {
    if (!lpWndClass) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return Register(*lpWndClass);
}

BOOL WINAPI UnregisterClassW(LPCWSTR lpClassName, HINSTANCE hInstance) {
    auto& t = Classes();
    for (auto it = t.registered.begin(); it != t.registered.end(); ++it) {
        // Only the registered list is searched, so a standard class cannot be removed.
        if (it->instance != hInstance || !NameMatches(*it, lpClassName)) continue;
        // Windows keep what they took from their class, so they outlive its registration.
        t.registered.erase(it);
        return TRUE;
    }
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
}

BOOL WINAPI GetClassInfoExW(HINSTANCE hInstance, LPCWSTR lpClassName, LPWNDCLASSEXW lpWndClass) {
    const KrWindowClass* c = KrFindWindowClass(lpClassName, hInstance);
    if (!c || !lpWndClass) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    Describe(*c, *lpWndClass);
    // A standard class may have atom 0, which would read as failure, so TRUE is returned in its
    // place.
    return c->atom ? c->atom : TRUE;
}

BOOL WINAPI GetClassInfoW(HINSTANCE hInstance, LPCWSTR lpClassName, LPWNDCLASSW lpWndClass) {
    WNDCLASSEXW ex{};
    BOOL found = GetClassInfoExW(hInstance, lpClassName, &ex);
    // With no structure to fill, the result still tells whether the class exists, because the
    // lookup above used a local one.
    if (!found || !lpWndClass) return found;
    lpWndClass->style = ex.style;
    lpWndClass->lpfnWndProc = ex.lpfnWndProc;
    lpWndClass->cbClsExtra = ex.cbClsExtra;
    lpWndClass->cbWndExtra = ex.cbWndExtra;
    lpWndClass->hInstance = ex.hInstance;
    lpWndClass->hIcon = ex.hIcon;
    lpWndClass->hCursor = ex.hCursor;
    lpWndClass->hbrBackground = ex.hbrBackground;
    lpWndClass->lpszMenuName = ex.lpszMenuName;
    lpWndClass->lpszClassName = ex.lpszClassName;
    return found;
}

int WINAPI GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount) {
    KrWindow* w = KrWindowFind(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // A negative count cast to WPARAM would become a huge buffer size, so it stops here. With
    // nMaxCount 4, "Button" is copied as "But" and 3 is returned.
    if (nMaxCount <= 0) return 0;
    return static_cast<int>(
        KrCopyText(w->className, static_cast<WPARAM>(nMaxCount), reinterpret_cast<LPARAM>(lpClassName)));
}

}  // extern "C"
