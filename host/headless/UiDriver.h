// The user of a headless run. Every modal loop (a dialog's DoModal, a property sheet, a message box;
// later popup menus and file dialogs) hands control to the installed UI driver, which acts only as
// a user can: it clicks buttons, types into edits, chooses combo and list entries, ticks check boxes
// and answers message boxes, all through the messages and notifications a real user's actions
// cause. Posted messages are delivered before and after every action.
//
// Without a driver a modal loop ends as if the user pressed Escape: a dialog through its Cancel, a
// message box with IDCANCEL when it has a Cancel button, IDOK for MB_OK, IDNO for MB_YESNO and
// IDABORT for MB_ABORTRETRYIGNORE (which Escape cannot close on Windows). When a driver returns
// while its dialog is still open, the dialog is ended the same way; a dialog that refuses to close
// on Escape is ended with IDCANCEL, so a run never hangs.
//
//   KrScriptedDriver user;
//   user.ExpectDialog(L"Options").Type(1001, L"abc").Choose(1002, L"Blue").Check(1003).PressOK();
//   user.AnswerMessageBox(IDYES, L"Overwrite");
//   KrUiDriverScope scope(user);
//   dlg.DoModal();
//   EXPECT_TRUE(user.Problems().empty());
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>
#include <commctrl.h>

class CBCGPGridCtrl;
class CBCGPGridItem;

// A control as the user sees it.
struct KrUiControl {
    HWND hwnd{};
    int id = 0;
    std::wstring className;  // "Button", "Edit", "Static", "ComboBox", "ListBox", "msctls_progress32"...
    std::wstring text;
    DWORD style = 0;
    bool enabled = false;
    bool visible = false;
    int check = 0;                      // buttons: BST_UNCHECKED, BST_CHECKED, BST_INDETERMINATE
    std::vector<std::wstring> entries;  // combo and list boxes; list views: first column
    int selection = -1;                 // combo and list boxes; list views: first selected
};

// An item of a tree view as the user sees it.
struct KrUiTreeItem {
    HTREEITEM handle{};
    std::wstring path;  // the texts from the top-level item down to this one, joined by "\"
    std::wstring text;
    int depth = 0;  // 0 for a top-level item
    LPARAM data = 0;
    int image = 0;
    int selectedImage = 0;
    bool expanded = false;
    bool selected = false;
};

// A popup menu as the user sees it, item by item in menu order.
struct KrUiMenuItem {
    UINT id = 0;  // 0 for separators and popups
    std::wstring text;
    bool enabled = true;
    bool separator = false;
};
struct KrUiMenu {
    HMENU handle{};
    std::vector<KrUiMenuItem> items;
    // "Refresh|-|New Folder|[Delete Path]": separators as "-", greyed items in brackets.
    std::wstring Describe() const;
};
KrUiMenu KrUiMenuOf(HMENU menu);

// A row of a list view as the user sees it: its first column's text, its image, whether it is
// selected, and the colours the control kit draws it with (CBCGPListCtrl; else 0 on 0xFFFFFF).
struct KrUiListRow {
    std::wstring text;
    LPARAM data = 0;
    int image = 0;
    bool selected = false;
    COLORREF textColor = 0x00000000;
    COLORREF backColor = 0x00FFFFFF;
};

// A toolbar button: its command, whether it can be clicked (after the toolbar asked its owner for
// the states, as it does when the application is idle) and its tooltip.
struct KrUiToolButton {
    UINT command = 0;
    bool enabled = false;
    std::wstring tooltip;
};

// A dialog (or property sheet) that is open for the user. Actions return false, with the reason in
// LastError(), when the user could not do them: no such control, hidden, disabled, read-only, not
// the right kind, a character the control refused, or the dialog is closed already.
class KrUiDialog {
public:
    // `isOpen` tells whether the dialog's modal loop still runs; by default: the window exists
    // and is visible.
    explicit KrUiDialog(HWND hwnd, std::function<bool()> isOpen = {});

    HWND Handle() const { return m_hwnd; }
    bool IsOpen() const;
    std::wstring Caption() const;
    // The dialog template the window was made from; 0 for a property sheet.
    UINT TemplateId() const;
    // The template of the page a property sheet shows; otherwise TemplateId().
    UINT PageTemplateId() const;

    // The visible controls of the dialog and of the page it shows, in dialog order.
    std::vector<KrUiControl> Controls() const;
    std::optional<KrUiControl> Control(int id) const;
    std::wstring Text(int id) const;

    bool Click(int id);
    // The button whose text (without its & mnemonic marks) is `text`.
    bool ClickText(std::wstring_view text);
    // Replaces the text of an edit (or of an editable combo box) as typing does, one WM_CHAR at a
    // time after selecting what is there.
    bool Type(int id, std::wstring_view text);
    // Picks a combo or list box entry, by its text (exact, then without regard to case) or index.
    bool Choose(int id, std::wstring_view entry);
    bool ChooseIndex(int id, int index);
    // Clicks a check box or radio button until it shows the state (a radio button cannot be
    // unchecked by the user).
    bool Check(int id, bool checked = true);
    // List views: clicks a row's check box until it shows the state, or clicks a row to select it
    // (as a mouse click does: LVN_ITEMCHANGED, then NM_CLICK to the dialog).
    bool CheckRow(int id, int row, bool checked = true);
    bool SelectRow(int id, int row);
    // A click with Ctrl held: the row joins the selection or leaves it.
    bool ToggleRowSelection(int id, int row);
    // The list view's vertical scroll bar (WM_VSCROLL with an SB_ code, the thumb's position for
    // SB_THUMBTRACK/SB_THUMBPOSITION), and the mouse wheel over it (delta: 120 a notch away from
    // the user, -120 towards).
    bool ScrollList(int id, UINT code, int position = 0);
    bool TurnWheel(int id, int delta);
    int ListTopRow(int id) const;  // -1: no such list view
    std::vector<KrUiListRow> ListRows(int id) const;
    // The buttons of the dialog's toolbars, in order, and a click on one of them.
    std::vector<KrUiToolButton> ToolBarButtons() const;
    bool ClickToolBar(UINT command);
    // The control kit's grids of the dialog (and of the page it shows), numbered in dialog order.
    // Rows and columns count from 0; what is not there reads as empty.
    int GridRowCount(size_t grid = 0) const;  // -1: no such grid
    std::vector<std::wstring> GridColumns(size_t grid = 0) const;
    // What the cell shows (a check cell shows no text).
    std::wstring GridText(int row, int column, size_t grid = 0) const;
    std::optional<bool> GridChecked(int row, int column, size_t grid = 0) const;  // nullopt: no check cell
    std::vector<std::wstring> GridOptions(int row, int column, size_t grid = 0) const;
    bool GridCellEnabled(int row, int column, size_t grid = 0) const;
    // Clicks a check cell when it does not show the state.
    bool GridCheck(int row, int column, bool checked = true, size_t grid = 0);
    // Picks one of the options the cell offers, by its text (exact, then without regard to case).
    bool GridChoose(int row, int column, std::wstring_view option, size_t grid = 0);
    // Clicks OK (or, without an OK button, presses Enter).
    bool PressOK();
    // Clicks Cancel (or, without a Cancel button, presses Escape).
    bool PressCancel();
    // Keys, through the dialog's keyboard handling (PreTranslateMessage, IsDialogMessage).
    bool PressEnter();
    bool PressEscape();
    // Closes the dialog as the Escape key does.
    bool Close() { return PressEscape(); }
    // Clicks the browse button of the control kit's edit (CBCGPEdit with a browse mode): its
    // dialog opens, and is answered as the next dialog.
    bool Browse(int id);
    // Tree views: every item in tree order (also those inside collapsed items).
    std::vector<KrUiTreeItem> TreeItems(int id) const;
    std::optional<KrUiTreeItem> TreeItem(int id, std::wstring_view path) const;
    // Clicks the item's label, opening the items above it first as the user would (a click on the
    // label of the item that is selected already starts editing it, where the tree allows that).
    bool ClickTreeItem(int id, std::wstring_view path);
    // Right-clicks the item (an empty path: the empty space below the last item).
    bool RightClickTreeItem(int id, std::wstring_view path);
    // The in-place edit of a label: whether one is open and with what text; ending it with a new
    // text typed in (Enter) or cancelling it (Escape).
    bool TreeEditOpen(int id) const;
    std::wstring TreeEditText(int id) const;
    bool EndTreeEdit(int id, std::wstring_view text);
    bool CancelTreeEdit(int id);
    // A wizard's buttons.
    bool Next();
    bool Back();
    bool Finish();

    const std::wstring& LastError() const { return m_error; }

private:
    HWND Find(int id) const;
    bool Usable(HWND control, std::wstring_view what);
    bool Fail(std::wstring error);
    bool ClickButton(HWND button);
    bool PressKey(WPARAM key);
    CBCGPGridCtrl* Grid(size_t grid) const;
    // The cell the user is about to act on, with the row selected and the grid focused; nullptr
    // (and LastError()) when the user cannot act on it.
    CBCGPGridItem* GridCellToUse(const std::wstring& what, int row, int column, size_t grid);

    HWND m_hwnd;
    std::function<bool()> m_isOpen;
    std::wstring m_error;
};

// The user: one call per kind of modal loop. The defaults do what Escape does.
class KrUiDriver {
public:
    virtual ~KrUiDriver() = default;
    virtual void OnDialog(KrUiDialog& dlg) {}
    virtual int OnMessageBox(const std::wstring& text, const std::wstring& caption, UINT type);
    // A popup menu: the command to take, 0 to dismiss it.
    virtual UINT OnPopupMenu(const KrUiMenu& menu) { return 0; }
};

// Installs a driver for the scope; scopes nest, the innermost driver acts.
class KrUiDriverScope {
public:
    explicit KrUiDriverScope(KrUiDriver& driver);
    ~KrUiDriverScope();
    KrUiDriverScope(const KrUiDriverScope&) = delete;
    KrUiDriverScope& operator=(const KrUiDriverScope&) = delete;

private:
    KrUiDriver* m_driver;
};

KrUiDriver* KrCurrentUiDriver();

// What the host showed, in the order it was shown.
struct KrUiEvent {
    enum class Kind { MessageBox, Dialog, Menu };
    Kind kind = Kind::MessageBox;
    std::wstring text;     // message boxes; menus: KrUiMenu::Describe()
    std::wstring caption;  // the dialog's caption when it was handed to the user
    UINT style = 0;        // message boxes: MB_ flags
    UINT templateId = 0;   // dialogs (0 for a property sheet)
    INT_PTR result = 0;    // the answer, or what the dialog ended with; menus: the command taken
};
std::vector<KrUiEvent> KrUiEvents();
void KrClearUiEvents();

// A driver that follows a script: a queue of steps, each for the next dialog or message box. What
// it did not expect, and actions that failed, are listed in Problems().
class KrScriptedDriver : public KrUiDriver {
public:
    class DialogScript {
    public:
        DialogScript& Type(int id, std::wstring text);
        DialogScript& Choose(int id, std::wstring entry);
        DialogScript& ChooseIndex(int id, int index);
        DialogScript& Check(int id, bool checked = true);
        // The first grid of the dialog (see KrUiDialog::GridCheck, GridChoose).
        DialogScript& GridCheck(int row, int column, bool checked = true);
        DialogScript& GridChoose(int row, int column, std::wstring option);
        DialogScript& Click(int id);
        DialogScript& ClickText(std::wstring text);
        DialogScript& PressOK();
        DialogScript& PressCancel();
        DialogScript& PressEnter();
        DialogScript& Close();
        DialogScript& Browse(int id);
        DialogScript& Next();
        DialogScript& Back();
        DialogScript& Finish();
        // Anything else the user may do or look at; false counts as a failed action.
        DialogScript& Do(std::wstring what, std::function<bool(KrUiDialog&)> action);

    private:
        friend class KrScriptedDriver;
        struct Action {
            std::wstring what;
            std::function<bool(KrUiDialog&)> run;
        };
        DialogScript& Add(std::wstring what, std::function<bool(KrUiDialog&)> run);
        std::optional<std::wstring> m_caption;
        UINT m_templateId = 0;
        std::vector<Action> m_actions;
    };

    // The next dialog, by caption or by template id (its own, or that of the page a sheet shows).
    DialogScript& ExpectDialog(std::wstring caption);
    DialogScript& ExpectDialog(UINT templateId);
    // The next message box (optionally: whose text contains `textContains`) is answered so.
    KrScriptedDriver& AnswerMessageBox(int answer, std::wstring textContains = {});
    // The next popup menu: the item of that text is taken (an empty text dismisses the menu).
    KrScriptedDriver& ChooseMenuItem(std::wstring text);

    const std::vector<std::wstring>& Problems() const { return m_problems; }
    // Steps not used yet.
    size_t Pending() const { return m_steps.size(); }

    void OnDialog(KrUiDialog& dlg) override;
    int OnMessageBox(const std::wstring& text, const std::wstring& caption, UINT type) override;
    UINT OnPopupMenu(const KrUiMenu& menu) override;

private:
    struct Step {
        std::unique_ptr<DialogScript> dialog;  // else a message box, or a menu
        int answer = 0;
        std::wstring textContains;
        bool menu = false;
    };
    std::deque<Step> m_steps;
    std::vector<std::wstring> m_problems;
};
