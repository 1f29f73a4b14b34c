// The "Edit" class. The text is the window text; the control keeps the selection, the text limit
// and the modified flag, and tells the parent of changes as Windows does: EN_UPDATE and EN_CHANGE
// after the user's typing and, in a single-line edit, after WM_SETTEXT.
#include <algorithm>

#include <commctrl.h>

#include "host/win/controls/ControlCommon.h"
#include "host/win/kernel/Utf.h"
#include "host/win/user/WindowHost.h"

namespace {

// EditProc turns each message into work on the window text, while EditState holds only offsets
// into that text and the settings. Typing, deleting and EM_REPLACESEL share one path: Normalize
// brings the offsets into range, Room measures what the limit allows where text is added,
// ReplaceSelection makes the change, and NotifyChanged tells the parent. ReplaceSelection checks
// neither the limit nor ES_READONLY, so its callers must. The parent may destroy the control in
// its handler, so the state must not be used after a notification.
constexpr size_t kDefaultLimit = 32767;
// The largest limit EM_LIMITTEXT accepts, and the one it sets for a wParam of 0.
constexpr size_t kMaxLimit = 0x7FFFFFFE;

struct EditState : KrWindowState {
    // Marked range with an exclusive end; equal offsets are the caret. Order and bounds are
    // certain only after Normalize, as the text can change without these being adjusted.
    size_t selStart = 0;
    size_t selEnd = 0;
    size_t limit = kDefaultLimit;
    bool modified = false;
    WCHAR passwordChar = 0;
    std::wstring cueBanner;
};

std::wstring& TextOf(HWND hwnd) { return KrWindowFind(hwnd)->text; }

// Clamps first and swaps afterwards: in a text of 4 characters, 9 and 2 become 4 and 2, then 2 and
// 4.
void Normalize(EditState& s, size_t length) {
    s.selStart = std::min(s.selStart, length);
    s.selEnd = std::min(s.selEnd, length);
    if (s.selStart > s.selEnd) std::swap(s.selStart, s.selEnd);
}

void NotifyChanged(HWND hwnd) {
    KrNotifyParent(hwnd, EN_UPDATE);
    // The handler of EN_UPDATE may have destroyed the control.
    if (IsWindow(hwnd)) KrNotifyParent(hwnd, EN_CHANGE);
}

// Replaces the selection with `insert`; false when nothing changed.
bool ReplaceSelection(HWND hwnd, EditState& s, std::wstring_view insert) {
    std::wstring& text = TextOf(hwnd);
    Normalize(s, text.size());
    // Returning here leaves the modified flag alone, and callers use the result to stay silent.
    if (insert.empty() && s.selStart == s.selEnd) return false;
    text.replace(s.selStart, s.selEnd - s.selStart, insert);
    // Leaves the caret behind the new text: replacing 2 to 5 with two characters puts it at 4.
    s.selStart = s.selEnd = s.selStart + insert.size();
    s.modified = true;
    return true;
}

// Marked text counts as free, since it is about to be replaced: 10 characters with 4 marked and a
// limit of 8 leave room for 2. The offsets must be normalized, or the unsigned subtraction could
// wrap.
size_t Room(HWND hwnd, const EditState& s) {
    size_t length = TextOf(hwnd).size() - (s.selEnd - s.selStart);
    // WM_SETTEXT does not apply the limit, so the text can already be longer; that gives 0 instead
    // of a wrapped difference.
    return length >= s.limit ? 0 : s.limit - length;
}

// The views point into the caller's text and are valid only until it changes. There is always at
// least one line: an empty text gives one empty line, and "a\r\nb\n" gives "a", "b" and an empty
// last line.
std::vector<std::wstring_view> Lines(std::wstring_view text) {
    std::vector<std::wstring_view> lines;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        // Drops the \r of a \r\n pair. Comparing with start keeps the look back inside the current
        // line.
        size_t stop = (end > start && text[end - 1] == L'\r') ? end - 1 : end;
        lines.push_back(text.substr(start, stop - start));
        start = end + 1;
    }
}

// A character typed by the user.
LRESULT TypeChar(HWND hwnd, EditState& s, WCHAR ch) {
    DWORD style = KrControlStyle(hwnd);
    if (style & ES_READONLY) {
        MessageBeep(0);
        return KR_CHAR_REFUSED;
    }
    Normalize(s, TextOf(hwnd).size());
    if (ch == VK_BACK) {
        // With no marked range, Backspace marks the character before the caret so that the
        // ordinary replacement removes it. At offset 0 nothing is marked and nobody is notified.
        if (s.selStart == s.selEnd && s.selStart > 0) --s.selStart;
        if (ReplaceSelection(hwnd, s, L"")) NotifyChanged(hwnd);
        return 0;
    }
    std::wstring insert;
    if (ch == L'\r') {
        if (!(style & ES_MULTILINE) || !(style & ES_WANTRETURN)) return 0;  // the dialog's Enter
        insert = L"\r\n";
    } else if (ch < L' ') {
        return 0;  // other control characters (Tab, Ctrl+letters) are not text
    } else {
        // ES_NUMBER restrains typing only; WM_SETTEXT and EM_REPLACESEL do not look at it.
        if ((style & ES_NUMBER) && (ch < L'0' || ch > L'9')) {
            MessageBeep(0);
            return KR_CHAR_REFUSED;
        }
        if (style & ES_UPPERCASE) ch = KrToUpper(ch);
        if (style & ES_LOWERCASE) ch = KrToLower(ch);
        insert.assign(1, ch);
    }
    // Typed input goes in whole or not at all: Enter needs two characters, so room for one refuses
    // it.
    if (Room(hwnd, s) < insert.size()) {
        KrNotifyParent(hwnd, EN_MAXTEXT);
        return KR_CHAR_REFUSED;
    }
    // The result needs no check, because insert holds at least one character here.
    ReplaceSelection(hwnd, s, insert);
    NotifyChanged(hwnd);
    return 0;
}

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    EditState* s = KrWindowStateOf<EditState>(hwnd);
    if (!s) return DefWindowProcW(hwnd, msg, wParam, lParam);
    // Read again for each message, because EM_SETREADONLY changes it while the control lives.
    DWORD style = KrControlStyle(hwnd);
    switch (msg) {
        case WM_SETTEXT:
            DefWindowProcW(hwnd, msg, wParam, lParam);
            // Reset before the parent is told, so that its handler finds the caret at the start
            // and EM_GETMODIFY false.
            s->selStart = s->selEnd = 0;
            s->modified = false;
            if (!(style & ES_MULTILINE)) NotifyChanged(hwnd);
            return TRUE;
        case WM_CHAR:
            return TypeChar(hwnd, *s, static_cast<WCHAR>(wParam));
        case WM_KEYDOWN:
            if (wParam == VK_DELETE && !(style & ES_READONLY)) {
                Normalize(*s, TextOf(hwnd).size());
                // Without a marked range, Delete takes the character after the caret. At the end
                // of the text the range stays empty and no change is reported.
                if (s->selStart == s->selEnd) s->selEnd = std::min(s->selEnd + 1, TextOf(hwnd).size());
                if (ReplaceSelection(hwnd, *s, L"")) NotifyChanged(hwnd);
            }
            return 0;
        case WM_CLEAR:
            if (!(style & ES_READONLY) && ReplaceSelection(hwnd, *s, L"")) NotifyChanged(hwnd);
            return 0;
        case EM_SETSEL: {
            auto start = static_cast<INT_PTR>(wParam);
            auto end = static_cast<INT_PTR>(lParam);
            size_t length = TextOf(hwnd).size();
            if (start == -1) {
                s->selStart = s->selEnd = std::min(s->selEnd, length);  // no selection, the caret stays
                return 0;
            }
            // A negative end stands for the end of the text, so 0 and -1 mark everything.
            // Normalize then sorts a reversed pair: 7 and 3 become 3 and 7.
            s->selStart = static_cast<size_t>(std::max<INT_PTR>(start, 0));
            s->selEnd = end < 0 ? length : static_cast<size_t>(end);
            Normalize(*s, length);
            return 0;
        }
        case EM_GETSEL: {
            Normalize(*s, TextOf(hwnd).size());
            if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(s->selStart);
            if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(s->selEnd);
            // The packed result has only 16 bits for each offset. The pointers have already
            // received the full values when this returns -1.
            if (s->selStart > 0xFFFF || s->selEnd > 0xFFFF) return -1;
            return MAKELRESULT(s->selStart, s->selEnd);
        }
        case EM_REPLACESEL: {
            std::wstring insert = KrTextParam(lParam);
            Normalize(*s, TextOf(hwnd).size());
            size_t room = Room(hwnd, *s);
            bool cut = insert.size() > room;
            // Unlike a typed character, a text that is too long goes in as far as it fits: with 8
            // characters, none marked, and a limit of 10, "hello" adds "he". ES_READONLY does not
            // stop this message.
            if (cut) insert.resize(room);
            bool changed = ReplaceSelection(hwnd, *s, insert);
            if (cut) KrNotifyParent(hwnd, EN_MAXTEXT);
            // EN_MAXTEXT goes out first and its handler may destroy the window, so it is checked
            // before the change is reported.
            if (changed && IsWindow(hwnd)) NotifyChanged(hwnd);
            return 0;
        }
        case EM_LIMITTEXT:
            // Only later input is held to the new limit; text already present is not shortened.
            s->limit = wParam ? std::min<size_t>(wParam, kMaxLimit) : kMaxLimit;
            return 0;
        case EM_GETLIMITTEXT:
            return static_cast<LRESULT>(s->limit);
        case EM_SETREADONLY:
            if (KrWindow* w = KrWindowFind(hwnd)) {
                if (wParam) {
                    w->style |= ES_READONLY;
                } else {
                    w->style &= ~static_cast<DWORD>(ES_READONLY);
                }
            }
            return TRUE;
        case EM_GETMODIFY:
            return s->modified ? TRUE : FALSE;
        case EM_SETMODIFY:
            s->modified = wParam != 0;
            return 0;
        case EM_GETLINECOUNT:
            return (style & ES_MULTILINE) ? static_cast<LRESULT>(Lines(TextOf(hwnd)).size()) : 1;
        case EM_LINEINDEX: {
            if (!(style & ES_MULTILINE)) return 0;
            auto line = static_cast<INT_PTR>(wParam);
            std::wstring_view text = TextOf(hwnd);
            auto lines = Lines(text);
            if (line == -1) {
                size_t before = 0;
                for (auto l : lines) {
                    // Each view points into text, so the distance between the two pointers is the
                    // line's offset.
                    size_t start = static_cast<size_t>(l.data() - text.data());
                    // Keeps the last line that starts at or before the selection: in "ab\r\ncd"
                    // the lines start at 0 and 4, so a selection starting at 5 gives 4.
                    if (start > s->selStart) break;
                    before = start;
                }
                return static_cast<LRESULT>(before);
            }
            if (line < 0 || static_cast<size_t>(line) >= lines.size()) return -1;
            return static_cast<LRESULT>(lines[static_cast<size_t>(line)].data() - text.data());
        }
        case EM_LINELENGTH: {
            std::wstring_view text = TextOf(hwnd);
            if (!(style & ES_MULTILINE)) return static_cast<LRESULT>(text.size());
            for (auto l : Lines(text)) {
                size_t start = static_cast<size_t>(l.data() - text.data());
                // wParam is a character offset, not a line number: in "ab\r\ncd" offset 5 lies in
                // the second line and gives 2.
                if (static_cast<size_t>(wParam) >= start && static_cast<size_t>(wParam) <= start + l.size())
                    return static_cast<LRESULT>(l.size());
            }
            return 0;
        }
        case EM_GETLINE: {
            auto lines = Lines(TextOf(hwnd));
            size_t line = (style & ES_MULTILINE) ? static_cast<size_t>(wParam) : 0;
            auto* buffer = reinterpret_cast<LPWSTR>(lParam);
            if (!buffer || line >= lines.size()) return 0;
            // Must be read before the copy, which overwrites it.
            size_t max = *reinterpret_cast<WORD*>(buffer);  // the buffer's first WORD holds its size
            size_t n = std::min(max, lines[line].size());
            // No terminator is written; the caller has to go by the returned count.
            std::copy_n(lines[line].data(), n, buffer);
            return static_cast<LRESULT>(n);
        }
        case EM_LINEFROMCHAR:
        case EM_GETFIRSTVISIBLELINE:
        case EM_GETMARGINS:
        case EM_SETMARGINS:
        case EM_EMPTYUNDOBUFFER:
        case EM_FMTLINES:
            return 0;
        case EM_CANUNDO:
        case EM_UNDO:
            return FALSE;
        case EM_SCROLLCARET:
        case EM_SETTABSTOPS:
            return TRUE;
        case EM_SETPASSWORDCHAR:
            s->passwordChar = static_cast<WCHAR>(wParam);
            return 0;
        case EM_GETPASSWORDCHAR:
            return s->passwordChar;
        case EM_SETCUEBANNER:
            s->cueBanner = KrTextParam(lParam);
            return TRUE;
        case EM_GETCUEBANNER:
            // This message has the buffer in wParam and its size in lParam, the reverse of what
            // KrCopyText takes, hence the exchange. An empty banner counts as success although no
            // characters are copied.
            return KrCopyText(s->cueBanner, static_cast<WPARAM>(lParam), static_cast<LPARAM>(wParam)) > 0 ||
                   s->cueBanner.empty();
        case EM_GETRECT:
            if (lParam) GetClientRect(hwnd, reinterpret_cast<LPRECT>(lParam));
            return 0;
        case WM_GETDLGCODE:
            return DLGC_HASSETSEL | DLGC_WANTCHARS | DLGC_WANTARROWS |
                   ((style & ES_MULTILINE) ? DLGC_WANTALLKEYS : 0);
        case WM_SETFOCUS:
            KrNotifyParent(hwnd, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            KrNotifyParent(hwnd, EN_KILLFOCUS);
            return 0;
        default:
            return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

const KrSystemClass kEditClass(L"Edit", EditProc, 0, CS_DBLCLKS | CS_PARENTDC);

}  // namespace
