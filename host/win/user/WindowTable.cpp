// The table of windows: handles are never reused, so a stale handle is never mistaken for a new
// window.
#include <algorithm>
#include <unordered_map>

#include "host/win/kernel/Utf.h"
#include "host/win/user/Window.h"

namespace {

// Keeps the window records and the tree they form. The map owns each KrWindow under its handle, a
// record names its parent, the parent lists its children, and parentless windows other than the
// desktop are listed in topLevel. Adding, erasing and reparenting change the map and these lists
// together through the one shared table. Lookups hand out plain pointers that last until the
// record is erased. The remaining functions compare text without regard to case and copy it into
// caller buffers.
struct WindowTable {
    std::unordered_map<HWND, std::unique_ptr<KrWindow>> windows;
    std::vector<HWND> topLevel;
    uintptr_t nextHandle = 0x10010;
};

WindowTable& Table() {
    static WindowTable table;
    return table;
}

}  // namespace

KrWindow* KrWindowFind(HWND hwnd) {
    if (!hwnd) return nullptr;
    auto& t = Table();
    auto it = t.windows.find(hwnd);
    return it == t.windows.end() ? nullptr : it->second.get();
}

KrWindow& KrWindowAdd(std::unique_ptr<KrWindow> window) {
    auto& t = Table();
    window->handle = reinterpret_cast<HWND>(t.nextHandle);
    t.nextHandle += 4;
    // The reference is taken before the unique_ptr moves into the map; the record keeps its heap
    // address, so w can still be returned.
    KrWindow& w = *window;
    if (w.parent) {
        if (KrWindow* parent = KrWindowFind(w.parent)) parent->children.push_back(w.handle);
    } else {
        t.topLevel.push_back(w.handle);
    }
    t.windows.emplace(w.handle, std::move(window));
    return w;
}

void KrWindowErase(HWND hwnd) {
    auto& t = Table();
    auto it = t.windows.find(hwnd);
    if (it == t.windows.end()) return;
    if (KrWindow* parent = KrWindowFind(it->second->parent)) std::erase(parent->children, hwnd);
    std::erase(t.topLevel, hwnd);
    // Destroy the record last: its state's destructor must not see a half-erased table.
    std::unique_ptr<KrWindow> doomed = std::move(it->second);
    t.windows.erase(it);
}

std::vector<HWND> KrTopLevelWindows() { return Table().topLevel; }

HWND KrDesktopHandle() {
    static HWND desktop = [] {
        auto w = std::make_unique<KrWindow>();
        w->className = L"#32769";
        w->proc = DefWindowProcW;
        w->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
        w->rect = {0, 0, 1920, 1080};
        KrWindow& added = KrWindowAdd(std::move(w));
        // KrWindowAdd files a parentless window as top-level, so the entry is taken out again
        // here.
        std::erase(Table().topLevel, added.handle);  // the desktop is nobody's sibling
        return added.handle;
    }();
    return desktop;
}

bool KrIsSameOrDescendant(HWND root, HWND hwnd) {
    // Starts at hwnd itself, so a window counts as its own descendant; a null or unknown handle
    // gives false.
    for (KrWindow* w = KrWindowFind(hwnd); w; w = KrWindowFind(w->parent)) {
        if (w->handle == root) return true;
    }
    return false;
}

bool KrEqualNoCase(std::wstring_view a, std::wstring_view b) { return KrCompareNoCase(a, b) == 0; }

bool KrStartsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
    return text.size() >= prefix.size() && KrEqualNoCase(text.substr(0, prefix.size()), prefix);
}

int KrCompareNoCase(std::wstring_view a, std::wstring_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        wchar_t ca = KrToLower(a[i]);
        wchar_t cb = KrToLower(b[i]);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    // The common part is equal, so the shorter text sorts first: "ab" before "ABC".
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

LRESULT KrCopyText(std::wstring_view text, WPARAM size, LPARAM buffer) {
    auto* out = reinterpret_cast<LPWSTR>(buffer);
    if (!out || size == 0) return 0;
    // One place is kept for the terminator: "hello" with size 4 stores "hel" and returns 3.
    size_t n = std::min<size_t>(text.size(), size - 1);
    std::copy_n(text.data(), n, out);
    out[n] = L'\0';
    return static_cast<LRESULT>(n);
}

void KrWindowReparent(HWND hwnd, HWND newParent) {
    KrWindow* w = KrWindowFind(hwnd);
    if (!w) return;
    auto& t = Table();
    if (KrWindow* old = KrWindowFind(w->parent)) std::erase(old->children, hwnd);
    std::erase(t.topLevel, hwnd);
    w->parent = newParent;
    // A null or unknown new parent makes the window top-level.
    if (KrWindow* parent = KrWindowFind(newParent)) {
        parent->children.push_back(hwnd);
    } else {
        w->parent = nullptr;
        t.topLevel.push_back(hwnd);
    }
}
