// Menus: a table of menus, each a list of items (commands, separators, popups with their own
// menu), made from a module's menu resource or item by item. TrackPopupMenu asks the host's user
// (the UI driver) which command to take; only an enabled command can be taken. The command goes
// to the owner as a posted WM_COMMAND, after the menu has closed, unless TPM_RETURNCMD asks for it
// as the result.
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "host/win/resources/ResourceTable.h"
#include "host/win/user/WindowHost.h"

namespace {

struct MenuItem {
    UINT id = 0;
    std::wstring text;
    UINT flags = 0;  // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_SEPARATOR, MF_POPUP
    HMENU popup{};
};

struct Menu {
    std::vector<MenuItem> items;
};

struct Menus {
    std::uintptr_t next = 0x6D000000;
    std::map<HMENU, Menu> table;
};

Menus& TheMenus() {
    static Menus menus;
    return menus;
}

KrPopupMenuHandler& Handler() {
    static KrPopupMenuHandler handler = nullptr;
    return handler;
}

Menu* Find(HMENU menu) {
    auto it = TheMenus().table.find(menu);
    return it == TheMenus().table.end() ? nullptr : &it->second;
}

HMENU Make() {
    Menus& menus = TheMenus();
    menus.next += 16;
    HMENU handle = reinterpret_cast<HMENU>(menus.next);
    menus.table.emplace(handle, Menu{});
    return handle;
}

// The item by command id (searched through the popups too) or by position.
MenuItem* Item(HMENU menu, UINT which, UINT flags) {
    Menu* m = Find(menu);
    if (!m) return nullptr;
    if (flags & MF_BYPOSITION) return which < m->items.size() ? &m->items[which] : nullptr;
    for (MenuItem& item : m->items) {
        if (!(item.flags & (MF_POPUP | MF_SEPARATOR)) && item.id == which) return &item;
        if (item.popup)
            if (MenuItem* inner = Item(item.popup, which, flags)) return inner;
    }
    return nullptr;
}

// Builds the items of depth `depth` from `pos` on, until the flat list goes back above that depth.
size_t Build(HMENU menu, const KrResMenu& res, size_t pos, int depth) {
    while (pos < static_cast<size_t>(res.itemCount) && res.items[pos].depth >= depth) {
        const KrResMenuItem& r = res.items[pos];
        MenuItem item;
        item.id = r.id;
        item.text = r.text ? r.text : L"";
        item.flags = r.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
        ++pos;
        if (r.separator) {
            item.flags |= MF_SEPARATOR;
        } else if (r.popup) {
            item.flags |= MF_POPUP;
            item.popup = Make();
            pos = Build(item.popup, res, pos, depth + 1);
        }
        Find(menu)->items.push_back(std::move(item));
    }
    return pos;
}

}  // namespace

void KrSetPopupMenuHandler(KrPopupMenuHandler handler) { Handler() = handler; }

extern "C" {

HMENU WINAPI CreateMenu(void) { return Make(); }
HMENU WINAPI CreatePopupMenu(void) { return Make(); }

BOOL WINAPI IsMenu(HMENU hMenu) { return Find(hMenu) ? TRUE : FALSE; }

BOOL WINAPI DestroyMenu(HMENU hMenu) {
    Menu* m = Find(hMenu);
    if (!m) return FALSE;
    std::vector<HMENU> popups;
    for (const MenuItem& item : m->items)
        if (item.popup) popups.push_back(item.popup);
    TheMenus().table.erase(hMenu);
    for (HMENU popup : popups) DestroyMenu(popup);
    return TRUE;
}

HMENU WINAPI LoadMenuW(HINSTANCE hInstance, LPCWSTR lpMenuName) {
    if (!IS_INTRESOURCE(lpMenuName)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const KrResMenu* res = KrFindMenu(hInstance, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(lpMenuName)));
    if (!res) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    HMENU menu = Make();
    Build(menu, *res, 0, 0);
    return menu;
}

HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos) {
    MenuItem* item = nPos < 0 ? nullptr : Item(hMenu, static_cast<UINT>(nPos), MF_BYPOSITION);
    return item ? item->popup : nullptr;
}

int WINAPI GetMenuItemCount(HMENU hMenu) {
    Menu* m = Find(hMenu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos) {
    MenuItem* item = nPos < 0 ? nullptr : Item(hMenu, static_cast<UINT>(nPos), MF_BYPOSITION);
    if (!item || item->popup) return static_cast<UINT>(-1);
    return (item->flags & MF_SEPARATOR) ? 0 : item->id;
}

UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) {
    MenuItem* item = Item(hMenu, uId, uFlags);
    if (!item) return static_cast<UINT>(-1);
    UINT state = item->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR);
    if (item->popup) state |= MF_POPUP | (static_cast<UINT>(GetMenuItemCount(item->popup)) << 8);
    return state;
}

int WINAPI GetMenuStringW(HMENU hMenu, UINT uIDItem, LPWSTR lpString, int cchMax, UINT flags) {
    MenuItem* item = Item(hMenu, uIDItem, flags);
    if (!item) return 0;
    if (!lpString || cchMax <= 0) return static_cast<int>(item->text.size());
    size_t n = std::min(item->text.size(), static_cast<size_t>(cchMax - 1));
    item->text.copy(lpString, n);
    lpString[n] = 0;
    return static_cast<int>(n);
}

BOOL WINAPI AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem) {
    Menu* m = Find(hMenu);
    if (!m) return FALSE;
    MenuItem item;
    item.flags = uFlags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_POPUP);
    if (uFlags & MF_POPUP) {
        item.popup = reinterpret_cast<HMENU>(uIDNewItem);
        if (!Find(item.popup)) return FALSE;
    } else {
        item.id = static_cast<UINT>(uIDNewItem);
    }
    if (!(uFlags & MF_SEPARATOR) && lpNewItem) item.text = lpNewItem;
    m->items.push_back(std::move(item));
    return TRUE;
}

UINT WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
    MenuItem* item = Item(hMenu, uIDEnableItem, uEnable);
    if (!item) return static_cast<UINT>(-1);
    UINT old = item->flags & (MF_GRAYED | MF_DISABLED);
    item->flags = (item->flags & ~(MF_GRAYED | MF_DISABLED)) | (uEnable & (MF_GRAYED | MF_DISABLED));
    return old;
}

BOOL WINAPI TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int, HWND hWnd, const RECT*) {
    if (!Find(hMenu) || !IsWindow(hWnd)) return FALSE;
    UINT command = Handler() ? Handler()(hMenu, hWnd, x, y) : 0;
    // The user cannot take what the menu does not offer as an enabled command.
    if (command != 0) {
        MenuItem* item = Item(hMenu, command, MF_BYCOMMAND);
        if (!item || (item->flags & (MF_GRAYED | MF_DISABLED))) command = 0;
    }
    if (uFlags & TPM_RETURNCMD) return static_cast<BOOL>(command);
    if (command != 0 && !(uFlags & TPM_NONOTIFY)) PostMessageW(hWnd, WM_COMMAND, MAKEWPARAM(command, 0), 0);
    return TRUE;
}

}  // extern "C"
