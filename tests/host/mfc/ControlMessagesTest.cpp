// The standard controls answer their messages and notify their parent as Windows' do.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <commctrl.h>
#include <windows.h>

#include "host/win/user/WindowHost.h"

namespace {

using Notification = std::pair<int, int>;  // control id, notification code

// GWLP_USERDATA is zero until SetUp stores the log's address, so a WM_COMMAND arriving before that
// is not recorded. The low word of wParam is the control id and the high word the notification
// code: an edit 101 that changed is logged as {101, EN_CHANGE}.
LRESULT CALLBACK RecordingParent(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND) {
        if (auto* log = reinterpret_cast<std::vector<Notification>*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)))
            log->push_back({LOWORD(wParam), HIWORD(wParam)});
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Each test gets its own parent window and empty log. Controls built with Make report to that
// parent, whose window procedure appends to m_log in order of arrival; tests either read the whole
// log or filter it with Codes.
class ControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SetUp runs for every test, but a second RegisterClassW with the same name would fail and
        // return 0. The static initialiser registers once per process and keeps the atom for later
        // tests.
        static const ATOM registered = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = RecordingParent;
            wc.lpszClassName = L"KrRecordingParent";
            return RegisterClassW(&wc);
        }();
        ASSERT_NE(registered, 0);
        m_parent = CreateWindowExW(0, L"KrRecordingParent", L"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300,
                                   nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(m_parent);
        // The window procedure writes through this pointer, so the log has to stay at its address
        // for as long as the parent exists.
        SetWindowLongPtrW(m_parent, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&m_log));
    }
    // Destroying the parent takes its child controls with it. The fixture's members are still
    // alive here, so a notification sent during destruction lands in a valid log.
    void TearDown() override { DestroyWindow(m_parent); }

    // For a WS_CHILD window the menu argument carries the control id, which later comes back in
    // WM_COMMAND. The id goes through INT_PTR to reach pointer width. The returned handle is not
    // checked here.
    HWND Make(const wchar_t* cls, DWORD style, int id, const wchar_t* text = L"") {
        return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 100, 20, m_parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }

    // Text beyond 255 characters is cut off to leave room for the NUL. The zeroed buffer makes a
    // failed read come back as an empty string.
    static std::wstring Text(HWND hwnd) {
        wchar_t buffer[256] = {};
        GetWindowTextW(hwnd, buffer, 256);
        return buffer;
    }

    // Keeps the order of arrival, but the order between different controls is lost: a log of {101,
    // a}, {102, b}, {101, c} gives {a, c} for 101. Tests that care about the interleaving compare
    // m_log itself.
    std::vector<int> Codes(int id) const {
        std::vector<int> codes;
        for (auto [from, code] : m_log)
            if (from == id) codes.push_back(code);
        return codes;
    }

    HWND m_parent{};
    std::vector<Notification> m_log;
};

// One message with its expected answer and the state it leaves behind. The steps share one combo
// box, so each row depends on all rows above it; adding or moving a row shifts the indexes
// expected further down.
struct ListStep {
    UINT msg;
    WPARAM wParam;
    const wchar_t* text;  // the lParam when given
    LRESULT result;
    LRESULT selection;     // CB_GETCURSEL afterwards
    const wchar_t* shown;  // the window text afterwards
};

TEST_F(ControlTest, SortedDropDownListAnswersItsMessages) {
    HWND combo = Make(L"COMBOBOX", CBS_DROPDOWNLIST | CBS_SORT, 100);
    // As a search start, -1 means from the first entry; as the index of CB_INSERTSTRING it means
    // at the end.
    const WPARAM none = static_cast<WPARAM>(-1);
    // The list grows to Alpha, beta, gamma, delta. Inserting zeta at 0 moves the selected beta
    // from 1 to 2, and deleting index 2 then leaves zeta, Alpha, gamma, delta. That is why
    // CB_DELETESTRING answers 4, the remaining count, and why setting the text GAMMA selects index
    // 2.
    const ListStep steps[] = {
        {CB_ADDSTRING, 0, L"beta", 0, CB_ERR, L""},
        {CB_ADDSTRING, 0, L"Alpha", 0, CB_ERR, L""},  // sorted without regard to case
        {CB_ADDSTRING, 0, L"gamma", 2, CB_ERR, L""},
        {CB_INSERTSTRING, none, L"delta", 3, CB_ERR, L""},  // inserted where asked, not sorted
        {CB_INSERTSTRING, 9, L"x", CB_ERR, CB_ERR, L""},
        {CB_GETCOUNT, 0, nullptr, 4, CB_ERR, L""},
        {CB_FINDSTRING, none, L"G", 2, CB_ERR, L""},
        {CB_FINDSTRINGEXACT, none, L"ALPHA", 0, CB_ERR, L""},
        {CB_FINDSTRINGEXACT, none, L"alp", CB_ERR, CB_ERR, L""},
        {CB_FINDSTRING, 2, L"", 3, CB_ERR, L""},   // searching starts after the index given
        {CB_FINDSTRING, 3, L"a", 0, CB_ERR, L""},  // and wraps around
        {CB_SETCURSEL, 1, nullptr, 1, 1, L"beta"},
        {CB_INSERTSTRING, 0, L"zeta", 0, 2, L"beta"},   // the selection stays with its entry
        {CB_DELETESTRING, 2, nullptr, 4, CB_ERR, L""},  // deleting the selected entry clears it
        {CB_SELECTSTRING, none, L"ze", 0, 0, L"zeta"},
        {CB_SELECTSTRING, none, L"nothing", CB_ERR, 0, L"zeta"},
        {CB_GETLBTEXTLEN, 9, nullptr, CB_ERR, 0, L"zeta"},
        {CB_SETCURSEL, 7, nullptr, CB_ERR, CB_ERR, L""},
        {WM_SETTEXT, 0, L"GAMMA", TRUE, 2, L"gamma"},  // a drop-down list shows only its entries
        {WM_SETTEXT, 0, L"omega", CB_ERR, 2, L"gamma"},
        {CB_RESETCONTENT, 0, nullptr, CB_OKAY, CB_ERR, L""},
    };
    int n = 0;
    for (const ListStep& s : steps) {
        SCOPED_TRACE("step " + std::to_string(n++));
        // A row without text sends an lParam of 0.
        EXPECT_EQ(SendMessageW(combo, s.msg, s.wParam, reinterpret_cast<LPARAM>(s.text)), s.result);
        // State is read back after failed messages too, since a failure may change it:
        // CB_SETCURSEL with 7 answers CB_ERR and also clears the selection, while a failed
        // CB_SELECTSTRING leaves it at 0.
        EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), s.selection);
        EXPECT_EQ(Text(combo), s.shown);
    }
    // Nothing of that was the user's doing: the parent heard no selection change.
    EXPECT_TRUE(Codes(100).empty());
}

TEST_F(ControlTest, ComboBoxKeepsItemDataAndTextOfEntries) {
    // Without CBS_SORT the entries stay in the order added, so "two" is index 1 and index 5 does
    // not exist. CBS_DROPDOWN gives the box an edit field, unlike the CBS_DROPDOWNLIST box, which
    // refuses text that is not an entry.
    HWND combo = Make(L"ComboBox", CBS_DROPDOWN, 100);
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"one"));
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"two"));
    EXPECT_EQ(SendMessageW(combo, CB_SETITEMDATA, 1, 0x1234), CB_OKAY);
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, 1, 0), 0x1234);
    EXPECT_EQ(SendMessageW(combo, CB_SETITEMDATA, 5, 1), CB_ERR);
    wchar_t buffer[16] = {};
    // The answer is the length without the terminating NUL, 3 for "two", although four characters
    // are written to the buffer.
    EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(buffer)), 3);
    EXPECT_STREQ(buffer, L"two");
    // An editable combo box takes any text, and keeps its selection.
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    EXPECT_TRUE(SetWindowTextW(combo, L"typed"));
    EXPECT_EQ(Text(combo), L"typed");
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
}

TEST_F(ControlTest, ListBoxesSelectOneOrMany) {
    // The same three texts end up in different orders: this sorted box holds Apple, fig, pear, the
    // other keeps pear, Apple, fig. PEAR is therefore found at 2 here, again without regard to
    // case.
    HWND single = Make(L"ListBox", LBS_SORT | LBS_NOTIFY, 105);
    HWND multi = Make(L"ListBox", LBS_EXTENDEDSEL, 106);
    for (const wchar_t* t : {L"pear", L"Apple", L"fig"}) {
        SendMessageW(single, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
        SendMessageW(multi, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    }
    EXPECT_EQ(
        SendMessageW(single, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"PEAR")),
        2);
    EXPECT_EQ(SendMessageW(single, LB_SETCURSEL, 1, 0), 1);
    EXPECT_EQ(SendMessageW(single, LB_GETSEL, 1, 0), 1);
    EXPECT_EQ(SendMessageW(single, LB_SETSEL, TRUE, 0), LB_ERR);  // one selection only
    // An index of -1 removes the selection, and the answer is LB_ERR even though that worked. The
    // LB_GETCURSEL that follows shows the result.
    EXPECT_EQ(SendMessageW(single, LB_SETCURSEL, static_cast<WPARAM>(-1), 0), LB_ERR);
    EXPECT_EQ(SendMessageW(single, LB_GETCURSEL, 0, 0), LB_ERR);

    EXPECT_EQ(SendMessageW(multi, LB_SETCURSEL, 0, 0), LB_ERR);
    // LB_SETSEL takes the new state in wParam and the index in lParam, the reverse of what
    // LB_SETCURSEL might suggest. Entries 0 and 2 are selected.
    SendMessageW(multi, LB_SETSEL, TRUE, 0);
    SendMessageW(multi, LB_SETSEL, TRUE, 2);
    int selected[4] = {};
    EXPECT_EQ(SendMessageW(multi, LB_GETSELCOUNT, 0, 0), 2);
    // The 4 is the capacity of the array; the answer is the number of indexes written. They come
    // in ascending order, so the array starts with 0, 2.
    EXPECT_EQ(SendMessageW(multi, LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(selected)), 2);
    EXPECT_EQ(selected[1], 2);
    // An lParam of -1 applies the state to all entries at once.
    SendMessageW(multi, LB_SETSEL, FALSE, -1);
    EXPECT_EQ(SendMessageW(multi, LB_GETSELCOUNT, 0, 0), 0);
    // The first box has LBS_NOTIFY and so could report selection changes. The empty log shows that
    // selecting by message does not count as one.
    EXPECT_TRUE(m_log.empty());
}

TEST_F(ControlTest, EditNotifiesChangesAsWindowsDoes) {
    HWND single = Make(L"Edit", ES_AUTOHSCROLL, 101);
    HWND multi = Make(L"Edit", ES_MULTILINE, 102);
    SetWindowTextW(single, L"abc");
    SetWindowTextW(multi, L"abc");
    // EN_UPDATE comes before EN_CHANGE, and the comparison of whole vectors checks that order.
    EXPECT_EQ(Codes(101), (std::vector<int>{EN_UPDATE, EN_CHANGE}));
    EXPECT_TRUE(Codes(102).empty());  // WM_SETTEXT does not notify in a multiline edit

    // Drops the pair caused by SetWindowTextW, so that the later check sees typing alone.
    m_log.clear();
    // The selection covers the b of "abc". Typing X replaces it and gives "aXc"; the caret then
    // stands behind the X, so the backspace leaves "ac". Replacing a selection is one change, not
    // a deletion plus an insertion, hence two pairs of codes for the two keys.
    SendMessageW(single, EM_SETSEL, 1, 2);
    SendMessageW(single, WM_CHAR, L'X', 1);
    EXPECT_EQ(Text(single), L"aXc");
    SendMessageW(single, WM_CHAR, VK_BACK, 1);
    EXPECT_EQ(Text(single), L"ac");
    EXPECT_EQ(Codes(101), (std::vector<int>{EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}));
    EXPECT_TRUE(SendMessageW(single, EM_GETMODIFY, 0, 0));
}

TEST_F(ControlTest, FocusChangesAreNotified) {
    HWND edit = Make(L"Edit", 0, 101);
    HWND combo = Make(L"ComboBox", CBS_DROPDOWNLIST, 102);
    SetFocus(edit);
    SetFocus(combo);
    EnableWindow(combo, FALSE);  // a disabled window gives up the focus
    EXPECT_EQ(GetFocus(), static_cast<HWND>(NULL));
    // The whole log is compared because the order across controls matters: the edit hears that it
    // lost the focus before the combo box hears that it got it.
    EXPECT_EQ(m_log,
              (std::vector<Notification>{
                  {101, EN_SETFOCUS}, {101, EN_KILLFOCUS}, {102, CBN_SETFOCUS}, {102, CBN_KILLFOCUS}}));
    EXPECT_EQ(SetFocus(combo), static_cast<HWND>(NULL));  // nor can it take it
}

TEST_F(ControlTest, EditRefusesWhatTheUserMayNotType) {
    HWND number = Make(L"Edit", ES_NUMBER, 101);
    // Each character is sent as its own WM_CHAR, as typing would do it. The a is dropped without
    // ending the input, so the 2 still arrives.
    for (wchar_t c : std::wstring(L"1a2")) SendMessageW(number, WM_CHAR, c, 1);
    EXPECT_EQ(Text(number), L"12");
    // The result of WM_CHAR tells the sender that the character was not taken, something the
    // unchanged text alone would not explain.
    EXPECT_EQ(SendMessageW(number, WM_CHAR, L'-', 1), KR_CHAR_REFUSED);
    SetWindowTextW(number, L"x9");  // only typing is filtered
    EXPECT_EQ(Text(number), L"x9");

    HWND limited = Make(L"Edit", 0, 102);
    // With a limit of 3 the d of "abcd" is the first character that does not fit. It is dropped,
    // and EN_MAXTEXT is the last code in the log.
    SendMessageW(limited, EM_LIMITTEXT, 3, 0);
    for (wchar_t c : std::wstring(L"abcd")) SendMessageW(limited, WM_CHAR, c, 1);
    EXPECT_EQ(Text(limited), L"abc");
    EXPECT_EQ(Codes(102).back(), EN_MAXTEXT);
    // From 0 to -1 selects everything. The limit applies to the text after replacement: three
    // characters go, one comes, and 1 is within 3.
    SendMessageW(limited, EM_SETSEL, 0, -1);
    SendMessageW(limited, WM_CHAR, L'z', 1);  // typing over a selection fits again
    EXPECT_EQ(Text(limited), L"z");

    HWND readOnly = Make(L"Edit", 0, 103, L"fixed");
    EXPECT_TRUE(SendMessageW(readOnly, EM_SETREADONLY, TRUE, 0));
    // The message is reflected in the window style, so code that looks at the ES_READONLY bit sees
    // the change as well.
    EXPECT_TRUE(GetWindowLongW(readOnly, GWL_STYLE) & ES_READONLY);
    SendMessageW(readOnly, WM_CHAR, L'q', 1);
    EXPECT_EQ(Text(readOnly), L"fixed");
}

TEST_F(ControlTest, EditSelectionIsOrderedAndClipped) {
    HWND edit = Make(L"Edit", 0, 101, L"hello");
    // For "hello", with 5 characters, 4 to 1 is swapped to 1 to 4, an end of -1 becomes 5, and an
    // end of 99 is clipped to 5.
    const struct {
        INT_PTR start, end;
        DWORD wantStart, wantEnd;
    } cases[] = {{1, 3, 1, 3}, {4, 1, 1, 4}, {0, -1, 0, 5}, {2, 99, 2, 5}};
    for (const auto& c : cases) {
        SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(c.start), c.end);
        // Set to zero in every round, so a value left over from the previous case cannot satisfy
        // the checks. EM_GETSEL reports the selection twice, through the pointers and packed into
        // its result, and both must agree.
        DWORD start = 0, end = 0;
        LRESULT packed =
            SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, c.wantStart);
        EXPECT_EQ(end, c.wantEnd);
        EXPECT_EQ(packed, MAKELRESULT(c.wantStart, c.wantEnd));
    }
}

TEST_F(ControlTest, ButtonsCheckThemselvesOnlyWhenAutomatic) {
    HWND autoBox = Make(L"Button", BS_AUTOCHECKBOX, 110);
    HWND plainBox = Make(L"Button", BS_CHECKBOX, 111);
    HWND triState = Make(L"Button", BS_AUTO3STATE, 112);
    HWND disabled = Make(L"Button", BS_PUSHBUTTON | WS_DISABLED, 113);
    HWND group = Make(L"Button", BS_GROUPBOX, 114);

    // BM_CLICK acts as a press and release by the user, so unlike BM_SETCHECK it also notifies the
    // parent.
    SendMessageW(autoBox, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageW(autoBox, BM_GETCHECK, 0, 0), BST_CHECKED);
    SendMessageW(plainBox, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageW(plainBox, BM_GETCHECK, 0, 0), BST_UNCHECKED);  // its parent decides
    std::vector<LRESULT> cycle;
    for (int i = 0; i < 3; ++i) {
        SendMessageW(triState, BM_CLICK, 0, 0);
        cycle.push_back(SendMessageW(triState, BM_GETCHECK, 0, 0));
    }
    EXPECT_EQ(cycle, (std::vector<LRESULT>{BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}));
    SendMessageW(disabled, BM_CLICK, 0, 0);
    SendMessageW(group, BM_CLICK, 0, 0);
    // The plain box notifies although it did not check itself; this is how its parent learns of
    // the click. The disabled button and the group box were clicked last and add nothing.
    EXPECT_EQ(
        m_log,
        (std::vector<Notification>{
            {110, BN_CLICKED}, {111, BN_CLICKED}, {112, BN_CLICKED}, {112, BN_CLICKED}, {112, BN_CLICKED}}));

    m_log.clear();
    SendMessageW(plainBox, BM_SETCHECK, BST_INDETERMINATE, 0);  // a two-state box has no third state
    // The third state is taken as plain checked rather than ignored.
    EXPECT_EQ(SendMessageW(plainBox, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_TRUE(m_log.empty());
}

TEST_F(ControlTest, AutomaticRadioButtonClearsOnlyItsGroup) {
    // A group runs from a control with WS_GROUP up to the next one that has it, in the order of
    // creation. The group here is 121 to 124, and 125 starts another. The label in between does
    // not end the group.
    HWND r1 = Make(L"Button", BS_AUTORADIOBUTTON | WS_GROUP, 121);
    HWND r2 = Make(L"Button", BS_AUTORADIOBUTTON, 122);
    HWND label = Make(L"Static", 0, 123, L"between");
    HWND r3 = Make(L"Button", BS_AUTORADIOBUTTON, 124);
    HWND other = Make(L"Button", BS_AUTORADIOBUTTON | WS_GROUP, 125);
    (void)label;
    // A radio button is checked on either side of r2 before the click, so the click has to clear
    // in both directions. The checked button of the other group must survive.
    SendMessageW(r1, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(r3, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(other, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(r2, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageW(r1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageW(r2, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(r3, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageW(other, BM_GETCHECK, 0, 0), BST_CHECKED);
}

TEST_F(ControlTest, ProgressBarMovesWithinItsRange) {
    HWND bar = Make(PROGRESS_CLASSW, 0, 130);
    // Setting a position, range or step answers with the value before the change. Narrowing the
    // range to 10..20 pulls the position from 100 to 20. PBM_SETRANGE packs both limits into
    // lParam, whereas PBM_SETRANGE32 takes them in wParam and lParam. PBM_DELTAPOS stops at the
    // limit, 50 - 100 giving 0, but PBM_STEPIT wraps: 190 + 30 is 20 past 200, which gives 20.
    const struct {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT result;
        LRESULT pos;
    } steps[] = {
        {PBM_SETPOS, 50, 0, 0, 50},
        {PBM_SETPOS, 150, 0, 50, 100},  // clamped to the range 0..100
        {PBM_SETRANGE, 0, MAKELPARAM(10, 20), MAKELRESULT(0, 100), 20},
        {PBM_GETRANGE, TRUE, 0, 10, 20},
        {PBM_SETRANGE32, 0, 200, MAKELRESULT(10, 20), 20},
        {PBM_SETSTEP, 30, 0, 10, 20},
        {PBM_STEPIT, 0, 0, 20, 50},
        {PBM_DELTAPOS, static_cast<WPARAM>(-100), 0, 50, 0},
        {PBM_SETPOS, 190, 0, 0, 190},
        {PBM_STEPIT, 0, 0, 190, 20},  // past the top it starts over, carrying the rest
    };
    int n = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE("step " + std::to_string(n++));
        EXPECT_EQ(SendMessageW(bar, s.msg, s.wParam, s.lParam), s.result);
        EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), s.pos);
    }
}

TEST_F(ControlTest, DestroyingAWindowSendsItsLastMessagesChildrenLast) {
    // A lambda used as a window procedure cannot capture, so it reaches the local vector through
    // this static pointer.
    static std::vector<std::pair<HWND, UINT>>* order = nullptr;
    std::vector<std::pair<HWND, UINT>> seen;
    order = &seen;
    WNDCLASSW wc{};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if ((m == WM_DESTROY || m == WM_NCDESTROY) && order) order->push_back({h, m});
        return DefWindowProcW(h, m, w, l);
    };
    wc.lpszClassName = L"KrDestroyOrder";
    RegisterClassW(&wc);
    HWND top = CreateWindowExW(0, L"KrDestroyOrder", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                               nullptr);
    HWND child =
        CreateWindowExW(0, L"KrDestroyOrder", L"", WS_CHILD, 0, 0, 5, 5, top, nullptr, nullptr, nullptr);
    // A grandchild of another class. Its messages are not recorded, so the expected sequence has
    // only the two windows above it, but it must be gone as well.
    HWND timerless =
        CreateWindowExW(0, L"Button", L"", WS_CHILD, 0, 0, 5, 5, child, nullptr, nullptr, nullptr);
    ASSERT_TRUE(DestroyWindow(top));
    // The vector dies with this test, so the static pointer is reset before anything could write
    // through it.
    order = nullptr;
    // WM_DESTROY travels from parent to child, while the parent is still whole; WM_NCDESTROY
    // reaches the child first, so the parent's is the last message of all.
    EXPECT_EQ(seen, (std::vector<std::pair<HWND, UINT>>{
                        {top, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {top, WM_NCDESTROY}}));
    EXPECT_FALSE(IsWindow(timerless));
    EXPECT_FALSE(DestroyWindow(top));
    EXPECT_EQ(SendMessageW(top, WM_GETTEXTLENGTH, 0, 0), 0);  // a stale handle answers nothing
}

TEST_F(ControlTest, PostedMessagesWaitForThePump) {
    static int received = 0;
    // The static keeps its value if the test runs again in the same process, so it starts from
    // zero explicitly.
    received = 0;
    WNDCLASSW wc{};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_APP) received += static_cast<int>(w);
        return DefWindowProcW(h, m, w, l);
    };
    wc.lpszClassName = L"KrPostTarget";
    RegisterClassW(&wc);
    HWND target =
        CreateWindowExW(0, L"KrPostTarget", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND gone =
        CreateWindowExW(0, L"KrPostTarget", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // The amounts 1 and 10 tell the two windows apart: a total of 1 means only the target was
    // reached, 11 would mean both.
    EXPECT_TRUE(PostMessageW(target, WM_APP, 1, 0));
    EXPECT_TRUE(PostMessageW(gone, WM_APP, 10, 0));
    DestroyWindow(gone);
    // Neither posting nor destroying a window delivers its waiting messages; that happens in
    // KrPumpMessages.
    EXPECT_EQ(received, 0);
    KrPumpMessages();
    EXPECT_EQ(received, 1);  // the message of the destroyed window is dropped
    EXPECT_FALSE(PostMessageW(gone, WM_APP, 1, 0));
    DestroyWindow(target);
}

TEST_F(ControlTest, UnknownClassesMakePlainWindows) {
    // No test here registers this class name. Windows would refuse to create such a window; the
    // host makes one anyway, with working text, id and parent, so that dialogs with controls it
    // does not know can still be built.
    HWND unknown = Make(L"SomeGridOfTheKit", 0, 140, L"grid");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(Text(unknown), L"grid");
    EXPECT_EQ(GetDlgItem(m_parent, 140), unknown);
    EXPECT_EQ(GetDlgCtrlID(unknown), 140);
    EXPECT_EQ(GetParent(unknown), m_parent);
}

}  // namespace
