// KrUiDialog's toolbar actions. Before the user looks at a toolbar or clicks it, the application
// has been idle: each toolbar has been asked to update its buttons from its owner's handlers
// (WM_IDLEUPDATECMDUI). A tooltip is what the toolbar's owner answers to TTN_NEEDTEXTW.
#include <cwchar>
#include <string>
#include <vector>

#include <afxwin.h>
#include <commctrl.h>

#include "host/headless/UiDriver.h"
#include "host/mfc/WndInternal.h"

namespace {

bool IsToolbar(HWND hwnd) {
    wchar_t name[64] = {};
    ::GetClassNameW(hwnd, name, static_cast<int>(std::size(name)));
    return ::wcscasecmp(name, TOOLBARCLASSNAMEW) == 0;
}

// Goes down the window tree in z-order and adds to what is already in the list. A hidden window is
// skipped with all its children, so toolbars on a hidden page aren't found.
void ToolbarsOf(HWND parent, std::vector<HWND>& out) {
    for (HWND h = ::GetTopWindow(parent); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        if (!::IsWindowVisible(h)) continue;
        if (IsToolbar(h)) out.push_back(h);
        ToolbarsOf(h, out);
    }
}

// Messages are pumped first, so that pending work can still show, hide or create toolbars before
// they are gathered.
std::vector<HWND> IdleToolbars(HWND dialog) {
    KrMfcPumpMessages();
    std::vector<HWND> bars;
    ToolbarsOf(dialog, bars);
    // TRUE asks for buttons without a command handler to be disabled, as MFC's own idle update
    // does. Button states read before this may be out of date.
    for (HWND bar : bars) ::SendMessageW(bar, WM_IDLEUPDATECMDUI, TRUE, 0);
    return bars;
}

// Sends the toolbar's parent the request that the toolbar would send, so no tooltip window has to
// appear.
std::wstring TooltipOf(HWND bar, UINT command) {
    NMTTDISPINFOW info{};
    info.hdr.hwndFrom = bar;
    info.hdr.idFrom = command;
    info.hdr.code = TTN_NEEDTEXTW;
    ::SendMessageW(::GetParent(bar), WM_NOTIFY, command, reinterpret_cast<LPARAM>(&info));
    // The owner may point lpszText at its own string or fill szText. A value that is only a
    // resource id is no pointer and must not be read as text, so szText is returned then.
    if (info.lpszText && !IS_INTRESOURCE(info.lpszText)) return info.lpszText;
    return info.szText;
}

}  // namespace

std::vector<KrUiToolButton> KrUiDialog::ToolBarButtons() const {
    std::vector<KrUiToolButton> buttons;
    if (!::IsWindow(m_hwnd)) return buttons;
    for (HWND bar : IdleToolbars(m_hwnd)) {
        int count = static_cast<int>(::SendMessageW(bar, TB_BUTTONCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            TBBUTTON b{};
            ::SendMessageW(bar, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b));
            // Separators and hidden buttons are nothing a user could click, so they are left out;
            // disabled buttons stay in, marked as such.
            if ((b.fsStyle & TBSTYLE_SEP) || (b.fsState & TBSTATE_HIDDEN)) continue;
            KrUiToolButton button;
            button.command = static_cast<UINT>(b.idCommand);
            button.enabled = (b.fsState & TBSTATE_ENABLED) != 0;
            button.tooltip = TooltipOf(bar, button.command);
            buttons.push_back(std::move(button));
        }
    }
    return buttons;
}

bool KrUiDialog::ClickToolBar(UINT command) {
    std::wstring what = L"ClickToolBar(" + std::to_wstring(command) + L")";
    if (!IsOpen()) return Fail(what + L": the dialog is closed");
    // The first toolbar that has the command decides. If it or its button is disabled the call
    // fails, even when another toolbar has the command too.
    for (HWND bar : IdleToolbars(m_hwnd)) {
        int index = static_cast<int>(::SendMessageW(bar, TB_COMMANDTOINDEX, command, 0));
        if (index < 0) continue;
        if (!::IsWindowEnabled(bar)) return Fail(what + L": the toolbar is disabled");
        if (!::SendMessageW(bar, TB_ISBUTTONENABLED, command, 0))
            return Fail(what + L": the button is disabled");
        RECT r{};
        ::SendMessageW(bar, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
        // The middle of the button in the toolbar's client coordinates: a button from x 23 to 46
        // is clicked at 34.
        LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        ::SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, at);
        // The press may already have led to the toolbar's end, so the handle is tested before the
        // release.
        if (::IsWindow(bar)) ::SendMessageW(bar, WM_LBUTTONUP, 0, at);
        KrMfcPumpMessages();
        return true;
    }
    return Fail(what + L": no toolbar button has this command");
}
