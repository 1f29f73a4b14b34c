// CMenu: a wrapper of a menu handle; it destroys the menu it holds when it ends.
#include <afxwin.h>

// Owns one menu handle and passes calls on to the menu functions of Windows. Loading or creating a
// menu first destroys the one held, while Attach refuses when there is one. GetSubMenu hands out
// wrappers kept in m_subMenus, which borrow popups owned by the parent menu.
CMenu::~CMenu() { DestroyMenu(); }

BOOL CMenu::LoadMenu(UINT nIDResource) {
    DestroyMenu();
    m_hMenu = ::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(nIDResource));
    return m_hMenu != NULL;
}

BOOL CMenu::CreatePopupMenu() {
    DestroyMenu();
    m_hMenu = ::CreatePopupMenu();
    return m_hMenu != NULL;
}

BOOL CMenu::Attach(HMENU hMenu) {
    if (m_hMenu || !hMenu) return FALSE;
    m_hMenu = hMenu;
    return TRUE;
}

HMENU CMenu::Detach() {
    HMENU menu = m_hMenu;
    m_hMenu = NULL;
    m_subMenus.clear();
    return menu;
}

BOOL CMenu::DestroyMenu() {
    // The popups belong to the menu; their wrappers only let go.
    for (auto& sub : m_subMenus) sub->m_hMenu = NULL;
    // Each wrapper's destructor calls DestroyMenu too; with its handle cleared, that call has
    // nothing to destroy, and the popup goes down with its parent below.
    m_subMenus.clear();
    if (!m_hMenu) return FALSE;
    BOOL ok = ::DestroyMenu(m_hMenu);
    m_hMenu = NULL;
    return ok;
}

CMenu* CMenu::GetSubMenu(int nPos) {
    HMENU popup = ::GetSubMenu(m_hMenu, nPos);
    if (!popup) return NULL;
    // Asking again for the same popup gives the same wrapper. The pointer belongs to this object
    // and dies when the menu is destroyed or replaced; growth of the vector does not move the
    // wrapper.
    for (auto& sub : m_subMenus)
        if (sub->m_hMenu == popup) return sub.get();
    m_subMenus.push_back(std::make_unique<CMenu>());
    m_subMenus.back()->m_hMenu = popup;
    return m_subMenus.back().get();
}

UINT CMenu::GetMenuItemCount() const { return static_cast<UINT>(::GetMenuItemCount(m_hMenu)); }
UINT CMenu::GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_hMenu, nPos); }
UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const { return ::GetMenuState(m_hMenu, nID, nFlags); }

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
    // Without a buffer the call returns the text's length. The second call gets one character
    // more, for the terminator.
    int n = ::GetMenuStringW(m_hMenu, nIDItem, NULL, 0, nFlags);
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    n = ::GetMenuStringW(m_hMenu, nIDItem, text.data(), n + 1, nFlags);
    rString = text.c_str();
    return n;
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
    return ::AppendMenuW(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}

UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable) {
    // The result is the item's previous state, or 0xFFFFFFFF when there is no such item.
    return ::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable);
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect) {
    return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, pWnd ? pWnd->GetSafeHwnd() : NULL, lpRect);
}
