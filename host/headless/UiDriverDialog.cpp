// KrUiDialog: what the user sees of a dialog and what the user can do in it.
#include <algorithm>
#include <cwchar>
#include <string>

#include <afxwin.h>
#include <BCGPEdit.h>

#include "host/headless/UiDriverListView.h"
#include "host/mfc/WndInternal.h"
#include "host/headless/UiDriver.h"
#include "host/win/user/WindowHost.h"

namespace {

// Turns each user action on a dialog into the window messages and parent notifications that such
// an action causes, and reads the dialog's state back through queries. An action looks its control
// up by id with Find, lets Usable reject what a user could not reach, then acts and leaves the
// reason for a failure in m_error. Messages are pumped around the actions, since handlers may post
// work, fill lists or destroy windows; that is why handles are tested again with IsWindow after
// calls that can run dialog code. Choose ends in ChooseIndex, Check repeats Click, and the OK and
// Cancel calls fall back to keys.
std::wstring ClassOf(HWND hwnd) {
    wchar_t name[64] = {};
    ::GetClassNameW(hwnd, name, static_cast<int>(std::size(name)));
    return name;
}

// Compares without regard to case, because Windows treats window class names that way.
bool IsClass(HWND hwnd, const wchar_t* name) { return ::wcscasecmp(ClassOf(hwnd).c_str(), name) == 0; }

std::wstring TextOf(HWND hwnd) {
    int length = ::GetWindowTextLengthW(hwnd);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    // The buffer has room for the terminator, and the count actually copied sets the final size,
    // as the length asked for beforehand may be larger than the text.
    text.resize(static_cast<size_t>(::GetWindowTextW(hwnd, text.data(), length + 1)));
    return text;
}

// Drops the mark and keeps the character after it, so "&Apply" gives "Apply" and "R&&D" gives
// "R&D". A lone & at the very end stays.
std::wstring WithoutMnemonics(std::wstring text) {
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

// "#32770" is the system's window class for dialogs; property pages have it too.
bool IsDialogWindow(HWND hwnd) { return IsClass(hwnd, L"#32770"); }

// The controls of a dialog in dialog order; pages (child dialogs) count with their controls.
void Collect(HWND parent, bool visibleOnly, std::vector<HWND>& out) {
    for (HWND child = ::GetTopWindow(parent); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        // Reads the child's own style bit, not IsWindowVisible, so the controls are still listed
        // while a window above them is hidden. A hidden page is skipped here together with
        // everything on it.
        bool visible = (::GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE) != 0;
        if (visibleOnly && !visible) continue;
        if (IsDialogWindow(child)) {
            Collect(child, visibleOnly, out);
        } else {
            out.push_back(child);
        }
    }
}

// Works for both kinds of box by choosing the CB_ or LB_ message. A count of -1 (an error) yields
// an empty list.
std::vector<std::wstring> EntriesOf(HWND hwnd, bool combo) {
    std::vector<std::wstring> entries;
    int count = static_cast<int>(::SendMessageW(hwnd, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        auto length =
            ::SendMessageW(hwnd, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        std::wstring text(static_cast<size_t>(length < 0 ? 0 : length) + 1, L'\0');
        ::SendMessageW(hwnd, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i),
                       reinterpret_cast<LPARAM>(text.data()));
        // An entry whose length cannot be read becomes an empty string and is not dropped, so
        // positions in the result stay equal to the indexes in the control.
        text.resize(static_cast<size_t>(length < 0 ? 0 : length));
        entries.push_back(std::move(text));
    }
    return entries;
}

bool HasCheckState(HWND button) {
    // The button types are values within the masked bits, not separate flags, so they must be
    // compared whole.
    switch (::GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE:
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            return true;
        default:
            return false;
    }
}

// Posted messages are delivered before and after each thing the user does.
struct Pumped {
    Pumped() { KrMfcPumpMessages(); }
    // Runs on every way out of the scope, failures included, so what an action posted is handled
    // before its caller goes on. The return value has been computed by then and does not reflect
    // these messages.
    ~Pumped() { KrMfcPumpMessages(); }
};

// The messages that set a selection do not notify the parent, so the notification is sent by hand.
// The id goes in the low word and the code in the high word: id 1002 with CBN_SELCHANGE (1) gives
// 0x000103EA. The control is tested first because an earlier notification may have destroyed it.
void Notify(HWND control, WORD code) {
    HWND parent = ::GetParent(control);
    if (parent && ::IsWindow(control))
        ::SendMessageW(parent, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(control), code),
                       reinterpret_cast<LPARAM>(control));
}

}  // namespace

// Only keeps the handle and does not own the window, so several of these objects can stand for the
// same dialog; each has its own last error.
KrUiDialog::KrUiDialog(HWND hwnd, std::function<bool()> isOpen) : m_hwnd(hwnd), m_isOpen(std::move(isOpen)) {}

bool KrUiDialog::IsOpen() const {
    // A supplied callback decides alone; the window is not looked at then.
    if (m_isOpen) return m_isOpen();
    return ::IsWindow(m_hwnd) && ::IsWindowVisible(m_hwnd);
}

std::wstring KrUiDialog::Caption() const { return TextOf(m_hwnd); }

UINT KrUiDialog::TemplateId() const { return KrDialogTemplateId(m_hwnd); }

UINT KrUiDialog::PageTemplateId() const {
    for (HWND child = ::GetTopWindow(m_hwnd); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        // The first visible child dialog with a nonzero template id counts as the page.
        if (IsDialogWindow(child) && ::IsWindowVisible(child) && KrDialogTemplateId(child))
            return KrDialogTemplateId(child);
    }
    return TemplateId();
}

// Returns a snapshot: later changes in the dialog do not show in it, and the handles may go stale.
std::vector<KrUiControl> KrUiDialog::Controls() const {
    std::vector<HWND> handles;
    if (::IsWindow(m_hwnd)) Collect(m_hwnd, true, handles);
    std::vector<KrUiControl> controls;
    for (HWND h : handles) {
        KrUiControl c;
        c.hwnd = h;
        c.id = ::GetDlgCtrlID(h);
        c.className = ClassOf(h);
        c.text = TextOf(h);
        c.style = static_cast<DWORD>(::GetWindowLongW(h, GWL_STYLE));
        c.enabled = ::IsWindowEnabled(h) != FALSE;
        c.visible = ::IsWindowVisible(h) != FALSE;
        if (IsClass(h, L"Button") && HasCheckState(h))
            c.check = static_cast<int>(::SendMessageW(h, BM_GETCHECK, 0, 0));
        bool combo = IsClass(h, L"ComboBox");
        if (combo || IsClass(h, L"ListBox")) {
            c.entries = EntriesOf(h, combo);
            c.selection = static_cast<int>(::SendMessageW(h, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0));
        }
        if (IsClass(h, L"SysListView32")) {
            c.entries = KrListViewRows(h);
            // Starting from -1 searches from the first row on; without a selected row the answer
            // is -1, the same as the field's default.
            c.selection = static_cast<int>(
                ::SendMessageW(h, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
        }
        controls.push_back(std::move(c));
    }
    return controls;
}

// Sees visible controls only, and takes the first where several share the id.
std::optional<KrUiControl> KrUiDialog::Control(int id) const {
    for (auto& c : Controls()) {
        if (c.id == id) return c;
    }
    return std::nullopt;
}

std::wstring KrUiDialog::Text(int id) const {
    auto c = Control(id);
    return c ? c->text : std::wstring();
}

HWND KrUiDialog::Find(int id) const {
    if (!::IsWindow(m_hwnd)) return NULL;
    // Visible controls are searched first, so one wins over a hidden control with the same id. The
    // second pass still finds a hidden one, which lets Usable report it as hidden and not as
    // missing.
    for (bool visibleOnly : {true, false}) {
        std::vector<HWND> handles;
        Collect(m_hwnd, visibleOnly, handles);
        for (HWND h : handles) {
            if (::GetDlgCtrlID(h) == id) return h;
        }
    }
    return NULL;
}

bool KrUiDialog::Fail(std::wstring error) {
    m_error = std::move(error);
    return false;
}

bool KrUiDialog::Usable(HWND control, std::wstring_view what) {
    // Clears the reason left by an earlier action, so LastError() is empty after a success.
    m_error.clear();
    if (!IsOpen()) return Fail(std::wstring(what) + L": the dialog is closed");
    if (!control) return Fail(std::wstring(what) + L": no such control");
    if (!::IsWindowVisible(control)) return Fail(std::wstring(what) + L": the control is hidden");
    // IsWindowEnabled reports only a window's own state, so a control on a disabled page would
    // pass by itself. The walk goes up to the dialog, includes it, and stops there: a disabled
    // owner does not matter.
    for (HWND h = control; h; h = ::GetParent(h)) {
        if (!::IsWindowEnabled(h)) return Fail(std::wstring(what) + L": the control is disabled");
        if (h == m_hwnd) break;
    }
    return true;
}

// The message is sent, not posted, so the button's handler has finished on return, along with any
// modal dialog it ran.
bool KrUiDialog::ClickButton(HWND button) {
    ::SendMessageW(button, BM_CLICK, 0, 0);
    return true;
}

bool KrUiDialog::Click(int id) {
    // Comes before the lookup, so a control that pending messages create or remove is judged by
    // its final state.
    Pumped pumped;
    std::wstring what = L"Click(" + std::to_wstring(id) + L")";
    HWND control = Find(id);
    if (!Usable(control, what)) return false;
    if (!IsClass(control, L"Button")) return Fail(what + L": not a button");
    // Group boxes are also of class Button, but cannot be clicked.
    if ((::GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX)
        return Fail(what + L": a group box");
    return ClickButton(control);
}

bool KrUiDialog::ClickText(std::wstring_view text) {
    std::vector<HWND> handles;
    if (::IsWindow(m_hwnd)) Collect(m_hwnd, true, handles);
    for (HWND h : handles) {
        // The match is exact, including case. The click then goes through Click and its checks.
        if (IsClass(h, L"Button") && WithoutMnemonics(TextOf(h)) == text) return Click(::GetDlgCtrlID(h));
    }
    m_error = L"ClickText(\"" + std::wstring(text) + L"\"): no such button";
    return false;
}

bool KrUiDialog::Type(int id, std::wstring_view text) {
    Pumped pumped;
    std::wstring what = L"Type(" + std::to_wstring(id) + L")";
    HWND control = Find(id);
    // Controls may share an id (the control kit's editor can have the id of the dialog's OK
    // button): the user types into the one that takes text.
    if (control && !IsClass(control, L"Edit") && !IsClass(control, L"BCGPEditCtrl") &&
        !IsClass(control, L"ComboBox")) {
        std::vector<HWND> handles;
        Collect(m_hwnd, true, handles);
        for (HWND h : handles)
            if (::GetDlgCtrlID(h) == id && (IsClass(h, L"Edit") || IsClass(h, L"BCGPEditCtrl"))) control = h;
    }
    if (!Usable(control, what)) return false;
    // The control kit's text editor takes typing as an edit does.
    bool edit = IsClass(control, L"Edit") || IsClass(control, L"BCGPEditCtrl");
    if (edit) {
        if (::GetWindowLongW(control, GWL_STYLE) & ES_READONLY)
            return Fail(what + L": the edit is read-only");
    } else if (IsClass(control, L"ComboBox")) {
        // The combo type is in the low two bits: CBS_SIMPLE is 1, CBS_DROPDOWN 2 and
        // CBS_DROPDOWNLIST 3, so the list type cannot be tested as a single flag.
        if ((::GetWindowLongW(control, GWL_STYLE) & 0x3) == CBS_DROPDOWNLIST)
            return Fail(what + L": a drop-down list takes no typing");
    } else {
        return Fail(what + L": not an edit");
    }
    // The user clicks into the field, selects what is there and types over it.
    ::SetFocus(control);
    // Moving the focus runs the dialog's focus handlers, which may destroy the control.
    if (!::IsWindow(control)) return Fail(what + L": the control is gone");
    if (edit) {
        ::SendMessageW(control, EM_SETSEL, 0, -1);
    } else {
        ::SendMessageW(control, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    }
    // Each key goes through the message queue (and so through PreTranslateMessage), as typing
    // does. A key the control refused leaves the text as it was although it would have changed it.
    bool refused = false;
    auto typeKey = [&](wchar_t ch) {
        std::wstring before = TextOf(control);
        DWORD start = 0, end = 0;
        ::SendMessageW(control, edit ? EM_GETSEL : CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start),
                       reinterpret_cast<LPARAM>(&end));
        // Both ends are kept within the text, and the end not before the start, because replace
        // throws when its position lies past the end.
        start = std::min<DWORD>(start, static_cast<DWORD>(before.size()));
        end = std::min<DWORD>(std::max(start, end), static_cast<DWORD>(before.size()));
        std::wstring expected = before;
        // With "abc" fully selected, typing x should give "x"; if the text is still "abc"
        // afterwards, the key was refused. Typing x over a selected "x" changes nothing and is no
        // refusal. Text that changes in some other way, such as to upper case, also counts as
        // accepted.
        expected.replace(start, end - start, ch == VK_BACK ? std::wstring() : std::wstring(1, ch));
        ::PostMessageW(control, WM_CHAR, static_cast<WPARAM>(ch), 1);
        KrMfcPumpMessages();
        if (ch != VK_BACK && ::IsWindow(control) && TextOf(control) == before && expected != before)
            refused = true;
    };
    // With no characters to type over the selection, a backspace has to delete it.
    if (text.empty() && !TextOf(control).empty()) typeKey(VK_BACK);
    for (wchar_t ch : text) {
        // Tested before each character, so a dialog that closes on the last one is not a failure.
        if (!::IsWindow(control) || !IsOpen()) return Fail(what + L": the dialog closed while typing");
        typeKey(ch);
    }
    // Reported only at the end: the remaining characters are typed even after one was refused.
    if (refused) return Fail(what + L": the control refused some of the characters");
    return true;
}

bool KrUiDialog::Choose(int id, std::wstring_view entry) {
    std::wstring what = L"Choose(" + std::to_wstring(id) + L", \"" + std::wstring(entry) + L"\")";
    HWND control = Find(id);
    if (!Usable(control, what)) return false;
    bool combo = IsClass(control, L"ComboBox");
    if (!combo && !IsClass(control, L"ListBox")) return Fail(what + L": not a combo or list box");
    if (combo) {
        // Opening the list first: a dialog may fill it only then.
        Pumped pumped;
        ::SetFocus(control);
        if (::IsWindow(control)) ::SendMessageW(control, CB_SHOWDROPDOWN, TRUE, 0);
    }
    if (!::IsWindow(control)) return Fail(what + L": the control is gone");
    auto entries = EntriesOf(control, combo);
    int index = -1;
    // The exact search comes first because the control's own search ignores case: with "blue" and
    // "Blue" in the list, asking for "Blue" must give index 1, not 0.
    for (size_t i = 0; i < entries.size() && index < 0; ++i) {
        if (entries[i] == entry) index = static_cast<int>(i);
    }
    if (index < 0) {
        std::wstring find(entry);
        LRESULT found = ::SendMessageW(control, combo ? CB_FINDSTRINGEXACT : LB_FINDSTRINGEXACT,
                                       static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(find.c_str()));
        index = found < 0 ? -1 : static_cast<int>(found);
    }
    if (index < 0) {
        if (combo) {
            // The list was opened above, so a failed choice has to cancel and close it again.
            Notify(control, CBN_SELENDCANCEL);
            if (::IsWindow(control)) ::SendMessageW(control, CB_SHOWDROPDOWN, FALSE, 0);
        }
        KrMfcPumpMessages();
        return Fail(what + L": no such entry");
    }
    return ChooseIndex(id, index);
}

bool KrUiDialog::ChooseIndex(int id, int index) {
    Pumped pumped;
    std::wstring what = L"ChooseIndex(" + std::to_wstring(id) + L", " + std::to_wstring(index) + L")";
    HWND control = Find(id);
    if (!Usable(control, what)) return false;
    if (IsClass(control, L"ComboBox")) {
        ::SetFocus(control);
        if (::IsWindow(control)) ::SendMessageW(control, CB_SHOWDROPDOWN, TRUE, 0);
        if (!::IsWindow(control)) return Fail(what + L": the control is gone");
        // The count is taken after the list opens, as the dialog may fill it then. A negative
        // index must be refused here, since CB_SETCURSEL with -1 clears the selection.
        if (index < 0 || index >= ::SendMessageW(control, CB_GETCOUNT, 0, 0)) {
            Notify(control, CBN_SELENDCANCEL);
            if (::IsWindow(control)) ::SendMessageW(control, CB_SHOWDROPDOWN, FALSE, 0);
            return Fail(what + L": no such entry");
        }
        // The user's pick: the selection changes, then the parent hears of it, then the list closes.
        ::SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        Notify(control, CBN_SELCHANGE);
        Notify(control, CBN_SELENDOK);
        if (::IsWindow(control)) ::SendMessageW(control, CB_SHOWDROPDOWN, FALSE, 0);
        return true;
    }
    if (IsClass(control, L"ListBox")) {
        if (index < 0 || index >= ::SendMessageW(control, LB_GETCOUNT, 0, 0))
            return Fail(what + L": no such entry");
        ::SetFocus(control);
        if (!::IsWindow(control)) return Fail(what + L": the control is gone");
        DWORD style = static_cast<DWORD>(::GetWindowLongW(control, GWL_STYLE));
        // LB_SETCURSEL works only on single-selection lists. LB_SETSEL adds the entry and leaves
        // the others selected.
        if (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) {
            ::SendMessageW(control, LB_SETSEL, TRUE, index);
        } else {
            ::SendMessageW(control, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
        }
        // A list box without LBS_NOTIFY does not tell its parent about selections.
        if (style & LBS_NOTIFY) Notify(control, LBN_SELCHANGE);
        return true;
    }
    return Fail(what + L": not a combo or list box");
}

bool KrUiDialog::Check(int id, bool checked) {
    std::wstring what = L"Check(" + std::to_wstring(id) + L", " + (checked ? L"true" : L"false") + L")";
    HWND control = Find(id);
    {
        // The inner scope ends the pumping here, so the check state below is read after pending
        // messages have had their effect.
        Pumped pumped;
        if (!Usable(control, what)) return false;
    }
    if (!IsClass(control, L"Button") || !HasCheckState(control))
        return Fail(what + L": not a check box or radio button");
    LRESULT wanted = checked ? BST_CHECKED : BST_UNCHECKED;
    UINT type = ::GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
    // Already in the wanted state: nothing is clicked, so the dialog gets no notification.
    if (::SendMessageW(control, BM_GETCHECK, 0, 0) == wanted) return true;
    if (!checked && (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON))
        return Fail(what + L": a radio button is not unchecked by clicking it");
    // A three-state box takes up to two clicks to come round.
    for (int clicks = 0; clicks < 3; ++clicks) {
        if (!Click(id)) return false;
        // A control destroyed by its own click counts as success.
        if (!::IsWindow(control) || ::SendMessageW(control, BM_GETCHECK, 0, 0) == wanted) return true;
    }
    return Fail(what + L": the button did not take the state");
}

bool KrUiDialog::PressKey(WPARAM key) {
    Pumped pumped;
    m_error.clear();
    if (!IsOpen()) return Fail(L"the dialog is closed");
    HWND focus = ::GetFocus();
    // The key goes to the focused control if it belongs to this dialog, otherwise to the dialog
    // itself. It is posted so that it passes through the message loop's keyboard handling.
    HWND target = (focus && (focus == m_hwnd || ::IsChild(m_hwnd, focus))) ? focus : m_hwnd;
    ::PostMessageW(target, WM_KEYDOWN, key, 1);
    // The key press is handled completely before the release is posted, and may already have
    // closed the dialog. The result is true either way; IsOpen() tells what happened.
    KrMfcPumpMessages();
    ::PostMessageW(target, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001));
    return true;
}

bool KrUiDialog::PressEnter() { return PressKey(VK_RETURN); }
bool KrUiDialog::PressEscape() { return PressKey(VK_ESCAPE); }

bool KrUiDialog::PressOK() {
    HWND ok = Find(IDOK);
    // Enter is used only when OK is missing or hidden. A visible but disabled OK button makes
    // Click fail, so the key cannot get round it.
    return (ok && ::IsWindowVisible(ok)) ? Click(IDOK) : PressEnter();
}

bool KrUiDialog::PressCancel() {
    HWND cancel = Find(IDCANCEL);
    return (cancel && ::IsWindowVisible(cancel)) ? Click(IDCANCEL) : PressEscape();
}

bool KrUiDialog::Browse(int id) {
    std::wstring what = L"Browse(" + std::to_wstring(id) + L")";
    HWND control = Find(id);
    KrMfcPumpMessages();
    if (!Usable(control, what)) return false;
    // Only a permanently mapped window object has the control's real class; a plain window gives
    // null, and fails below like an edit without a browse mode.
    auto* edit = DYNAMIC_DOWNCAST(CBCGPEdit, CWnd::FromHandlePermanent(control));
    if (!edit || edit->GetMode() == BrowseMode_None) return Fail(what + L": the control has no browse button");
    edit->OnBrowse();
    KrMfcPumpMessages();
    return true;
}

// The wizard buttons have no key to fall back on: a hidden or disabled one is a failed action.
bool KrUiDialog::Next() { return Click(ID_WIZNEXT); }
bool KrUiDialog::Back() { return Click(ID_WIZBACK); }
bool KrUiDialog::Finish() { return Click(ID_WIZFINISH); }
