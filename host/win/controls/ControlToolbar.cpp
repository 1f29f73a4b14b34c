// The toolbar ("ToolbarWindow32"): a row of buttons, each with its command id, image and state.
// Buttons are laid out from the left, separators 8 pixels wide; a click (button down and up on the
// same enabled button) sends WM_COMMAND(id, BN_CLICKED) to the parent.
#include <algorithm>
#include <vector>

#include <commctrl.h>

#include "host/win/controls/ControlCommon.h"

namespace {

constexpr int kSeparatorWidth = 8;

// The position in the vector is the button index used by the messages. No positions are stored:
// rectangles are computed from the widths and hidden flags whenever they are needed, so a change
// of size or state takes effect at once.
struct ToolbarState : KrWindowState {
    std::vector<TBBUTTON> buttons;
    int buttonWidth = 23;
    int buttonHeight = 22;
    // Set by button down and reset to -1, meaning none, by button up.
    int pressed = -1;  // the button under a pressed mouse button
};

int WidthOf(const ToolbarState& s, const TBBUTTON& b) {
    return (b.fsStyle & TBSTYLE_SEP) ? kSeparatorWidth : s.buttonWidth;
}

// Adds up the widths of the buttons before index that are not hidden. With a button, a separator
// and a button at the default size, index 2 starts at 23 + 8 = 31 and ends at 54. The index must
// be in range. A hidden button still gets a rectangle, at the place it would take if shown.
RECT RectOf(const ToolbarState& s, int index) {
    int x = 0;
    for (int i = 0; i < index; ++i)
        if (!(s.buttons[static_cast<size_t>(i)].fsState & TBSTATE_HIDDEN))
            x += WidthOf(s, s.buttons[static_cast<size_t>(i)]);
    return RECT{x, 0, x + WidthOf(s, s.buttons[static_cast<size_t>(index)]), s.buttonHeight};
}

// Returns the index under the point or -1. Separators count as hits, so callers must filter them
// out.
int ButtonAt(const ToolbarState& s, int x, int y) {
    for (int i = 0; i < static_cast<int>(s.buttons.size()); ++i) {
        // A hidden button's rectangle overlaps the button after it, so without this skip it would
        // catch that button's clicks.
        if (s.buttons[static_cast<size_t>(i)].fsState & TBSTATE_HIDDEN) continue;
        RECT r = RectOf(s, i);
        // Right and bottom edges are exclusive: at the default width x = 22 hits the first button
        // and x = 23 the next.
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return i;
    }
    return -1;
}

// Separators are passed over, so their idCommand cannot shadow a real button. If several buttons
// share a command id, the first one wins.
int IndexOf(const ToolbarState& s, WPARAM command) {
    for (size_t i = 0; i < s.buttons.size(); ++i)
        if (!(s.buttons[i].fsStyle & TBSTYLE_SEP) && static_cast<WPARAM>(s.buttons[i].idCommand) == command)
            return static_cast<int>(i);
    return -1;
}

// Changes one flag and leaves the other state bits as they were. FALSE means that no button has
// this command.
LRESULT SetStateBit(ToolbarState& s, WPARAM command, BYTE bit, bool on) {
    int i = IndexOf(s, command);
    if (i < 0) return FALSE;
    BYTE& state = s.buttons[static_cast<size_t>(i)].fsState;
    state = on ? static_cast<BYTE>(state | bit) : static_cast<BYTE>(state & ~bit);
    return TRUE;
}

LRESULT CALLBACK ToolbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    ToolbarState* s = KrWindowStateOf<ToolbarState>(hwnd);
    if (!s) return DefWindowProcW(hwnd, msg, wParam, lParam);
    switch (msg) {
        case TB_BUTTONSTRUCTSIZE:
            return 0;
        case TB_SETBUTTONSIZE:
            // A size of 0 is raised to 1, so that a button always covers at least one pixel.
            s->buttonWidth = std::max<int>(1, LOWORD(lParam));
            s->buttonHeight = std::max<int>(1, HIWORD(lParam));
            return TRUE;
        case TB_SETBITMAPSIZE:
            return TRUE;
        case TB_ADDBUTTONSW: {
            auto* add = reinterpret_cast<LPCTBBUTTON>(lParam);
            if (!add) return FALSE;
            // wParam is the number of structures at lParam. They are copied, so the sender may
            // discard its array afterwards.
            s->buttons.insert(s->buttons.end(), add, add + wParam);
            return TRUE;
        }
        case TB_DELETEBUTTON:
            if (wParam >= s->buttons.size()) return FALSE;
            s->buttons.erase(s->buttons.begin() + static_cast<std::ptrdiff_t>(wParam));
            return TRUE;
        case TB_BUTTONCOUNT:
            return static_cast<LRESULT>(s->buttons.size());
        case TB_GETBUTTON: {
            auto* out = reinterpret_cast<LPTBBUTTON>(lParam);
            if (!out || wParam >= s->buttons.size()) return FALSE;
            *out = s->buttons[wParam];
            return TRUE;
        }
        case TB_GETITEMRECT: {
            auto* out = reinterpret_cast<RECT*>(lParam);
            if (!out || wParam >= s->buttons.size()) return FALSE;
            *out = RectOf(*s, static_cast<int>(wParam));
            return TRUE;
        }
        case TB_COMMANDTOINDEX:
            return IndexOf(*s, wParam);
        case TB_ENABLEBUTTON:
            return SetStateBit(*s, wParam, TBSTATE_ENABLED, LOWORD(lParam) != 0);
        case TB_CHECKBUTTON:
            return SetStateBit(*s, wParam, TBSTATE_CHECKED, LOWORD(lParam) != 0);
        case TB_ISBUTTONENABLED:
        case TB_ISBUTTONCHECKED: {
            int i = IndexOf(*s, wParam);
            if (i < 0) return FALSE;
            BYTE bit = msg == TB_ISBUTTONENABLED ? TBSTATE_ENABLED : TBSTATE_CHECKED;
            return (s->buttons[static_cast<size_t>(i)].fsState & bit) ? TRUE : FALSE;
        }
        case TB_SETSTATE: {
            int i = IndexOf(*s, wParam);
            if (i < 0) return FALSE;
            // Replaces the whole state byte, unlike TB_ENABLEBUTTON and TB_CHECKBUTTON, which
            // touch a single bit.
            s->buttons[static_cast<size_t>(i)].fsState = static_cast<BYTE>(LOWORD(lParam));
            return TRUE;
        }
        case TB_GETSTATE: {
            int i = IndexOf(*s, wParam);
            // -1 marks an unknown command, because 0 is a valid state.
            return i < 0 ? -1 : s->buttons[static_cast<size_t>(i)].fsState;
        }
        case WM_LBUTTONDOWN:
            // The casts to short keep the sign: 0xFFFF becomes -1, which misses, and not 65535.
            s->pressed = ButtonAt(*s, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
            return 0;
        case WM_LBUTTONUP: {
            int at = ButtonAt(*s, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
            int pressed = s->pressed;
            // Cleared before any early return or message to the parent, so an abandoned press
            // cannot pair with a later release.
            s->pressed = -1;
            // The test for at < 0 is needed on its own: a press and a release that both miss would
            // compare equal at -1.
            if (at < 0 || at != pressed) return 0;
            const TBBUTTON& b = s->buttons[static_cast<size_t>(at)];
            if ((b.fsStyle & TBSTYLE_SEP) || !(b.fsState & TBSTATE_ENABLED)) return 0;
            KrWindow* w = KrWindowFind(hwnd);
            if (w && w->parent)
                SendMessageW(w->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(b.idCommand), BN_CLICKED),
                             reinterpret_cast<LPARAM>(hwnd));
            return 0;
        }
        default:
            return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

const KrSystemClass kToolbarClass(TOOLBARCLASSNAMEW, ToolbarProc);

}  // namespace
